// The lot screens from the keyboard alone: the tab order of both forms, Tab kept inside the grids
// and Ctrl+Tab out of them, the list's grid focused on the lot the detail showed once it closes, no
// menu command that does nothing, and the whole way from the list to the pending-samples report by
// key events. Then what the screens remember of each user between sessions: the windows' places and
// sizes and the grids' column widths, and the cut texts of narrow columns shown in tool tips.

#include "NumEdit.h"
#include "SeparacaoLotesPreferencias.h"
#include "U_Preview.h"
#include "db_controls.h"
#include "lot_screen_fixture.h"

#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QSettings>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <sys/stat.h>

using namespace tavro;
using tavro::test::LotScreenTest;

namespace {

using Detalhe = lots::TF_SeparacaoLotesDetalhe;

struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};
const Press kTab{Qt::Key_Tab, Qt::NoModifier};
const Press kShiftTab{Qt::Key_Backtab, Qt::ShiftModifier};
const Press kCtrlTab{Qt::Key_Tab, Qt::ControlModifier};
const Press kCtrlShiftTab{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier};

QString nameOf(const QWidget* w) {
    if (!w)
        return QStringLiteral("(none)");
    // A grid's table is named by the view around it.
    return w->objectName().isEmpty() && w->parentWidget() ? w->parentWidget()->objectName() : w->objectName();
}

// Each key goes to the control with the focus; after each the focus is on the control named.
void expectFocusPath(const std::vector<std::pair<Press, QWidget*>>& path) {
    for (const auto& [press, expected] : path) {
        QWidget* from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr);
        QTest::keyClick(from, press.key, press.modifiers);
        EXPECT_EQ(nameOf(QApplication::focusWidget()), nameOf(expected))
            << "from " << nameOf(from).toStdString() << " key " << press.key << " modifiers "
            << press.modifiers.toInt();
    }
}

QModelIndex currentCell(ui::TGridTableView* grid) {
    return grid->Grid()->currentIndex();
}

QStringList shownItems(const QMenu* menu) {
    QStringList items;
    for (const QAction* a : menu->actions())
        if (a->isVisible() && !a->isSeparator())
            items << a->objectName();
    return items;
}

class LotKeyboard : public LotScreenTest {
protected:
    lots::TF_SeparacaoLotes* activeList() {
        auto* list = showList();
        QApplication::setActiveWindow(list);
        return list;
    }
    int currentLot(lots::TF_SeparacaoLotes* list) {
        return list->MainTable->FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsInteger();
    }
    std::string stored(const std::string& sql) { return db(sql); }
};

TEST_P(LotKeyboard, TheListIsTabbedInReadingOrderAndItsGridKeepsTab) {
    auto* list = activeList();
    QTableView* grid = list->grdLoteSeparacaoDBTableView1->Grid();
    list->cmbEmpresa->setFocus(Qt::TabFocusReason);
    // Left to right, top to bottom; one Tab per date field; the grid last.
    expectFocusPath({{kTab, list->edtPeriodoIni},
                     {kTab, list->edtPeriodoFin},
                     {kTab, list->edtOrdemProducao},
                     {kTab, list->edtProduto},
                     {kTab, list->chkAbertos},
                     {kTab, list->chkFechados},
                     {kTab, list->chkInconsistentes},
                     {kTab, grid},
                     {kShiftTab, grid},
                     {kCtrlShiftTab, list->chkInconsistentes},
                     {kShiftTab, list->chkFechados},
                     {kTab, list->chkInconsistentes},
                     {kTab, grid}});

    // In the grid Tab goes from cell to cell, row after row, and never out.
    ASSERT_EQ(listed(list), (std::vector<int>{1001, 1000}));
    grid->setCurrentIndex(grid->model()->index(0, 0));
    const int shownColumns = 7;
    for (int i = 1; i <= shownColumns + 1; ++i)
        QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(currentCell(list->grdLoteSeparacaoDBTableView1).row(), 1) << "Tab passed the row's end";
    EXPECT_EQ(currentLot(list), 1000) << "the lot follows the row";
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(currentCell(list->grdLoteSeparacaoDBTableView1), grid->model()->index(0, 6))
        << "Shift+Tab went back over the row's start";
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // Out of it only with Ctrl+Tab: to the first field (the tool bar takes no focus).
    expectFocusPath({{kCtrlTab, list->cmbEmpresa}});

    // An empty grid keeps Tab too.
    list->chkAbertos->setChecked(false);
    list->chkInconsistentes->setChecked(false);
    ASSERT_TRUE(listed(list).empty());
    grid->setFocus(Qt::TabFocusReason);
    expectFocusPath({{kTab, grid}, {kShiftTab, grid}, {kCtrlTab, list->cmbEmpresa}});
}

TEST_P(LotKeyboard, TheDetailIsTabbedTopDownAndBothGridsKeepTab) {
    auto* list = activeList();
    withDetail(list, 1000, [&](Detalhe* detail) {
        QTableView* history = detail->grdHistoricoDBTableView1->Grid();
        QTableView* labels = detail->grdPreEtiquetaDBTableView1->Grid();
        ASSERT_EQ(QApplication::focusWidget(), detail->edtPesoLimite);
        expectFocusPath({{kTab, detail->edtMotivo},
                         {kTab, history},
                         {kTab, history},
                         {kCtrlTab, detail->edtLeitura},
                         {kTab, detail->chkMarcarAoLer},
                         {kTab, labels},
                         {kTab, labels},
                         {kShiftTab, labels},
                         {kCtrlShiftTab, detail->chkMarcarAoLer},
                         {kTab, labels},
                         {kCtrlTab, detail->edtPesoLimite}});
        // No command in the menu that does nothing here: Insert creates no lot.
        EXPECT_EQ(shownItems(detail->PopupMenu1),
                  (QStringList{QStringLiteral("Grava1"), QStringLiteral("Sair1")}));
        QTest::keyClick(detail->edtPesoLimite, Qt::Key_Insert);
        EXPECT_EQ(detail->MainTable->State(), data::TDataSetState::dsEdit);
        EXPECT_EQ(currentLot(list), 1000);
    });
}

TEST_P(LotKeyboard, TheListGridHasTheFocusOnTheLotOnceTheDetailCloses) {
    auto* list = activeList();
    ui::TGridTableView* grid = list->grdLoteSeparacaoDBTableView1;
    list->cmbEmpresa->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(listed(list), (std::vector<int>{1001, 1000}));
    // Opened by the menu's Alt+Enter, left with Escape.
    ASSERT_TRUE(list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1000.0));
    ui::testing::whileModal([](QWidget* w) {
        auto* detail = qobject_cast<Detalhe*>(w);
        ASSERT_NE(detail, nullptr);
        QApplication::setActiveWindow(detail);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QTest::keyClick(list->cmbEmpresa, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(ui::testing::pendingModalActions(), 0u);
    QApplication::setActiveWindow(list);
    EXPECT_EQ(QApplication::focusWidget(), grid->Grid());
    EXPECT_EQ(currentLot(list), 1000);
    EXPECT_EQ(grid->FocusedRow(), 1);

    // The list's menu offers only what acts on this screen.
    EXPECT_EQ(shownItems(list->PopupMenu1),
              (QStringList{QStringLiteral("Altera1"), QStringLiteral("Imprime1"), QStringLiteral("Sair1")}));
}

TEST_P(LotKeyboard, PendingSamplesLooksDisabledAndSaysWhenItApplies) {
    auto* list = activeList();
    QToolButton* pendencias = list->btnPendencias;
    ASSERT_TRUE(list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1001.0));
    EXPECT_FALSE(pendencias->isEnabled()) << "1001 is open";
    const QPalette& palette = pendencias->palette();
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::ButtonText),
              palette.color(QPalette::Active, QPalette::ButtonText));
    EXPECT_TRUE(pendencias->toolTip().contains(QStringLiteral("somente lotes inconsistentes")))
        << pendencias->toolTip().toStdString();
    session::DataModule_Library->siLangDispatcher_Main.setActiveLanguage(3);
    EXPECT_TRUE(pendencias->toolTip().contains(QStringLiteral("inconsistent lots only")))
        << pendencias->toolTip().toStdString();
    session::DataModule_Library->siLangDispatcher_Main.setActiveLanguage(1);
}

// List -> detail -> limit -> marks -> report, every step a key.
TEST_P(LotKeyboard, AKeyboardUserGoesFromTheListToTheReportWithoutTheMouse) {
    auto* list = activeList();
    QTableView* grid = list->grdLoteSeparacaoDBTableView1->Grid();
    // A button's accelerator clicks it a moment later (the click is shown): the window it opens
    // is waited for.
    const auto keys = [](const QKeySequence& sequence) {
        ASSERT_FALSE(sequence.isEmpty());
        QTest::keySequence(QApplication::focusWidget(), sequence);
        for (int i = 0; i < 100 && ui::testing::pendingModalActions() > 0; ++i)
            QTest::qWait(20);
    };
    // From the first field to the grid, then down to the inconsistent lot 1000.
    list->cmbEmpresa->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Down);
    ASSERT_EQ(currentLot(list), 1000);

    ui::testing::DialogRecorder dialogs;
    ui::testing::whileModal([&](QWidget* w) {
        auto* detail = qobject_cast<Detalhe*>(w);
        ASSERT_NE(detail, nullptr);
        QApplication::setActiveWindow(detail);
        // The limit, typed over the one shown, and the reason.
        ASSERT_EQ(QApplication::focusWidget(), detail->edtPesoLimite);
        QTest::keyClick(detail->edtPesoLimite, Qt::Key_A, Qt::ControlModifier);
        test::typeInto(detail->edtPesoLimite, QStringLiteral("1200,5"));
        QTest::keyClick(detail->edtPesoLimite, Qt::Key_Tab);
        test::typeInto(QApplication::focusWidget(), QStringLiteral("Ajuste da balança"));
        // Past the history to the pre-labels, to the second one's "Amostra" (the last column).
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTableView* labels = detail->grdPreEtiquetaDBTableView1->Grid();
        ASSERT_EQ(QApplication::focusWidget(), labels);
        QTest::keyClick(labels, Qt::Key_Down);
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(labels, Qt::Key_Tab);
        ASSERT_EQ(detail->Q_PreEtiqueta->FieldByName(QStringLiteral("ID_PRE_ETIQUETA")).AsInteger(), 9002);
        ASSERT_EQ(labels->currentIndex().column(), 6);
        QTest::keyClick(labels, Qt::Key_Space);
        // Saved and closed with the tool bar's accelerator.
        keys(QKeySequence::mnemonic(detail->B_Grava->text()));
    });
    keys(QKeySequence::mnemonic(list->B_Altera->text()));
    ASSERT_EQ(ui::testing::pendingModalActions(), 0u);
    EXPECT_EQ(dialogs.count(), 0u) << dialogs.texts().join(u'\n').toStdString();
    EXPECT_EQ(
        stored(
            "SELECT ROUND(PESO_LIMITE_LOTE, 3) FROM TAVRO_PCP.LOTE_SEPARACAO WHERE ID_LOTE_SEPARACAO = 1000"),
        "1200.5");
    EXPECT_EQ(stored("SELECT AMOSTRA FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = 9002"), "S");

    // Back on the lot in the list; its pending samples previewed, and the preview left with Escape.
    QApplication::setActiveWindow(list);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    ASSERT_EQ(currentLot(list), 1000);
    bool previewed = false;
    ui::testing::whileModal([&](QWidget* w) {
        auto* preview = qobject_cast<framework::TF_Preview*>(w);
        ASSERT_NE(preview, nullptr);
        previewed = true;
        QApplication::setActiveWindow(preview);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : preview, Qt::Key_Escape);
    });
    keys(QKeySequence::mnemonic(list->btnPendencias->text()));
    EXPECT_TRUE(previewed);
    EXPECT_EQ(ui::testing::pendingModalActions(), 0u);
    EXPECT_EQ(dialogs.count(), 0u) << dialogs.texts().join(u'\n').toStdString();
}

// A narrow column's cut text in a tool tip; a text that fits shows none.
TEST_P(LotKeyboard, CutTextsShowInFullInAToolTip) {
    auto* list = activeList();
    ui::TGridTableView* grid = list->grdLoteSeparacaoDBTableView1;
    QTableView* table = grid->Grid();
    const int column = grid->ColumnByFieldName(QStringLiteral("DESCRICAO"))->Index;
    const QString text = grid->DisplayText(0, grid->Columns(column));
    ASSERT_FALSE(text.isEmpty());
    const auto tipAt = [&] {
        QToolTip::hideText();
        for (int i = 0; i < 50 && QToolTip::isVisible(); ++i)
            QTest::qWait(20);
        const QRect cell = table->visualRect(table->model()->index(0, column));
        QHelpEvent help(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(table->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(column), QHeaderView::Interactive);
    table->horizontalHeader()->resizeSection(column, 24);
    EXPECT_EQ(tipAt(), text);
    table->horizontalHeader()->resizeSection(column, 400);
    EXPECT_EQ(tipAt(), QString());
}

// Two sessions of one user: what the first left (places, sizes, column widths) is what the second
// shows; a size below the window's minimum comes back at its minimum.
TEST_P(LotKeyboard, WindowsAndColumnWidthsAreRememberedPerUser) {
    const QString file = lots::ArquivoPreferencias();
    const QRect listPlace(20, 30, 700, 480);
    const QRect detailPlace(60, 50, 640, 500);
    const auto column = [](ui::TGridTableView* grid, const char* field) {
        return grid->ColumnByFieldName(QString::fromLatin1(field))->Index;
    };
    const auto width = [](ui::TGridTableView* grid, int index) {
        return grid->Grid()->horizontalHeader()->sectionSize(index);
    };
    {
        auto* list = activeList();
        ui::TGridTableView* grid = list->grdLoteSeparacaoDBTableView1;
        list->setGeometry(listPlace);
        // What a drag of the column's border does.
        grid->Grid()->horizontalHeader()->resizeSection(column(grid, "DESCRICAO"), 233);
        withDetail(list, 1000, [&](Detalhe* detail) {
            detail->setGeometry(detailPlace);
            ui::TGridTableView* labels = detail->grdPreEtiquetaDBTableView1;
            labels->Grid()->horizontalHeader()->resizeSection(column(labels, "NUMERO_CAIXA"), 171);
        });
        list->Close();
    }
    closeModule();
    openModule(user());
    // When the file was last written, to the nanosecond.
    const auto lastWritten = [&file] {
        struct stat status {};
        ::stat(QFile::encodeName(file).constData(), &status);
        return std::pair(status.st_mtim.tv_sec, status.st_mtim.tv_nsec);
    };
    {
        const auto written = lastWritten();
        auto* list = activeList();
        ui::TGridTableView* grid = list->grdLoteSeparacaoDBTableView1;
        EXPECT_EQ(list->geometry(), listPlace);
        EXPECT_EQ(width(grid, column(grid, "DESCRICAO")), 233);
        withDetail(list, 1000, [&](Detalhe* detail) {
            EXPECT_EQ(detail->geometry(), detailPlace);
            ui::TGridTableView* labels = detail->grdPreEtiquetaDBTableView1;
            EXPECT_EQ(width(labels, column(labels, "NUMERO_CAIXA")), 171);
        });
        list->Close();
        // Both windows closed as they were opened: nothing to write, and the file is left alone.
        EXPECT_EQ(lastWritten(), written);
    }
    {
        // The same user, hand-edited to a window too small to use; another user is not affected.
        QSettings settings(file, QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("OPERADOR/F_SeparacaoLotes/Geometria")).toRect(), listPlace);
        settings.setValue(QStringLiteral("OPERADOR/F_SeparacaoLotesDetalhe/Geometria"),
                          QRect(60, 50, 40, 30));
        EXPECT_FALSE(settings.contains(QStringLiteral("SUPERVISOR/F_SeparacaoLotes/Geometria")));
    }
    auto* list = activeList();
    withDetail(list, 1000, [&](Detalhe* detail) {
        const QSize minimum = detail->minimumSizeHint().expandedTo(detail->minimumSize());
        EXPECT_GE(detail->width(), minimum.width());
        EXPECT_GE(detail->height(), minimum.height());
        EXPECT_GT(detail->height(), 200);
    });
}

TAVRO_ON_BOTH_BACKENDS(LotKeyboard);

} // namespace
