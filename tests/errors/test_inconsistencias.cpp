// The accounting branch of the error translator and the report screen "Inconsistências Contábeis":
// a rejected change of a closed lot of a company that posts online, the empty list, a failing
// accounting block, the grid, the printed list, its print dialog, preview and PDF.

#include "U_Preview.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"
#include "errors_fixture.h"
#include "grid_table_view.h"
#include "report_engine.h"
#include "report_output.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>
#include <stdexcept>

namespace {

using tavro::errors::F_ProcessarContabilizacaoInconsistencia;
using tavro::errors::TF_ProcessarContabilizacaoInconsistencia;
using tavro::test::ErrorsFixture;
namespace ui = tavro::ui;
namespace report = tavro::report;

// Follows an accounting rejection through the translator, which records the pending
// inconsistencies in a session table, lists them in the report screen and then empties the table.
// The Accounting tests drive that whole path by raising errors. The ReportScreen tests fill the
// table themselves and create the screen directly, to check its grid, printed list, print dialog,
// preview and PDF. Both fix the server's clock, which makes the dates predictable. Modal windows
// are answered by actions queued beforehand, since the call that opens one returns only after it
// is closed.
constexpr const char* kChangeClosedLot =
    "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 900 WHERE ID_LOTE_SEPARACAO = 1002";
// The quoted name is one identifier with a dot in it. The table belongs to the session, so it has
// to be counted on the module's own connection, as scalar does.
constexpr const char* kCountInconsistencies =
    "SELECT count(*) FROM \"TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO\"";

// What the report screen showed while it was up.
struct ShownReport {
    QString caption;
    QStringList headers;
    QStringList firstRow;
    int rows = 0;
    QString footer;
    QString empresa;
    QString periodo;
    // Texts of the first printed page only. Like the other members they are copies, because the
    // screen no longer exists when the test checks them.
    QStringList reportTexts;
};

// Puts the session in the state where changing closed lot 1002 is rejected by accounting: company
// 1 posts online and is the current company.
class Accounting : public ErrorsFixture {
protected:
    Accounting() {
        tavro::data::Connection::borrow(host.admin())
            .exec("UPDATE \"TAVRO_FIS.EMPRESA\" SET CONTABILIZACAO_ONLINE = 1 WHERE CODIGO_EMPRESA = 1");
        module.SetEmpresa(1);
        // This moment returns in the checks: the inconsistency is dated 15/12/2026 10:30:00, and
        // the period begins and ends on 15/12/2026.
        tavro::hostdb::setServerClockFixed(connection.handle(), "2026-12-15 10:30:00");
    }

    // Queues reading the report screen and leaving it with Esc.
    void readReportAndLeave(ShownReport& into) {
        // Runs later than this method, and holds the target by reference, so the caller's
        // ShownReport must outlive the inHandler call that opens the screen.
        ui::testing::whileModal([&into](QWidget* window) {
            auto* f = qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(window);
            ASSERT_NE(f, nullptr) << "the report screen is shown, not " << window->objectName().toStdString();
            into.caption = f->Caption();
            auto* view = f->cxGrid1;
            for (int c = 0; c < view->ColumnCount(); ++c) {
                into.headers << view->Columns(c).Caption;
                // Row 0 is read without a check of the row count, since the screen is not opened
                // for an empty list.
                into.firstRow << view->DisplayText(0, view->Columns(c));
            }
            into.footer = view->FooterText(*f->cxGrid1DBTableView1CODIGO_EMPRESA);
            into.rows = view->Model()->rowCount();
            into.empresa = f->EmpresaContabil();
            into.periodo = f->PeriodoContabil();
            // The printed list is generated here because the report belongs to the form, which is
            // released once the translator has finished.
            report::ReportEngine engine(f->Relatorio);
            engine.generate();
            into.reportTexts = engine.page(0).texts();
            ASSERT_TRUE(QTest::qWaitForWindowActive(f));
            // Esc is sent to the inner grid, not to the form, so the screen has to react even
            // while a child control receives the keys.
            QTest::keyClick(f->cxGrid1->Grid(), Qt::Key_Escape);
            // If Esc had no effect the test records a failure and closes the screen itself, so
            // that the modal loop still ends.
            if (f->ModalResult() != ui::mrCancel) {
                ADD_FAILURE() << "Esc leaves the screen";
                f->Close();
            }
        });
    }
};

TEST_F(Accounting, ARejectedChangeOfAClosedLotListsItsInconsistencyAndClearsIt) {
    ShownReport shownReport;
    readReportAndLeave(shownReport);
    readMessageAndClose(); // must stay unused: the accounting error shows no message
    inHandler([] { execModule(kChangeClosedLot); });

    EXPECT_EQ(shownReport.caption, QStringLiteral("Inconsistências Contábeis"));
    EXPECT_EQ(shownReport.headers,
              QStringList({"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"}));
    ASSERT_EQ(shownReport.rows, 1);
    EXPECT_EQ(shownReport.footer, QStringLiteral("Total:1"));
    // The first five cells are compared exactly; 1002 appears twice, as key and as document. The
    // description is checked by its beginning only.
    EXPECT_EQ(shownReport.firstRow.mid(0, 5),
              QStringList({"1", "15/12/2026 10:30:00", "1002", "LOTE PRODUÇÃO", "1002"}));
    EXPECT_TRUE(shownReport.firstRow[5].startsWith(
        QStringLiteral("O peso limite do lote 1002 não pode ser alterado de 800 para 900 kg")))
        << shownReport.firstRow[5].toStdString();
    EXPECT_EQ(shownReport.empresa, QStringLiteral("FRIGORÍFICO MODELO LTDA"));
    EXPECT_EQ(shownReport.periodo, QStringLiteral("15/12/2026 a 15/12/2026"));
    EXPECT_TRUE(shownReport.reportTexts.contains(QStringLiteral("FRIGORÍFICO MODELO LTDA")));
    EXPECT_TRUE(shownReport.reportTexts.contains(QStringLiteral("15/12/2026 a 15/12/2026")));

    EXPECT_TRUE(shown.empty()) << "no message form for an accounting error";
    // The one action left is the message form's, so the report screen was the only modal window.
    EXPECT_EQ(ui::testing::pendingModalActions(), 1u);
    EXPECT_EQ(scalar(kCountInconsistencies), "0") << "the table is emptied afterwards";
    EXPECT_EQ(
        scalar("SELECT PESO_LIMITE_LOTE FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE ID_LOTE_SEPARACAO = 1002"),
        "800")
        << "the lot keeps its old limit";
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    // Pending events are handled before the search, so that a release still waiting in the queue
    // can take place.
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TF_ProcessarContabilizacaoInconsistencia*>(w), nullptr) << "released";
}

TEST_F(Accounting, NothingToListShowsNothingAndStillEmptiesTheTable) {
    ui::testing::DialogRecorder dialogs;
    // A trap: if a window does open, the test fails, and the window is closed so that the modal
    // loop ends.
    ui::testing::whileModal([](QWidget* w) {
        ADD_FAILURE() << "nothing is shown, yet " << w->objectName().toStdString() << " was";
        w->close();
    });
    // The error is thrown by hand with the accounting marker in its text, but no change was
    // rejected, so the translator takes the accounting branch and finds nothing pending.
    inHandler([] {
        throw std::runtime_error("ORA-20901: CTB_ONLINE: operação rejeitada pela contabilização online; "
                                 "há inconsistências contábeis pendentes.");
    });
    EXPECT_EQ(ui::testing::pendingModalActions(), 1u);
    EXPECT_EQ(dialogs.count(), 0u);
    EXPECT_EQ(scalar(kCountInconsistencies), "0");
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);

    // After a listed error the package holds nothing more: the next one lists nothing either.
    ui::testing::clearModalActions();
    ShownReport first;
    readReportAndLeave(first);
    inHandler([] { execModule(kChangeClosedLot); });
    EXPECT_EQ(first.rows, 1);
    ui::testing::whileModal([](QWidget* w) {
        ADD_FAILURE() << "nothing is shown, yet " << w->objectName().toStdString() << " was";
        w->close();
    });
    // Here the marker stands without the ORA number and still leads to the accounting branch: the
    // queued trap stays unused, so no message form opens either.
    inHandler([] { throw std::runtime_error("CTB_ONLINE: de novo"); });
    EXPECT_EQ(ui::testing::pendingModalActions(), 1u);
    EXPECT_EQ(scalar(kCountInconsistencies), "0");
}

TEST_F(Accounting, AFailingAccountingBlockShowsTheRawTextInstead) {
    // The session lost its inconsistency table: recording and emptying fail. Only a broken session
    // gets there (a user may not drop tables), so the test steps past the access check to break it.
    sqlite3_set_authorizer(connection.handle(), nullptr, nullptr);
    connection.exec("DROP TABLE temp.\"TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO\"");
    // This time the message form is expected: with the list unavailable, the user must still learn
    // of the rejection.
    readMessageAndClose();
    inHandler([] { execModule(kChangeClosedLot); });
    ASSERT_EQ(shown.size(), 1u) << "the failure does not escape the translator";
    EXPECT_TRUE(shown[0].memo.startsWith(QStringLiteral("ORA-20901: CTB_ONLINE:")))
        << shown[0].memo.toStdString();
    // The technical text is the raw error, a line break and then the reason why the listing
    // failed, which names the lost table.
    EXPECT_TRUE(shown[0].tecnica.startsWith(shown[0].memo + QLatin1Char('\n')));
    EXPECT_TRUE(shown[0].tecnica.contains(QStringLiteral("Falha ao listar as inconsistências contábeis: ")));
    EXPECT_TRUE(shown[0].tecnica.contains(QStringLiteral("INCONSISTENCIA_CONTABILIZACAO")))
        << shown[0].tecnica.toStdString();
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
}

TEST_F(Accounting, AFailedRecordingKeepsThePendingInconsistenciesForTheNextError) {
    // Recording fails once (the session's table refuses rows); emptying must not run then, or the
    // inconsistency would be gone before anyone saw it.
    sqlite3_set_authorizer(connection.handle(), nullptr, nullptr);
    // RAISE(ABORT) makes each insert into the table fail with this text, while the table itself
    // stays readable and can still be emptied.
    connection.exec("CREATE TEMP TRIGGER recusa BEFORE INSERT ON \"TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO\" "
                    "BEGIN SELECT RAISE(ABORT, 'gravação recusada'); END");
    readMessageAndClose();
    inHandler([] { execModule(kChangeClosedLot); });
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].memo.startsWith(QStringLiteral("ORA-20901: CTB_ONLINE:")))
        << shown[0].memo.toStdString();
    EXPECT_TRUE(shown[0].tecnica.contains(QStringLiteral("gravação recusada")))
        << shown[0].tecnica.toStdString();

    // Lets the table take rows again, so the next accounting error can record what was kept.
    connection.exec("DROP TRIGGER temp.recusa");
    ShownReport report;
    readReportAndLeave(report);
    // Thrown by hand, so it adds no inconsistency of its own. The single row listed can only come
    // from the first, failed attempt.
    inHandler([] { throw std::runtime_error("ORA-20901: CTB_ONLINE: de novo"); });
    EXPECT_EQ(report.rows, 1) << "the inconsistency kept from the failed recording is listed now";
    EXPECT_EQ(scalar(kCountInconsistencies), "0");
}

// --- the report screen ---

class ReportScreen : public ErrorsFixture {
protected:
    // Sets no current company, unlike the accounting tests, which is why the screen's company
    // reads "<Todas>".
    ReportScreen() {
        tavro::hostdb::setServerClockFixed(connection.handle(), "2026-12-15 10:30:00");
        // Five copies of a 69-character sentence make 345 characters, 344 once the last space is
        // trimmed. That is more than the 250 the grid shows, so cutting and wrapping both become
        // visible.
        longText = QStringLiteral("Conta contábil 3.1.01.002 sem centro de custo para o produto 100100; ")
                       .repeated(5)
                       .trimmed();
    }
    // Fills the session's table on the module's connection, and must run before create, which
    // loads the list. With a count of 3 it writes 1001 (LOTE PRODUÇÃO, the 15th, long text), 1002
    // (ESTOQUE, the 14th) and 1003 (LOTE PRODUÇÃO, the 14th).
    void insertRows(int count) {
        for (int i = 1; i <= count; ++i) {
            tavro::data::Statement insert(connection.handle(),
                                          "INSERT INTO \"TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO\" "
                                          "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                                          "VALUES (?, ?, ?, ?, ?, ?)");
            insert.bind(1, std::int64_t{1});
            // Only the first row has the later date, so the first row inserted is the last one
            // listed.
            insert.bind(2, std::string(i == 1 ? "2026-12-15 08:00:00" : "2026-12-14 08:00:00"));
            insert.bind(3, std::to_string(1000 + i));
            insert.bind(4, std::string(i % 2 ? "LOTE PRODUÇÃO" : "ESTOQUE"));
            insert.bind(5, "DOC-" + std::to_string(i));
            insert.bind(6, (i == 1 ? longText : QStringLiteral("Inconsistência %1").arg(i)).toStdString());
            insert.step();
        }
    }
    // The tests do not free the form; the fixture's destructor destroys it with the application's
    // other forms.
    TF_ProcessarContabilizacaoInconsistencia* create() {
        return ui::Application::CreateForm(F_ProcessarContabilizacaoInconsistencia);
    }
    QString longText;
};

TEST_F(ReportScreen, GridColumnsFooterAndLabels) {
    insertRows(3);
    auto* f = create();
    auto* view = f->cxGrid1;
    QStringList columns;
    for (int c = 0; c < view->ColumnCount(); ++c)
        columns << view->Columns(c).Caption + QLatin1Char('/') + view->Columns(c).DataBinding.FieldName +
                       QLatin1Char('/') + QString::number(view->Columns(c).Width);
    // The last column is bound to DESCRICAO, although the table's own column is DESCRICAO_ERRO:
    // the grid works on the fields of the screen's query.
    EXPECT_EQ(columns,
              QStringList({"Empresa/CODIGO_EMPRESA/76", "Data/DATA/74", "Chave/CHAVE/69",
                           "Espécie/ESPECIE/126", "Documento/DOCUMENTO/146", "Descrição/DESCRICAO/380"}));
    EXPECT_EQ(view->Grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Empresa"));
    EXPECT_TRUE(view->FooterVisible());
    EXPECT_EQ(view->FooterText(*f->cxGrid1DBTableView1CODIGO_EMPRESA), QStringLiteral("Total:3"));
    // Ordered by date, then kind: the two rows of the 14th first, "ESTOQUE" before "LOTE PRODUÇÃO".
    EXPECT_EQ(view->DisplayText(0, *f->cxGrid1DBTableView1CHAVE), QStringLiteral("1002"));
    EXPECT_EQ(view->DisplayText(1, *f->cxGrid1DBTableView1CHAVE), QStringLiteral("1003"));
    EXPECT_EQ(view->DisplayText(2, *f->cxGrid1DBTableView1CHAVE), QStringLiteral("1001"));
    EXPECT_EQ(view->DisplayText(2, *f->cxGrid1DBTableView1DESCRICAO), longText.left(250))
        << "the grid shows the first 250 characters";
    EXPECT_EQ(f->EmpresaContabil(), QStringLiteral("<Todas>")) << "a session without a current company";
    // The rows start on the 14th, yet both ends are the 15th: the period follows the server's
    // fixed day and not the dates listed.
    EXPECT_EQ(f->PeriodoContabil(), QStringLiteral("15/12/2026 a 15/12/2026"));
    EXPECT_EQ(f->B_Imprime->text(), QStringLiteral("&Imprime"));
    EXPECT_EQ(f->B_Imprime->toolTip(), QStringLiteral("Imprimir o relatório"));
}

TEST_F(ReportScreen, ThePrintedListHeadsWithCompanyAndPeriodAndPrintsTheWholeDescription) {
    insertRows(3);
    auto* f = create();
    report::Report& r = f->Relatorio;
    EXPECT_DOUBLE_EQ(r.page.paperWidth, 210.079);
    EXPECT_DOUBLE_EQ(r.page.paperHeight, 296.863);
    EXPECT_EQ(r.page.margins, QMarginsF(6.35, 6.35, 6.35, 19.05));

    report::ReportEngine engine(r);
    // generate returns the number of pages, so this check also makes page(0) valid.
    ASSERT_EQ(engine.generate(), 1);
    const report::Page& page = engine.page(0);
    const QStringList texts = page.texts();
    for (const char* t : {"Relação Inconsistências Contabilização", "Empresa:", "Período:", "<Todas>",
                          "15/12/2026 a 15/12/2026", "Tavro - Sistemas Corporativos - RB", "Pag.: 1"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(t))) << t;
    // The issue date follows the machine's own clock, while the period follows the fixed server
    // clock.
    EXPECT_TRUE(texts.contains(QStringLiteral("Emissão: ") + QDate::currentDate().toString("dd/MM/yyyy")));
    // The first data text is the date of the first listed row, printed without its time. value(0)
    // gives an empty text if there is none, so a missing field fails the check without an invalid
    // access.
    EXPECT_EQ(page.textsOf(QStringLiteral("ppDBTextData")).value(0), QStringLiteral("14/12/2026"));

    // The full description, wrapped between words, grows its row.
    const QStringList memo = page.textsOf(QStringLiteral("ppDBMemoDescricao"));
    ASSERT_EQ(memo.size(), 3);
    // Index 2 is row 1001, which sorts last and carries the long description.
    const QStringList lines = memo[2].split(QLatin1Char('\n'));
    EXPECT_GT(lines.size(), 3);
    // Joining the lines with single spaces restores the text only if each break replaced a space;
    // a word cut in two would gain one. It also shows that the printed list does not stop at 250
    // characters as the grid does.
    EXPECT_EQ(lines.join(QLatin1Char(' ')), longText) << "printed whole, no word broken";
    double longRowHeight = 0;
    double shortRowHeight = 0;
    // Rows count from 0, so row 2 is the long one. The two short rows write the same variable and
    // the later one stays, which is enough because each holds a single short line.
    for (const report::PlacedBand& band : page.bands)
        if (band.kind == report::BandKind::Detail)
            (band.row == 2 ? longRowHeight : shortRowHeight) = band.height;
    EXPECT_GT(longRowHeight, 2 * shortRowHeight);
}

TEST_F(ReportScreen, ALongListRunsOverPagesWithItsHeaderOnEach) {
    insertRows(90);
    auto* f = create();
    report::ReportEngine engine(f->Relatorio);
    ASSERT_GE(engine.generate(), 2);
    // Pages count from 0: index 1 is the page that prints "Pag.: 2".
    const QStringList second = engine.page(1).texts();
    EXPECT_TRUE(second.contains(QStringLiteral("Relação Inconsistências Contabilização")));
    EXPECT_TRUE(second.contains(QStringLiteral("15/12/2026 a 15/12/2026")));
    EXPECT_TRUE(second.contains(QStringLiteral("Pag.: 2")));
}

TEST_F(ReportScreen, PrintingGoesThroughThePrintDialog) {
    insertRows(2);
    auto* f = create();
    QTemporaryDir dir;
    const QString cancelled = dir.filePath("cancelado.pdf");
    const QString printed = dir.filePath("impresso.pdf");
    // Only schedules the answer and returns. The timer fires once an event loop runs, which is the
    // print dialog's own, so this has to be called before the button is clicked. seen is held by
    // reference and must live until the click returns.
    auto answerPrintDialog = [](const QString& file, bool accept, bool& seen) {
        QTimer::singleShot(0, [file, accept, &seen] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            seen = dialog != nullptr;
            if (!dialog)
                return;
            // The only printer of a machine without a print server is the PDF file.
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            // Both fields are found by the object names inside Qt's own dialog, so either may be
            // null on a platform whose dialog is built differently.
            auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            if (printers && fileName) {
                printers->setCurrentIndex(printers->count() - 1);
                fileName->setText(file);
            } else {
                ADD_FAILURE() << "the print dialog's printer and file fields";
            }
            // Reached even when the fields were not found, so the dialog is closed in either case
            // and the click can return.
            accept ? dialog->accept() : dialog->reject();
        });
    };
    bool seen = false;
    answerPrintDialog(cancelled, false, seen);
    f->B_Imprime->click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(QFile::exists(cancelled)) << "cancelling the dialog prints nothing";

    // Reset so that the first dialog cannot satisfy the second check.
    seen = false;
    answerPrintDialog(printed, true, seen);
    f->B_Imprime->click();
    EXPECT_TRUE(seen);
    QFile pdf(printed);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with these five bytes, so the check proves that a real document was
    // written and not just an empty file.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

TEST_F(ReportScreen, PreviewAndPdf) {
    insertRows(2);
    auto* f = create();
    int pages = 0;
    // Queued before Execute, which shows the preview modally. Events are processed once before the
    // pages are counted, so that the viewer can finish its work, and Close then lets Execute
    // return.
    ui::testing::whileModal<tavro::framework::TF_Preview>([&](tavro::framework::TF_Preview* preview) {
        ASSERT_NE(preview, nullptr);
        QApplication::processEvents();
        pages = preview->ppViewer1->pageCount();
        preview->Close();
    });
    auto* preview = ui::TForm::Create<tavro::framework::TF_Preview>(f);
    preview->Execute(f->Relatorio);
    EXPECT_EQ(pages, 1);

    QTemporaryDir dir;
    // A new engine on the same report is handed over without a generate call, so writing the PDF
    // does not depend on the preview's pages.
    report::ReportEngine engine(f->Relatorio);
    ASSERT_TRUE(report::writePdf(engine, dir.filePath("inconsistencias.pdf")));
    QFile pdf(dir.filePath("inconsistencias.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

} // namespace
