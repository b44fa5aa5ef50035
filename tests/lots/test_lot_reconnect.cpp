// A workstation whose connection to the server goes away while a lot's detail is open: its backend
// terminated, the server restarted, the server stopped for a while; and a statement the server
// cancels at its time limit. The next action tells the user once, in the module's language; the
// session is made again with its parameters (the role enabled again: marks and limits are written),
// a typed limit stays for the next "Grava", and a save caught in the middle is reported as not
// stored exactly when the database does not hold it.
//
// The program runs a PostgreSQL cluster of its own, since it restarts and stops it.

#include "U_Erro.h"
#include "db_controls.h"
#include "lot_screen_fixture.h"
#include "pg_fixture.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace tavro;

namespace {

using Detalhe = lots::TF_SeparacaoLotesDetalhe;

// A port of the loopback address nobody listens on now.
int freePort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

// The cluster of this program: started before the first test, on a free port, and the tests'
// server from then on.
class OwnCluster : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const int port = freePort();
        ASSERT_GT(port, 0);
        const QString printed = script({QStringLiteral("start"), dir_.path(), QString::number(port)});
        static const QRegularExpression exported(QStringLiteral("^export (\\w+)='(.*)'$"));
        for (const QString& line : printed.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = exported.match(line.trimmed());
            if (match.hasMatch())
                qputenv(match.captured(1).toLocal8Bit().constData(), match.captured(2).toLocal8Bit());
        }
        ASSERT_TRUE(printed.contains(QStringLiteral("TAVRO_PG_ADMIN_URI"))) << printed.toStdString();
    }
    void TearDown() override { stop(); }

    static void stop() { script({QStringLiteral("stop"), dir_.path()}); }
    static void start() { script({QStringLiteral("start"), dir_.path()}); }
    // pg_ctl restart -m fast: a fast shutdown ends every session, then the server starts again.
    static void restart() {
        stop();
        start();
    }

private:
    static QString script(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("bash"),
                      QStringList{QStringLiteral(TAVRO_PG_CLUSTER_SCRIPT)} + arguments);
        EXPECT_TRUE(process.waitForFinished(180000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }
    static QTemporaryDir dir_;
};

QTemporaryDir OwnCluster::dir_;
[[maybe_unused]] const auto* const cluster = ::testing::AddGlobalTestEnvironment(new OwnCluster);

// What the translator showed while `action` ran (each message closed with OK), one line each.
std::string messagesDuring(const std::function<void()>& action) {
    auto shown = std::make_shared<QStringList>();
    for (int i = 0; i < 3; ++i)
        ui::testing::whileModal([shown](QWidget* w) {
            if (auto* message = qobject_cast<errors::TF_Erro*>(w)) {
                *shown << message->Memo1->toPlainText();
                message->SpeedButton1Click();
            } else {
                *shown << QStringLiteral("unexpected window ") + w->objectName();
                w->close();
            }
        });
    action();
    ui::testing::clearModalActions();
    return shown->join(QLatin1Char('\n')).toStdString();
}

const QString kLostPt =
    QStringLiteral("A conexão com o servidor de banco de dados foi perdida e já foi restabelecida. "
                   "A última operação não foi concluída: o que foi digitado continua na tela; "
                   "repita a operação.");
const QString kLostEn =
    QStringLiteral("The connection to the database server was lost and has been made again. "
                   "The last operation did not complete: what was typed is still on the "
                   "screen; repeat the operation.");

const std::string kAwayPt =
    "A conexão com o servidor de banco de dados foi perdida e o servidor não responde. A "
    "última operação não foi concluída. Os dados exibidos continuam disponíveis para "
    "consulta; a próxima operação tentará conectar novamente.";

class LotReconnect : public test::LotScreenTest {
protected:
    void SetUp() override {
        test::LotScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        // The role's password as the deployment gives it to the module.
        qputenv("TAVRO_ROLE_PASSWORD", QByteArray::fromStdString(host->rolePassword()));
        // As DBSync installs it: errors reach the user through the translator.
        ui::Application::OnException = errors::TranslateEvent();
        session::DataModule_Library->siLangDispatcher_Main.setActiveLanguage(1);
    }
    void TearDown() override {
        ui::testing::clearModalActions();
        test::LotScreenTest::TearDown();
        qunsetenv("TAVRO_ROLE_PASSWORD");
    }

    int modulePid() const { return PQbackendPID(session::DataModule_Library->Database1.PgHandle()); }

    // Ends the module's server session from another connection, and waits until it is gone.
    static void terminate(int pid) {
        PGconn* admin = test::pgConnect(test::pgAdminUri());
        test::pgExec(admin, "SELECT pg_terminate_backend(" + std::to_string(pid) + ", 10000)");
        PQfinish(admin);
    }

    // One value as the database holds it, read on a connection of its own (the server may have
    // restarted since the fixture's connections were made).
    std::string stored(const std::string& sql) const {
        auto reader = test::openLogin(host->location(), "OPERADOR", host->password("OPERADOR"));
        return test::valueOf(reader->oracle(), sql);
    }
    std::string mark(int label) const {
        return stored("select nvl(amostra, '-') || ' ' || nvl(user_separacao_amostra, '-') "
                      "from tavro_pcp.pre_etiqueta where id_pre_etiqueta = " +
                      std::to_string(label));
    }
    // The lot's limit, who changed it last ("~" for nobody) and its changes in the history.
    std::string limit(int lot = 1000) const {
        auto reader = test::openLogin(host->location(), "OPERADOR", host->password("OPERADOR"));
        const std::string where = " where id_lote_separacao = " + std::to_string(lot);
        return test::valueOf(reader->oracle(),
                             "select peso_limite_lote from tavro_pcp.lote_separacao" + where) +
               " " +
               test::valueOf(reader->oracle(),
                             "select usuario_alteracao_peso from tavro_pcp.lote_separacao" + where) +
               " " +
               test::valueOf(reader->oracle(),
                             "select count(*) from tavro_pcp.lote_separacao_historico" + where);
    }

    // A click in the "Amostra" cell of a pre-label of the open detail.
    static void clickSample(Detalhe* detail, int label) {
        ASSERT_TRUE(detail->Q_PreEtiqueta->Locate(QStringLiteral("ID_PRE_ETIQUETA"), double(label)));
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        const int row = grid->Model()->rowOfRecNo(detail->Q_PreEtiqueta->RecNo());
        ui::guarded([&] { grid->ToggleCheckBox(row, *grid->ColumnByFieldName(QStringLiteral("AMOSTRA"))); });
    }
    static QString shownSample(Detalhe* detail, int label) {
        detail->Q_PreEtiqueta->Locate(QStringLiteral("ID_PRE_ETIQUETA"), double(label));
        return detail->Q_PreEtiqueta->FieldByName(QStringLiteral("AMOSTRA")).AsString();
    }
    static void typeLimit(Detalhe* detail, const QString& limit) {
        detail->edtPesoLimite->selectAll();
        test::typeInto(detail->edtPesoLimite, limit);
    }
    static bool stillEditing(Detalhe* detail) {
        return detail->ModalResult() == ui::mrNone &&
               detail->MainTable->State() == data::TDataSetState::dsEdit;
    }
};

TEST_P(LotReconnect, AMarkAfterTheConnectionWentAwayIsToldOnceAndTheNextOneIsStored) {
    struct Case {
        const char* name;
        std::function<void(int pid)> drop;
        int language;
        QString told;
        int label;
    };
    const std::vector<Case> cases = {
        {"backend terminated", [](int pid) { terminate(pid); }, 1, kLostPt, 9002},
        {"server restarted", [](int) { OwnCluster::restart(); }, 3, kLostEn, 9004},
    };
    auto* list = showList();
    for (const Case& c : cases) {
        session::DataModule_Library->siLangDispatcher_Main.setActiveLanguage(c.language);
        withDetail(list, 1000, [&](Detalhe* detail) {
            const int before = modulePid();
            c.drop(before);
            const std::string first = messagesDuring([&] { clickSample(detail, c.label); });
            EXPECT_EQ(first, c.told.toStdString()) << c.name;
            // Not written, and not shown as written.
            EXPECT_NE(shownSample(detail, c.label), QStringLiteral("S")) << c.name;
            EXPECT_NE(mark(c.label).substr(0, 1), "S") << c.name;
            // The session was made again, with the role enabled: the same click is stored now.
            EXPECT_NE(modulePid(), before) << c.name;
            EXPECT_EQ(messagesDuring([&] { clickSample(detail, c.label); }), "") << c.name;
            EXPECT_EQ(shownSample(detail, c.label), QStringLiteral("S")) << c.name;
            EXPECT_EQ(mark(c.label), "S OPERADOR") << c.name;
        });
    }
}

TEST_P(LotReconnect, ATypedLimitStaysAndTheNextGravaAfterTheReconnectionSavesIt) {
    auto* list = showList();
    withDetail(list, 1000, [&](Detalhe* detail) {
        typeLimit(detail, QStringLiteral("1200"));
        terminate(modulePid());
        EXPECT_EQ(messagesDuring([&] { detail->B_Grava->click(); }), kLostPt.toStdString());
        EXPECT_TRUE(stillEditing(detail));
        EXPECT_EQ(detail->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).AsFloat(), 1200.0);
        EXPECT_EQ(limit(), "1000 ~ 0");
        EXPECT_EQ(messagesDuring([&] { detail->B_Grava->click(); }), "");
        EXPECT_NE(detail->ModalResult(), ui::mrNone);
    });
    EXPECT_EQ(limit(), "1200 OPERADOR 1");
}

// The session ends while "Grava" waits for another workstation's lock on the lot, or while its
// COMMIT runs (a deferred check that takes its time): the screen reports it not stored, the database
// holds the old limit, and the next "Grava" stores the typed one.
TEST_P(LotReconnect, ASaveInFlightWhenTheConnectionDropsIsReportedNotStoredAndIsNot) {
    struct Case {
        const char* name;
        int lot;
        const char* before;
        const char* after;
    };
    const std::vector<Case> cases = {
        {"waiting for a lock", 1000,
         "BEGIN; SELECT 1 FROM tavro_pcp.lote_separacao WHERE id_lote_separacao = 1000 FOR UPDATE",
         "ROLLBACK"},
        {"committing", 1001,
         "CREATE FUNCTION public.slow_commit() RETURNS trigger LANGUAGE plpgsql AS "
         "$$ BEGIN PERFORM pg_sleep(3); RETURN NULL; END $$; "
         "CREATE CONSTRAINT TRIGGER slow_commit AFTER UPDATE ON tavro_pcp.lote_separacao "
         "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION public.slow_commit()",
         "DROP TRIGGER slow_commit ON tavro_pcp.lote_separacao; DROP FUNCTION public.slow_commit()"},
    };
    auto* list = showList();
    for (const Case& c : cases) {
        const std::string old = limit(c.lot);
        withDetail(list, c.lot, [&](Detalhe* detail) {
            typeLimit(detail, QStringLiteral("1200"));
            host->execNative(c.before);
            const int pid = modulePid();
            std::thread cut([pid] {
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
                terminate(pid);
            });
            const std::string told = messagesDuring([&] { detail->B_Grava->click(); });
            cut.join();
            host->execNative(c.after);
            EXPECT_EQ(told, kLostPt.toStdString()) << c.name;
            EXPECT_TRUE(stillEditing(detail)) << c.name;
            EXPECT_EQ(limit(c.lot), old) << c.name;
            EXPECT_EQ(messagesDuring([&] { detail->B_Grava->click(); }), "") << c.name;
            EXPECT_NE(detail->ModalResult(), ui::mrNone) << c.name;
        });
        EXPECT_EQ(limit(c.lot), "1200 OPERADOR 1") << c.name;
    }
}

// While the server stays away every action says so and the screens keep what they show; once it is
// back, the next action goes through without a word.
TEST_P(LotReconnect, WhileTheServerStaysAwayTheScreenSaysSoAndKeepsWhatItShows) {
    auto* list = showList();
    withDetail(list, 1000, [&](Detalhe* detail) {
        const int rows = detail->Q_PreEtiqueta->RecordCount();
        OwnCluster::stop();
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const std::string told = messagesDuring([&] { clickSample(detail, 9002); });
            EXPECT_EQ(told, kAwayPt) << attempt;
        }
        // The list behind the detail asked again: still what it showed.
        const int lots = list->MainTable->RecordCount();
        EXPECT_EQ(messagesDuring([&] { list->B_Localiza->click(); }), kAwayPt);
        EXPECT_EQ(list->MainTable->RecordCount(), lots);
        EXPECT_GT(lots, 0);
        EXPECT_EQ(detail->Q_PreEtiqueta->RecordCount(), rows);
        EXPECT_EQ(shownSample(detail, 9002), QStringLiteral("N"));
        EXPECT_EQ(detail->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).AsFloat(), 1000.0);
        EXPECT_EQ(detail->grdPreEtiquetaDBTableView1->Model()->rowCount(), rows);
        OwnCluster::start();
        EXPECT_EQ(messagesDuring([&] { clickSample(detail, 9002); }), "");
        EXPECT_EQ(mark(9002), "S OPERADOR");
    });
}

INSTANTIATE_TEST_SUITE_P(, LotReconnect, ::testing::Values(test::Backend::Postgres), test::BackendName());

// A statement beyond the limit (here 1 s, below the 5 s lock timeout, on a save held by another
// workstation's lock) is cancelled with its own message, and the form is as it was.
class LotStatementTimeout : public LotReconnect {
protected:
    void SetUp() override {
        qputenv("TAVRO_STATEMENT_TIMEOUT", "1");
        LotReconnect::SetUp();
    }
    void TearDown() override {
        LotReconnect::TearDown();
        qunsetenv("TAVRO_STATEMENT_TIMEOUT");
    }
};

TEST_P(LotStatementTimeout, ASaveBeyondTheLimitIsCancelledAndLeavesTheFormAsItWas) {
    auto* list = showList();
    withDetail(list, 1000, [&](Detalhe* detail) {
        typeLimit(detail, QStringLiteral("1200"));
        host->execNative(
            "BEGIN; SELECT 1 FROM tavro_pcp.lote_separacao WHERE id_lote_separacao = 1000 FOR UPDATE");
        const std::string told = messagesDuring([&] { detail->B_Grava->click(); });
        host->execNative("ROLLBACK");
        EXPECT_EQ(told,
                  "A operação demorou mais que o limite de 1 segundos e foi cancelada pelo servidor. Nada "
                  "foi gravado; tente novamente.");
        EXPECT_TRUE(stillEditing(detail));
        EXPECT_EQ(detail->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).AsFloat(), 1200.0);
        EXPECT_EQ(limit(), "1000 ~ 0");
        EXPECT_EQ(messagesDuring([&] { detail->B_Grava->click(); }), "");
    });
    EXPECT_EQ(limit(), "1200 OPERADOR 1");
}

INSTANTIATE_TEST_SUITE_P(, LotStatementTimeout, ::testing::Values(test::Backend::Postgres),
                         test::BackendName());

TEST(StatementTimeoutSetting, TheEnvironmentThenTheSettingsFileElseThirtySeconds) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lotes.ini"));
    qputenv("TAVRO_MODULE_SETTINGS", file.toLocal8Bit());
    struct Case {
        const char* environment; // null: not set
        const char* inFile;      // null: not in the file
        int seconds;
    };
    const Case cases[] = {
        {nullptr, nullptr, 30}, {"45", "10", 45},    {nullptr, "10", 10}, {"0", nullptr, 0},
        {"abc", nullptr, 30},   {"-4", nullptr, 30}, {nullptr, "x", 30},
    };
    for (const Case& c : cases) {
        QFile::remove(file);
        if (c.inFile) {
            QFile ini(file);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(QByteArray("[Database]\nStatementTimeout=") + c.inFile + "\n");
        }
        if (c.environment)
            qputenv("TAVRO_STATEMENT_TIMEOUT", c.environment);
        else
            qunsetenv("TAVRO_STATEMENT_TIMEOUT");
        EXPECT_EQ(session::statementTimeoutSetting(), c.seconds)
            << (c.environment ? c.environment : "-") << " " << (c.inFile ? c.inFile : "-");
    }
    qunsetenv("TAVRO_STATEMENT_TIMEOUT");
    qunsetenv("TAVRO_MODULE_SETTINGS");
}

} // namespace
