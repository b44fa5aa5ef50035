/*
 * Builds a browse screen around one query with cached updates: a data source, a tool bar, a pop-up
 * menu whose items run the same handlers as the buttons, and captions in three languages. The
 * constructor wires these parts but opens nothing; showing the form reads the user's rights once
 * and then opens the data. Opening, posting and deleting in the main query lead back to one method
 * that recomputes which commands are enabled. Filter criteria live as cached rows of a query that
 * selects nothing, and are copied to the filter dialog and back. A click on a column title
 * rewrites the tail of the query's SQL and reopens it.
 */
#include "C_EntryGrid5.h"

#include "C_FiltroGlobal2.h"
#include "U_Listagem5.h"
#include "grid_db_grid.h"
#include "grid_table_view.h"
#include "si_lang.h"
#include "ui_cursor.h"
#include "ui_handlers.h"

#include <QVBoxLayout>

#include <memory>

namespace tavro::framework {

using data::TDataSet;
using data::TQuery;
using ui::connectHandler;

namespace {
// The markers are SQL comments, so the database ignores them while OrdenaSQL can find them in the
// text. A query written with markers of its own must spell them exactly like this, spaces and case
// included.
const QString kWhereMarker = QStringLiteral("/* Clausula WHERE */");
const QString kOrderMarker = QStringLiteral("/* Clausula ORDER BY */");

// Doubles embedded quotes before wrapping the name, so a"b becomes "a""b" and stays one
// identifier. A quoted name is case-sensitive in the database, so it must match the column name as
// the query returns it.
QString quotedName(const QString& name) {
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}
} // namespace

// Turns the query into an in-memory table: the select gives five text columns, sized by rpad to 2,
// 30, 15, 40 and 40 characters, and "1 = 0" makes it return no rows. Rows appended later exist in
// the update cache alone. The query is left closed, and it points to the update object, which
// therefore has to live as long as the query uses it.
void PreparaTabelaCriterio(data::TQuery& query, data::TUpdateSQL& update) {
    query.DatabaseName = QStringLiteral("Data_Base");
    query.CachedUpdates = true;
    query.UpdateObject = &update;
    query.SQL.SetText(QStringLiteral("select rpad(' ',2) conector,\n"
                                     "       rpad(' ',30) campo,\n"
                                     "       rpad(' ',15) operador,\n"
                                     "       rpad(' ',40) valor1,\n"
                                     "       rpad(' ',40) valor2\n"
                                     "from dual\n"
                                     "where 1 = 0"));
    // The statements hold nothing but a comment because no table stands behind the rows; as their
    // text says, they are there to permit editing, inserting and deleting.
    update.ModifySQL.SetText(QStringLiteral("/* inserido para permitir alterar */"));
    update.InsertSQL.SetText(QStringLiteral("/* inserido para permitir inserir */"));
    update.DeleteSQL.SetText(QStringLiteral("/* inserido para permitir excluir */"));
}

// Replaces the contents of Destino with the rows of Origem. Destino is emptied by closing and
// reopening it, which works because a criteria query returns no rows; a query that returned some
// would keep them ahead of the copies. Origem is left at its end.
void CopiaRegistros(data::TQuery& Destino, data::TQuery& Origem) {
    if (!Origem.Active())
        Origem.Open();
    // A row still being edited is settled first, so that the walk below starts from browse state.
    Origem.CheckBrowseMode();
    Destino.Close();
    Destino.Open();
    Origem.First();
    while (!Origem.Eof()) {
        Destino.Append();
        // Fields are matched by position, not by name, so both queries need the same column order.
        // With different widths, the surplus fields of the wider one are left out: 5 against 4
        // copies fields 0 to 3.
        const int count = std::min(Destino.FieldCount(), Origem.FieldCount());
        for (int i = 0; i < count; ++i)
            Destino.Fields(i).SetValue(Origem.Fields(i).Value());
        Destino.Post();
        Origem.Next();
    }
}

void OrdenaSQL(data::TStrings& sql, const QString& fieldName, const QString& direction) {
    const bool hasWhere = sql.Text().contains(kWhereMarker);
    // Zero stands for "no marker found": the marker is expected below the first line of the
    // select.
    int k = 0;
    for (int i = 0; i < sql.Count(); ++i)
        if (sql[i].contains(kOrderMarker))
            k = i;
    // Groups the line changes, so that the query is told of one change of its SQL and not of each
    // half-built text.
    sql.BeginUpdate();
    if (k > 0)
        while (sql.Count() > k)
            sql.Delete(k);
    // The where marker has to come before the ordering, so that a condition placed at it still
    // precedes ORDER BY.
    if (!hasWhere)
        sql.Add(kWhereMarker);
    sql.Add(kOrderMarker);
    // For NOME and DESC this gives ORDER BY "NOME" DESC; with an empty direction the word is left
    // out and the database sorts ascending.
    sql.Add(QStringLiteral("ORDER BY ") + quotedName(fieldName) +
            (direction.isEmpty() ? QString() : QStringLiteral(" ") + direction));
    sql.EndUpdate();
}

// The components are created with the form as parent, so the form frees them. The tool bar buttons
// must exist before the handlers are connected and before their states are first computed.
TF_EntryGrid5::TF_EntryGrid5(ui::FormOwner* owner) : ui::TForm(owner) {
    setObjectName(QStringLiteral("F_EntryGrid5"));
    setCaption(QStringLiteral("EntryGrid5"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    resize(619, 323);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel_ToolBar = new TToolBarPanel(this);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("Panel_Client"));
    layout->addWidget(client_, 1);

    // --- data
    UPD_MainTable = new data::TUpdateSQL(this);
    UPD_MainTable->setObjectName(QStringLiteral("UPD_MainTable"));
    // Neither the select nor the update statements are set here; the descendant has to supply them
    // before the first showing, because FormShow opens this query.
    MainTable = new TQuery(this);
    MainTable->setObjectName(QStringLiteral("MainTable"));
    MainTable->DatabaseName = QStringLiteral("Data_Base");
    MainTable->CachedUpdates = true;
    MainTable->UpdateObject = UPD_MainTable;
    // These three events are the moments when the query can turn from empty to filled or back,
    // which decides whether edit, delete and print make sense.
    MainTable->AfterOpen = [this](TDataSet& ds) { MainTableAfterOpen(ds); };
    MainTable->AfterPost = [this](TDataSet& ds) { MainTableAfterPost(ds); };
    MainTable->AfterDelete = [this](TDataSet& ds) { MainTableAfterDelete(ds); };
    DS_MainTable = new data::TDataSource(this);
    DS_MainTable->setObjectName(QStringLiteral("DS_MainTable"));
    DS_MainTable->SetDataSet(MainTable);
    Upd_Criterio = new data::TUpdateSQL(this);
    Upd_Criterio->setObjectName(QStringLiteral("Upd_Criterio"));
    Q_Criterio_Filtro2 = new TQuery(this);
    Q_Criterio_Filtro2->setObjectName(QStringLiteral("Q_Criterio_Filtro2"));
    PreparaTabelaCriterio(*Q_Criterio_Filtro2, *Upd_Criterio);

    // --- tool bar and pop-up menu
    TToolBarPanel* bar = Panel_ToolBar;
    B_Novo = bar->AddButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                            QStringLiteral("Cria um novo registro"));
    B_Altera = bar->AddButton(QStringLiteral("B_Altera"), QStringLiteral("&Altera"),
                              QStringLiteral("Altera o registro corrente"));
    B_Exclui = bar->AddButton(QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"),
                              QStringLiteral("Exclui o registro corrente"));
    bar->AddSeparator(QStringLiteral("Panel_Separator_2"), 5);
    B_Localiza = bar->AddButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localiza"),
                                QStringLiteral("Localiza um registro"));
    B_Pesquisa_Principal = bar->AddButton(QStringLiteral("B_Pesquisa_Principal"), QStringLiteral("&Pesquisa"),
                                          QStringLiteral("Localiza um registro"));
    // Starts hidden, and no click handler is connected to it here, unlike the other buttons.
    B_Pesquisa_Principal->setVisible(false);
    B_Filtro = bar->AddButton(QStringLiteral("B_Filtro"), QStringLiteral("&Filtro"),
                              QStringLiteral("Filtra os dados"));
    B_Print = bar->AddButton(QStringLiteral("B_Print"), QStringLiteral("&Imprime"),
                             QStringLiteral("Imprime relatório de conferência"));
    bar->AddSeparator(QStringLiteral("Panel_Separator_3"), 8);
    B_Sair =
        bar->AddButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Novo1 = AddMenuItem(this, PopupMenu1, QStringLiteral("Novo1"), QStringLiteral("&Novo"),
                        QKeySequence(Qt::Key_Insert));
    Altera1 = AddMenuItem(this, PopupMenu1, QStringLiteral("Altera1"), QStringLiteral("&Altera"),
                          QKeySequence(Qt::ALT | Qt::Key_Return));
    Exclui1 = AddMenuItem(this, PopupMenu1, QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                          QKeySequence(Qt::CTRL | Qt::Key_Delete));
    PopupMenu1->addSeparator();
    Filtro1 = AddMenuItem(this, PopupMenu1, QStringLiteral("Filtro1"), QStringLiteral("&Filtro"),
                          QKeySequence(Qt::CTRL | Qt::Key_F));
    Imprime1 = AddMenuItem(this, PopupMenu1, QStringLiteral("Imprime1"), QStringLiteral("&Imprime"),
                           QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    Sair1 = AddMenuItem(this, PopupMenu1, QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                        QKeySequence(Qt::ALT | Qt::Key_F4));
    UsePopupMenu(this, PopupMenu1);

    connectHandler(B_Novo, &QToolButton::clicked, this, [this] { B_NovoClick(); });
    connectHandler(B_Altera, &QToolButton::clicked, this, [this] { B_AlteraClick(); });
    connectHandler(B_Exclui, &QToolButton::clicked, this, [this] { B_ExcluiClick(); });
    connectHandler(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
    connectHandler(B_Filtro, &QToolButton::clicked, this, [this] { B_FiltroClick(); });
    connectHandler(B_Print, &QToolButton::clicked, this, [this] { B_PrintClick(); });
    connectHandler(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
    connectHandler(Novo1, &QAction::triggered, this, [this] { Novo1Click(); });
    connectHandler(Altera1, &QAction::triggered, this, [this] { Altera1Click(); });
    connectHandler(Exclui1, &QAction::triggered, this, [this] { Exclui1Click(); });
    connectHandler(Filtro1, &QAction::triggered, this, [this] { Filtro1Click(); });
    connectHandler(Imprime1, &QAction::triggered, this, [this] { Imprime1Click(); });
    connectHandler(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });

    // --- translations
    using i18n::TranslatedText;
    siLang_F_EntryGrid5 = new i18n::TsiLang(this, QStringLiteral("siLang_F_EntryGrid5"));
    // Registers one set of texts for a button and its menu item, so the two cannot drift apart.
    // The names must equal the object names given above; an empty item name means the command has
    // no menu item. The order of the texts is Portuguese, Spanish, English.
    const auto caption = [this](const QString& button, const QString& item, const TranslatedText& texts) {
        siLang_F_EntryGrid5->addCaption(button, texts);
        if (!item.isEmpty())
            siLang_F_EntryGrid5->addCaption(item, texts);
    };
    caption(QStringLiteral("B_Novo"), QStringLiteral("Novo1"),
            {QStringLiteral("&Novo"), QStringLiteral("&Nuevo"), QStringLiteral("&New")});
    caption(QStringLiteral("B_Altera"), QStringLiteral("Altera1"),
            {QStringLiteral("&Altera"), QStringLiteral("&Edita"), QStringLiteral("&Edit")});
    caption(QStringLiteral("B_Exclui"), QStringLiteral("Exclui1"),
            {QStringLiteral("&Exclui"), QStringLiteral("&Borra"), QStringLiteral("&Delete")});
    caption(QStringLiteral("B_Localiza"), {},
            {QStringLiteral("&Localiza"), QStringLiteral("En&contra"), QStringLiteral("&Find")});
    caption(QStringLiteral("B_Filtro"), QStringLiteral("Filtro1"),
            {QStringLiteral("&Filtro"), QStringLiteral("&Filtro"), QStringLiteral("&Filter")});
    caption(QStringLiteral("B_Print"), QStringLiteral("Imprime1"),
            {QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")});
    caption(QStringLiteral("B_Sair"), QStringLiteral("Sair1"),
            {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    caption(QStringLiteral("B_Pesquisa_Principal"), {},
            {QStringLiteral("&Pesquisa"), QStringLiteral("Bús&queda"), QStringLiteral("Sea&rch")});
    const struct {
        const char* button;
        TranslatedText hint;
    } hints[] = {
        {"B_Novo",
         {QStringLiteral("Cria um novo registro"), QStringLiteral("Crea un nuevo registro"),
          QStringLiteral("Create a new record")}},
        {"B_Altera",
         {QStringLiteral("Altera o registro corrente"), QStringLiteral("Modifica el registro actual"),
          QStringLiteral("Edit the current record")}},
        {"B_Exclui",
         {QStringLiteral("Exclui o registro corrente"), QStringLiteral("Borra el registro actual"),
          QStringLiteral("Delete the current record")}},
        {"B_Localiza",
         {QStringLiteral("Localiza um registro"), QStringLiteral("Busca un registro"),
          QStringLiteral("Find a record")}},
        {"B_Pesquisa_Principal",
         {QStringLiteral("Localiza um registro"), QStringLiteral("Busca un registro"),
          QStringLiteral("Find a record")}},
        {"B_Filtro",
         {QStringLiteral("Filtra os dados"), QStringLiteral("Filtra los datos"),
          QStringLiteral("Filter the data")}},
        {"B_Print",
         {QStringLiteral("Imprime relatório de conferência"),
          QStringLiteral("Imprime el informe de conferencia"), QStringLiteral("Print the check report")}},
        {"B_Sair",
         {QStringLiteral("Fechar a janela"), QStringLiteral("Cerrar la ventana"),
          QStringLiteral("Close the window")}},
    };
    for (const auto& h : hints)
        siLang_F_EntryGrid5->addHint(QString::fromLatin1(h.button), h.hint);
    // The first part of the report title, fetched by B_PrintClick in the current language.
    siLang_F_EntryGrid5->addString(
        QStringLiteral("IDS_0"),
        {QStringLiteral("Listagem "), QStringLiteral("Listado"), QStringLiteral("Report")});
    LinkTranslations(this, siLang_F_EntryGrid5);
}

TF_EntryGrid5::~TF_EntryGrid5() = default;

// ------------------------------------------------------------------------------- life cycle

void TF_EntryGrid5::FormCreate() {}

// Asks the database package for the three denials. NVL turns a null into 0, and a right is denied
// for the value 1 alone, so an unset value leaves the operation allowed. If the query fails, the
// error goes on before any argument is changed.
void TF_EntryGrid5::LeDireitos(bool& noInsert, bool& noUpdate, bool& noDelete) {
    auto query = std::make_unique<TQuery>();
    query->DatabaseName = QStringLiteral("Data_Base");
    query->SQL.SetText(QStringLiteral("SELECT NVL(tavro.pkg_tavro.get_NO_INSERT,0) NO_INSERT, "
                                      "NVL(tavro.pkg_tavro.get_NO_UPDATE,0) NO_UPDATE, "
                                      "NVL(tavro.pkg_tavro.get_NO_DELETE,0) NO_DELETE from DUAL"));
    query->Open();
    noInsert = query->FieldByName(QStringLiteral("NO_INSERT")).AsInteger() == 1;
    noUpdate = query->FieldByName(QStringLiteral("NO_UPDATE")).AsInteger() == 1;
    noDelete = query->FieldByName(QStringLiteral("NO_DELETE")).AsInteger() == 1;
}

void TF_EntryGrid5::FormShow() {
    // Starts with no criteria on each showing after a close, because FormClose drops the cached
    // rows.
    Q_Criterio_Filtro2->Open();
    // The user's rights do not change while the form lives: read at its first showing.
    if (!direitosLidos_) {
        // Must come before MainTable is opened: its AfterOpen event computes the button states
        // from these flags.
        LeDireitos(NO_Insert, NO_Update, NO_Delete);
        // Set after the read has succeeded, so a failed read is tried again at the next showing.
        direitosLidos_ = true;
    }
    // A query whose parameters are not all given yet is opened by the descendant once it has given
    // them: opened now, it would run for nothing.
    bool parametrosDados = true;
    // One null parameter is enough to hold the query back. A query without parameters skips the
    // loop and is opened.
    for (int i = 0; i < MainTable->Params().Count(); ++i)
        parametrosDados = parametrosDados && !MainTable->Params()[i].IsNull();
    if (parametrosDados)
        MainTable->Open();
    // Needed even though AfterOpen does the same, since that event does not occur when the query
    // was held back.
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::FormClose(ui::TCloseAction& /*Action*/) {
    // Discards the filter criteria with the cache. MainTable stays open here and is closed when
    // the form is destroyed.
    Q_Criterio_Filtro2->Close();
}

void TF_EntryGrid5::FormDestroy() {
    MainTable->Close();
}

void TF_EntryGrid5::FormKeyPress(QChar& Key) {
    EnterMovesFocus(*this, Key);
}

// ------------------------------------------------------------------------------- commands

void TF_EntryGrid5::MainTableAfterOpen(TDataSet& /*DataSet*/) {
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::MainTableAfterPost(TDataSet& /*DataSet*/) {
    Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::MainTableAfterDelete(TDataSet& /*DataSet*/) {
    Ativa_Desativa_Botoes();
}

// Derives the command states from the rights and from whether there is a record. NO_Update is
// deliberately absent: the edit command stays available to such a user because the detail form
// then shows the record read-only. With one record and NO_Delete set, edit and print are enabled
// and delete is not. isVisibleTo asks whether a button would show with the form, so the test also
// holds while the form itself is not yet visible.
void TF_EntryGrid5::Ativa_Desativa_Botoes() {
    B_Novo->setEnabled(!NO_Insert);
    const bool hasRecord = !MainTable->IsEmpty();
    // A hidden button keeps its state.
    if (B_Altera->isVisibleTo(this))
        B_Altera->setEnabled(hasRecord);
    if (B_Exclui->isVisibleTo(this))
        B_Exclui->setEnabled(hasRecord && !NO_Delete);
    if (B_Print->isVisibleTo(this))
        B_Print->setEnabled(hasRecord);
    // Copied from the buttons after they are settled, so an item follows its button even when that
    // button is hidden and has kept an older state.
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    Imprime1->setEnabled(B_Print->isEnabled());
    Filtro1->setEnabled(true);
    Sair1->setEnabled(true);
}

// Empty here: a descendant gives these commands their effect, usually by calling the entry
// operations of its detail form with MainTable.
void TF_EntryGrid5::B_NovoClick() {}
void TF_EntryGrid5::B_AlteraClick() {}
void TF_EntryGrid5::B_ExcluiClick() {}

void TF_EntryGrid5::B_LocalizaClick() {
    // Takes the focus away from the active control; the search itself is not done here.
    setActiveControl(nullptr);
}

// Runs the filter dialog on MainTable. The form's criteria are copied in first, so the dialog
// starts from the previous filter, and copied back after OK alone, so a cancelled dialog leaves
// them as they were.
void TF_EntryGrid5::B_FiltroClick() {
    F_FiltroGlobal2 = ui::TForm::Create<TF_FiltroGlobal2>(this);
    TF_FiltroGlobal2* dialog = F_FiltroGlobal2;
    try {
        CopiaRegistros(*dialog->Q_Criterio, *Q_Criterio_Filtro2);
        dialog->Filtro(*MainTable);
        if (dialog->OK)
            CopiaRegistros(*Q_Criterio_Filtro2, *dialog->Q_Criterio);
    } catch (...) {
        // The member is cleared before the release, so that it does not point to a dialog on its
        // way out. The local pointer keeps the dialog reachable for that, on this path and on the
        // normal one.
        F_FiltroGlobal2 = nullptr;
        dialog->Release();
        throw;
    }
    F_FiltroGlobal2 = nullptr;
    dialog->Release();
}

void TF_EntryGrid5::MostraListagem(TF_Listagem5& listagem) {
    listagem.Preview();
}

void TF_EntryGrid5::B_PrintClick() {
    // A screen that has set none of the three grids has nothing to list. If several are set, the
    // plain grid wins, then the table view, then the banded one.
    if (!Grid && !cxGridTV && !cxGridBandTV)
        return;
    // The report is freed when this method ends, also on an error, so MostraListagem must not
    // return while the preview still needs it.
    auto listagem = std::make_unique<TF_Listagem5>();
    if (Grid)
        listagem->CriaRelatorio(Grid);
    else if (cxGridTV)
        listagem->CriaRelatorio(cxGridTV);
    else
        listagem->CriaRelatorio(cxGridBandTV);
    listagem->QRLabel1().text =
        TF_Listagem5::Titulo(siLang_F_EntryGrid5->GetText(QStringLiteral("IDS_0")), Caption());
    MostraListagem(*listagem);
}

void TF_EntryGrid5::B_SairClick() {
    Close();
}

// Each menu item runs its button's handler, whether the button is shown or enabled or not.
void TF_EntryGrid5::Novo1Click() {
    B_NovoClick();
}
void TF_EntryGrid5::Altera1Click() {
    B_AlteraClick();
}
void TF_EntryGrid5::Exclui1Click() {
    B_ExcluiClick();
}
void TF_EntryGrid5::Filtro1Click() {
    B_FiltroClick();
}
void TF_EntryGrid5::Imprime1Click() {
    B_PrintClick();
}
void TF_EntryGrid5::Sair1Click() {
    B_SairClick();
}

// ------------------------------------------------------------------------------- ordering

void TF_EntryGrid5::CliqueTitulo(ui::TDBGridColumn* Column) {
    // Finds the query by looking for the clicked column, compared by address, in the plain grids
    // of the form. A column found in no grid, or a grid whose dataset is not a TQuery, leaves the
    // order unchanged. Unlike the grid view version, it passes no direction.
    if (!Column)
        return;
    ui::ScreenCursor wait(ui::crSQLWait);
    TQuery* query = nullptr;
    for (auto* grid : findChildren<ui::TDBGrid*>()) {
        for (int i = 0; i < grid->ColumnCount(); ++i)
            if (&grid->Columns(i) == Column)
                query = qobject_cast<TQuery*>(grid->DataSet());
    }
    if (!query)
        return;
    OrdenaSQL(query->SQL, Column->FieldName);
    // There is no Close before this, so the reopening counts on the change of the SQL having
    // closed the query.
    query->Open();
}

void TF_EntryGrid5::CliqueTituloCxGrid(ui::TGridTableView* pGrid, ui::TGridColumn* Column) {
    if (!pGrid || !Column)
        return;
    ui::ScreenCursor wait(ui::crSQLWait);
    auto* query = qobject_cast<TQuery*>(pGrid->DataSet());
    if (!query)
        return;
    // An ascending column turns descending; an unsorted or descending one turns ascending. The
    // sort order is read here but not set, so alternating clicks depend on the grid keeping it up
    // to date.
    const QString direction =
        Column->SortOrder == ui::TGridSortOrder::soAscending ? QStringLiteral("DESC") : QStringLiteral("ASC");
    OrdenaSQL(query->SQL, Column->DataBinding.FieldName, direction);
    query->Open();
}

} // namespace tavro::framework
