// Errors of a real failing save on the lot screens, through the module's own lifetime: loaded, the
// host's connection synced (the translator installed), the lot opened with "Altera" and its weight
// limit saved with "Grava". The database refuses the save; the user reads its wording, or, for a
// closed lot of a company that posts online, the inconsistency screen; the lot keeps its old limit.

#include "U_Datamodule_Library.h"
#include "U_Erro.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"
#include "U_SeparacaoLotes.h"
#include "U_SeparacaoLotesDetalhe.h"
#include "db_controls.h"
#include "demo_data.h"
#include "grid_table_view.h"
#include "host_fixture.h"
#include "hostdb.h"
#include "lot_fixture.h"
#include "module_entry.h"
#include "ui_application.h"
#include "ui_testing.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace tavro;
using Detalhe = lots::TF_SeparacaoLotesDetalhe;

std::string valueOf(sqlite3* db, const std::string& sql) {
    data::Statement statement(db, sql);
    if (!statement.step())
        return "<none>";
    const auto v = statement.column(0);
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v))
        return QString::number(*d, 'g', 15).toStdString();
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    return "~";
}

// Each character goes to the widget as a press and a release with Key_unknown, so the widget has
// to work from the event's text and not from its key code. sendEvent delivers synchronously: when
// the function returns, the widget has handled the whole text.
void typeInto(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// What the user saw when "Grava" failed.
struct SaveOutcome {
    QString message;            // the message form's text, empty when none was shown
    int inconsistencyRows = -1; // rows of the inconsistency screen, -1 when it was not shown
    QString inconsistency;      // its first description
    bool stillEditing = false;  // the detail stayed open in edit mode
};

// The module as the host runs it, on a connection of `user` to a host database.
class LotScreenErrors : public ::testing::Test {
protected:
    // As the host program opens it: the user logged in and the application role enabled.
    void openModule(const std::string& path, const std::string& user, const std::string& password,
                    const std::string& rolePassword, const char* serverTime) {
        connection = hostdb::open(path, {user, password});
        // The role is enabled on the very connection that is handed to DBSync below, since a role
        // holds for the session that sets it.
        data::OracleConnection(connection.handle())
            .execute("SET ROLE TAVRO_USER IDENTIFIED BY " + rolePassword);
        // The clock is fixed before the module gets the connection, so whatever reads the server's
        // time from DBSync onwards already sees the test's time.
        hostdb::setServerClockFixed(connection.handle(), serverTime);
        host::ModuleLoad();
        host::DBSync(connection.handle());
    }
    // The order matters. Actions left over from a failed test are dropped first, so they cannot
    // fire on a window that comes up during shutdown. The module then exits and pending events run
    // while the connection is still open, because the module was given only its raw handle. The
    // connection is released last.
    void TearDown() override {
        ui::testing::clearModalActions();
        host::LibExit();
        QApplication::processEvents();
        connection = data::Connection();
    }

    lots::TF_SeparacaoLotes* showList(double company, bool closedLots) {
        // The company is set before the form is created, so the form finds it from its
        // construction on.
        session::DataModule_Library->SetEmpresa(company);
        ui::Application::CreateForm(lots::F_SeparacaoLotes);
        lots::F_SeparacaoLotes->Show();
        QApplication::processEvents();
        // click() toggles the box and runs its handler as a user's click would; setting the state
        // directly would not send the clicked signal.
        if (closedLots)
            lots::F_SeparacaoLotes->chkFechados->click();
        return lots::F_SeparacaoLotes;
    }

    // Opens the lot with "Altera", types the limit, runs `beforeSave` and presses "Grava"; reads what
    // the failure showed, then leaves the detail without saving.
    SaveOutcome saveLimit(lots::TF_SeparacaoLotes* list, int lot, const QString& limit,
                          const std::function<void()>& beforeSave = {},
                          const std::function<void()>& afterSave = {}) {
        // The lambdas below fill this by reference. That holds because they run inside the click
        // on B_Altera further down, before this function returns.
        SaveOutcome outcome;
        // Moves the list's cursor to the lot, since "Altera" is pressed without naming one. If the
        // lot is not found the test is marked as failed but goes on.
        EXPECT_TRUE(list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), double(lot))) << lot;
        // Only queues the action. It runs once the click on B_Altera has opened the detail
        // modally, and that click returns only after the detail has closed.
        ui::testing::whileModal([&](QWidget* w) {
            auto* detail = qobject_cast<Detalhe*>(w);
            ASSERT_NE(detail, nullptr) << w->objectName().toStdString();
            // Selecting the old limit makes the first typed character replace it: 800 with "950"
            // typed becomes 950 and not a mixture of both.
            detail->edtPesoLimite->selectAll();
            typeInto(detail->edtPesoLimite, limit);
            // At this point the detail is already open, so the hook changes the database between
            // the opening of the lot and its saving.
            if (beforeSave)
                beforeSave();
            // Whatever the failure opens comes up while "Grava" runs.
            ui::testing::whileModal([&](QWidget* shown) {
                // Each branch reads the window before closing it. Closing is required as well: the
                // click on "Grava" stays in the window's modal loop until then.
                if (auto* message = qobject_cast<errors::TF_Erro*>(shown)) {
                    outcome.message = message->Memo1->toPlainText();
                    message->SpeedButton1Click();
                } else if (auto* report =
                               qobject_cast<errors::TF_ProcessarContabilizacaoInconsistencia*>(shown)) {
                    // A count of 0 would mean the screen came up empty, while the initial -1 means
                    // it never came up.
                    outcome.inconsistencyRows = report->cxGrid1->Model()->rowCount();
                    outcome.inconsistency =
                        report->cxGrid1->DisplayText(0, *report->cxGrid1DBTableView1DESCRICAO);
                    report->B_Sair->click();
                } else {
                    // Any other window fails the test but is still closed, so that the run does
                    // not hang in its modal loop.
                    ADD_FAILURE() << "unexpected window " << shown->objectName().toStdString();
                    shown->close();
                }
            });
            // Returns only after the window opened by the failure has been read and closed by the
            // action queued above.
            detail->B_Grava->click();
            // Undoes what beforeSave did, for instance releasing the write lock, before the detail
            // is cancelled and before the next case starts.
            if (afterSave)
                afterSave();
            // Both conditions are needed: mrNone says the form has not been told to close, and
            // dsEdit says the dataset still holds the change that was not saved. They are read
            // before the cancelling below alters them.
            outcome.stillEditing = detail->ModalResult() == ui::mrNone &&
                                   detail->MainTable->State() == data::TDataSetState::dsEdit;
            // After a refused save the detail is still open and has to be closed here, or the
            // click on B_Altera would not return. If the save went through against expectation,
            // the form already has its result and there is nothing to cancel.
            if (detail->ModalResult() == ui::mrNone) {
                detail->Cancela();
                detail->Close();
            }
        });
        list->B_Altera->click();
        // An action still pending means that a window it waited for never opened, for instance
        // because "Grava" succeeded and showed nothing.
        EXPECT_EQ(ui::testing::pendingModalActions(), 0u);
        return outcome;
    }

    // Owns the handle that the module works on, so it has to stay open until LibExit has run.
    data::Connection connection;
};

class LotFixtureErrors : public LotScreenErrors {
protected:
    void SetUp() override {
        // The lots go in through the administrator's connection before the module opens its own.
        test::insertLotFixture(host.admin());
        openModule(host.path(), "OPERADOR", host.password("OPERADOR"), host.rolePassword(),
                   "2026-12-15 10:20:30");
    }
    // Reads through the administrator's connection and not the module's, so it sees what was
    // committed and not a change still pending in the module. Schema and table form one quoted
    // name with a dot in it.
    std::string limit(int lot) {
        return valueOf(
            host.admin(),
            "SELECT PESO_LIMITE_LOTE FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE ID_LOTE_SEPARACAO = " +
                std::to_string(lot));
    }
    test::HostFixture host;
};

// The cases share one list and one lot, so each has to leave the database as it found it:
// afterSave takes back what beforeSave did, and the limit has to be 1000 again for the next case.
TEST_F(LotFixtureErrors, ARefusedSaveIsShownInTheUsersWordsAndKeepsTheLot) {
    struct Case {
        const char* name;
        const char* typed;
        std::function<void()> beforeSave;
        std::function<void()> afterSave;
        const char* shown;
    };
    sqlite3* admin = host.admin();
    // BEGIN IMMEDIATE takes SQLite's write lock at once without changing a row, so the module's
    // own write meets a locked database until the ROLLBACK. The second case changes the user's row
    // only after the detail has opened, so the refusal comes at the save and not at "Altera".
    const std::vector<Case> cases = {
        {"another workstation is writing", "1200",
         [admin] { data::Connection::borrow(admin).exec("BEGIN IMMEDIATE"); },
         [admin] { data::Connection::borrow(admin).exec("ROLLBACK"); },
         "Registro bloqueado por outro usuário. Aguarde alguns instantes e tente novamente."},
        {"the right was taken away meanwhile", "1200",
         [admin] {
             data::Connection::borrow(admin).exec(
                 "UPDATE \"TAVRO.USUARIO\" SET NO_UPDATE = 1 WHERE USUARIO = 'OPERADOR'");
         },
         [admin] {
             data::Connection::borrow(admin).exec(
                 "UPDATE \"TAVRO.USUARIO\" SET NO_UPDATE = 0 WHERE USUARIO = 'OPERADOR'");
         },
         "Usuário sem permissão para executar esta operação."},
    };
    auto* list = showList(1, false);
    for (const Case& c : cases) {
        const SaveOutcome outcome =
            saveLimit(list, 1000, QString::fromLatin1(c.typed), c.beforeSave, c.afterSave);
        EXPECT_EQ(outcome.message, QString::fromUtf8(c.shown)) << c.name;
        // -1 shows that the refusal came through the message form alone.
        EXPECT_EQ(outcome.inconsistencyRows, -1) << c.name;
        EXPECT_TRUE(outcome.stillEditing) << c.name << ": a refused save leaves the lot in edit";
        EXPECT_EQ(limit(1000), "1000") << c.name;
    }
}

TEST_F(LotFixtureErrors, AClosedLotOfACompanyPostingOnlineShowsTheInconsistency) {
    data::Connection::borrow(host.admin())
        .exec("UPDATE \"TAVRO_FIS.EMPRESA\" SET CONTABILIZACAO_ONLINE = 1 WHERE CODIGO_EMPRESA = 1");
    // Replaces the time given in SetUp: the server goes from 10:20:30 on the 15th back to 09:00 on
    // the 14th, before the list is opened.
    hostdb::setServerClockFixed(connection.handle(), "2026-12-14 09:00:00");
    auto* list = showList(1, true);
    const SaveOutcome outcome = saveLimit(list, 1002, QStringLiteral("950"));
    EXPECT_TRUE(outcome.message.isEmpty()) << outcome.message.toStdString();
    EXPECT_EQ(outcome.inconsistencyRows, 1);
    // Only the start of the description is compared, which leaves the rest of its wording free to
    // change.
    EXPECT_TRUE(outcome.inconsistency.startsWith(
        QStringLiteral("O peso limite do lote 1002 não pode ser alterado de 800 para 950 kg")))
        << outcome.inconsistency.toStdString();
    EXPECT_EQ(limit(1002), "800");
    // Asked on the module's own connection, which would also see its uncommitted rows. A count of
    // 0 therefore shows that the row on the screen was not left behind, not even in an open
    // transaction.
    EXPECT_EQ(
        valueOf(connection.handle(), "SELECT count(*) FROM \"TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO\""),
        "0");
}

// The same on the demonstration database, as a plant user meets it.
class DemoErrors : public LotScreenErrors {
protected:
    void SetUp() override {
        const std::string path = dir.filePath("demo.db").toStdString();
        {
            // The block closes the administrator's connection, and before it the statement
            // declared after it, so the module opens a database that nobody else is using.
            data::Connection admin = hostdb::openAdmin(path);
            hostdb::DemoOptions options;
            // A fixed date keeps the generated data independent of the day the test runs.
            options.today = QDate(2026, 12, 15);
            options.lots = 60;
            options.labelsPerLot = 4;
            options.users = {{"SUPERVISOR", "Senha-de-teste-1", "Supervisor de Produção", {}, {}}};
            options.rolePassword = "Papel-de-teste-1";
            hostdb::generateDemo(admin.handle(), options);
            // A closed lot of the company that posts its accounting online, and its day.
            data::Statement closed(
                admin.handle(), "SELECT L.ID_LOTE_SEPARACAO, L.CODIGO_EMPRESA, substr(L.DATA_LOTE, 1, 10), "
                                "L.PESO_LIMITE_LOTE FROM \"TAVRO_PCP.LOTE_SEPARACAO\" L "
                                "JOIN \"TAVRO_FIS.EMPRESA\" E ON E.CODIGO_EMPRESA = L.CODIGO_EMPRESA "
                                "WHERE L.SITUACAO = 'F' AND E.CONTABILIZACAO_ONLINE = 1 "
                                "AND L.PESO_LIMITE_LOTE IS NOT NULL ORDER BY L.ID_LOTE_SEPARACAO LIMIT 1");
            // An exception in SetUp is reported by GoogleTest as a failure and the test body is
            // skipped, so a demonstration without such a lot cannot pass unnoticed.
            if (!closed.step())
                throw std::runtime_error("the demonstration has no closed lot of an online company");
            lot = static_cast<int>(std::get<std::int64_t>(closed.column(0)));
            const auto company = closed.column(1);
            // SQLite types each value by itself, so a number can arrive as an integer or as a
            // real. std::get throws on the wrong alternative, hence the question first; the limit
            // below is read the same way.
            this->company = std::holds_alternative<std::int64_t>(company)
                                ? double(std::get<std::int64_t>(company))
                                : std::get<double>(company);
            day = std::get<std::string>(closed.column(2));
            const auto stored = closed.column(3);
            oldLimit = std::holds_alternative<std::int64_t>(stored) ? double(std::get<std::int64_t>(stored))
                                                                    : std::get<double>(stored);
        }
        // The server's clock is set to 11:00 on the lot's own day: a lot of 2026-12-10 gives
        // "2026-12-10 11:00:00".
        openModule(path, "SUPERVISOR", "Senha-de-teste-1", "Papel-de-teste-1", (day + " 11:00:00").c_str());
    }
    // The folder is deleted with the fixture object, after TearDown has let go of the connection
    // to the file inside it.
    QTemporaryDir dir;
    int lot = 0;
    double company = 0;
    std::string day;
    double oldLimit = 0;
};

TEST_F(DemoErrors, ChangingTheLimitOfAClosedLotOfAnOnlineCompanyShowsTheReportScreen) {
    auto* list = showList(company, true);
    // Rounding down and adding 100 gives a whole number that differs from the old limit and needs
    // no decimal separator: 812.5 becomes "912".
    const SaveOutcome outcome = saveLimit(list, lot, QString::number(std::floor(oldLimit) + 100));
    EXPECT_TRUE(outcome.message.isEmpty()) << outcome.message.toStdString();
    // Stops here when the screen did not show exactly one row, as the description checked next
    // would then say nothing.
    ASSERT_EQ(outcome.inconsistencyRows, 1);
    EXPECT_TRUE(outcome.inconsistency.startsWith(
        QStringLiteral("O peso limite do lote %1 não pode ser alterado").arg(lot)))
        << outcome.inconsistency.toStdString();
    EXPECT_TRUE(outcome.stillEditing);
    // The expected value is printed with the same 15 digits that valueOf uses, so an old limit of
    // 800 matches whether it is stored as an integer or as a real.
    EXPECT_EQ(valueOf(connection.handle(), "SELECT PESO_LIMITE_LOTE FROM \"TAVRO_PCP.LOTE_SEPARACAO\" "
                                           "WHERE ID_LOTE_SEPARACAO = " +
                                               std::to_string(lot)),
              QString::number(oldLimit, 'g', 15).toStdString())
        << "the lot keeps its old limit";
    EXPECT_EQ(
        valueOf(connection.handle(), "SELECT count(*) FROM \"TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO\""),
        "0");
}

} // namespace
