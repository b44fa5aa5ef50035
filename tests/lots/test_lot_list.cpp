// The lot list screen on real widgets: what it shows at opening, its filters against the rows
// counted in the database, the filter fields' checks, the row colours as painted, the buttons that
// follow the list, and its regional formats.

#include "NumEdit.h"
#include "U_TAVRO.h"
#include "db_controls.h"
#include "lot_screen_fixture.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QTableView>

using namespace tavro;
using tavro::test::LotScreenTest;
using tavro::test::paintedWith;

namespace {

// The screen, the login and the host database come from the shared fixture. Each test opens its
// own list, so filters set in one do not reach another.
class LotList : public LotScreenTest {};

TEST_P(LotList, OpensOnTodaysOpenAndInconsistentLotsOfTheCurrentCompany) {
    auto* list = showList();
    EXPECT_EQ(list->Caption(), QStringLiteral("Lotes de Produção"));
    EXPECT_EQ(list->cmbEmpresa->KeyValue().toDouble(), 1.0);
    EXPECT_EQ(list->cmbEmpresa->currentText(), QStringLiteral("1 - Frigorífico Modelo Ltda"));
    EXPECT_EQ(list->edtPeriodoIni->Date(), QDate(2026, 12, 15));
    EXPECT_EQ(list->edtPeriodoFin->Date(), QDate(2026, 12, 15));
    EXPECT_EQ(list->lblOrdemProducao->text(), QStringLiteral("<Todos>"));
    EXPECT_EQ(list->lblProduto->text(), QStringLiteral("<Todos>"));
    // Both lots are of the same day; 1001 has sequence 2 and 1000 has sequence 1, hence this
    // order.
    EXPECT_EQ(listed(list), (std::vector<int>{1001, 1000})) << "newest sequence first; closed lots left out";
    // The checked situations reach the list's statement as rows of CLAUSULA_IN under key 1.
    // Reading them back through the login's connection shows that the boxes checked at opening,
    // open and inconsistent, were written there.
    EXPECT_EQ(test::listOf(login->oracle(),
                           "SELECT CARACTER FROM TAVRO.CLAUSULA_IN WHERE CHAVE = 1 ORDER BY CARACTER"),
              "A,I");

    // The grid: captions, widths, hidden columns and the regional formats of its numbers.
    ui::TGridTableView* grid = list->grdLoteSeparacaoDBTableView1;
    QStringList captions;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i).Visible)
            captions << grid->Columns(i).Caption;
    EXPECT_EQ(captions, (QStringList{"Código Produto", "Descrição", "Número Lote", "Peso Limite",
                                     "Peso Produzido", "Total Amostra", "Amostra a Separar"}));
    // Looking columns up by field name keeps the checks below independent of column positions. The
    // pointer is dereferenced at once, so the field must exist in the grid.
    const ui::TGridColumn& limite = *grid->ColumnByFieldName(QStringLiteral("PESO_LIMITE_LOTE"));
    const ui::TGridColumn& produzido = *grid->ColumnByFieldName(QStringLiteral("PESO_PRODUZIDO"));
    EXPECT_EQ(limite.Width, 112);
    // Row 1 is lot 1000. Its limit of 1000 is shown with a point for thousands, a comma for
    // decimals and three decimal places.
    EXPECT_EQ(grid->DisplayText(1, limite), QStringLiteral("1.000,000"));
    EXPECT_EQ(grid->DisplayText(1, produzido), QStringLiteral("990,500"));
    // The number joins the lot's date, product code and sequence: 15/12/2026 gives 261215, then
    // 100100, then sequence 1 padded to 0001.
    EXPECT_EQ(grid->DisplayText(1, *grid->ColumnByFieldName(QStringLiteral("NUMERO_LOTE"))),
              QStringLiteral("L261215-100100-0001"));
}

// The cases run one after another on the same screen, so each sets every filter; one left out
// would keep the value of the case before. The expected rows come from a statement written here
// and run on the admin connection, apart from the screen's own statement.
TEST_P(LotList, FiltersGiveTheRowsCountedInTheDatabase) {
    auto* list = showList();
    struct Case {
        const char* name;
        double company;
        QDate from, to;
        double order;
        const char* product;
        bool open, closed, inconsistent;
    };
    const QDate d14(2026, 12, 14), d15(2026, 12, 15), d16(2026, 12, 16);
    // Order 0 and product "0" mean no restriction. The case without a checked box must give an
    // empty list, not every lot.
    const std::vector<Case> cases = {
        {"today", 1, d15, d15, 0, "0", true, false, true},
        {"three days, every situation", 1, d14, d16, 0, "0", true, true, true},
        {"closed only", 1, d14, d16, 0, "0", false, true, false},
        {"no box checked", 1, d14, d16, 0, "0", false, false, false},
        {"an empty product field counts as every product", 1, d14, d16, 0, "", true, true, true},
        {"one product", 1, d14, d16, 0, "100100", true, true, true},
        {"production order", 1, d14, d15, 500, "0", true, true, true},
        {"order and product", 1, d14, d16, 500, "100100", true, true, true},
        {"other company", 2, d14, d16, 0, "0", true, true, true},
    };
    for (const Case& c : cases) {
        list->cmbEmpresa->SetKeyValue(c.company);
        list->edtPeriodoIni->SetDate(c.from);
        list->edtPeriodoFin->SetDate(c.to);
        list->edtOrdemProducao->SetValue(c.order);
        list->edtProduto->setText(QString::fromLatin1(c.product));
        list->chkAbertos->setChecked(c.open);
        list->chkFechados->setChecked(c.closed);
        list->chkInconsistentes->setChecked(c.inconsistent);
        // The search runs after the last filter is set, so the rows compared below belong to the
        // complete case and not to a mixture with the previous one.
        list->B_Localiza->click();

        QStringList situations;
        if (c.open)
            situations << "'A'";
        if (c.closed)
            situations << "'F'";
        if (c.inconsistent)
            situations << "'I'";
        // TRUNC drops the time of day, so a lot of the last day counts whatever its hour. With no
        // box checked the list becomes IN (NULL), which is valid SQL and matches no row, whereas
        // an empty pair of brackets would be a syntax error.
        QString sql =
            QStringLiteral("SELECT l.ID_LOTE_SEPARACAO FROM TAVRO_PCP.LOTE_SEPARACAO l, TAVRO_VEN.PRODUTO pr "
                           "WHERE pr.SEQUENCIAL_PRODUTO = l.SEQUENCIAL_PRODUTO AND l.CODIGO_EMPRESA = %1 "
                           "AND TRUNC(l.DATA_LOTE) BETWEEN TO_DATE('%2', 'YYYY-MM-DD') "
                           "AND TO_DATE('%3', 'YYYY-MM-DD') AND l.SITUACAO IN (%4) ")
                .arg(c.company)
                .arg(c.from.toString(Qt::ISODate), c.to.toString(Qt::ISODate),
                     situations.isEmpty() ? QStringLiteral("NULL") : situations.join(','));
        // Both "0" and the empty text leave the product condition out, since the screen must treat
        // them alike.
        if (QString::fromLatin1(c.product) != "0" && *c.product)
            sql += QStringLiteral("AND pr.CODIGO_PRODUTO = '%1' ").arg(QString::fromLatin1(c.product));
        // EXISTS keeps a lot to one row however many of its pre-labels belong to the order; a
        // plain join would repeat it.
        if (c.order != 0)
            sql += QStringLiteral("AND EXISTS (SELECT 1 FROM TAVRO_PCP.PRE_ETIQUETA p WHERE "
                                  "p.ID_LOTE_SEPARACAO = l.ID_LOTE_SEPARACAO AND p.ID_TABELA_PCP = %1) ")
                       .arg(c.order);
        sql += QStringLiteral("ORDER BY l.DATA_LOTE DESC, l.SEQUENCIA_LOTE DESC");
        const std::string expected = test::listOf(host->admin(), sql.toStdString());
        // The ids are joined with commas to match the text listOf returns, such as "1001,1000".
        // Comparing the texts checks the order of the rows as well as their number.
        std::string shown;
        for (int id : listed(list))
            shown += (shown.empty() ? "" : ",") + std::to_string(id);
        EXPECT_EQ(shown, expected) << c.name;
        const bool empty = shown.empty();
        // Editing and printing need a current lot, so both buttons must follow whether the list
        // has rows, in each case and in both directions.
        EXPECT_EQ(list->B_Altera->isEnabled(), !empty) << c.name;
        EXPECT_EQ(list->B_Print->isEnabled(), !empty) << c.name;
    }
}

// Shows which changes reach the database at once: a box or the company does, a date waits for the
// next query.
TEST_P(LotList, CheckBoxAndCompanyChangesRunTheQueryAgain) {
    auto* list = showList();
    list->edtPeriodoIni->SetDate(QDate(2026, 12, 14)); // a date alone runs nothing
    EXPECT_EQ(listed(list), (std::vector<int>{1001, 1000}));
    // This click also brings the earlier start date into force, so closed lot 1002 of the previous
    // day joins the two already listed.
    list->chkFechados->click();
    EXPECT_EQ(listed(list), (std::vector<int>{1001, 1000, 1002})) << "newest day first";
    EXPECT_EQ(test::listOf(login->oracle(),
                           "SELECT CARACTER FROM TAVRO.CLAUSULA_IN WHERE CHAVE = 1 ORDER BY CARACTER"),
              "A,F,I");
    // All three boxes are checked at this point, so the three clicks clear them one by one and the
    // last leaves no situation to look for.
    list->chkAbertos->click();
    list->chkInconsistentes->click();
    list->chkFechados->click();
    EXPECT_TRUE(listed(list).empty());
    EXPECT_FALSE(list->B_Altera->isEnabled());
    EXPECT_FALSE(list->B_Print->isEnabled());
    EXPECT_FALSE(list->btnPendencias->isEnabled());

    list->chkAbertos->click();
    list->cmbEmpresa->SetKeyValue(2.0);
    // Setting the key from code does not close the drop-down, so its handler is called by hand.
    // With only the open box checked and the period starting on the 14th, company 2 has lot 1003.
    list->cmbEmpresaCloseUp();
    EXPECT_EQ(listed(list), (std::vector<int>{1003}));
}

TEST_P(LotList, PendingSamplesFollowTheCurrentLot) {
    auto* list = showList();
    ASSERT_EQ(listed(list), (std::vector<int>{1001, 1000}));
    list->MainTable->First();
    EXPECT_FALSE(list->btnPendencias->isEnabled()) << "lot 1001 is open";
    // Moving the current row is enough to change the button; no new query is run here.
    list->MainTable->Next();
    EXPECT_TRUE(list->btnPendencias->isEnabled()) << "lot 1000 is inconsistent";
    list->B_Localiza->click();
    EXPECT_FALSE(list->btnPendencias->isEnabled()) << "after a query the first lot (open) is current";
}

TEST_P(LotList, OrderAndProductChecks) {
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;

    list->edtOrdemProducao->SetValue(500);
    // The exit handler is called directly, since setting the value moves no focus.
    list->edtOrdemProducaoExit();
    EXPECT_EQ(list->lblOrdemProducao->text(), QStringLiteral("OP Picanha Dezembro"));
    EXPECT_EQ(dialogs.count(), 0u);
    list->B_Localiza->click();
    // Order 500 also has lot 1002, but that one is closed and of an earlier day, so the default
    // filters leave it out.
    EXPECT_EQ(listed(list), (std::vector<int>{1000}));

    // Order 501 is programmed on 10/12, outside today's period; 502 belongs to company 2.
    for (double order : {501.0, 502.0}) {
        list->edtOrdemProducao->SetValue(order);
        // A refused value ends the handler with an abort, which guarded() catches and reports as
        // false. The count of one dialog below shows that the abort adds no message of its own.
        EXPECT_FALSE(ui::guarded([&] { list->edtOrdemProducaoExit(); })) << "silent abort";
        ASSERT_EQ(dialogs.count(), 1u) << order;
        EXPECT_EQ(dialogs.last().request.text,
                  QStringLiteral(
                      "Atenção! Ordem de Produção não cadastrada no Sistema para essa Empresa e Período!"));
        EXPECT_EQ(dialogs.last().request.type, ui::mtInformation);
        // A refused order goes back to 0, so the filter left on the screen is again the one for
        // every order, and the label agrees with it.
        EXPECT_EQ(list->edtOrdemProducao->Value(), 0.0);
        EXPECT_EQ(list->lblOrdemProducao->text(), QStringLiteral("<Todos>"));
        // Cleared in each round, so that the count of one holds for the second order too.
        dialogs.clear();
    }

    list->edtProduto->setText(QStringLiteral("100200"));
    list->edtProdutoExit();
    EXPECT_EQ(list->lblProduto->text(), QStringLiteral("Contra Filé"));
    list->edtProduto->setText(QStringLiteral("999"));
    EXPECT_FALSE(ui::guarded([&] { list->edtProdutoExit(); }));
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last().request.text, QStringLiteral("Atenção! Produto não cadastrado no Sistema!"));
    EXPECT_EQ(list->edtProduto->text(), QStringLiteral("0"));
    EXPECT_EQ(list->lblProduto->text(), QStringLiteral("<Todos>"));
    // An empty product is not refused like 999: the handler takes it as every product.
    list->edtProduto->clear();
    list->edtProdutoExit();
    EXPECT_EQ(list->lblProduto->text(), QStringLiteral("<Todos>"));
}

// Each whileModal call registers the answer to the next dialog and so must come before the key or
// click that opens it.
TEST_P(LotList, SearchDialogFillsTheOrderAndTheProduct) {
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    // The user accepts the first row of each search: the newest order, then the "<Todos>" product.
    ui::testing::whileModal([](QWidget* w) { static_cast<ui::TForm*>(w)->setModalResult(ui::mrOk); });
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    // sendEvent delivers the key at once to the given field, whether or not it has the focus, and
    // leaves ownership of the event here, so it can live on the stack.
    QApplication::sendEvent(list->edtOrdemProducao, &f3);
    EXPECT_EQ(list->edtOrdemProducao->Value(), 500.0);
    EXPECT_EQ(list->lblOrdemProducao->text(), QStringLiteral("OP Picanha Dezembro"));

    // A real product is typed first, so that "0" afterwards can only have come from the accepted
    // row.
    list->edtProduto->setText(QStringLiteral("100100"));
    ui::testing::whileModal([](QWidget* w) { static_cast<ui::TForm*>(w)->setModalResult(ui::mrOk); });
    list->btnProduto->click();
    EXPECT_EQ(list->edtProduto->text(), QStringLiteral("0"));
    EXPECT_EQ(list->lblProduto->text(), QStringLiteral("<Todos>"));

    // A cancelled search changes nothing.
    ui::testing::whileModal([](QWidget* w) { static_cast<ui::TForm*>(w)->setModalResult(ui::mrCancel); });
    list->btnOrdemProducao->click();
    EXPECT_EQ(list->edtOrdemProducao->Value(), 500.0);
    EXPECT_EQ(dialogs.count(), 0u);
    // No answer may be left waiting. Without this check a search that never opened would look the
    // same as one that was cancelled.
    EXPECT_EQ(ui::testing::pendingModalActions(), 0u);
}

TEST_P(LotList, RowsColouredBySituationAsPainted) {
    auto* list = showList();
    // A fixed size keeps the four rows and the description column inside the viewport, since the
    // image holds just what the viewport shows.
    list->resize(1000, 500);
    list->edtPeriodoIni->SetDate(QDate(2026, 12, 14));
    list->edtPeriodoFin->SetDate(QDate(2026, 12, 16));
    list->chkFechados->setChecked(true);
    list->B_Localiza->click();
    // The colour checks below address rows by position, so a different order has to stop the test
    // here.
    ASSERT_EQ(listed(list), (std::vector<int>{1004, 1001, 1000, 1002}));
    list->MainTable->First(); // the selected row: 1004
    // Lets pending layout and paint events finish before the picture is taken.
    QApplication::processEvents();
    QTableView* table = list->grdLoteSeparacaoDBTableView1->Grid();
    const QImage image = table->viewport()->grab().toImage();
    // visualRect gives viewport coordinates, which is why the viewport is grabbed and not the
    // whole table. The rectangle shrinks by one pixel on each side to keep grid lines and
    // neighbouring cells out of the check.
    auto cell = [&](int row) {
        QRect r = table->visualRect(table->model()->index(row, 1)); // the description column
        return r.adjusted(1, 1, -1, -1);
    };
    // Selected: white text on navy.
    EXPECT_TRUE(paintedWith(image, cell(0), QColor(10, 36, 106)));
    EXPECT_TRUE(paintedWith(image, cell(0), Qt::white));
    // 1001 open (and complete): blue; 1000 inconsistent: red; 1002 closed: black text, no blue or red.
    EXPECT_TRUE(paintedWith(image, cell(1), Qt::blue));
    // The checks for absent colours matter as much: they show that a row has its own colour and
    // not a mixture.
    EXPECT_FALSE(paintedWith(image, cell(1), Qt::red));
    EXPECT_TRUE(paintedWith(image, cell(2), Qt::red));
    EXPECT_FALSE(paintedWith(image, cell(2), Qt::blue));
    EXPECT_TRUE(paintedWith(image, cell(3), Qt::black));
    EXPECT_FALSE(paintedWith(image, cell(3), Qt::blue));
    EXPECT_FALSE(paintedWith(image, cell(3), Qt::red));
    // Even rows of the style sheet keep their background under the coloured text.
    EXPECT_TRUE(paintedWith(image, cell(2), QColor(241, 240, 237)) ||
                paintedWith(image, cell(1), QColor(241, 240, 237)));
}

TAVRO_ON_BOTH_BACKENDS(LotList);

} // namespace
