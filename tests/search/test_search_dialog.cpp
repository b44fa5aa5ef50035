// The first pick list on a real host database: the parameter the search fills, the re-ordering by
// title that keeps the WHERE part and its parameter values, and what OK and Cancel leave behind.

#include "C_PesquisaGlobal.h"
#include "grid_db_grid.h"
#include "search_fixture.h"
#include "ui_testing.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace tavro::search;
using tavro::data::Variant;
using tavro::ui::testing::DialogRecorder;
using tavro::ui::testing::whileModal;

namespace {

// The statement, the style and the result column are set as members of the dialog before Open(),
// which takes no arguments here. Each test therefore prepares the dialog first and opens it
// afterwards.
class SearchDialog : public tavro::test::SearchFixture {
protected:
    // The SQL goes in here, so a test sets its parameters on the returned dialog, after this call.
    // resultField counts columns from 1.
    TF_PesquisaGlobal* prepare(const QString& sql, bool wordSearch, int resultField = 1) {
        auto* d = dialog<TF_PesquisaGlobal>();
        d->Query->SQL.SetText(sql);
        d->WordSearch = wordSearch;
        d->ResultField = resultField;
        return d;
    }
};

// :WordSearch is filled by the dialog and :minimo by the test, so a search or re-ordering that
// rebuilds the parameters would show up as a lost minimum. Only the column is wrapped in upper();
// the parameter must arrive in upper case already.
const char* kComParametro = "select codigo_produto, descricao from tavro_ven.produto\n"
                            "where upper(descricao) like :WordSearch and sequencial_produto >= :minimo\n";

TEST_F(SearchDialog, TheParameterIsTheTrimmedUpperCaseTextWithItsWildcards) {
    struct Case {
        // A pointer to member lets the table name a radio button without a dialog; d->*c.mode
        // resolves it later.
        QRadioButton* TF_PesquisaGlobal::*mode;
        QString typed;
        QString value;
        QStringList found;
    };
    // RadioButton1 puts wildcards on both sides, RadioButton2 only after the text and RadioButton3
    // only before it. " ação " is trimmed, upper-cased and wrapped to "%AÇÃO%". The apostrophe in
    // "água d'" stays single because the value is bound, not written into the SQL, and a typed %
    // stays in place as a wildcard.
    const std::vector<Case> cases = {
        {&TF_PesquisaGlobal::RadioButton1, QStringLiteral(" ação "), QStringLiteral("%AÇÃO%"), {"P1", "P2"}},
        {&TF_PesquisaGlobal::RadioButton2, QStringLiteral("  abc  "), QStringLiteral("ABC%"), {}},
        {&TF_PesquisaGlobal::RadioButton2, QStringLiteral("água d'"), QStringLiteral("ÁGUA D'%"), {"P3"}},
        {&TF_PesquisaGlobal::RadioButton3, QStringLiteral("frango"), QStringLiteral("%FRANGO"), {"P2"}},
        {&TF_PesquisaGlobal::RadioButton1, QStringLiteral("50%"), QStringLiteral("%50%%"), {"P4"}},
    };
    auto* d = prepare(QString::fromUtf8(kComParametro), true);
    // Set once for all the passes, so every search after the first relies on the value surviving.
    // A NULL minimum would match no row.
    d->Query->ParamByName(QStringLiteral("minimo")).SetValue(Variant(20));
    for (const Case& c : cases) {
        QString value;
        QStringList found;
        // Registered before Open() because Open() does not return until the dialog closes. The
        // callback works the open dialog, copies out what the checks need and must end by closing
        // it.
        whileModal([&](QWidget*) {
            (d->*c.mode)->setChecked(true);
            d->Word_Search->setText(c.typed);
            d->B_Pesquisa->click();
            value = d->Query->ParamByName(QStringLiteral("WordSearch")).AsString();
            found = column(*d->Query, 0);
            d->B_Cancela->click();
        });
        // Cancel gives null even when the search has found rows.
        EXPECT_TRUE(d->Open().isNull());
        EXPECT_EQ(value, c.value) << c.typed.toStdString();
        EXPECT_EQ(found, c.found) << c.typed.toStdString();
    }
}

TEST_F(SearchDialog, ThreeTitleClicksOrderUpDownUpAndKeepTheWhereAndItsParameters) {
    auto* d = prepare(QString::fromUtf8(kComParametro), true);
    // 21 leaves out P1, whose description contains "AÇÃO" and so would match "%O%". Its absence
    // from the orders below shows that :minimo still applies after each re-ordering.
    d->Query->ParamByName(QStringLiteral("minimo")).SetValue(Variant(21));
    std::vector<QStringList> orders;
    QString statement;
    QString param;
    whileModal([&](QWidget*) {
        d->Word_Search->setText(QStringLiteral("o"));
        d->B_Pesquisa->click();
        for (int i = 0; i < 3; ++i) {
            // Sections count from 0, so 1 is descricao.
            emit d->DBGrid1->horizontalHeader()->sectionClicked(1);
            orders.push_back(column(*d->Query, 0));
        }
        statement = d->Query->SQL.Text();
        param = d->Query->ParamByName(QStringLiteral("WordSearch")).AsString();
        d->B_Cancela->click();
    });
    d->Open();
    // Products 21.. whose description has an O, in the database's binary order: CORAÇÃO DE FRANGO,
    // Corte A_B, Gordura 50%, Água D'Ouro.
    const QStringList up = {"P2", "P5", "P4", "P3"};
    const QStringList down = {"P3", "P4", "P5", "P2"};
    // Stops the test here if a click was not recorded, since the indexing below is unchecked.
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[0], up);
    EXPECT_EQ(orders[1], down);
    EXPECT_EQ(orders[2], up);
    // simplified() folds the line breaks into single spaces. One ORDER BY after three clicks shows
    // that each click replaces the previous ordering instead of adding another.
    EXPECT_EQ(statement.simplified(),
              QStringLiteral("select codigo_produto, descricao from tavro_ven.produto where "
                             "upper(descricao) like :WordSearch and sequencial_produto >= "
                             ":minimo order by \"DESCRICAO\" ASC /* ORDER ASC */"));
    EXPECT_EQ(param, QStringLiteral("%O%"));
    EXPECT_EQ(d->Query->ParamByName(QStringLiteral("minimo")).Value().toInt(), 21);
}

TEST_F(SearchDialog, AStatementOrderedByTheClickedColumnStaysOrdered) {
    auto* d = prepare(
        QStringLiteral("select codigo_produto, descricao from tavro_ven.produto order by \"DESCRICAO\""),
        false);
    QStringList order;
    whileModal([&](QWidget*) {
        emit d->DBGrid1->horizontalHeader()->sectionClicked(1);
        order = column(*d->Query, 0);
        d->B_Cancela->click();
    });
    d->Open();
    EXPECT_TRUE(d->Query->SQL.Text().contains(QStringLiteral("order by \"DESCRICAO\" ASC")));
    EXPECT_EQ(order.first(), QStringLiteral("P2")); // CORAÇÃO DE FRANGO, in the binary order
    EXPECT_EQ(order.last(), QStringLiteral("P3"));  // Água D'Ouro
}

TEST_F(SearchDialog, AFailingOrderingShowsItsMessageAndRunsTheStatementAsItStood) {
    // Ordering by a column the outer statement cannot see fails at the database.
    auto* d = prepare(QStringLiteral("select count(*) total from tavro_ven.produto group by ativo"), false);
    // Must exist before Open() so that the message raised during the callback is recorded.
    DialogRecorder dialogs;
    QString before;
    QString after;
    bool open = false;
    whileModal([&](QWidget*) {
        before = d->Query->SQL.Text();
        // The click orders by the column's FieldName, so a name the statement does not have makes
        // the database reject the new ordering.
        d->DBGrid1->Columns(0).FieldName = QStringLiteral("NAO_EXISTE");
        emit d->DBGrid1->horizontalHeader()->sectionClicked(0);
        after = d->Query->SQL.Text();
        open = d->Query->Active();
        d->B_Cancela->click();
    });
    d->Open();
    // front() needs at least one recorded message; further ones are tolerated.
    ASSERT_GE(dialogs.count(), 1u);
    EXPECT_EQ(dialogs.shown().front().request.text, QStringLiteral("Erro no filtro!"));
    EXPECT_EQ(dialogs.shown().front().request.type, tavro::ui::mtError);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(open);
}

TEST_F(SearchDialog, OkKeepsTheRowForGetResultsAndCancelLeavesIt) {
    auto* d = prepare(QString::fromUtf8(kComParametro), true, 2);
    d->Query->ParamByName(QStringLiteral("minimo")).SetValue(Variant(0));
    whileModal([&](QWidget*) {
        d->Word_Search->setText(QStringLiteral("picanha"));
        QTest::keyClick(d->Word_Search, Qt::Key_Return); // searches, focus to the grid
        // A widget has focus only in an active window, so the check is waived where the window
        // could not be activated.
        EXPECT_TRUE(d->DBGrid1->hasFocus() || !d->isActiveWindow());
        emit d->DBGrid1->DblClick();
    });
    EXPECT_EQ(d->Open().toString(), QStringLiteral("Picanha Bovina Resfriada"));
    EXPECT_EQ(d->GetResults(1).toString(), QStringLiteral("100100"));
    whileModal([&](QWidget*) {
        activate(d);
        QTest::keyClick(d->DBGrid1, Qt::Key_Escape);
    });
    EXPECT_TRUE(d->Open().isNull());
    // Escape makes Open() return null but does not clear the row accepted earlier. GetResults
    // counts from 1, so with two columns both 3 and 0 are out of range and give null.
    EXPECT_EQ(d->GetResults(1).toString(), QStringLiteral("100100")) << "the last accepted row stays";
    EXPECT_TRUE(d->GetResults(3).isNull());
    EXPECT_TRUE(d->GetResults(0).isNull());
}

TEST_F(SearchDialog, WithoutWordSearchEveryRowAndNoPanel) {
    auto* d = prepare(QStringLiteral("select id_tabela_pcp from tavro_pcp.tabela_pcp order by 1"), false);
    // Both flags start with the value the test rejects, so a callback that never ran cannot pass.
    bool panel = true;
    bool f3 = true;
    QStringList rows;
    whileModal([&](QWidget*) {
        panel = d->Panel1->isVisible();
        f3 = d->Pesquisar1->isEnabled();
        rows = column(*d->Query, 0);
        // OK returns the current row, so moving to the last one gives 502 instead of 500.
        d->Query->Last();
        d->B_OK->click();
    });
    EXPECT_EQ(d->Open().toInt(), 502);
    EXPECT_FALSE(panel);
    EXPECT_FALSE(f3);
    EXPECT_EQ(rows, (QStringList{"500", "501", "502"}));
}

TEST_F(SearchDialog, AnInvalidStatementReachesTheErrorHandlerAndTheDialogOpensEmpty) {
    auto* d = prepare(QStringLiteral("select * from tabela_que_nao_existe"), false);
    DialogRecorder dialogs; // the default handler shows the error in a message box
    int rows = -1;
    whileModal([&](QWidget*) {
        rows = d->Query->Active() ? d->Query->RecordCount() : 0;
        d->B_OK->click();
    });
    EXPECT_TRUE(d->Open().isNull());
    EXPECT_EQ(rows, 0);
    ASSERT_EQ(dialogs.count(), 1u);
    // Case is ignored because the database may report an unquoted name in upper case.
    EXPECT_TRUE(
        dialogs.last().request.text.contains(QStringLiteral("tabela_que_nao_existe"), Qt::CaseInsensitive));
}

} // namespace
