#pragma once
// The error translator on a real host connection: the module's database component attached to it,
// F_Erro created as loading the module does and installed as the application's exception event as
// DBSync does. Errors are raised the way screens raise them: inside a handler (ui::guarded).

#include "TQuery.h"
#include "U_Datamodule_Library.h"
#include "U_Erro.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "ui_application.h"
#include "ui_handlers.h"
#include "ui_testing.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tavro::test {

// What the message form showed once.
struct ShownMessage {
    QString memo;
    QString tecnica;
    bool frameless = false;
};

class ErrorsFixture : public ::testing::Test {
protected:
    ErrorsFixture() {
        insertLotFixture(host.admin());
        connection = host.connect();
        module.Database1.AttachHandle(connection.handle());
        ui::Application::CreateForm(errors::F_Erro);
        ui::Application::OnException = errors::TranslateEvent();
    }
    ~ErrorsFixture() override {
        ui::Application::clearOnException();
        ui::testing::clearModalActions();
        ui::Application::DestroyForms();
        QApplication::processEvents();
        module.Database1.DetachHandle();
    }

    // A statement of a screen's handler, run on the alias "Data_Base": its error goes to the translator.
    static void execModule(const QString& sql) {
        data::TQuery query;
        query.DatabaseName = QStringLiteral("Data_Base");
        query.SQL.SetText(sql);
        query.ExecSQL();
    }
    static void inHandler(const std::function<void()>& work) { ui::guarded(work); }

    // Queues, for the next modal window, reading the message form and closing it with "&OK".
    void readMessageAndClose() {
        ui::testing::whileModal([this](QWidget* window) {
            auto* form = qobject_cast<errors::TF_Erro*>(window);
            ASSERT_NE(form, nullptr) << "the message form is shown, not "
                                     << window->objectName().toStdString();
            shown.push_back({form->Memo1->toPlainText(), form->MensagemTecnica(),
                             form->windowFlags().testFlag(Qt::FramelessWindowHint)});
            form->SpeedButton1->click();
        });
    }

    // The first column of the first row, as text, read on the module's own connection.
    std::string scalar(const std::string& sql) const {
        data::Statement statement(connection.handle(), sql);
        if (!statement.step())
            return "<none>";
        const auto value = statement.column(0);
        if (std::holds_alternative<std::monostate>(value))
            return "<null>";
        if (const auto* i = std::get_if<std::int64_t>(&value))
            return std::to_string(*i);
        if (const auto* d = std::get_if<double>(&value))
            return std::to_string(*d);
        return std::get<std::string>(value);
    }

    HostFixture host;
    data::Connection connection;
    session::TDataModule_Library module;
    std::vector<ShownMessage> shown;
};

} // namespace tavro::test
