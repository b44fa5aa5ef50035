// Two workstations (two processes on one host database, on either backend) at work at once: marks of
// one lot and limits of different lots are all kept, and each sees the other's work once it reads
// the lot again; a save that waits too long for the other's lock gets the lock message; a
// workstation killed in the middle of a save leaves nothing of it behind.

#include "U_Erro.h"
#include "db_controls.h"
#include "lot_screen_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using namespace tavro;

namespace {

using Detalhe = lots::TF_SeparacaoLotesDetalhe;

constexpr int kLabels = 40;
constexpr int kFirstLabel = 9100;
constexpr int kRounds = 6;

// Both workstations start together: the leader waits for the other's "ready" and answers "go".
void rendezvous(const QString& dir, bool leader) {
    const QString readyFile = dir + QStringLiteral(".ready");
    const QString goFile = dir + QStringLiteral(".go");
    if (leader) {
        for (int i = 0; i < 600 && !QFile::exists(readyFile); ++i)
            QThread::msleep(50);
        QFile go(goFile);
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    } else {
        QFile ready(readyFile);
        ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
        ready.close();
        for (int i = 0; i < 600 && !QFile::exists(goFile); ++i)
            QThread::msleep(20);
    }
}

// Types the limit into the lot's detail and saves it: true when the detail closed saved.
bool saveLimit(lots::TF_SeparacaoLotes* list, int lot, const QString& limit) {
    bool saved = false;
    test::withLotDetail(list, lot, [&](Detalhe* detail) {
        detail->edtPesoLimite->selectAll();
        test::typeInto(detail->edtPesoLimite, limit);
        detail->B_Grava->click();
        saved = detail->ModalResult() != ui::mrNone;
    });
    return saved;
}

// Marks every other pre-label of lot 1001 (those whose row has the given parity), one click at a
// time, starting with the other workstation.
void markHalf(lots::TF_SeparacaoLotes* list, int parity, const QString& dir, bool leader) {
    test::withLotDetail(list, 1001, [&](Detalhe* detail) {
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        ui::TGridColumn& amostra = *grid->ColumnByFieldName(QStringLiteral("AMOSTRA"));
        rendezvous(dir, leader);
        ui::testing::DialogRecorder errors;
        for (int row = 1 + parity; row <= kLabels; row += 2) {
            EXPECT_TRUE(ui::guarded([&] { grid->ToggleCheckBox(row, amostra); })) << "row " << row;
            QThread::msleep(1);
        }
        EXPECT_EQ(errors.texts(), QStringList());
        detail->Close();
    });
}

// Saves limits of one lot, round after round, starting with the other workstation.
void changeLimits(lots::TF_SeparacaoLotes* list, int lot, int base, const QString& dir, bool leader) {
    rendezvous(dir, leader);
    ui::testing::DialogRecorder errors;
    for (int round = 1; round <= kRounds; ++round)
        EXPECT_TRUE(saveLimit(list, lot, QString::number(base + round))) << "round " << round;
    EXPECT_EQ(errors.texts(), QStringList());
}

// Whether the process has ended (it may have ended while this workstation was busy: its end is then
// already known).
bool finished(QProcess& process) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(60000);
}

class TwoWorkstations : public test::LotScreenTest {
protected:
    // The other workstation: this program again, running SecondWorkstation.DISABLED_Works with the
    // task, on the same database.
    std::unique_ptr<QProcess> startOther(const QString& task) {
        auto other = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVRO_LOTS_DB"), QString::fromStdString(host->location()));
        env.insert(QStringLiteral("TAVRO_LOTS_PASSWORD"), QString::fromStdString(host->password("OPERADOR")));
        env.insert(QStringLiteral("TAVRO_LOTS_ROLE_PASSWORD"), QString::fromStdString(host->rolePassword()));
        env.insert(QStringLiteral("TAVRO_LOTS_SYNC"), sync());
        env.insert(QStringLiteral("TAVRO_LOTS_TASK"), task);
        other->setProcessEnvironment(env);
        other->setProcessChannelMode(QProcess::ForwardedChannels);
        other->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_also_run_disabled_tests"),
                      QStringLiteral("--gtest_filter=SecondWorkstation.DISABLED_Works")});
        EXPECT_TRUE(other->waitForStarted());
        return other;
    }
    QString sync() const { return syncDir.filePath(QStringLiteral("sync")); }

    // "limit|user of the last change" of a lot.
    std::string limitOf(int lot) {
        const auto rows = test::rowsOf(host->admin(), "SELECT PESO_LIMITE_LOTE, USUARIO_ALTERACAO_PESO FROM "
                                                      "TAVRO_PCP.LOTE_SEPARACAO WHERE ID_LOTE_SEPARACAO = " +
                                                          std::to_string(lot));
        return rows.size() == 1 ? rows[0] : "<none>";
    }

    QTemporaryDir syncDir;
};

TEST_P(TwoWorkstations, MarkingSamplesOfOneLotAtOnceLosesNoMark) {
    std::vector<std::string> labels;
    for (int i = 0; i < kLabels; ++i)
        labels.push_back(
            QStringLiteral("INSERT INTO TAVRO_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_LOTE_SEPARACAO, "
                           "ID_TABELA_PCP, SEQUENCIAL_PRODUTO, SEQUENCIA_ETIQUETA, DATA_CRIACAO, "
                           "USUARIO_CRIACAO, PESO_LIQUIDO, AMOSTRA) VALUES (%1, 1001, 501, 11, %2, "
                           "TO_DATE('15/12/2026 09:%3:00', 'DD/MM/YYYY HH24:MI:SS'), 'BALANCA2', 20, "
                           "'N')")
                .arg(kFirstLabel + i)
                .arg(i + 2)
                .arg(i % 60, 2, 10, QLatin1Char('0'))
                .toStdString());
    test::runBlock(host->admin(), labels);

    auto other = startOther(QStringLiteral("marks"));
    auto* list = showList();
    markHalf(list, 1, sync(), true);
    ASSERT_TRUE(finished(*other));
    EXPECT_EQ(other->exitCode(), 0);

    EXPECT_EQ(
        db("SELECT count(*) FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_LOTE_SEPARACAO = 1001 AND AMOSTRA = 'S' "
           "AND AMOSTRA_AUTOMATICA = 0 AND USER_SEPARACAO_AMOSTRA = 'OPERADOR'"),
        std::to_string(kLabels));
    // Reading the lot again shows the other workstation's marks too.
    list->B_Localiza->click();
    ASSERT_TRUE(list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1001.0));
    EXPECT_EQ(list->MainTable->FieldByName(QStringLiteral("TOTAL_AMOSTRAS_GERADAS")).AsInteger(), kLabels);
    test::withLotDetail(list, 1001, [&](Detalhe* detail) {
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        EXPECT_EQ(grid->FooterText(*grid->ColumnByFieldName(QStringLiteral("AMOSTRA"))),
                  QString::number(kLabels));
    });
}

TEST_P(TwoWorkstations, ChangingLimitsOfDifferentLotsAtOnceLosesNeither) {
    auto other = startOther(QStringLiteral("limits"));
    auto* list = showList();
    changeLimits(list, 1000, 1200, sync(), true);
    ASSERT_TRUE(finished(*other));
    EXPECT_EQ(other->exitCode(), 0);
    EXPECT_EQ(limitOf(1000), std::to_string(1200 + kRounds) + "|OPERADOR");
    EXPECT_EQ(limitOf(1001), std::to_string(600 + kRounds) + "|OPERADOR");
    // This workstation sees the other's last limit once it reads the list again.
    list->B_Localiza->click();
    ASSERT_TRUE(list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1001.0));
    EXPECT_EQ(list->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).AsFloat(), 600.0 + kRounds);
}

TEST_P(TwoWorkstations, ASaveWaitingForTheOtherWorkstationGetsTheLockMessage) {
    // The module's error path, as DBSync installs it.
    ui::Application::OnException = errors::TranslateEvent();
    // The other workstation is in the middle of its own save of lot 1000.
    auto otherLogin = host->connect();
    data::TDatabase otherDatabase;
    otherLogin->attach(otherDatabase);
    otherDatabase.StartTransaction();
    otherDatabase.connection().execute(
        "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 1100 WHERE ID_LOTE_SEPARACAO = 1000");

    auto* list = showList();
    QString shown;
    bool stillEditing = false;
    test::withLotDetail(list, 1000, [&](Detalhe* detail) {
        detail->edtPesoLimite->selectAll();
        test::typeInto(detail->edtPesoLimite, QStringLiteral("1200"));
        ui::testing::whileModal([&](QWidget* w) {
            if (auto* message = qobject_cast<errors::TF_Erro*>(w)) {
                shown = message->Memo1->toPlainText();
                message->SpeedButton1Click();
            } else {
                ADD_FAILURE() << "unexpected window " << w->objectName().toStdString();
                w->close();
            }
        });
        detail->B_Grava->click();
        stillEditing =
            detail->ModalResult() == ui::mrNone && detail->MainTable->State() == data::TDataSetState::dsEdit;
    });
    EXPECT_EQ(shown, QStringLiteral("Registro bloqueado por outro usuário. Aguarde alguns instantes e tente "
                                    "novamente."));
    EXPECT_TRUE(stillEditing) << "the typed limit is kept for another try";
    EXPECT_EQ(ui::testing::pendingModalActions(), 0u);
    otherDatabase.Rollback();
    EXPECT_EQ(limitOf(1000), "1000|~") << "neither save reached the lot";

    // Once the other workstation let go, the save goes through.
    ui::testing::DialogRecorder dialogs;
    EXPECT_TRUE(saveLimit(list, 1000, QStringLiteral("1200")));
    EXPECT_EQ(dialogs.count(), 0u);
    EXPECT_EQ(limitOf(1000), "1200|OPERADOR");
    otherDatabase.DetachHandle();
}

TEST_P(TwoWorkstations, AWorkstationKilledInTheMiddleOfASaveLeavesNothingOfIt) {
    auto other = startOther(QStringLiteral("killed"));
    const QString ready = sync() + QStringLiteral(".ready");
    for (int i = 0; i < 1200 && !QFile::exists(ready) && other->state() == QProcess::Running; ++i)
        QThread::msleep(25);
    ASSERT_TRUE(QFile::exists(ready)) << "the other workstation never reached the middle of its save";
    // The other's change is written but not committed: nobody else sees it.
    EXPECT_EQ(limitOf(1001), "500|~");
    other->kill();
    ASSERT_TRUE(finished(*other));

    EXPECT_EQ(limitOf(1001), "500|~") << "nothing of the killed save is kept";
    // Nor is its lock: this workstation saves the same lot at once.
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    EXPECT_TRUE(saveLimit(list, 1001, QStringLiteral("777")));
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_EQ(limitOf(1001), "777|OPERADOR");
}

TAVRO_ON_BOTH_BACKENDS(TwoWorkstations);

// The other workstation, run as a second process by the tests above: TAVRO_LOTS_TASK is "marks"
// (the odd rows of lot 1001), "limits" (rounds of limits of lot 1001) or "killed" (types a limit of
// lot 1001 and stops in the middle of its save, written and not committed, until it is killed).
TEST(SecondWorkstation, DISABLED_Works) {
    const QString location = qEnvironmentVariable("TAVRO_LOTS_DB");
    if (location.isEmpty())
        GTEST_SKIP() << "run by TwoWorkstations";
    const QString dir = qEnvironmentVariable("TAVRO_LOTS_SYNC");
    const QString task = qEnvironmentVariable("TAVRO_LOTS_TASK");
    auto login = test::openLogin(location.toStdString(), "OPERADOR",
                                 qEnvironmentVariable("TAVRO_LOTS_PASSWORD").toStdString(),
                                 qEnvironmentVariable("TAVRO_LOTS_ROLE_PASSWORD").toStdString());
    login->setServerClockFixed(test::kServerTime);
    host::ModuleLoad();
    login->attach(session::DataModule_Library->Database1);
    session::DataModule_Library->SetEmpresa(1);
    ui::Application::CreateForm(lots::F_SeparacaoLotes);
    lots::F_SeparacaoLotes->Show();
    QApplication::processEvents();
    auto* list = lots::F_SeparacaoLotes;
    if (task == QLatin1String("marks")) {
        markHalf(list, 0, dir, false);
    } else if (task == QLatin1String("limits")) {
        changeLimits(list, 1001, 600, dir, false);
    } else if (task == QLatin1String("killed")) {
        test::withLotDetail(list, 1001, [&](Detalhe* detail) {
            detail->edtPesoLimite->selectAll();
            test::typeInto(detail->edtPesoLimite, QStringLiteral("999"));
            // Called between the lot's update and the commit.
            detail->OnCommit = [&](bool) {
                QFile ready(dir + QStringLiteral(".ready"));
                ready.open(QIODevice::WriteOnly);
                ready.close();
                for (int i = 0; i < 3000; ++i)
                    QThread::msleep(20);
                ADD_FAILURE() << "not killed";
            };
            detail->B_Grava->click();
        });
    } else {
        FAIL() << "unknown task " << task.toStdString();
    }
    ui::Application::DestroyForms();
    host::LibExit();
}

} // namespace
