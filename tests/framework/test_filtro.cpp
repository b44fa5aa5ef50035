// The filter builder: each criterion row as a table of (field type, operator, typed value) -> the
// condition line or its refusal, and the dialog on the browse form over a real host database
// (the WHERE section replaced, the ORDER BY section and the parameters kept, refusals changing
// nothing, the criteria kept between openings).

#include "DBCtrlGrid.h"
#include "form_fixture.h"
#include "widget_helpers.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

using namespace tavro;
using namespace tavro::framework;
using data::TFieldType;
using tavro::test::TF_TesteLista;

namespace {

// Chooses an item of the combo box on a row of the criterion panel as a user does: a click opens its
// list (a click on another row first makes that row current), the arrow keys reach the item, Enter
// takes it.
void escolhe(TDBCtrlGrid* linhas, int linha, int coluna, const QString& item) {
    QTest::mouseClick(linhas->Control(linha, coluna), Qt::LeftButton);
    auto* combo = qobject_cast<QComboBox*>(linhas->Control(linha, coluna));
    ASSERT_NE(combo, nullptr);
    QAbstractItemView* lista = combo->view();
    ASSERT_TRUE(lista->isVisible()) << item.toStdString();
    const int posicao = combo->findText(item);
    ASSERT_GE(posicao, 0) << item.toStdString();
    QTest::keyClick(lista, Qt::Key_Home);
    for (int i = 0; i < posicao; ++i)
        QTest::keyClick(lista, Qt::Key_Down);
    QTest::keyClick(lista, Qt::Key_Return);
    EXPECT_FALSE(lista->isVisible());
    EXPECT_EQ(combo->currentText(), item);
}

// Clicks into a value box of a row and types over what it holds.
void digita(TDBCtrlGrid* linhas, int linha, int coluna, const QString& texto) {
    QTest::mouseClick(linhas->Control(linha, coluna), Qt::LeftButton);
    QWidget* caixa = linhas->Control(linha, coluna);
    ASSERT_TRUE(caixa->hasFocus());
    QTest::keyClick(caixa, Qt::Key_A, Qt::ControlModifier);
    tavro::test::typeText(caixa, texto);
}

QString textoDe(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    return QStringLiteral("<nenhum>");
}

TEST(FiltroCondicao, RowsBecomeLiteralsOfTheirFieldTypeOrAreRefused) {
    struct Caso {
        TFieldType tipo;
        const char* conector;
        const char* operador;
        const char* valor1;
        const char* valor2;
        bool primeiro;
        std::optional<QString> esperado;
    };
    const std::optional<QString> recusa;
    const Caso casos[] = {
        {TFieldType::ftFloat, "E", "IGUAL", " 5 ", "", true, "  \"C\" = 5"},
        {TFieldType::ftString, "OU", "CONTENDO", "abc", "", false, "OR  \"C\" LIKE '%abc%'"},
        {TFieldType::ftString, "E", "INICIADO", "ab", "", false, "AND  \"C\" LIKE 'ab%'"},
        {TFieldType::ftString, "E", "FINALIZADO", "ab", "", true, "  \"C\" LIKE '%ab'"},
        {TFieldType::ftString, "E", "IGUAL", "O'Brien", "", true, "  \"C\" = 'O''Brien'"},
        {TFieldType::ftString, "E", "DIFERENTE", "x' OR '1'='1", "", true, "  \"C\" <> 'x'' OR ''1''=''1'"},
        {TFieldType::ftFloat, "E", "MAIOR IGUAL", "-2.5", "", true, "  \"C\" >= -2.5"},
        {TFieldType::ftFloat, "E", "MENOR", "5 OR 1=1", "", true, recusa},
        {TFieldType::ftFloat, "E", "MENOR IGUAL", "1e5", "", true, recusa},
        {TFieldType::ftFloat, "E", "IGUAL", "", "", true, recusa},
        {TFieldType::ftFloat, "E", "INICIADO", "5", "", true, recusa},
        {TFieldType::ftDateTime, "E", "ENTRE", "1/12/2026", "31/12/2026", true,
         "  \"C\" BETWEEN TO_DATE('01/12/2026', 'DD-MM-YYYY') AND TO_DATE('31/12/2026', 'DD-MM-YYYY')"},
        {TFieldType::ftFloat, "E", "ENTRE", "1", "x", true, recusa},
        {TFieldType::ftFloat, "E", "DENTRO", "1,2,3", "", true, "  \"C\" IN (1,2,3)"},
        {TFieldType::ftString, "E", "DENTRO", "'A', 'B''C'", "", true, "  \"C\" IN ('A', 'B''C')"},
        {TFieldType::ftFloat, "E", "DENTRO", "1) OR (1=1", "", true, recusa},
        {TFieldType::ftString, "E", "DENTRO", "'A'); DELETE X; --", "", true, recusa},
        {TFieldType::ftString, "E", "NULO", "", "", true, "  \"C\" IS NULL "},
        {TFieldType::ftString, "E", "MAIOR", "b", "", true, "  \"C\" > 'b'"},
        {TFieldType::ftString, "", "IGUAL", "b", "", false, recusa},
        {TFieldType::ftString, "E", "PARECIDO", "b", "", true, recusa},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.operador << " [" << c.valor1 << "]");
        const TCriterio criterio{QString::fromUtf8(c.conector), QStringLiteral("C"),
                                 QString::fromUtf8(c.operador), QString::fromUtf8(c.valor1),
                                 QString::fromUtf8(c.valor2)};
        EXPECT_EQ(CondicaoFiltro(criterio, c.primeiro, c.tipo), c.esperado);
    }
    // A field name cannot leave its quotes.
    EXPECT_EQ(CondicaoFiltro({"E", "A\"B", "NULO", "", ""}, true, TFieldType::ftString),
              QStringLiteral("  \"A\"\"B\" IS NULL "));
    // A day that does not exist is a date error, not a refusal.
    EXPECT_THROW(CondicaoFiltro({"E", "C", "IGUAL", "31/02/2026", ""}, true, TFieldType::ftDateTime),
                 EDataInvalida);
    EXPECT_THROW(CondicaoFiltro({"E", "C", "IGUAL", "amanhã", ""}, true, TFieldType::ftDateTime),
                 EDataInvalida);
}

class Filtro : public tavro::test::FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        lista = ui::Application::CreateForm(ref);
        lista->Show();
        base = lista->MainTable->SQL.Lines().mid(0, 5);
    }
    // Runs the filter command; `preenche` writes the rows into the dialog, then OK (or Cancel).
    void filtra(const std::vector<TCriterio>& linhas, bool ok = true) {
        ui::testing::whileModal<TF_FiltroGlobal2>([&, linhas, ok](TF_FiltroGlobal2* dialogo) {
            ASSERT_NE(dialogo, nullptr);
            vistas.push_back(contaLinhas(*dialogo->Q_Criterio));
            data::TQuery& q = *dialogo->Q_Criterio;
            while (!q.IsEmpty())
                q.Delete();
            for (const TCriterio& l : linhas) {
                q.Append();
                q.FieldByName(QStringLiteral("CONECTOR")).SetAsString(l.Conector);
                q.FieldByName(QStringLiteral("CAMPO")).SetAsString(l.Campo);
                q.FieldByName(QStringLiteral("OPERADOR")).SetAsString(l.Operador);
                q.FieldByName(QStringLiteral("VALOR1")).SetAsString(l.Valor1);
                q.FieldByName(QStringLiteral("VALOR2")).SetAsString(l.Valor2);
                q.Post();
            }
            (ok ? dialogo->B_OK1 : dialogo->B_Cancela1)->click();
        });
        lista->B_Filtro->click();
    }
    static int contaLinhas(data::TQuery& q) { return q.Active() ? q.RecordCount() : 0; }
    QStringList ids() const {
        QStringList result;
        data::TQuery& ds = *lista->MainTable;
        ds.First();
        while (!ds.Eof()) {
            result << ds.FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsString();
            ds.Next();
        }
        return result;
    }
    QStringList sql() const { return lista->MainTable->SQL.Lines(); }

    TF_TesteLista* ref = nullptr;
    TF_TesteLista* lista = nullptr;
    QStringList base;
    std::vector<int> vistas; // criterion rows the dialog showed on opening
};

TEST_F(Filtro, SecondFilterReplacesTheFirstKeepingOrderAndParameters) {
    filtra({{"E", "SITUACAO", "IGUAL", "A", ""}});
    EXPECT_EQ(sql(), base + QStringList({"/* Clausula WHERE */", "WHERE ", "  \"SITUACAO\" = 'A'",
                                         "/* Clausula ORDER BY */", "ORDER BY \"ID_LOTE_SEPARACAO\""}));
    EXPECT_EQ(ids(), QStringList({"1001", "1004"})); // company 1 only: the parameter kept its value
    EXPECT_TRUE(lista->MainTable->Active());

    filtra({{"E", "PESO_LIMITE_LOTE", "MAIOR", "850", ""}, {"OU", "SITUACAO", "CONTENDO", "F", ""}});
    EXPECT_EQ(sql().mid(5), QStringList({"/* Clausula WHERE */", "WHERE ", "  \"PESO_LIMITE_LOTE\" > 850",
                                         "OR  \"SITUACAO\" LIKE '%F%'", "/* Clausula ORDER BY */",
                                         "ORDER BY \"ID_LOTE_SEPARACAO\""}));
    EXPECT_EQ(ids(), QStringList({"1000", "1002", "1004"}));
    EXPECT_EQ(vistas, std::vector<int>({0, 1})); // the rows of the last filter came back
    EXPECT_EQ(contaLinhas(*lista->Q_Criterio_Filtro2), 2);

    filtra({}); // no rows: the WHERE section goes
    EXPECT_EQ(sql(), base + QStringList({"/* Clausula ORDER BY */", "ORDER BY \"ID_LOTE_SEPARACAO\""}));
    EXPECT_EQ(ids().size(), 4);
    EXPECT_EQ(dialogs.count(), 0u);
}

TEST_F(Filtro, RefusedOrCancelledSelectionChangesNothing) {
    filtra({{"E", "SITUACAO", "IGUAL", "A", ""}});
    const QStringList antes = sql();

    struct Caso {
        TCriterio linha;
        QString mensagem;
    };
    const Caso casos[] = {
        {{"E", "PESO_LIMITE_LOTE", "IGUAL", "abc", ""}, "Erro no Critério de Seleção!"},
        {{"E", "SITUACAO", "DENTRO", "'A') OR (1=1", ""}, "Erro no Critério de Seleção!"},
        {{"E", "NAO_EXISTE", "IGUAL", "1", ""}, "Erro no Critério de Seleção!"},
        {{"E", "DATA_LOTE", "IGUAL", "31/02/2026", ""}, "Data Inválida!\n\rFormato válido : DD/MM/AAAA"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha.Valor1.toStdString());
        dialogs.clear();
        filtra({c.linha});
        ASSERT_EQ(dialogs.count(), 1u);
        EXPECT_EQ(dialogs.last().request.text, c.mensagem);
        EXPECT_EQ(dialogs.last().request.type, ui::mtError);
        EXPECT_EQ(sql(), antes);
        EXPECT_TRUE(lista->MainTable->Active());
        EXPECT_EQ(ids(), QStringList({"1001", "1004"}));
    }
    dialogs.clear();
    filtra({{"E", "SITUACAO", "IGUAL", "F", ""}}, false); // cancelled
    EXPECT_EQ(sql(), antes);
    EXPECT_EQ(dialogs.count(), 0u);
    // The criteria kept are still those of the last filter that was applied.
    ASSERT_EQ(contaLinhas(*lista->Q_Criterio_Filtro2), 1);
    lista->Q_Criterio_Filtro2->First();
    EXPECT_EQ(lista->Q_Criterio_Filtro2->FieldByName(QStringLiteral("VALOR1")).AsString().trimmed(), "A");

    filtra({{"E", "DATA_LOTE", "ENTRE", "15/12/2026", "16/12/2026"}});
    EXPECT_EQ(ids(), QStringList({"1000", "1001", "1004"}));
}

TEST_F(Filtro, StatementEndingInItsOwnOrderCannotBeFiltered) {
    lista->MainTable->SQL.SetText(
        QStringLiteral("select id_lote_separacao, situacao from tavro_pcp.lote_separacao\n"
                       "order by id_lote_separacao"));
    lista->MainTable->Open();
    const QStringList antes = sql();
    filtra({{"E", "SITUACAO", "IGUAL", "A", ""}});
    EXPECT_EQ(dialogs.last().request.text, "Erro no Critério de Seleção!");
    EXPECT_EQ(sql(), antes);
}

TEST_F(Filtro, NewRowStartsWithDefaultsAndTheOperatorRulesTheValueBoxes) {
    ui::testing::whileModal<TF_FiltroGlobal2>([&](TF_FiltroGlobal2* d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        TDBCtrlGrid* linhas = d->DBCtrlGrid1;
        QTest::mouseClick(d->DBNavigator1Insert, Qt::LeftButton);
        data::TQuery& q = *d->Q_Criterio;
        EXPECT_EQ(q.FieldByName(QStringLiteral("CONECTOR")).AsString(), "E");
        EXPECT_EQ(q.FieldByName(QStringLiteral("OPERADOR")).AsString(), "IGUAL");
        EXPECT_EQ(q.FieldByName(QStringLiteral("CAMPO")).AsString(), "ID_LOTE_SEPARACAO");
        EXPECT_EQ(d->DBComboBox1->currentText(), "ID_LOTE_SEPARACAO");
        EXPECT_EQ(d->DBComboBox2->currentText(), "IGUAL");
        // The operator list is sorted; choosing a word through the list writes it into the row.
        EXPECT_EQ(d->DBComboBox2->itemText(0), "CONTENDO");
        EXPECT_EQ(d->DBComboBox2->itemText(d->DBComboBox2->count() - 1), "NULO");
        escolhe(linhas, 0, 1, QStringLiteral("SITUACAO"));
        escolhe(linhas, 0, 2, QStringLiteral("ENTRE"));
        QTest::mouseClick(d->DBEdit2, Qt::LeftButton);
        EXPECT_FALSE(d->DBEdit2->isReadOnly());
        tavro::test::typeText(d->DBEdit2, QStringLiteral("Z"));
        QTest::mouseClick(d->DBEdit1, Qt::LeftButton);
        tavro::test::typeText(d->DBEdit1, QStringLiteral("A"));
        EXPECT_EQ(q.FieldByName(QStringLiteral("VALOR2")).AsString(), "Z");
        escolhe(linhas, 0, 2, QStringLiteral("NULO"));
        EXPECT_TRUE(q.FieldByName(QStringLiteral("VALOR1")).IsNull());
        EXPECT_TRUE(q.FieldByName(QStringLiteral("VALOR2")).IsNull());
        EXPECT_EQ(d->DBEdit1->text(), "");
        QTest::mouseClick(d->DBEdit1, Qt::LeftButton);
        EXPECT_TRUE(d->DBEdit1->isReadOnly());
        QTest::mouseClick(d->DBEdit2, Qt::LeftButton);
        EXPECT_TRUE(d->DBEdit2->isReadOnly());
        d->B_OK1->click();
    });
    lista->B_Filtro->click();
    EXPECT_EQ(sql().mid(5, 3), QStringList({"/* Clausula WHERE */", "WHERE ", "  \"SITUACAO\" IS NULL "}));
    EXPECT_TRUE(lista->MainTable->IsEmpty());
    EXPECT_FALSE(lista->B_Altera->isEnabled()); // reopening re-derived the commands
}

TEST_F(Filtro, RowsAreTypedInPlaceAndEveryRowShowsItsCriterion) {
    ui::testing::whileModal<TF_FiltroGlobal2>([&](TF_FiltroGlobal2* d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        TDBCtrlGrid* linhas = d->DBCtrlGrid1;
        EXPECT_EQ(linhas->DataSource(), d->DS_Criterio);
        EXPECT_EQ(linhas->RowCount(), 8);
        EXPECT_EQ(linhas->RowHeight(), 29);
        EXPECT_EQ(linhas->height(), 8 * 29);
        // No criterion yet: the first row holds the editors, nothing below it.
        EXPECT_EQ(linhas->Control(0, 1), d->DBComboBox1);
        EXPECT_EQ(linhas->Control(1, 1), nullptr);

        // The first criterion: SITUACAO IGUAL A.
        QTest::mouseClick(d->DBNavigator1Insert, Qt::LeftButton);
        escolhe(linhas, 0, 1, QStringLiteral("SITUACAO"));
        digita(linhas, 0, 3, QStringLiteral("A"));
        // Another one inserted before it shows at once on the first row, with its defaults, and
        // is typed there: PESO_LIMITE_LOTE MAIOR 850.
        QTest::mouseClick(d->DBNavigator1Insert, Qt::LeftButton);
        EXPECT_EQ(linhas->RecordCount(), 2);
        EXPECT_EQ(linhas->CurrentRow(), 0);
        EXPECT_EQ(linhas->Control(0, 3), d->DBEdit1);
        EXPECT_EQ(textoDe(linhas->Control(0, 1)), "ID_LOTE_SEPARACAO");
        escolhe(linhas, 0, 1, QStringLiteral("PESO_LIMITE_LOTE"));
        escolhe(linhas, 0, 2, QStringLiteral("MAIOR"));
        digita(linhas, 0, 3, QStringLiteral("850"));
        // The second row shows its own criterion, in controls of its own.
        EXPECT_NE(linhas->Control(1, 1), d->DBComboBox1);
        EXPECT_EQ(linhas->Control(1, 1)->objectName(), "DBComboBox1_2");
        const QStringList segunda{"E", "SITUACAO", "IGUAL", "A", ""};
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(textoDe(linhas->Control(1, c)), segunda[c]) << c;
        const QStringList nomes{"Conector", "Campo", "Operador", "Valor", "Segundo valor"};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 5; ++c)
                EXPECT_EQ(linhas->Control(r, c)->accessibleName(),
                          nomes[c] + QStringLiteral(" %1").arg(r + 1));

        // Tab from the first row's last box enters the second row, whose criterion becomes current;
        // the first, posted, now shows in copies.
        QTest::mouseClick(linhas->Control(0, 4), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), d->DBEdit2);
        QTest::keyClick(d->DBEdit2, Qt::Key_Tab);
        EXPECT_EQ(linhas->CurrentRow(), 1);
        EXPECT_EQ(QApplication::focusWidget(), d->DBComboBox3);
        EXPECT_EQ(d->Q_Criterio->FieldByName(QStringLiteral("CAMPO")).AsString(), "SITUACAO");
        EXPECT_EQ(textoDe(linhas->Control(0, 3)), "850");
        EXPECT_EQ(linhas->Control(1, 0)->accessibleName(), "Conector 2");
        QTest::keyClicks(d->DBComboBox3, QStringLiteral("OU")); // the connector chosen by keyboard
        EXPECT_EQ(d->Q_Criterio->FieldByName(QStringLiteral("CONECTOR")).AsString(), "OU");
        // A click on the first row's value makes it current again and edits it in place.
        digita(linhas, 0, 3, QStringLiteral("950"));
        EXPECT_EQ(linhas->CurrentRow(), 0);
        EXPECT_EQ(textoDe(linhas->Control(1, 0)), "OU");
        d->B_OK1->click();
    });
    lista->B_Filtro->click();
    EXPECT_EQ(dialogs.count(), 0u);
    EXPECT_EQ(sql().mid(5), QStringList({"/* Clausula WHERE */", "WHERE ", "  \"PESO_LIMITE_LOTE\" > 950",
                                         "OR  \"SITUACAO\" = 'A'", "/* Clausula ORDER BY */",
                                         "ORDER BY \"ID_LOTE_SEPARACAO\""}));
    EXPECT_EQ(ids(), QStringList({"1000", "1001", "1004"}));
}

TEST_F(Filtro, MoreRowsThanShownScrollWithTheCurrentRowInView) {
    data::TQuery& guardados = *lista->Q_Criterio_Filtro2; // nine criteria kept from a last filter
    for (int i = 1; i <= 9; ++i) {
        guardados.Append();
        guardados.FieldByName(QStringLiteral("CONECTOR")).SetAsString(QStringLiteral("E"));
        guardados.FieldByName(QStringLiteral("CAMPO")).SetAsString(QStringLiteral("ID_LOTE_SEPARACAO"));
        guardados.FieldByName(QStringLiteral("OPERADOR")).SetAsString(QStringLiteral("DIFERENTE"));
        guardados.FieldByName(QStringLiteral("VALOR1")).SetAsString(QString::number(i));
        guardados.Post();
    }
    ui::testing::whileModal<TF_FiltroGlobal2>([&](TF_FiltroGlobal2* d) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        TDBCtrlGrid* linhas = d->DBCtrlGrid1;
        QScrollBar* barra = linhas->ScrollBar();
        EXPECT_EQ(linhas->RecordCount(), 9);
        EXPECT_EQ(linhas->TopRecord(), 0);
        EXPECT_EQ(linhas->CurrentRow(), 0);
        EXPECT_TRUE(barra->isEnabled());
        EXPECT_EQ(barra->maximum(), 1);
        EXPECT_EQ(textoDe(linhas->Control(7, 3)), "8");

        // Tab past the last row shown goes on to the ninth criterion, scrolled into view.
        QTest::mouseClick(linhas->Control(7, 4), Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), d->DBEdit2);
        QTest::keyClick(d->DBEdit2, Qt::Key_Tab);
        EXPECT_EQ(linhas->TopRecord(), 1);
        EXPECT_EQ(linhas->CurrentRow(), 7);
        EXPECT_EQ(QApplication::focusWidget(), d->DBComboBox3);
        EXPECT_EQ(d->DBEdit1->text(), "9");
        EXPECT_EQ(d->DBEdit1->accessibleName(), "Valor 9");
        EXPECT_EQ(textoDe(linhas->Control(0, 3)), "2");
        EXPECT_EQ(linhas->Control(0, 3)->accessibleName(), "Valor 2");

        // Scrolling back to the top keeps the current criterion in view: the nearest one shown.
        barra->triggerAction(QAbstractSlider::SliderToMinimum);
        EXPECT_EQ(linhas->TopRecord(), 0);
        EXPECT_EQ(linhas->CurrentRow(), 7);
        EXPECT_EQ(d->DBEdit1->text(), "8");
        EXPECT_EQ(textoDe(linhas->Control(0, 3)), "1");

        // A row inserted in the middle is typed in its place; those below move one row down.
        QTest::mouseClick(linhas->Control(3, 3), Qt::LeftButton);
        QTest::mouseClick(d->DBNavigator1Insert, Qt::LeftButton);
        EXPECT_EQ(linhas->RecordCount(), 10);
        EXPECT_EQ(linhas->CurrentRow(), 3);
        EXPECT_EQ(d->DBEdit1->text(), "");
        EXPECT_EQ(textoDe(linhas->Control(3, 2)), "IGUAL");
        EXPECT_EQ(textoDe(linhas->Control(4, 3)), "4");
        EXPECT_EQ(barra->maximum(), 2);
        tavro::test::typeText(d->DBEdit1, QStringLiteral("77"));

        // Three rows deleted: seven left, all in view.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(d->DBNavigator1Delete, Qt::LeftButton);
        EXPECT_EQ(linhas->RecordCount(), 7);
        EXPECT_FALSE(barra->isEnabled());
        EXPECT_EQ(linhas->Control(7, 0), nullptr);
        QStringList valores;
        for (int r = 0; r < 7; ++r)
            valores << textoDe(linhas->Control(r, 3));
        EXPECT_EQ(valores, QStringList({"1", "2", "3", "6", "7", "8", "9"}));
        d->B_Cancela1->click();
    });
    lista->B_Filtro->click();
}

} // namespace
