// The lot screens in the three languages of the module, Qt's own dialogs with them, and the names
// screen readers and desktop automation read: captions of every control, column captions and cell
// texts of both grids.

#include "NumEdit.h"
#include "SeparacaoLotesTraducao.h"
#include "db_controls.h"
#include "lot_screen_fixture.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QCheckBox>
#include <QTableView>
#include <QToolButton>

using namespace tavro;

namespace {

// This empty subclass gives the tests below a suite name of their own, so the instantiation at the
// end of the file applies to them alone. The screens and the database login come from
// LotScreenTest.
class LotLanguages : public test::LotScreenTest {};

// Hidden columns are skipped, so a position in the result counts visible columns and is not a grid
// column index. The caller below takes front(), which needs at least one visible column.
QStringList columnCaptions(ui::TGridTableView* grid) {
    QStringList captions;
    for (int i = 0; i < grid->ColumnCount(); ++i)
        if (grid->Columns(i).Visible)
            captions << grid->Columns(i).Caption;
    return captions;
}

// The list is shown once, before the first switch, so the test proves that a screen already open
// is translated again, not just one built after the change.
TEST_P(LotLanguages, CaptionsAndMessagesFollowTheLanguage) {
    auto* list = showList();
    auto& dispatcher = session::DataModule_Library->siLangDispatcher_Main;
    struct Case {
        int language;
        const char* caption;
        const char* open;
        const char* column;
        const char* all;
        const char* altera;
        const char* qtSave; // Qt's own button text
    };
    // The screen opens in Portuguese, so language 1 comes last: placed first, it would pass
    // without anything having been translated.
    const Case cases[] = {
        {2, "Lotes de Producción", "Abiertos", "Código Producto", "<Todos>", "&Edita", "Guardar"},
        {3, "Production Lots", "Open", "Product Code", "<All>", "&Edit", "Save"},
        {1, "Lotes de Produção", "Abertos", "Código Produto", "<Todos>", "&Altera", "Salvar"},
    };
    for (const Case& c : cases) {
        dispatcher.setActiveLanguage(c.language);
        EXPECT_EQ(list->Caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(lots::SemAcelerador(list->chkAbertos->text()), QString::fromUtf8(c.open));
        // The accessible name is compared as it stands, so it must carry no accelerator mark,
        // while the visible text goes through SemAcelerador first.
        EXPECT_EQ(list->chkAbertos->accessibleName(), QString::fromUtf8(c.open));
        EXPECT_EQ(columnCaptions(list->grdLoteSeparacaoDBTableView1).front(), QString::fromUtf8(c.column));
        EXPECT_EQ(list->lblOrdemProducao->text(), QString::fromUtf8(c.all));
        EXPECT_EQ(list->B_Altera->text(), QString::fromUtf8(c.altera));
        // The accessible name is the caption without its mark: "&Edita" on the button is read out
        // as "Edita".
        EXPECT_EQ(list->B_Altera->accessibleName(), QString::fromUtf8(c.altera).remove('&'));
        // Qt's own dialogs follow (Debian's Qt translations).
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), QString::fromUtf8(c.qtSave));
    }

    // The loop ended on language 1, so English is set again to check a message built at run time.
    dispatcher.setActiveLanguage(3);
    ui::testing::DialogRecorder dialogs;
    list->edtProduto->setText(QStringLiteral("999"));
    ui::guarded([&] { list->edtProdutoExit(); });
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last().request.text,
              QStringLiteral("Attention! Product not registered in the system!"));
    dispatcher.setActiveLanguage(1);
}

TEST_P(LotLanguages, ScreenReadersFindEveryControlAndBothGrids) {
    auto* list = showList();
    // Searches the whole widget tree and returns the first match. isVisibleTo(root) leaves out
    // controls hidden inside the screen, and the cast gives both returns the same type, which the
    // lambda's deduced result needs.
    auto named = [](QWidget* root, const QString& name) {
        for (QWidget* w : root->findChildren<QWidget*>())
            if (w->accessibleName() == name && w->isVisibleTo(root))
                return w;
        return static_cast<QWidget*>(nullptr);
    };
    EXPECT_EQ(named(list, "Empresa"), list->cmbEmpresa);
    EXPECT_EQ(named(list, "Data"), list->edtPeriodoIni);
    EXPECT_EQ(named(list, "Ordem Produção"), list->edtOrdemProducao);
    EXPECT_EQ(named(list, "Produto"), list->edtProduto);
    EXPECT_EQ(named(list, "Abertos"), list->chkAbertos);
    EXPECT_EQ(named(list, "Fechados"), list->chkFechados);
    EXPECT_EQ(named(list, "Inconsistentes"), list->chkInconsistentes);
    EXPECT_EQ(named(list, "Altera"), list->B_Altera);
    EXPECT_EQ(named(list, "Localiza"), list->B_Localiza);
    EXPECT_EQ(named(list, "Imprime"), list->B_Print);
    EXPECT_EQ(named(list, "Pendências"), list->btnPendencias);
    EXPECT_EQ(named(list, "Sair"), list->B_Sair);
    // Both period fields are named "Data" and the search stops at the first, so the end date is
    // read directly.
    EXPECT_EQ(list->edtPeriodoFin->accessibleName(), QStringLiteral("Data"));

    // The list grid as a screen reader reads it: column captions and cell texts.
    QAccessibleInterface* table =
        QAccessible::queryAccessibleInterface(list->grdLoteSeparacaoDBTableView1->Grid());
    ASSERT_NE(table, nullptr);
    QAccessibleTableInterface* cells = table->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->rowCount(), 2);
    EXPECT_EQ(cells->columnDescription(0), QStringLiteral("Código Produto"));
    EXPECT_EQ(cells->columnDescription(3), QStringLiteral("Peso Limite"));
    // Row 1 is lot 1000, listed after 1001, and column 3 is its weight limit.
    QAccessibleInterface* cell = cells->cellAt(1, 3);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("1.000,000"));

    ASSERT_TRUE(list->MainTable->Locate(QStringLiteral("ID_LOTE_SEPARACAO"), 1000.0));
    // The action is registered before the click at the end, because click() does not return until
    // the modal detail screen has closed.
    ui::testing::whileModal([&](QWidget* w) {
        auto* detail = qobject_cast<lots::TF_SeparacaoLotesDetalhe*>(w);
        EXPECT_EQ(named(detail, "Peso Limite"), detail->edtPesoLimite);
        EXPECT_EQ(named(detail, "Grava"), detail->B_Grava);
        EXPECT_EQ(named(detail, "Sair"), detail->B_Sair);
        QAccessibleInterface* grid =
            QAccessible::queryAccessibleInterface(detail->grdPreEtiquetaDBTableView1->Grid());
        ASSERT_NE(grid, nullptr);
        QAccessibleTableInterface* labels = grid->tableInterface();
        EXPECT_EQ(labels->columnDescription(6), QStringLiteral("Amostra"));
        EXPECT_EQ(labels->cellAt(0, 2)->text(QAccessible::Name), QStringLiteral("14:37"));
        EXPECT_TRUE(labels->cellAt(0, 6)->state().checked) << "9001 is a sample";
        EXPECT_FALSE(labels->cellAt(1, 6)->state().checked) << "9002 is not";
        // Closing the detail screen ends its modal loop and lets the click below return.
        detail->Close();
    });
    list->B_Altera->click();
}

TAVRO_ON_BOTH_BACKENDS(LotLanguages);

} // namespace
