// Two workstations (two processes on one host database) marking samples of one lot at once: no mark
// is lost, and each sees the other's marks once it reads the lot again.

#include "lot_screen_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using namespace tavro;

namespace {

constexpr int kLabels = 40;
constexpr int kFirstLabel = 9100;

// Marks every other pre-label of lot 1001 (those whose row has the given parity) once the other
// workstation is ready, through the lot detail, one click at a time.
void markHalf(lots::TF_SeparacaoLotes* list, int parity, const QString& readyFile, const QString& goFile,
              bool leader) {
    ASSERT_TRUE(list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1001.0));
    ui::testing::whileModal([&](QWidget* w) {
        auto* detail = qobject_cast<lots::TF_SeparacaoLotesDetalhe*>(w);
        ASSERT_NE(detail, nullptr);
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        ui::TGridColumn& amostra = *grid->ColumnByFieldName(QStringLiteral("AMOSTRA"));
        // Both workstations start together.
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
        ui::testing::DialogRecorder errors;
        for (int row = 1 + parity; row <= kLabels; row += 2) {
            EXPECT_TRUE(ui::guarded([&] { grid->ToggleCheckBox(row, amostra); })) << "row " << row;
            QThread::msleep(1);
        }
        EXPECT_EQ(errors.texts(), QStringList());
        detail->Close();
    });
    list->B_Altera->click();
}

class TwoWorkstations : public test::LotScreenTest {};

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

    QTemporaryDir sync;
    ASSERT_TRUE(sync.isValid());
    const QString dir = sync.filePath(QStringLiteral("sync"));
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVRO_LOTS_DB"), QString::fromStdString(host->location()));
    env.insert(QStringLiteral("TAVRO_LOTS_PASSWORD"), QString::fromStdString(host->password("OPERADOR")));
    env.insert(QStringLiteral("TAVRO_LOTS_SYNC"), dir);
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=SecondWorkstation.DISABLED_MarksTheOddRows")});
    ASSERT_TRUE(other.waitForStarted());

    auto* list = showList();
    markHalf(list, 1, dir + QStringLiteral(".ready"), dir + QStringLiteral(".go"), true);
    ASSERT_TRUE(other.waitForFinished(60000));
    EXPECT_EQ(other.exitCode(), 0);

    EXPECT_EQ(
        db("SELECT count(*) FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_LOTE_SEPARACAO = 1001 AND AMOSTRA = 'S' "
           "AND AMOSTRA_AUTOMATICA = 0 AND USER_SEPARACAO_AMOSTRA = 'OPERADOR'"),
        std::to_string(kLabels));
    // Reading the lot again shows the other workstation's marks too.
    list->B_Localiza->click();
    ASSERT_TRUE(list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1001.0));
    EXPECT_EQ(list->MainTable->FieldByName(QStringLiteral("TOTAL_AMOSTRAS_GERADAS")).AsInteger(), kLabels);
    ui::testing::whileModal([&](QWidget* w) {
        auto* detail = qobject_cast<lots::TF_SeparacaoLotesDetalhe*>(w);
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        EXPECT_EQ(grid->FooterText(*grid->ColumnByFieldName(QStringLiteral("AMOSTRA"))),
                  QString::number(kLabels));
        detail->Close();
    });
    list->B_Altera->click();
}

TAVRO_ON_BOTH_BACKENDS(TwoWorkstations);

// The other workstation, run as a second process by the test above.
TEST(SecondWorkstation, DISABLED_MarksTheOddRows) {
    const QString path = qEnvironmentVariable("TAVRO_LOTS_DB");
    if (path.isEmpty())
        GTEST_SKIP() << "run by TwoWorkstations";
    const QString dir = qEnvironmentVariable("TAVRO_LOTS_SYNC");
    auto login = test::openLogin(path.toStdString(), "OPERADOR",
                                 qEnvironmentVariable("TAVRO_LOTS_PASSWORD").toStdString());
    login->setServerClockFixed(test::kServerTime);
    host::ModuleLoad();
    login->attach(session::DataModule_Library->Database1);
    session::DataModule_Library->SetEmpresa(1);
    ui::Application::CreateForm(lots::F_SeparacaoLotes);
    lots::F_SeparacaoLotes->Show();
    QApplication::processEvents();
    markHalf(lots::F_SeparacaoLotes, 0, dir + QStringLiteral(".ready"), dir + QStringLiteral(".go"), false);
    ui::Application::DestroyForms();
    host::LibExit();
}

} // namespace
