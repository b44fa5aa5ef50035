#pragma once
// The lot screens as the host opens them: the module loaded, the host's connection (a real host
// database with the lot fixture, on the backend of the test's parameter) attached, the server clock
// fixed at 15/12/2026 10:20:30 and the session's company 1; the list screen created and shown.

#include "U_Datamodule_Library.h"
#include "U_SeparacaoLotes.h"
#include "U_SeparacaoLotesDetalhe.h"
#include "grid_table_view.h"
#include "host_database.h"
#include "lot_fixture.h"
#include "module_entry.h"
#include "ui_application.h"
#include "ui_testing.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavro::test {

inline constexpr const char* kServerTime = "2026-12-15 10:20:30";

// Whether any pixel of the rectangle of a painted image is close to the colour.
inline bool paintedWith(const QImage& image, const QRect& rect, const QColor& colour) {
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - colour.red()) + std::abs(p.green() - colour.green()) +
                    std::abs(p.blue() - colour.blue()) <
                60)
                return true;
        }
    return false;
}

// Types into a control as a keyboard does (accented characters included).
inline void typeInto(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Opens the lot's detail from the list with "Altera" and runs `act` while it is up; closes it
// afterwards, dropping what is unsaved, if `act` left it open. A form that is closing has its modal
// result set (it disappears once its showing ends).
inline void withLotDetail(lots::TF_SeparacaoLotes* list, int lot,
                          const std::function<void(lots::TF_SeparacaoLotesDetalhe*)>& act) {
    ASSERT_TRUE(list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), double(lot))) << lot;
    ui::testing::whileModal([&](QWidget* w) {
        auto* detail = qobject_cast<lots::TF_SeparacaoLotesDetalhe*>(w);
        ASSERT_NE(detail, nullptr);
        // The detail is the active window, as on a desktop: its first field has the focus.
        if (QApplication::activeWindow() != detail)
            QApplication::setActiveWindow(detail);
        EXPECT_EQ(QApplication::activeWindow(), detail);
        act(detail);
        // Still open: what is left unsaved is dropped, so that closing asks nothing.
        if (detail->ModalResult() == ui::mrNone) {
            if (detail->MainTable->State() != data::TDataSetState::dsBrowse)
                detail->Cancela();
            detail->Close();
        }
    });
    list->B_Altera->click();
}

class LotScreenTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // What the screens remember of the user (window places, column widths) starts empty in each
        // test.
        previousSettings = qgetenv("TAVRO_USER_SETTINGS");
        qputenv("TAVRO_USER_SETTINGS", userSettings.filePath(QStringLiteral("usuarios.ini")).toUtf8());
        try {
            host = HostDatabase::create(GetParam());
            insertLotFixture(host->admin());
            openModule(user());
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
    }
    void TearDown() override {
        closeModule();
        if (previousSettings.isEmpty())
            qunsetenv("TAVRO_USER_SETTINGS");
        else
            qputenv("TAVRO_USER_SETTINGS", previousSettings);
    }

    virtual std::string user() const { return "OPERADOR"; }

    void openModule(const std::string& name) {
        login = host->connect(name);
        login->setServerClockFixed(kServerTime);
        host::ModuleLoad();
        loaded = true;
        login->attach(session::DataModule_Library->Database1);
        session::DataModule_Library->SetEmpresa(1);
    }
    void closeModule() {
        if (loaded) {
            ui::Application::DestroyForms();
            host::LibExit();
            loaded = false;
        }
        login.reset();
    }

    lots::TF_SeparacaoLotes* showList() {
        ui::Application::CreateForm(lots::F_SeparacaoLotes);
        lots::F_SeparacaoLotes->Show();
        QApplication::processEvents();
        return lots::F_SeparacaoLotes;
    }

    void withDetail(lots::TF_SeparacaoLotes* list, int lot,
                    const std::function<void(lots::TF_SeparacaoLotesDetalhe*)>& act) {
        withLotDetail(list, lot, act);
        EXPECT_EQ(ui::testing::pendingModalActions(), 0u);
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

    // One value read on the administrator's connection, and on the module's own connection.
    std::string db(const std::string& sql) const { return valueOf(host->admin(), sql); }
    std::string mine(const std::string& sql) const { return valueOf(login->oracle(), sql); }

    std::unique_ptr<HostDatabase> host;
    std::unique_ptr<HostLogin> login;
    bool loaded = false;
    QTemporaryDir userSettings;
    QByteArray previousSettings;
};

} // namespace tavro::test
