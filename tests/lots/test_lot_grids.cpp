// The two lot grids as a supervisor uses them: a header click sorts the lots (and the pre-labels)
// keeping the current one current, a long list reaches its last lot and says how many it lists,
// and a sample is marked from the keyboard, automatic samples shown locked.

#include "lot_screen_fixture.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolTip>

using namespace tavro;
using tavro::test::LotScreenTest;

namespace {

class LotGrids : public LotScreenTest {
protected:
    // Open lots 2001, 2002, ... of company 1 dated today, with sequences from 10 up: listed before
    // 1001 (sequence 2) and 1000 (sequence 1), newest sequence first.
    void addLots(int count) {
        std::string block = "BEGIN\n";
        for (int i = 0; i < count; ++i)
            block += "INSERT INTO TAVRO_PCP.LOTE_SEPARACAO (ID_LOTE_SEPARACAO, CODIGO_EMPRESA, "
                     "SEQUENCIAL_PRODUTO, DATA_LOTE, SEQUENCIA_LOTE, PESO_LIMITE_LOTE, PESO_PRODUZIDO, "
                     "TOTAL_AMOSTRAS, SITUACAO) VALUES (" +
                     std::to_string(2001 + i) + ", 1, 10, TO_DATE('15/12/2026', 'DD/MM/YYYY'), " +
                     std::to_string(10 + i) + ", 1000, 0, 0, 'A');\n";
        block += "END;";
        host->admin().execute(block);
    }

    static int lotAt(ui::TGridTableView* grid, int row) {
        return grid->Model()->value(row, QStringLiteral("ID_LOTE_SEPARACAO")).toInt();
    }
    static std::vector<int> shown(ui::TGridTableView* grid) {
        std::vector<int> lots;
        for (int row = 0; row < grid->Model()->rowCount(); ++row)
            lots.push_back(lotAt(grid, row));
        return lots;
    }
    static int current(lots::TF_SeparacaoLotes* list) {
        return list->MainTable->FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsInteger();
    }
    static void clickHeader(ui::TGridTableView* grid, int section) {
        QHeaderView* header = grid->Grid()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    }
    static QPoint cellCenter(ui::TGridTableView* grid, int row, int column) {
        return grid->Grid()->visualRect(grid->Model()->index(row, column)).center();
    }
};

TEST_P(LotGrids, AHeaderClickSortsTheLotsKeepingTheCurrentOne) {
    auto* list = showList();
    ui::TGridTableView* grid = list->grdLoteSeparacaoDBTableView1;
    list->edtPeriodoIni->SetDate(QDate(2026, 12, 14));
    list->edtPeriodoFin->SetDate(QDate(2026, 12, 16));
    list->chkFechados->setChecked(true);
    list->B_Localiza->click();
    QApplication::processEvents();
    ASSERT_EQ(shown(grid), (std::vector<int>{1004, 1001, 1000, 1002}));
    ASSERT_TRUE(list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1002.0));

    // "Peso Limite": 1001 500, 1002 800, 1004 900, 1000 1000.
    const int peso = grid->ColumnByFieldName(QStringLiteral("PESO_LIMITE_LOTE"))->Index;
    clickHeader(grid, peso);
    EXPECT_EQ(shown(grid), (std::vector<int>{1001, 1002, 1004, 1000}));
    EXPECT_EQ(current(list), 1002);
    EXPECT_EQ(grid->FocusedRow(), 1);
    clickHeader(grid, peso);
    EXPECT_EQ(shown(grid), (std::vector<int>{1000, 1004, 1002, 1001}));
    EXPECT_EQ(grid->FocusedRow(), 2);

    // A click on a row makes its lot current (the inconsistent 1000 offers its pending samples).
    QTest::mouseClick(grid->Grid()->viewport(), Qt::LeftButton, {}, cellCenter(grid, 0, 0));
    EXPECT_EQ(current(list), 1000);
    EXPECT_TRUE(list->btnPendencias->isEnabled());

    // "Localiza" lists the lots again in the same order, and "Altera" finds its lot again.
    list->B_Localiza->click();
    EXPECT_EQ(shown(grid), (std::vector<int>{1000, 1004, 1002, 1001}));
    EXPECT_EQ(grid->Grid()->horizontalHeader()->sortIndicatorSection(), peso);
    EXPECT_EQ(grid->Grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    withDetail(list, 1004, [](lots::TF_SeparacaoLotesDetalhe*) {});
    EXPECT_EQ(current(list), 1004);
    EXPECT_EQ(grid->FocusedRow(), 1);
    EXPECT_EQ(grid->FooterText(*grid->ColumnByName(QStringLiteral("grdCodigoProduto"))), "4 lotes")
        << "the count does not depend on the order";
}

TEST_P(LotGrids, ALongListReachesItsLastLotAndCountsThem) {
    addLots(93);
    auto* list = showList();
    ui::TGridTableView* grid = list->grdLoteSeparacaoDBTableView1;
    QApplication::processEvents();
    ui::TGridColumn& codigo = *grid->ColumnByName(QStringLiteral("grdCodigoProduto"));

    // Counted after the first rows were shown: the scroll bar spans every lot.
    EXPECT_TRUE(grid->Model()->counted());
    EXPECT_EQ(grid->Model()->rowCount(), 95);
    EXPECT_EQ(grid->FooterText(codigo), "95 lotes");
    grid->Grid()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    QApplication::processEvents();
    const QModelIndex bottom = grid->Grid()->indexAt(QPoint(5, grid->Grid()->viewport()->height() - 3));
    ASSERT_TRUE(bottom.isValid());
    EXPECT_EQ(bottom.row(), 94);
    EXPECT_EQ(lotAt(grid, 94), 1000);
    EXPECT_EQ(current(list), 2093) << "scrolling moves no lot";

    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
        int lot;
    } const keys[] = {{Qt::Key_End, Qt::ControlModifier, 94, 1000},
                      {Qt::Key_Home, Qt::ControlModifier, 0, 2093},
                      {Qt::Key_End, Qt::NoModifier, 94, 1000}};
    for (const Key& k : keys) {
        QTest::keyClick(grid->Grid(), k.key, k.modifiers);
        EXPECT_EQ(grid->FocusedRow(), k.row) << k.key;
        EXPECT_EQ(current(list), k.lot) << k.key;
    }
    EXPECT_TRUE(list->btnPendencias->isEnabled()) << "1000 is inconsistent";

    auto& dispatcher = session::DataModule_Library->siLangDispatcher_Main;
    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(grid->FooterText(codigo), "95 lots");
    dispatcher.setActiveLanguage(1);
    EXPECT_EQ(grid->FooterText(codigo), "95 lotes");

    list->chkAbertos->setChecked(false);
    list->B_Localiza->click();
    EXPECT_EQ(grid->FooterText(codigo), "1 lotes");
}

// Before the user sizes a column, every title of the detail's grids shows whole in every language.
// The list keeps its design widths (its printed listing takes them, and the page holds only so
// many columns): a title too long for its column ends in an ellipsis, and its tool tip shows it
// whole.
TEST_P(LotGrids, EveryColumnTitleShowsWholeOrInItsToolTipInEveryLanguage) {
    auto* list = showList();
    auto& dispatcher = session::DataModule_Library->siLangDispatcher_Main;
    const auto whole = [](ui::TGridTableView* grid, const char* language) {
        QHeaderView* header = grid->Grid()->horizontalHeader();
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (!grid->Grid()->isColumnHidden(i))
                EXPECT_LE(header->sectionSizeHint(i), header->sectionSize(i))
                    << language << ": " << grid->Columns(i).Caption.toStdString();
    };
    QHeaderView* header = list->grdLoteSeparacaoDBTableView1->Grid()->horizontalHeader();
    int cut = 0;
    for (auto [language, name] : {std::pair{3, "en"}, std::pair{2, "es"}, std::pair{1, "pt"}}) {
        dispatcher.setActiveLanguage(language);
        QApplication::processEvents();
        for (int i = 0; i < list->grdLoteSeparacaoDBTableView1->ColumnCount(); ++i) {
            if (header->isSectionHidden(i) || header->sectionSizeHint(i) <= header->sectionSize(i))
                continue;
            ++cut;
            const QPoint at(header->sectionViewportPosition(i) + header->sectionSize(i) / 2,
                            header->height() / 2);
            QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
            QApplication::sendEvent(header->viewport(), &help);
            EXPECT_EQ(QToolTip::text(), list->grdLoteSeparacaoDBTableView1->Columns(i).Caption) << name;
            QToolTip::hideText();
        }
        withDetail(list, 1000, [&](lots::TF_SeparacaoLotesDetalhe* detail) {
            whole(detail->grdPreEtiquetaDBTableView1, name);
            whole(detail->grdHistoricoDBTableView1, name);
        });
    }
    EXPECT_GT(cut, 0) << "the English list has titles longer than their columns";
}

TEST_P(LotGrids, SamplesAreMarkedFromTheKeyboardAndAutomaticOnesShowLocked) {
    auto* list = showList();
    ui::testing::DialogRecorder dialogs;
    withDetail(list, 1000, [&](lots::TF_SeparacaoLotesDetalhe* detail) {
        ui::TGridTableView* grid = detail->grdPreEtiquetaDBTableView1;
        ui::TGridColumn& amostra = *grid->ColumnByFieldName(QStringLiteral("AMOSTRA"));
        QApplication::processEvents();

        // 9001 and 9005 were drawn automatically.
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(grid->CellLocked(row, amostra), row == 0 || row == 4) << row;
        const QPoint locked = cellCenter(grid, 0, amostra.Index);
        QHelpEvent tip(QEvent::ToolTip, locked, grid->Grid()->viewport()->mapToGlobal(locked));
        QApplication::sendEvent(grid->Grid()->viewport(), &tip);
        EXPECT_EQ(QToolTip::text(), QStringLiteral("Amostra automática"));
        session::DataModule_Library->siLangDispatcher_Main.setActiveLanguage(3);
        EXPECT_EQ(grid->Model()->index(0, amostra.Index).data(Qt::ToolTipRole).toString(),
                  "Automatic sample");
        session::DataModule_Library->siLangDispatcher_Main.setActiveLanguage(1);

        // To the "Amostra" cell of 9002 by keyboard: Space marks it, Enter unmarks it, each written
        // at once; Enter stays in the grid.
        QTest::mouseClick(grid->Grid()->viewport(), Qt::LeftButton, {}, cellCenter(grid, 1, 0));
        for (int i = 0; i < amostra.Index; ++i)
            QTest::keyClick(grid->Grid(), Qt::Key_Right);
        ASSERT_EQ(grid->Grid()->currentIndex().column(), amostra.Index);
        QTest::keyClick(grid->Grid(), Qt::Key_Space);
        EXPECT_EQ(db("SELECT AMOSTRA FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = 9002"), "S");
        EXPECT_EQ(
            db("SELECT USER_SEPARACAO_AMOSTRA FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = 9002"),
            "OPERADOR");
        EXPECT_EQ(grid->FooterText(amostra), "4");
        QTest::keyClick(grid->Grid(), Qt::Key_Return);
        EXPECT_EQ(db("SELECT AMOSTRA FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = 9002"), "N");
        EXPECT_EQ(grid->FooterText(amostra), "3");
        EXPECT_EQ(detail->focusWidget(), grid->Grid()) << "Enter on a check box does not move on";
        EXPECT_EQ(dialogs.count(), 0u);

        // Space on the automatic 9001 takes the way of a click: the message, the mark kept.
        QTest::keyClick(grid->Grid(), Qt::Key_Up);
        QTest::keyClick(grid->Grid(), Qt::Key_Space);
        ASSERT_EQ(dialogs.count(), 1u);
        EXPECT_EQ(
            dialogs.last().request.text,
            QStringLiteral("Atenção! Esta amostra foi gerada automaticamente, não é permitido desmarcar!"));
        EXPECT_EQ(db("SELECT AMOSTRA FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = 9001"), "S");
        EXPECT_EQ(grid->DisplayText(0, amostra), "S");

        // Sorted by weight (9005 18, 9003 19,75, 9001 20,5, 9002 21,25, 9004 22), a click marks
        // the pre-label the row shows.
        clickHeader(grid, grid->ColumnByFieldName(QStringLiteral("PESO_LIQUIDO"))->Index);
        ASSERT_EQ(grid->Model()->value(4, QStringLiteral("ID_PRE_ETIQUETA")).toInt(), 9004);
        EXPECT_TRUE(grid->CellLocked(0, amostra)) << "9005 first";
        QTest::mouseClick(grid->Grid()->viewport(), Qt::LeftButton, {}, cellCenter(grid, 4, amostra.Index));
        EXPECT_EQ(db("SELECT AMOSTRA FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = 9004"), "S");
        EXPECT_EQ(db("SELECT AMOSTRA FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = 9002"), "N");
        EXPECT_EQ(grid->DisplayText(4, amostra), "S");
        EXPECT_EQ(grid->FooterText(amostra), "4");
    });
}

TAVRO_ON_BOTH_BACKENDS(LotGrids);

} // namespace
