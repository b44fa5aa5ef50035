// The report search on a real host database: single and multiple selection, the selection
// buttons, the active filter and its colours, and the parameters that every call starts from.

#include "C_PesquisaGlobal5Report.h"
#include "grid_table_view.h"
#include "search_fixture.h"
#include "ui_testing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tavro::search;
using tavro::ui::testing::DialogRecorder;
using tavro::ui::testing::whileModal;

namespace {

// SEL first, the key, the description, the active flag last.
const char* kMarcaveis =
    "select 0 sel, pr.codigo_produto codigo, pr.descricao, decode(pr.ativo, 'S', 1, 0) ativo "
    "from tavro_ven.produto pr where pr.sequencial_produto >= 20 order by 2";

class ReportSearch : public tavro::test::SearchFixture {
protected:
    TF_PesquisaGlobal5Report* report() {
        auto* d = dialog<TF_PesquisaGlobal5Report>();
        // The dialog searches with this text as soon as it is shown, so a leftover word would
        // shorten the list that the tests count on.
        d->Word_Search->clear();
        return d;
    }
    // Returns captions, not field names: the tick column has an empty caption and appears as "",
    // while the active flag is hidden and does not appear at all.
    static QStringList shownColumns(TF_PesquisaGlobal5Report* d) {
        QStringList shown;
        for (int i = 0; i < d->cxGrid1DBTableView1->ColumnCount(); ++i)
            if (!d->cxGrid1DBTableView1->Grid()->isColumnHidden(i))
                shown << d->cxGrid1DBTableView1->Columns(i).Caption;
        return shown;
    }
};

TEST_F(ReportSearch, MultipleSelectionReturnsTheTickedKeysInTheStatementsOrder) {
    auto* d = report();
    d->parametrosPesquisa.Sql = QString::fromUtf8(kMarcaveis);
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    QStringList columns;
    bool buttons = false;
    // The action has to be registered before Open(), which returns only once the dialog is closed.
    // Anything that exists only while it is shown is copied into locals here and checked
    // afterwards.
    whileModal([&](QWidget*) {
        columns = shownColumns(d);
        buttons = d->pnlMultiplasSelecao->isVisible();
        d->chkInativos->click(); // both situations
        auto* view = d->cxGrid1DBTableView1;
        // View rows count from 0 and the statement sorts by code, so with the inactive products
        // included row 3 is P4 and row 1 is P2. They are ticked in reverse to show that the result
        // follows the list, not the order of ticking.
        view->ToggleCheckBox(3, *d->grdColunSelecionado); // P4
        view->ToggleCheckBox(1, *d->grdColunSelecionado); // P2
        d->B_OK->click();
    });
    const auto keys = d->Open();
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(*keys, (QStringList{"P2", "P4"}));
    EXPECT_EQ(columns, (QStringList{"", "CODIGO", "DESCRICAO"}));
    EXPECT_TRUE(buttons);
}

TEST_F(ReportSearch, SelectAllUnselectAllAndInvert) {
    auto* d = report();
    struct Step {
        QToolButton* TF_PesquisaGlobal5Report::*button;
        QStringList keys;
    };
    // Every run starts with P2 already ticked. Only the keys of a run's last step are compared, so
    // the empty list beside the first step of the second run is a filler and not an expectation.
    const std::vector<std::vector<Step>> runs = {
        {{&TF_PesquisaGlobal5Report::b_SelecionarTodos, {"P1", "P2", "P3", "P4", "P5", "P6"}}},
        {{&TF_PesquisaGlobal5Report::b_SelecionarTodos, {}},
         {&TF_PesquisaGlobal5Report::b_DesmarcarTodos, {}}},
        {{&TF_PesquisaGlobal5Report::b_InverterSelecao, {"P1", "P3", "P4", "P5", "P6"}}},
    };
    for (const auto& run : runs) {
        // Set again for every run, because Open() puts the parameters back to their defaults when
        // it returns.
        d->parametrosPesquisa.Sql = QString::fromUtf8(kMarcaveis);
        d->parametrosPesquisa.utilizaMultiplasSelecao = true;
        int currentRow = -1;
        whileModal([&](QWidget*) {
            d->chkInativos->click();
            d->cxGrid1DBTableView1->ToggleCheckBox(1, *d->grdColunSelecionado); // P2 ticked first
            // Record numbers count from 1, unlike the view rows, so this is P3. It is neither the
            // first nor the last row, which would reveal a button that walks the dataset without
            // returning.
            d->Query->SetRecNo(3);
            for (const Step& s : run)
                (d->*s.button)->click();
            currentRow = d->Query->RecNo();
            d->B_OK->click();
        });
        const auto keys = d->Open();
        ASSERT_TRUE(keys.has_value());
        EXPECT_EQ(*keys, run.back().keys);
        EXPECT_EQ(currentRow, 3) << "the current row is kept";
    }
}

TEST_F(ReportSearch, ADoubleClickTicksTheRowAndAccepts) {
    auto* d = report();
    d->parametrosPesquisa.Sql = QString::fromUtf8(kMarcaveis);
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    whileModal([&](QWidget*) {
        d->chkInativos->click();
        d->cxGrid1DBTableView1->ToggleCheckBox(0, *d->grdColunSelecionado);
        // Makes P5 the current row. The signal below carries no position, so the dialog ticks
        // whichever row is current, and P1 keeps its earlier tick.
        d->Query->SetRecNo(5);
        emit d->cxGrid1DBTableView1->DblClick();
    });
    const auto keys = d->Open();
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(*keys, (QStringList{"P1", "P5"}));
}

TEST_F(ReportSearch, NothingTickedGivesAnEmptyListAndAOneRowResultItsKey) {
    auto* d = report();
    d->parametrosPesquisa.Sql = QString::fromUtf8(kMarcaveis);
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // Accepting without a tick still gives a value, an empty list. Only a cancelled or failed
    // search gives no value.
    whileModal([&](QWidget*) { d->B_OK->click(); });
    auto keys = d->Open();
    ASSERT_TRUE(keys.has_value());
    EXPECT_TRUE(keys->isEmpty());

    // One row: P6 "Pasta C:\X" is the only description ending with an X.
    d->parametrosPesquisa.Sql = QString::fromUtf8(kMarcaveis);
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    d->parametrosPesquisa.DefaultOperator = 2; // Finalizado
    d->parametrosPesquisa.DefaultField = 2;    // DESCRICAO (after SEL and CODIGO... counted over the chooser)
    // The lower-case x finds "C:\X" because the search compares in upper case. No modal action is
    // registered, as the dialog closes by itself on a single hit.
    d->Word_Search->setText(QStringLiteral("x"));
    keys = d->Open(); // the search at show finds one row and accepts it at once, unticked
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(*keys, QStringList{"P6"});
}

TEST_F(ReportSearch, SingleSelectionReturnsTheKeyAndAnEmptyListOneEmptyString) {
    auto* d = report();
    d->parametrosPesquisa.Sql =
        QStringLiteral("select pr.codigo_produto codigo, pr.descricao from tavro_ven.produto pr "
                       "where pr.sequencial_produto >= 20 order by 1");
    QStringList columns;
    // Both flags start as true although false is expected, so the checks fail if the action never
    // ran.
    bool buttons = true;
    bool filter = true;
    whileModal([&](QWidget*) {
        columns = shownColumns(d);
        buttons = d->pnlMultiplasSelecao->isVisible();
        filter = d->pnlAtivo->isVisible();
        d->Query->SetRecNo(2);
        // The Enter shortcut works only in the active window, so the key press below needs this
        // first.
        activate(d);
        QTest::keyClick(d->cxGrid1DBTableView1->Grid(), Qt::Key_Return);
    });
    auto keys = d->Open();
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(*keys, QStringList{"P2"});
    EXPECT_EQ(columns, (QStringList{"CODIGO", "DESCRICAO"}));
    EXPECT_FALSE(buttons);
    EXPECT_FALSE(filter);

    // With no rows there is no key to return, yet single selection still gives one entry, an empty
    // string. A caller must look at that entry, since isEmpty() on the list is false.
    d->parametrosPesquisa.Sql =
        QStringLiteral("select pr.codigo_produto codigo from tavro_ven.produto pr where 1 = 0");
    d->parametrosPesquisa.DefaultField = 1;
    whileModal([&](QWidget*) { d->B_OK->click(); });
    keys = d->Open();
    ASSERT_TRUE(keys.has_value());
    EXPECT_EQ(*keys, QStringList{QString()});
}

TEST_F(ReportSearch, TheActiveFilterRestrictsTheListAndColoursTheInactiveRows) {
    auto* d = report();
    struct Step {
        bool ativos;
        bool inativos;
        QStringList keys;
    };
    // The expected keys follow the fixture's active flag: P3 and P5 are inactive, the other four
    // active.
    const std::vector<Step> steps = {
        {true, false, {"P1", "P2", "P4", "P6"}},
        {false, true, {"P3", "P5"}},
        {true, true, {"P1", "P2", "P3", "P4", "P5", "P6"}},
    };
    d->parametrosPesquisa.Sql = QString::fromUtf8(kMarcaveis);
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    std::vector<QStringList> lists;
    std::vector<QStringList> red;
    QStringList offered;
    DialogRecorder dialogs;
    whileModal([&](QWidget*) {
        for (int i = 0; i < d->ComboBox1->count(); ++i)
            offered << d->ComboBox1->itemText(i);
        for (const Step& s : steps) {
            // Ticking before unticking, so that one box stays ticked on the way.
            for (bool tick : {true, false}) {
                // Clicks only a box that is not yet in the wanted state, since a click toggles it.
                // Going from active only to inactive only, the first pass ticks the second box and
                // the next pass unticks the first, so the refusal message never appears between
                // steps.
                if (s.ativos == tick && d->chkAtivos->isChecked() != tick)
                    d->chkAtivos->click();
                if (s.inativos == tick && d->chkInativos->isChecked() != tick)
                    d->chkInativos->click();
            }
            // Reading the column also puts the dataset back on its first row, which is why row 0
            // is the focused one in the colour check below.
            lists.push_back(column(*d->Query, 1));
            QStringList reds;
            auto* view = d->cxGrid1DBTableView1;
            for (int row = 1; row < view->Model()->rowCount(); ++row) // row 0 is the focused one
                if (view->CellCanvas(row, *d->cxGrid1DBTableView1Column[0]).TextColor == QColor(255, 0, 0))
                    reds << view->DisplayText(row, *d->cxGrid1DBTableView1Column[0]);
            red.push_back(reds);
        }
        // Neither box: the search is refused.
        d->chkAtivos->click();
        // The last step left both boxes ticked, so the first click still leaves a valid choice and
        // only this one leads to the message. That is why exactly one dialog is expected.
        d->chkInativos->click();
        d->B_Cancela->click();
    });
    EXPECT_FALSE(d->Open().has_value());
    EXPECT_EQ(offered, (QStringList{"CODIGO", "DESCRICAO"}));
    ASSERT_EQ(lists.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(lists[i], steps[i].keys) << i;
    EXPECT_EQ(red[0], QStringList{});
    // P3 is inactive as well, but it is the focused row 0 in this list and is left out of the
    // check. In the full list P1 is on row 0, so P3 is included there.
    EXPECT_EQ(red[1], QStringList{"P5"});
    EXPECT_EQ(red[2], (QStringList{"P3", "P5"}));
    ASSERT_EQ(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.last().request.text, TF_PesquisaGlobal5Report::kSemSituacao);
    EXPECT_EQ(dialogs.last().request.type, tavro::ui::mtInformation);
}

TEST_F(ReportSearch, TheSearchWritesTheWordSearchLineAndTheActiveLine) {
    auto* d = report();
    d->parametrosPesquisa.Sql = QString::fromUtf8(kMarcaveis);
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    QStringList lines;
    QStringList found;
    whileModal([&](QWidget*) {
        d->Word_Search->setText(QStringLiteral("ção"));
        d->ComboBox2->setCurrentText(QStringLiteral("Contendo"));
        QTest::keyClick(d->Word_Search, Qt::Key_Return);
        lines = d->Query->SQL.Lines();
        found = column(*d->Query, 1);
        d->B_Cancela->click();
    });
    d->Open();
    // The caller's statement stays whole as one line inside a derived table, so the added
    // conditions can use its result names, even ATIVO, which is computed by a decode. "Contendo"
    // puts percent signs on both sides, and the word is upper-cased to match the Upper() around
    // the column.
    EXPECT_EQ(lines,
              (QStringList{"SELECT T.*  FROM (", QString::fromUtf8(kMarcaveis), ") T ", kMarcaWhere,
                           "WHERE Upper(\"DESCRICAO\") LIKE '%ÇÃO%' ", kMarcaOrderBy, " AND ATIVO = 1 "}));
    // "Carne de Ação" and "CORAÇÃO DE FRANGO" both match, so upper-casing has to cover the
    // accented letters too.
    EXPECT_EQ(found, (QStringList{"P1", "P2"}));
}

TEST_F(ReportSearch, ADateColumnRefusesATextThatIsNoDateAndKeepsTheList) {
    auto* d = report();
    d->parametrosPesquisa.Sql = QString::fromUtf8(tavro::test::kOrdens);
    QString text;
    QStringList lines;
    int rows = 0;
    whileModal([&](QWidget*) {
        // Taken after the search at show and before the refused one, as the reference for the
        // check that the statement is left alone.
        lines = d->Query->SQL.Lines();
        d->ComboBox1->setCurrentText(QStringLiteral("Data Programação"));
        d->ComboBox2->setCurrentText(QStringLiteral("="));
        d->RadioIdentico->setChecked(true);
        d->Word_Search->setText(QStringLiteral("15-dez"));
        DialogRecorder dialogs;
        d->B_Localiza->click();
        // Stays empty unless exactly one message appeared, so a missing or a repeated message
        // fails the comparison at the end.
        text = dialogs.count() == 1 ? dialogs.last().request.text : QString();
        // The -1 separates a closed query from an open one without rows. The expected 3 means the
        // earlier list of orders is still there.
        rows = d->Query->Active() ? d->Query->RecordCount() : -1;
        EXPECT_EQ(d->Query->SQL.Lines(), lines) << "the statement is not touched";
        d->B_Cancela->click();
    });
    d->Open();
    d->RadioMaiuscula->setChecked(true);
    EXPECT_EQ(text, QString::fromUtf8(kValorInvalido)
                        .arg(QStringLiteral("15-dez"), QStringLiteral("Data Programação"),
                             QString::fromUtf8(kFormaData)));
    EXPECT_EQ(rows, 3);
}

TEST_F(ReportSearch, CancelGivesNoListAndEveryCallStartsFromTheDefaults) {
    auto* d = report();
    d->parametrosPesquisa.Sql = QString::fromUtf8(kMarcaveis);
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // Differs from the default of 1, so the check after Open() shows that this field is reset even
    // when the dialog is cancelled.
    d->parametrosPesquisa.ResultField = 2;
    whileModal([&](QWidget*) {
        activate(d);
        QTest::keyClick(d->cxGrid1DBTableView1->Grid(), Qt::Key_Escape);
    });
    EXPECT_FALSE(d->Open().has_value());
    const TParametrosPesquisa defaults;
    EXPECT_EQ(d->parametrosPesquisa.Sql, defaults.Sql);
    EXPECT_EQ(d->parametrosPesquisa.ResultField.toInt(), 1);
    EXPECT_FALSE(d->parametrosPesquisa.utilizaMultiplasSelecao);
    EXPECT_TRUE(d->parametrosPesquisa.nomeCampoAtivo.isEmpty());

    // A failing statement is absorbed: no list, no message, the defaults back.
    DialogRecorder dialogs;
    d->parametrosPesquisa.Sql = QStringLiteral("select * from tabela_que_nao_existe");
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // No modal action is registered: the failing statement makes Open() return by itself, without
    // waiting for a user.
    EXPECT_FALSE(d->Open().has_value());
    EXPECT_EQ(dialogs.count(), 0u);
    EXPECT_TRUE(d->parametrosPesquisa.Sql.isEmpty());
}

TEST_F(ReportSearch, APreviousSearchTextFiltersTheNextListFromTheStart) {
    auto* d = report();
    d->parametrosPesquisa.Sql = QString::fromUtf8(kMarcaveis);
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    whileModal([&](QWidget*) {
        d->Word_Search->setText(QStringLiteral("o"));
        d->B_Localiza->click();
        // Cancelling discards the selection but not the word, which stays in the dialog object for
        // its next call.
        d->B_Cancela->click();
    });
    d->Open();
    QStringList found;
    d->parametrosPesquisa.Sql = QString::fromUtf8(kMarcaveis);
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    whileModal([&](QWidget*) {
        // Read without starting a search, so the shorter list can only come from the one made at
        // show. P6 is active but has no O, and P3 and P5 have one but are inactive.
        found = column(*d->Query, 1);
        d->B_Cancela->click();
    });
    d->Open();
    EXPECT_EQ(found, (QStringList{"P1", "P2", "P4"})) << "the active rows with an O";
}

} // namespace
