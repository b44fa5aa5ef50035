// The browse form over the lot table of a real host database: the commands by the user's rights,
// title-click ordering, printing, the find command completing a pending edit, and Enter / Esc on
// the base forms.

#include "C_Form5.h"
#include "form_fixture.h"
#include "ui_cursor.h"
#include "widget_helpers.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTest>

using namespace tavro;
using namespace tavro::framework;
using tavro::test::TF_TesteLista;

namespace {

// Opens the list form for a given company, so each test chooses between a filled list and an empty
// one: company 1 has four lots and company 3 has none.
class EntryGrid : public tavro::test::FormFixture {
protected:
    TF_TesteLista* abre(double empresa = 1) {
        TF_TesteLista* ref = nullptr;
        auto* lista = ui::Application::CreateForm(ref);
        // Has to be set before Show, which opens the query only when its parameters have values.
        lista->MainTable->ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(empresa);
        lista->Show();
        return lista;
    }
    // Walks the dataset in its current order, so the result also shows the sorting. It moves the
    // cursor and leaves it on the first record; an empty dataset gives an empty list, on which
    // front() must not be called.
    static QStringList ids(data::TDataSet& ds) {
        QStringList result;
        ds.First();
        while (!ds.Eof()) {
            result << ds.FieldByName(QStringLiteral("ID_LOTE_SEPARACAO")).AsString();
            ds.Next();
        }
        ds.First();
        return result;
    }
};

// New depends on the insert right alone and works on an empty list. Delete needs both its right
// and a record; Print and Change need just a record. Change stays enabled without the update
// right, as the row 0, 1, 0 for company 1 shows, because the detail form then opens read-only.
TEST_F(EntryGrid, CommandsFollowTheRightsAndTheList) {
    struct Caso {
        // 1 denies the right and 0 grants it.
        int noInsert, noUpdate, noDelete;
        double empresa; // company 3 has no lots
        bool novo, altera, exclui, imprime;
    };
    const Caso casos[] = {
        {0, 0, 0, 1, true, true, true, true},    {1, 0, 0, 1, false, true, true, true},
        {0, 1, 0, 1, true, true, true, true},    {0, 0, 1, 1, true, true, false, true},
        {0, 0, 0, 3, true, false, false, false}, {1, 1, 1, 3, false, false, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message()
                     << c.noInsert << c.noUpdate << c.noDelete << " empresa " << c.empresa);
        // Must come before abre, since the form reads the rights when it is first shown.
        direitos(c.noInsert, c.noUpdate, c.noDelete);
        TF_TesteLista* lista = abre(c.empresa);
        EXPECT_EQ(lista->NO_Insert, c.noInsert == 1);
        EXPECT_EQ(lista->NO_Update, c.noUpdate == 1);
        EXPECT_EQ(lista->NO_Delete, c.noDelete == 1);
        EXPECT_EQ(lista->B_Novo->isEnabled(), c.novo);
        EXPECT_EQ(lista->Novo1->isEnabled(), c.novo);
        EXPECT_EQ(lista->B_Altera->isEnabled(), c.altera);
        EXPECT_EQ(lista->Altera1->isEnabled(), c.altera);
        EXPECT_EQ(lista->B_Exclui->isEnabled(), c.exclui);
        EXPECT_EQ(lista->Exclui1->isEnabled(), c.exclui);
        EXPECT_EQ(lista->B_Print->isEnabled(), c.imprime);
        EXPECT_EQ(lista->Imprime1->isEnabled(), c.imprime);
        // Filter and exit depend on neither rights nor records, so they stay enabled in every row
        // of the table.
        EXPECT_TRUE(lista->Filtro1->isEnabled());
        EXPECT_TRUE(lista->Sair1->isEnabled());
        lista->Free();
    }
}

// A list whose parameters are not all given at its showing is left for the screen to open (opened,
// its statement would run for nothing); the rights are read at the first showing, not at every one.
TEST_F(EntryGrid, ShowingOpensOnlyAQueryWithItsParametersAndReadsTheRightsOnce) {
    TF_TesteLista* ref = nullptr;
    auto* lista = ui::Application::CreateForm(ref);
    // An unset parameter keeps Show from opening the query. With no records, Change is disabled
    // although the user has the right.
    lista->MainTable->ParamByName(QStringLiteral("codigo_empresa")).Clear();
    lista->Show();
    EXPECT_FALSE(lista->MainTable->Active());
    EXPECT_FALSE(lista->B_Altera->isEnabled());
    EXPECT_FALSE(lista->NO_Insert);

    // The rights change between two showings of one form. The second showing opens the query, now
    // that the parameter is set, but still goes by the rights it read before.
    direitos(1, 1, 1);
    lista->Hide();
    lista->MainTable->ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(1);
    lista->Show();
    EXPECT_TRUE(lista->MainTable->Active());
    EXPECT_TRUE(lista->B_Altera->isEnabled());
    EXPECT_FALSE(lista->NO_Insert) << "the rights of the first showing";
    lista->Free();
    EXPECT_TRUE(abre()->NO_Insert) << "a new form reads them";
}

TEST_F(EntryGrid, HiddenButtonKeepsItsStateAndItsMenuItemRunsTheHandler) {
    TF_TesteLista* ref = nullptr;
    auto* lista = ui::Application::CreateForm(ref);
    lista->MainTable->ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(3); // empty list
    // Hidden before the first showing. On an empty list a visible button would be disabled; a
    // hidden one is passed over, and its menu item stays enabled with it.
    lista->B_Altera->setVisible(false);
    lista->Show();
    EXPECT_TRUE(lista->B_Altera->isEnabled());
    EXPECT_TRUE(lista->Altera1->isEnabled());
    lista->Altera1->trigger();
    EXPECT_EQ(lista->alteracoes, 1);
    // A post re-derives the commands as well.
    lista->MainTable->ParamByName(QStringLiteral("codigo_empresa")).SetAsFloat(1);
    // A new parameter value takes effect only when the query is opened again.
    lista->MainTable->Close();
    lista->MainTable->Open();
    EXPECT_TRUE(lista->B_Print->isEnabled());
    lista->MainTable->Edit();
    lista->MainTable->FieldByName(QStringLiteral("PESO_LIMITE_LOTE")).SetAsFloat(1);
    lista->MainTable->Post();
    EXPECT_TRUE(lista->Imprime1->isEnabled());
}

// Each click rewrites the ORDER BY line and reopens the query: the first click sorts ascending and
// later ones switch the direction. The six lines of the list's own statement must stay untouched,
// with the marker and the order line after them.
TEST_F(EntryGrid, TitleClickOrdersByTheColumnTogglingTheDirection) {
    TF_TesteLista* lista = abre();
    QHeaderView* header = lista->grdLote->Grid()->horizontalHeader();
    const QStringList base = lista->MainTable->SQL.Lines().mid(0, 6);
    struct Clique {
        QString ultimaLinha;
        QString primeiro;
    };
    // Lot 1001 has the lowest weight limit and lot 1000 the highest, so the first record shows
    // which direction was really applied.
    const Clique cliques[] = {{"ORDER BY \"PESO_LIMITE_LOTE\" ASC", "1001"},
                              {"ORDER BY \"PESO_LIMITE_LOTE\" DESC", "1000"},
                              {"ORDER BY \"PESO_LIMITE_LOTE\" ASC", "1001"}};
    for (const Clique& c : cliques) {
        // Section 2 is the weight column. Emitting the header's signal takes the same path as a
        // real click on the title.
        emit header->sectionClicked(2);
        const QStringList sql = lista->MainTable->SQL.Lines();
        ASSERT_EQ(sql.size(), 8) << sql.join("\n").toStdString(); // replaced, never stacked
        EXPECT_EQ(sql.mid(0, 6), base);
        EXPECT_EQ(sql[6], "/* Clausula ORDER BY */");
        EXPECT_EQ(sql[7], c.ultimaLinha);
        EXPECT_TRUE(lista->MainTable->Active());
        EXPECT_EQ(ids(*lista->MainTable).front(), c.primeiro);
        EXPECT_EQ(ids(*lista->MainTable).size(), 4); // the company parameter kept its value
    }
    // The reopening must not leave a busy cursor behind.
    EXPECT_EQ(ui::Screen().Cursor(), ui::crDefault);
}

// This statement has two lines and no markers. The first click appends both markers and the order,
// making five lines; the second finds the markers and replaces only the fifth. Unlike the list's
// own grid, the order line here carries no direction.
TEST_F(EntryGrid, PlainGridTitleClickAddsTheMarkersOnceAndReplacesTheOrder) {
    TF_TesteLista* lista = abre();
    data::TQuery query;
    query.DatabaseName = QStringLiteral("Data_Base");
    query.SQL.SetText(QStringLiteral("select id_lote_separacao, situacao from tavro_pcp.lote_separacao\n"
                                     "where codigo_empresa = :e"));
    query.ParamByName(QStringLiteral("e")).SetAsFloat(1);
    query.Open();
    data::TDataSource source;
    source.SetDataSet(&query);
    auto* grid = new ui::TDBGrid(lista->Client());
    grid->SetDataSource(&source);
    grid->AddColumn(QStringLiteral("ID_LOTE_SEPARACAO"));
    grid->AddColumn(QStringLiteral("SITUACAO"));
    grid->EndUpdate();

    lista->CliqueTitulo(&grid->Columns(1));
    EXPECT_EQ(query.SQL.Lines().mid(2),
              QStringList({"/* Clausula WHERE */", "/* Clausula ORDER BY */", "ORDER BY \"SITUACAO\""}));
    EXPECT_EQ(query.FieldByName(QStringLiteral("SITUACAO")).AsString(), "A");
    lista->CliqueTitulo(&grid->Columns(0));
    EXPECT_EQ(query.SQL.Count(), 5);
    EXPECT_EQ(query.SQL[4], "ORDER BY \"ID_LOTE_SEPARACAO\"");
    EXPECT_EQ(ids(query), QStringList({"1000", "1001", "1002", "1004"}));
    // The grid points at the local source and query but is a child of the list's window, which
    // outlives them, so it has to go first.
    delete grid;
}

TEST_F(EntryGrid, PrintListsTheViewTitledByTheCaption) {
    TF_TesteLista* lista = abre();
    lista->B_Print->click();
    EXPECT_EQ(lista->listagens, 1);
    EXPECT_EQ(lista->tituloListagem, "Listagem Lotes Teste");
    lista->cxGridTV = nullptr;
    // The qualified call runs the base form's handler itself, past any override in TF_TesteLista.
    // With no grid view named it must return without listing, so the count stays at 1.
    lista->TF_EntryGrid5::B_PrintClick(); // no grid named: nothing
    EXPECT_EQ(lista->listagens, 1);
}

TEST_F(EntryGrid, FindCompletesThePendingEditFirst) {
    TF_TesteLista* lista = abre();
    // Focus changes need an active window; without one the box would raise no exit.
    ASSERT_TRUE(QTest::qWaitForWindowActive(lista));
    int saidas = 0;
    lista->edtFiltro->OnExit = [&] { ++saidas; };
    lista->edtFiltro->setFocus();
    // In Qt, click() leaves the focus where it is, so the command itself must take it from the
    // box. That runs OnExit once and leaves no active control.
    lista->B_Localiza->click();
    EXPECT_EQ(saidas, 1);
    EXPECT_EQ(lista->ActiveControl(), nullptr);
}

TEST_F(EntryGrid, ControlsCarryTheirCaptionsAsAccessibleNames) {
    TF_TesteLista* lista = abre();
    EXPECT_EQ(lista->B_Altera->accessibleName(), "Altera");
    EXPECT_EQ(lista->B_Print->accessibleName(), "Imprime");
    EXPECT_EQ(lista->grdLote->Grid()->model()->headerData(2, Qt::Horizontal).toString(), "Peso Limite");
    auto* detalhe = ui::TForm::Create<tavro::test::TF_TesteDetalhe>(lista, lista->DS_MainTable);
    EXPECT_EQ(detalhe->edtPesoLimite->accessibleName(), "Peso Limite");
    // The buddy link lets the label's access key, and screen readers, lead to the box.
    EXPECT_EQ(detalhe->lblPesoLimite->buddy(), detalhe->edtPesoLimite);
}

// ---------------------------------------------------------------- base forms: Enter and Esc

class TF_TesteSingle : public TF_Single_Form5 {
public:
    // Creation order matters: Qt's tab order follows it, so Enter in edt1 is expected to move to
    // edt2. The grid's source has no dataset yet; the test attaches one after creating the form.
    explicit TF_TesteSingle(ui::FormOwner* owner) : TF_Single_Form5(owner) {
        auto* layout = new QVBoxLayout(Client());
        edt1 = new QLineEdit(Client());
        edt2 = new QLineEdit(Client());
        memo = new QPlainTextEdit(Client());
        grid = new ui::TDBGrid(Client());
        grid->SetDataSource(&source);
        grid->AddColumn(QStringLiteral("A"));
        grid->AddColumn(QStringLiteral("B"));
        grid->EndUpdate();
        // The casts give the list one element type, without which its type could not be deduced
        // from three different widget classes.
        for (QWidget* w : {static_cast<QWidget*>(edt1), static_cast<QWidget*>(edt2),
                           static_cast<QWidget*>(memo), static_cast<QWidget*>(grid)})
            layout->addWidget(w);
    }
    data::TDataSource source;
    QLineEdit* edt1;
    QLineEdit* edt2;
    QPlainTextEdit* memo;
    ui::TDBGrid* grid;
};

TEST_F(EntryGrid, BaseFormEnterMovesOnEscCloses) {
    data::TQuery query;
    query.DatabaseName = QStringLiteral("Data_Base");
    // The aliases a and b match the names of the grid's two columns.
    query.SQL.SetText(QStringLiteral("select id_lote_separacao a, situacao b from tavro_pcp.lote_separacao"));
    query.Open();
    auto* form = ui::TForm::Create<TF_TesteSingle>(nullptr);
    form->source.SetDataSet(&query);
    EXPECT_EQ(form->B_Sair->accessibleName(), "Sair");
    EXPECT_EQ(form->B_Sair->toolTip(), "Fechar a tela");
    ui::testing::whileModal([&](QWidget*) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        form->edt1->setFocus();
        QTest::keyClick(form->edt1, Qt::Key_Return);
        EXPECT_EQ(form->ActiveControl(), form->edt2);
        EXPECT_EQ(form->edt1->text(), "");
        form->memo->setFocus();
        // A multi-line box keeps Enter for itself: it starts a new line and the focus stays.
        tavro::test::typeText(form->memo, QStringLiteral("a\rb"));
        EXPECT_EQ(form->memo->toPlainText(), "a\nb");
        EXPECT_EQ(form->ActiveControl(), form->memo);
        form->grid->setFocus();
        // Starts on the last of the two columns, so the first Enter wraps to 0 and the second goes
        // on to 1. The focus stays in the grid throughout.
        form->grid->SetSelectedIndex(1);
        QTest::keyClick(form->grid, Qt::Key_Return);
        EXPECT_EQ(form->grid->SelectedIndex(), 0); // the last column wraps to the first
        EXPECT_EQ(form->ActiveControl(), form->grid);
        QTest::keyClick(form->grid, Qt::Key_Return);
        EXPECT_EQ(form->grid->SelectedIndex(), 1);
        form->edt2->setFocus();
        QTest::keyClick(form->edt2, Qt::Key_Escape);
        EXPECT_EQ(form->ModalResult(), ui::mrCancel);
        // Should Esc fail to close the form, this ends the showing, so ShowModal returns and the
        // test fails instead of hanging.
        if (form->ModalResult() == ui::mrNone)
            form->Close();
    });
    EXPECT_EQ(form->ShowModal(), ui::mrCancel);
    // Created without an owner, so the test frees it, and does so while the local query its source
    // uses still exists.
    form->Free();
}

} // namespace
