#pragma once
// The lot screens as the host opens them: the module loaded, the host's connection (a real host
// database with the lot fixture) attached, the server clock fixed at 15/12/2026 10:20:30 and the
// session's company 1; the list screen created and shown.

#include "U_Datamodule_Library.h"
#include "U_SeparacaoLotes.h"
#include "U_SeparacaoLotesDetalhe.h"
#include "grid_table_view.h"
#include "host_fixture.h"
#include "hostdb.h"
#include "lot_fixture.h"
#include "module_entry.h"
#include "sqlite_db.h"
#include "ui_application.h"
#include "ui_testing.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace tavro::test {

inline constexpr const char* kServerTime = "2026-12-15 10:20:30";

// Types into a control as a keyboard does (accented characters included).
inline void typeInto(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// One value of the database, read on the administrator's connection: "~" for NULL.
inline std::string valueOf(sqlite3* db, const std::string& sql) {
    data::Statement statement(db, sql);
    if (!statement.step())
        return "<none>";
    auto v = statement.column(0);
    if (std::holds_alternative<std::monostate>(v))
        return "~";
    if (auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) {
        std::string text = QString::number(*d, 'g', 15).toStdString();
        return text;
    }
    return std::get<std::string>(v);
}

class LotScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        insertLotFixture(host.admin());
        openModule(user());
    }
    void TearDown() override { closeModule(); }

    virtual std::string user() const { return "OPERADOR"; }

    void openModule(const std::string& login) {
        connection = host.connect(login);
        // The host program waits for another workstation's write rather than failing at once.
        sqlite3_busy_timeout(connection.handle(), 5000);
        hostdb::setServerClockFixed(connection.handle(), kServerTime);
        host::ModuleLoad();
        session::DataModule_Library->Database1.AttachHandle(connection.handle());
        session::DataModule_Library->SetEmpresa(1);
    }
    void closeModule() {
        ui::Application::DestroyForms();
        host::LibExit();
        connection = data::Connection();
    }

    lots::TF_SeparacaoLotes* showList() {
        ui::Application::CreateForm(lots::F_SeparacaoLotes);
        lots::F_SeparacaoLotes->Show();
        QApplication::processEvents();
        return lots::F_SeparacaoLotes;
    }

    // The lot keys the list shows, in order.
    static std::vector<int> listed(lots::TF_SeparacaoLotes* list) {
        std::vector<int> ids;
        data::TQuery& q = *list->MainTable;
        if (!q.Active())
            return ids;
        const QVariant current = q.FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).Value();
        for (q.First(); !q.Eof(); q.Next())
            ids.push_back(q.FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsInteger());
        if (current.isValid())
            q.Locate(QStringLiteral("ID_LOTE_SEPARACAO"), current);
        return ids;
    }

    std::string db(const std::string& sql) const { return valueOf(host.admin(), sql); }

    HostFixture host;
    data::Connection connection;
};

} // namespace tavro::test
