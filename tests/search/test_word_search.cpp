// The word-search dialog and its twin on a real host database: the WHERE line a search writes and
// the rows it finds, the ordering by title, the single hit, cancelling, ROWID, the list-only style
// and what carries over from one call to the next.

#include "C_PesquisaGlobal.h"
#include "C_PesquisaGlobal2.h"
#include "C_PesquisaGlobal5.h"
#include "C_PesquisaGlobal5Report.h"
#include "grid_db_grid.h"
#include "search_fixture.h"
#include "ui_testing.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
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

// The helpers take the common base TPesquisaPalavraBase, so the same steps drive both
// TF_PesquisaGlobal5 and its twin TF_PesquisaGlobal2.
class WordSearch : public tavro::test::SearchFixture {
protected:
    // The search line of the statement (the line after the WHERE marker).
    static QString whereLine(TPesquisaPalavraBase* d) {
        const auto& sql = d->Query->SQL;
        for (int i = sql.Count() - 2; i >= 0; --i)
            if (sql[i] == QLatin1String(kMarcaWhere) && sql[i + 1].startsWith(QLatin1String("WHERE")))
                return sql[i + 1];
        // An empty string means that no search line was written, which is what the refusal test
        // checks for.
        return {};
    }
    // Only fills in the panel; the caller runs the search by button, action or key. It has to be
    // called while the dialog is open, since each Open() resets the operator chooser.
    static void choose(TPesquisaPalavraBase* d, const QString& column, const QString& op, TModoLetra mode,
                       const QString& text) {
        // On a chooser that is not editable, setCurrentText ignores a text that is not in the
        // list, so a misspelt column or operator leaves the earlier choice standing.
        d->ComboBox1->setCurrentText(column);
        d->ComboBox2->setCurrentText(op);
        (mode == TModoLetra::Maiuscula   ? d->RadioMaiuscula
         : mode == TModoLetra::Minuscula ? d->RadioMinuscula
                                         : d->RadioIdentico)
            ->setChecked(true);
        d->Word_Search->setText(text);
    }
};

// Checks the exact WHERE text as well as the rows, because a wrongly built literal can still
// happen to find the right rows.
TEST_F(WordSearch, TheSearchWritesOneLiteralAndFindsTheRowsTheDatabaseFinds) {
    using M = TModoLetra;
    struct Case {
        const char* statement;
        const char* column;
        const char* op;
        M mode;
        QString typed;
        // Compared character by character, including the blank at the end of the line.
        QString where;
        QStringList found; // first column
    };
    const QString produtos = QString::fromUtf8(tavro::test::kProdutos);
    const QString ordens = QString::fromUtf8(tavro::test::kOrdens);
    // The operator decides the wildcards: Contendo on both sides, Iniciado after the text,
    // Finalizado before it, and none for = or <>. The mode decides the column side: Upper(),
    // Lower() or the bare column, with the text turned the same way. So "  ação " with Contendo
    // and Maiuscula is trimmed, turned to AÇÃO and written as '%AÇÃO%'. Each typed quote is
    // doubled: "água d'" with Iniciado becomes 'ÁGUA D''%'. The found codes are listed in string
    // order, digits before letters.
    const std::vector<Case> cases = {
        // Accented letters are turned as the database's UPPER and LOWER turn them.
        {tavro::test::kProdutos,
         "Descrição",
         "Contendo",
         M::Maiuscula,
         QStringLiteral("  ação "),
         QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%AÇÃO%' "),
         {"P1", "P2"}},
        {tavro::test::kProdutos,
         "Descrição",
         "Contendo",
         M::Minuscula,
         QStringLiteral("AÇÃO"),
         QStringLiteral("WHERE Lower(\"Descrição\") LIKE '%ação%' "),
         {"P1", "P2"}},
        {tavro::test::kProdutos,
         "Descrição",
         "Contendo",
         M::Identico,
         QStringLiteral("Ação"),
         QStringLiteral("WHERE \"Descrição\" LIKE '%Ação%' "),
         {"P1"}},
        {tavro::test::kProdutos,
         "Descrição",
         "Iniciado",
         M::Maiuscula,
         QStringLiteral("água d'"),
         QStringLiteral("WHERE Upper(\"Descrição\") LIKE 'ÁGUA D''%' "),
         {"P3"}},
        {tavro::test::kProdutos,
         "Descrição",
         "Finalizado",
         M::Maiuscula,
         QStringLiteral("frango"),
         QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%FRANGO' "),
         {"P2"}},
        // A quote cannot end the literal; % and _ keep their LIKE meaning; a backslash is a letter.
        {tavro::test::kProdutos,
         "Descrição",
         "Contendo",
         M::Maiuscula,
         QStringLiteral("x' or '1'='1"),
         QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%X'' OR ''1''=''1%' "),
         {}},
        {tavro::test::kProdutos,
         "Descrição",
         "Contendo",
         M::Maiuscula,
         QStringLiteral("50%"),
         QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%50%%' "),
         {"P4"}},
        {tavro::test::kProdutos,
         "Descrição",
         "Finalizado",
         M::Maiuscula,
         QStringLiteral("a_b"),
         QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%A_B' "),
         {"P5"}},
        {tavro::test::kProdutos,
         "Descrição",
         "Contendo",
         M::Maiuscula,
         QStringLiteral("c:\\x"),
         QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%C:\\X%' "),
         {"P6"}},
        {tavro::test::kProdutos,
         "Código",
         "=",
         M::Identico,
         QStringLiteral(" P3 "),
         QStringLiteral("WHERE \"Código\" = 'P3' "),
         {"P3"}},
        {tavro::test::kProdutos,
         "Código",
         "<>",
         M::Maiuscula,
         QStringLiteral("p1"),
         QStringLiteral("WHERE Upper(\"Código\") <> 'P1' "),
         {"100100", "100200", "1234567890123", "P2", "P3", "P4", "P5", "P6"}},
        // Numbers compared as numbers.
        {tavro::test::kOrdens,
         "Ordem Produção",
         ">",
         M::Identico,
         QStringLiteral("500"),
         QStringLiteral("WHERE \"Ordem Produção\" > '500' "),
         {"501", "502"}},
        // An empty search box keeps every row with a value in the column.
        {tavro::test::kOrdens,
         "Descrição",
         "Contendo",
         M::Maiuscula,
         QString(),
         QStringLiteral("WHERE Upper(\"Descrição\") LIKE '%%' "),
         {"500", "501", "502"}},
    };
    // One dialog serves every case, so each pass also depends on Open() dropping the filter of the
    // pass before.
    auto* d = dialog<TF_PesquisaGlobal5>();
    for (const Case& c : cases) {
        const QString context = QString::fromUtf8(c.column) + QLatin1Char(' ') + QString::fromUtf8(c.op) +
                                QLatin1Char(' ') + c.typed;
        QString where;
        QStringList found;
        // The callback is registered first and runs inside the Open() further down, which blocks
        // until the dialog is closed.
        whileModal([&](QWidget*) {
            choose(d, QString::fromUtf8(c.column), QString::fromUtf8(c.op), c.mode, c.typed);
            d->Pesquisar1->trigger();
            where = whereLine(d);
            // Read inside the callback because Open() closes the query before it returns.
            found = column(*d->Query, 0);
            found.sort();
            // A search with a single hit accepts the row by itself and sets ModalResult, as
            // "frango" does with P2. Cancel is clicked only when the dialog is still waiting, so
            // that it does not override that result.
            if (d->ModalResult() == tavro::ui::mrNone)
                d->B_Cancela->click();
        });
        // The first column's order is the statement's; the rows are compared as a set.
        d->Open(QString::fromUtf8(c.statement), 1, 2, 3, pgWordSearch, QString());
        EXPECT_EQ(where, c.where) << context.toStdString();
        EXPECT_EQ(found, c.found) << context.toStdString();
    }
}

// A value that a number or date column compared as it is cannot take is refused before the
// statement is touched, with one message naming the column and the form it takes; a value it takes
// is searched for.
TEST_F(WordSearch, AValueTheColumnCannotTakeIsRefusedWithAMessageNamingTheColumnAndTheForm) {
    // The expected form text is built from the dialog's own constant, with a decimal comma in the
    // example number. The same comma explains the cases: "501,0" is taken and "500.5" is refused.
    const QString numero = QString::fromUtf8(kFormaNumero).arg(QStringLiteral("1234,5"));
    const QString data = QString::fromUtf8(kFormaData);
    struct Case {
        const char* column;
        const char* op;
        QString typed;
        // Doubles as the switch between the two halves of the checks: with a form, exactly one
        // message and an untouched list are expected; without one, a search and no message.
        QString form;      // empty: taken, the search runs
        QStringList found; // "Ordem Produção" of the rows found, when taken
    };
    // The rules depend on column and operator together. "=" with an empty box is refused on a
    // number column, because an empty text is no number, while "Contendo" on a date column takes
    // "abc" and simply finds nothing. 31/02/2026 has the right form but is no real day, and
    // 2026-12-15 is a real day in the wrong form.
    const std::vector<Case> cases = {
        {"Ordem Produção", "=", QStringLiteral("abc"), numero, {}},
        {"Ordem Produção", ">", QStringLiteral("500.5"), numero, {}},
        {"Ordem Produção", "=", QString(), numero, {}},
        {"Ordem Produção", "=", QStringLiteral(" 501,0 "), QString(), {"501"}},
        {"Data Programação", "=", QStringLiteral("abc"), data, {}},
        {"Data Programação", ">=", QStringLiteral("31/02/2026"), data, {}},
        {"Data Programação", "<", QStringLiteral("2026-12-15"), data, {}},
        {"Data Programação", "=", QStringLiteral("15/12/2026"), QString(), {"500", "502"}},
        {"Data Programação", "<=", QStringLiteral("10/12/2026 00:00:00"), QString(), {"501"}},
        // A LIKE compares the column's text: nothing to refuse.
        {"Data Programação", "Contendo", QStringLiteral("abc"), QString(), {}},
    };
    auto* d = dialog<TF_PesquisaGlobal5>();
    for (const Case& c : cases) {
        const std::string context = std::string(c.column) + ' ' + c.op + ' ' + c.typed.toStdString();
        // A new recorder for each case, so that the counts below start from zero.
        DialogRecorder dialogs;
        QString where;
        QStringList found;
        bool open = false;
        int rows = 0;
        whileModal([&](QWidget*) {
            choose(d, QString::fromUtf8(c.column), QString::fromUtf8(c.op), TModoLetra::Identico, c.typed);
            d->Pesquisar1->trigger(); // F3, also with an empty box
            where = whereLine(d);
            open = d->Query->Active();
            // Rows are read only from an open query. If a refusal had closed it, the check after
            // Open() reports that for the case at hand.
            if (open) {
                found = column(*d->Query, 0);
                found.sort();
                rows = d->Query->RecordCount();
            }
            if (d->ModalResult() == tavro::ui::mrNone)
                d->B_Cancela->click();
        });
        d->Open(QString::fromUtf8(tavro::test::kOrdens), 1, 2, 3, pgWordSearch, QString());
        // Ends the test at once, since found and rows mean nothing when the query was not open.
        ASSERT_TRUE(open) << context << ": the list stays open";
        if (c.form.isEmpty()) {
            EXPECT_EQ(dialogs.count(), 0u) << context;
            EXPECT_EQ(found, c.found) << context;
            continue;
        }
        // Exactly one message, and a guard for last(), which needs a recorded entry.
        ASSERT_EQ(dialogs.count(), 1u) << context;
        EXPECT_EQ(dialogs.last().request.type, tavro::ui::mtError) << context;
        // The three places of the message take the typed text after SemBrancos, the column's title
        // and the accepted form. They are filled in a single arg() call, so a % sequence in the
        // typed text is not replaced in turn.
        EXPECT_EQ(
            dialogs.last().request.text,
            QString::fromUtf8(kValorInvalido).arg(SemBrancos(c.typed), QString::fromUtf8(c.column), c.form))
            << context;
        EXPECT_EQ(where, QString()) << context << ": the statement is not touched";
        // Three rows are all the orders of the statement: the list is neither filtered nor
        // emptied.
        EXPECT_EQ(rows, 3) << context << ": the list as it was";
    }
}

// Here a title click always orders ascending, unlike in TF_PesquisaGlobal, where repeated clicks
// switch the direction.
TEST_F(WordSearch, TitleClicksOrderAscendingEachTimeAndKeepTheFilter) {
    auto* d = dialog<TF_PesquisaGlobal5>();
    std::vector<QStringList> orders;
    QStringList lastLines;
    whileModal([&](QWidget*) {
        // Leaves the codes that begin with P, so the numeric codes must stay away from every order
        // recorded below.
        choose(d, QStringLiteral("Código"), QStringLiteral("Iniciado"), TModoLetra::Maiuscula,
               QStringLiteral("p"));
        d->B_Localiza->click();
        auto* header = d->DBGrid1->horizontalHeader();
        for (int i = 0; i < 3; ++i) {
            // Clicks on "Descrição", "Descrição", then a search after the ordering.
            if (i < 2)
                emit header->sectionClicked(1);
            else
                d->B_Localiza->click();
            // Recorded after each step, because the next one runs the statement again.
            orders.push_back(column(*d->Query, 0));
        }
        // Taken after the last search, so it shows the filter and the ordering side by side in one
        // statement.
        lastLines = d->Query->SQL.Lines();
        d->B_Cancela->click();
    });
    // The list opens ordered by Código, given with blanks around the name. The first title click
    // has to replace that ordering, which is why the final statement has a single ORDER BY, on
    // "Descrição".
    d->Open(QString::fromUtf8(tavro::test::kProdutos), 1, 2, 3, pgWordSearch, QStringLiteral(" Código "));
    // In the database's binary order: CORAÇÃO, Carne, Corte, Gordura, Pasta, Água.
    const QStringList byDescription = {"P2", "P1", "P5", "P4", "P6", "P3"};
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[0], byDescription);
    EXPECT_EQ(orders[1], byDescription) << "a second click orders ascending again";
    EXPECT_EQ(orders[2], byDescription) << "a search keeps the ordering";
    // The caller's statement stays whole as a subquery, and the filter and ordering follow outside
    // it, each under its own marker line. That lets the WHERE line use the quoted titles, which
    // are column names only outside the subquery.
    EXPECT_EQ(lastLines,
              (QStringList{"SELECT * FROM (", QString::fromUtf8(tavro::test::kProdutos), ")", kMarcaWhere,
                           "WHERE Upper(\"Código\") LIKE 'P%' ", kMarcaOrderBy, "ORDER BY \"Descrição\""}));
}

TEST_F(WordSearch, OrderFieldOrdersTheFirstList) {
    auto* d = dialog<TF_PesquisaGlobal5>();
    QStringList codes;
    whileModal([&](QWidget*) {
        codes = column(*d->Query, 0);
        d->B_Cancela->click();
    });
    // The extra condition leaves orders 500 and 501. 501 is dated no later than 10/12/2026 and 500
    // is dated 15/12/2026, so ordering by date turns their numeric order round and cannot be
    // mistaken for it.
    d->Open(QString::fromUtf8(tavro::test::kOrdens) + QStringLiteral(" where op.codigo_empresa = 1"), 1, 2, 3,
            pgWordSearch, QStringLiteral("Data Programação"));
    EXPECT_EQ(codes, (QStringList{"501", "500"}));
    // The statement's text can still be read after Open() has closed the query.
    EXPECT_EQ(d->Query->SQL.Lines().last(), QStringLiteral("ORDER BY \"Data Programação\""));
}

TEST_F(WordSearch, ASingleHitIsAcceptedAtOnceInItsOwnType) {
    auto* d = dialog<TF_PesquisaGlobal5>();
    // The callback has no closing click: only the accepted single hit ends the dialog, so Open()
    // returning is part of what is tested.
    whileModal([&](QWidget*) {
        choose(d, QStringLiteral("Descrição"), QStringLiteral("Contendo"), TModoLetra::Maiuscula,
               QStringLiteral("são"));
        // Enter in the search box runs the search once.
        QTest::keyClick(d->Word_Search, Qt::Key_Return);
    });
    const Variant order = d->Open(QString::fromUtf8(tavro::test::kOrdens), 1, 2, 3, pgWordSearch, QString());
    // The value must keep the column's numeric type; toInt() alone would also take the text "502".
    ASSERT_TRUE(order.isNumeric());
    EXPECT_EQ(order.toInt(), 502);
    EXPECT_FALSE(d->Query->Active()) << "Open closes the query";
}

TEST_F(WordSearch, TwoHitsStayOnTheFirstRowAndOkReturnsTheCurrentRow) {
    auto* d = dialog<TF_PesquisaGlobal5>();
    int recNo = 0;
    whileModal([&](QWidget*) {
        // 'OP%' matches more than one order, so the search must not accept a row by itself.
        choose(d, QStringLiteral("Descrição"), QStringLiteral("Iniciado"), TModoLetra::Maiuscula,
               QStringLiteral("op"));
        d->B_Localiza->click();
        // RecNo counts from 1, so 1 is the first row: the search leaves the cursor at the top.
        recNo = d->Query->RecNo();
        EXPECT_EQ(d->ModalResult(), tavro::ui::mrNone);
        // With the list ordered by number, the second row is 501, "OP Contra Filé". Accepting it
        // shows that the current row is returned, not the first.
        d->Query->Next();
        // Enter in the grid accepts.
        d->DBGrid1->setFocus();
        // Key handling that relies on focus needs an active window, so the window is activated
        // before the key is sent.
        activate(d);
        QTest::keyClick(d->DBGrid1, Qt::Key_Return);
    });
    // "order by 1" fixes which row comes second. The 3 after the statement picks the third column
    // as the result, so a text comes back instead of the order number.
    const Variant value = d->Open(QString::fromUtf8(tavro::test::kOrdens) + QStringLiteral(" order by 1"), 3,
                                  2, 3, pgWordSearch, QString());
    EXPECT_EQ(recNo, 1);
    EXPECT_EQ(value.toString(), QStringLiteral("OP Contra Filé"));
}

// Each way out needs its own Open(), because one callback serves one showing of the dialog.
TEST_F(WordSearch, CancelEscAndAnEmptyListGiveNull) {
    auto* d = dialog<TF_PesquisaGlobal5>();
    const QString sql = QString::fromUtf8(tavro::test::kOrdens);
    whileModal([&](QWidget*) { d->B_Cancela->click(); });
    EXPECT_TRUE(d->Open(sql, 1, 2, 3, pgWordSearch, QString()).isNull());
    whileModal([&](QWidget*) {
        activate(d);
        QTest::keyClick(d->DBGrid1, Qt::Key_Escape);
    });
    EXPECT_TRUE(d->Open(sql, 1, 2, 3, pgWordSearch, QString()).isNull());
    // Closes the window itself, with no button or key, and must count as a cancel.
    whileModal([&](QWidget* w) { w->close(); });
    EXPECT_TRUE(d->Open(sql, 1, 2, 3, pgWordSearch, QString()).isNull());
    whileModal([&](QWidget*) {
        // No description equals "NADA", so the list is empty when OK is clicked. OK then has no
        // row to return and Open() gives null.
        choose(d, QStringLiteral("Descrição"), QStringLiteral("="), TModoLetra::Maiuscula,
               QStringLiteral("nada"));
        d->B_Localiza->click();
        d->B_OK->click();
    });
    EXPECT_TRUE(d->Open(sql, 1, 2, 3, pgWordSearch, QString()).isNull());
    // A double click on a row accepts it.
    whileModal([&](QWidget*) { emit d->DBGrid1->DblClick(); });
    // Nothing moves the cursor before the double click, so the first row by number, 500, is
    // returned.
    EXPECT_EQ(d->Open(sql + QStringLiteral(" order by 1"), 1, 2, 3, pgWordSearch, QString()).toInt(), 500);
}

TEST_F(WordSearch, ANewCallStartsUnfilteredWithTheOldTextSelectedAndTheModeKept) {
    auto* d = dialog<TF_PesquisaGlobal5>();
    const QString sql = QString::fromUtf8(tavro::test::kOrdens);
    // The first call leaves a text, a mode, an operator and a filter behind; the second call shows
    // which of them last.
    whileModal([&](QWidget*) {
        choose(d, QStringLiteral("Descrição"), QStringLiteral("Contendo"), TModoLetra::Minuscula,
               QStringLiteral("op"));
        d->B_Localiza->click();
        d->B_Cancela->click();
    });
    d->Open(sql, 1, 2, 3, pgWordSearch, QString());
    QStringList rows;
    QString selected;
    bool lower = false;
    QString op;
    bool localiza = false;
    whileModal([&](QWidget*) {
        rows = column(*d->Query, 0);
        // selectedText() is empty when nothing is selected, so this checks both that the old text
        // is still there and that it is selected, ready to be typed over.
        selected = d->Word_Search->selectedText();
        lower = d->RadioMinuscula->isChecked();
        op = d->ComboBox2->currentText();
        localiza = d->B_Localiza->isEnabled();
        d->B_Cancela->click();
    });
    d->Open(sql, 1, 2, 1, pgWordSearch, QString());
    EXPECT_EQ(rows.size(), 3);
    EXPECT_EQ(selected, QStringLiteral("op"));
    EXPECT_TRUE(lower);
    EXPECT_EQ(op, QStringLiteral("Iniciado")) << "the operator chooser is reset by every call";
    EXPECT_TRUE(localiza);
}

TEST_F(WordSearch, RowidIsHiddenAndNotOfferedButCounted) {
    auto* d = dialog<TF_PesquisaGlobal5>();
    QStringList offered;
    QString chosen;
    // Starts as true, so the test also fails if the grid has no ROWID column at all instead of a
    // hidden one.
    bool rowidShown = true;
    whileModal([&](QWidget*) {
        for (int i = 0; i < d->ComboBox1->count(); ++i)
            offered << d->ComboBox1->itemText(i);
        chosen = d->ComboBox1->currentText();
        for (int i = 0; i < d->DBGrid1->ColumnCount(); ++i)
            if (d->DBGrid1->Columns(i).FieldName.toUpper() == QLatin1String("ROWID"))
                rowidShown = !d->DBGrid1->isColumnHidden(i);
        d->B_Cancela->click();
    });
    d->Open(
        QStringLiteral("select pr.rowid \"RowId\", pr.codigo_produto \"Código\", pr.descricao \"Descrição\" "
                       "from tavro_ven.produto pr"),
        2, 3, 3, pgWordSearch, QString());
    // Positions in the call count the hidden column: 1 is RowId, 2 is Código and 3 is Descrição.
    // Default position 3 must therefore select Descrição, although it is only the second entry
    // offered in the chooser.
    EXPECT_EQ(offered, (QStringList{"Código", "Descrição"}));
    EXPECT_EQ(chosen, QStringLiteral("Descrição")) << "DefaultField counts ROWID";
    EXPECT_FALSE(rowidShown);
}

TEST_F(WordSearch, ListOnlyStyleHasNoSearchButOrdersByTitle) {
    auto* d = dialog<TF_PesquisaGlobal5>();
    // Both flags start as true, the value the test rejects, so a callback that did not run would
    // be noticed.
    bool panel = true;
    bool f3 = true;
    QStringList codes;
    whileModal([&](QWidget*) {
        panel = d->Panel1->isVisible();
        f3 = d->Pesquisar1->isEnabled();
        // Sections count from 0, so 2 is Descrição. The click has to work even though this style
        // hides the search panel.
        emit d->DBGrid1->horizontalHeader()->sectionClicked(2);
        codes = column(*d->Query, 0);
        d->B_Cancela->click();
    });
    d->Open(QString::fromUtf8(tavro::test::kOrdens), 1, 2, 3, pgSingle, QString());
    EXPECT_FALSE(panel);
    EXPECT_FALSE(f3);
    EXPECT_EQ(codes, (QStringList{"501", "500", "502"})); // "OP Contra Filé", "OP Picanha ...", "OP São João"
}

TEST_F(WordSearch, AStatementThatFailsLeavesOpenBeforeTheDialogShows) {
    auto* d = dialog<TF_PesquisaGlobal5>();
    // No callback is registered because the dialog must not appear. This differs from
    // TF_PesquisaGlobal, which reports a failing statement in a message and opens with an empty
    // list.
    EXPECT_ANY_THROW(
        d->Open(QStringLiteral("select nada from tabela_que_nao_existe"), 1, 1, 3, pgWordSearch, QString()));
    EXPECT_FALSE(d->isVisible());
}

TEST_F(WordSearch, EveryControlHasItsCaptionAsAccessibleNameAndTheGridItsTitles) {
    auto* d = dialog<TF_PesquisaGlobal5>();
    QStringList unnamed;
    QStringList titles;
    whileModal([&](QWidget* w) {
        // Collects visible controls that can take focus but have no accessible name. Children of
        // item views and scroll area viewports are left out, as they are inner parts of a control
        // that is checked itself.
        for (QWidget* child : w->findChildren<QWidget*>())
            if (child->isVisible() && child->focusPolicy() != Qt::NoFocus &&
                child->accessibleName().isEmpty() &&
                !qobject_cast<QAbstractItemView*>(child->parentWidget()) &&
                child->objectName() != "qt_scrollarea_viewport")
                unnamed << child->objectName() + QLatin1Char(':') +
                               QString::fromLatin1(child->metaObject()->className());
        // The grid's column titles as assistive technology reads them.
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(d->DBGrid1);
        // Without an accessible interface for the grid the loop does not run, and the title check
        // at the end fails on the empty list.
        for (int i = 0; grid && i < grid->childCount(); ++i)
            if (QAccessibleInterface* cell = grid->child(i);
                cell && cell->role() == QAccessible::ColumnHeader)
                titles << cell->text(QAccessible::Name);
        d->B_Cancela->click();
    });
    d->Open(QString::fromUtf8(tavro::test::kOrdens), 1, 2, 3, pgWordSearch, QString());
    // The other three dialogs: every control a user works with carries a name.
    for (tavro::ui::TForm* other : std::initializer_list<tavro::ui::TForm*>{
             dialog<TF_PesquisaGlobal>(), dialog<TF_PesquisaGlobal2>(), dialog<TF_PesquisaGlobal5Report>()})
        for (QWidget* child : other->findChildren<QWidget*>())
            if ((child->focusPolicy() != Qt::NoFocus || qobject_cast<QAbstractButton*>(child)) &&
                child->accessibleName().isEmpty() &&
                !qobject_cast<QAbstractItemView*>(child->parentWidget()) &&
                !qobject_cast<QAbstractItemView*>(
                    child->parentWidget() ? child->parentWidget()->parentWidget() : nullptr) &&
                child->objectName() != "qt_scrollarea_viewport")
                unnamed << other->objectName() + QLatin1Char('.') + child->objectName() + QLatin1Char(':') +
                               QString::fromLatin1(child->metaObject()->className());
    // The list also holds the findings for the three dialogs that were not opened. Their controls
    // are not visible, so the loop for them leaves visibility out and adds buttons that take no
    // focus. Each entry gives object name and class, so a failure points at the control.
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
    EXPECT_EQ(d->Word_Search->accessibleName(), QStringLiteral("Texto"));
    EXPECT_EQ(d->B_Localiza->accessibleName(), QStringLiteral("Localizar"));
    // The titles must come in column order, exactly as the statement names them.
    EXPECT_EQ(titles, (QStringList{"Ordem Produção", "Data Programação", "Descrição"}));
}

TEST_F(WordSearch, TheTwinShowsEveryRowAndRowidAndSearchesFromItsPanel) {
    auto* d = dialog<TF_PesquisaGlobal2>();
    QStringList offered;
    QString op;
    QStringList found;
    bool stillUp = false;
    whileModal([&](QWidget*) {
        for (int i = 0; i < d->ComboBox1->count(); ++i)
            offered << d->ComboBox1->itemText(i);
        // Read before choose() sets an operator, so it is the one the dialog opened with: Contendo
        // here, where TF_PesquisaGlobal5 resets to Iniciado.
        op = d->ComboBox2->currentText();
        choose(d, QStringLiteral("Descrição"), QStringLiteral("Contendo"), TModoLetra::Maiuscula,
               QStringLiteral("são"));
        // Enter on any control of the panel searches; a single hit is not accepted.
        QTest::keyClick(d->RadioIdentico, Qt::Key_Return);
        // Column 0 is ROWID in this statement, so the order number is column 1.
        found = column(*d->Query, 1);
        // mrNone after one hit shows that the twin leaves accepting to the user, which is why the
        // callback goes on to press Enter in the grid.
        stillUp = d->ModalResult() == tavro::ui::mrNone;
        activate(d);
        QTest::keyClick(d->DBGrid1, Qt::Key_Return);
    });
    // The result position 2 counts ROWID as 1 and so returns "Ordem Produção".
    const Variant value =
        d->Open(QStringLiteral("select op.rowid, op.id_tabela_pcp \"Ordem Produção\", op.descricao "
                               "\"Descrição\" from tavro_pcp.tabela_pcp op"),
                2, 3, 1, pgWordSearch);
    EXPECT_EQ(offered, (QStringList{"ROWID", "Ordem Produção", "Descrição"}));
    EXPECT_EQ(op, QStringLiteral("Contendo"));
    // The hit also shows that Enter on RadioIdentico did not change the mode: "são" compared as
    // typed would miss "OP São João".
    EXPECT_EQ(found, QStringList{"502"});
    EXPECT_TRUE(stillUp);
    EXPECT_EQ(value.toInt(), 502);
}

} // namespace
