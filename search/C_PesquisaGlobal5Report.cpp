/*
 * Runs a pick list for reports that returns one value or, with utilizaMultiplasSelecao, the values
 * of all marked rows. The caller fills parametrosPesquisa and calls Open, which wraps the
 * statement, binds its fields to a fixed set of grid columns and shows the form. FormShow starts
 * the first search, and B_LocalizaClick rebuilds the statement from the panel and the
 * active/inactive boxes each time. Marks are kept in the field SEL of the query, and Resultado
 * collects them after OK. The parameters serve one call and are reset afterwards.
 */
#include "C_PesquisaGlobal5Report.h"

#include "DBTables.h"
#include "grid_table_view.h"
#include "search_widgets.h"
#include "ui_cursor.h"
#include "ui_handlers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro::search {

TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {

constexpr int kColunasGrade = 11; // the check column, nine data columns, the active flag

// Modes of MarcaTodos: mark all rows, unmark all, or reverse each one.
enum Marcacao { mcTodos, mcNenhum, mcInverte };

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(ui::FormOwner* owner) : ui::TForm(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    setCaption(QStringLiteral("Pesquisa "));
    resize(526, 380);

    Query = new data::TQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->DatabaseName = QStringLiteral("Data_Base");
    // Cached updates together with an update object let the rows of a SELECT be edited, which
    // marking SEL needs. Nothing in this class applies the updates, so the marks live in the open
    // result and are gone once it is closed.
    Query->CachedUpdates = true;
    UPD_Query = new data::TUpdateSQL(this);
    UPD_Query->setObjectName(QStringLiteral("UPD_Query"));
    Query->UpdateObject = UPD_Query;
    DataSource1 = new data::TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->SetDataSet(Query);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QHBoxLayout* bar = nullptr;
    ToolBar1 = widgets::toolBar(this, bar);
    B_OK = widgets::toolButton(ToolBar1, "B_OK", QStringLiteral("&OK"), QStringLiteral("Confirma a escolha"));
    B_Cancela = widgets::toolButton(ToolBar1, "B_Cancela", QStringLiteral("&Cancela"),
                                    QStringLiteral("Cancela a pesquisa"));
    B_Localiza = widgets::toolButton(ToolBar1, "B_Localiza", QStringLiteral("&Localizar"),
                                     QStringLiteral("Localiza um registro"));
    B_Localiza->setEnabled(false);
    bar->addWidget(B_OK);
    bar->addWidget(B_Cancela);
    bar->addWidget(B_Localiza);
    bar->addStretch();
    layout->addWidget(ToolBar1);

    const widgets::SearchPanel panel = widgets::searchPanel(
        this, {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
               QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
               QStringLiteral(">="), QStringLiteral("<>")});
    Panel1 = panel.Panel1;
    Label1 = panel.Label1;
    ComboBox1 = panel.ComboBox1;
    Label2 = panel.Label2;
    ComboBox2 = panel.ComboBox2;
    Label3 = panel.Label3;
    Word_Search = panel.Word_Search;
    GroupBox1 = panel.GroupBox1;
    RadioMaiuscula = panel.RadioMaiuscula;
    RadioMinuscula = panel.RadioMinuscula;
    RadioIdentico = panel.RadioIdentico;
    layout->addWidget(Panel1);

    pnlAtivo = new QFrame(this);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto* ativo = new QHBoxLayout(pnlAtivo);
    ativo->setContentsMargins(4, 0, 4, 0);
    chkAtivos = new QCheckBox(QStringLiteral("&Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setAccessibleName(QStringLiteral("Ativos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inati&vos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    chkInativos->setAccessibleName(QStringLiteral("Inativos"));
    ativo->addWidget(chkAtivos);
    ativo->addWidget(chkInativos);
    ativo->addStretch();
    layout->addWidget(pnlAtivo);

    cxGrid1DBTableView1 = new ui::TGridTableView(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setAccessibleName(QStringLiteral("Lista"));
    cxGrid1DBTableView1->Grid()->setAccessibleName(QStringLiteral("Lista"));
    cxGrid1DBTableView1->SetDataSource(DataSource1);
    // The order of creation fixes the indexes Open works with: 0 is the check column, 1 to 9 are
    // the data columns and 10 is grdAtivo. The form keeps pointers to the columns, so they must
    // stay in place for as long as it lives.
    grdColunSelecionado = &cxGrid1DBTableView1->CreateColumn(QStringLiteral("grdColunSelecionado"));
    // The same "1" and "0" are written by MarcaTodos and looked for by Resultado; all three places
    // have to agree.
    grdColunSelecionado->CheckBox = ui::TGridCheckBox{QStringLiteral("1"), QStringLiteral("0")};
    grdColunSelecionado->Editable = true;
    grdColunSelecionado->HeaderAlignment = Qt::AlignCenter;
    grdColunSelecionado->Alignment = Qt::AlignCenter;
    for (int i = 0; i < 9; ++i) {
        ui::TGridColumn& c =
            cxGrid1DBTableView1->CreateColumn(QStringLiteral("cxGrid1DBTableView1Column%1").arg(i + 2));
        c.HeaderAlignment = Qt::AlignCenter;
        if (i == 0)
            c.Width = 50;
        cxGrid1DBTableView1Column[i] = &c;
    }
    grdAtivo = &cxGrid1DBTableView1->CreateColumn(QStringLiteral("grdAtivo"));
    // Not shown, but its value still decides the text colour in cxGrid1DBTableView1CustomDrawCell.
    grdAtivo->Visible = false;
    cxGrid1DBTableView1->EndUpdate();
    cxGrid1DBTableView1->OnCustomDrawCell = [this](ui::TGridCustomDrawCell& cell) {
        cxGrid1DBTableView1CustomDrawCell(cell);
    };
    layout->addWidget(cxGrid1DBTableView1, 1);

    pnlMultiplasSelecao = new QFrame(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    auto* multi = new QHBoxLayout(pnlMultiplasSelecao);
    multi->setContentsMargins(4, 2, 4, 2);
    b_SelecionarTodos =
        widgets::pictureButton(pnlMultiplasSelecao, "b_SelecionarTodos", QStringLiteral("Selecionar Todos"),
                               QStyle::SP_DialogYesButton);
    b_DesmarcarTodos = widgets::pictureButton(pnlMultiplasSelecao, "b_DesmarcarTodos",
                                              QStringLiteral("Desmarcar Todos"), QStyle::SP_DialogNoButton);
    b_InverterSelecao = widgets::pictureButton(pnlMultiplasSelecao, "b_InverterSelecao",
                                               QStringLiteral("Inverter Seleção"), QStyle::SP_BrowserReload);
    multi->addWidget(b_SelecionarTodos);
    multi->addWidget(b_DesmarcarTodos);
    multi->addWidget(b_InverterSelecao);
    multi->addStretch();
    layout->addWidget(pnlMultiplasSelecao);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = widgets::menuItem(this, PopupMenu1, "Pesquisar1", QStringLiteral("&Localizar"), Qt::Key_F3);
    PopupMenu1->addSeparator();
    OK1 = widgets::menuItem(this, PopupMenu1, "OK1", QStringLiteral("OK"), Qt::Key_Return);
    Cancela1 = widgets::menuItem(this, PopupMenu1, "Cancela1", QStringLiteral("Cancela"), Qt::Key_Escape);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = new QAction(QStringLiteral("Localizar"), this);
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    Localizar1->setShortcut(Qt::Key_Return);
    // Keeps this Enter from competing with the one of OK1 on the form.
    Localizar1->setShortcutContext(Qt::WidgetShortcut);
    PopupMenu2->addAction(Localizar1);
    setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectHandler(this, &QWidget::customContextMenuRequested, this,
                       [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });
    Word_Search->installEventFilter(this);

    ui::connectHandler(B_OK, &QToolButton::clicked, this, &TF_PesquisaGlobal5Report::B_OKClick);
    ui::connectHandler(B_Cancela, &QToolButton::clicked, this, &TF_PesquisaGlobal5Report::B_CancelaClick);
    ui::connectHandler(B_Localiza, &QToolButton::clicked, this, &TF_PesquisaGlobal5Report::B_LocalizaClick);
    ui::connectHandler(OK1, &QAction::triggered, this, &TF_PesquisaGlobal5Report::OK1Click);
    ui::connectHandler(Cancela1, &QAction::triggered, this, &TF_PesquisaGlobal5Report::Cancela1Click);
    ui::connectHandler(Pesquisar1, &QAction::triggered, this, &TF_PesquisaGlobal5Report::Pesquisar1Click);
    ui::connectHandler(Localizar1, &QAction::triggered, this, &TF_PesquisaGlobal5Report::Localizar1Click);
    // The signal clicked comes from the user, not from setChecked, so FormShow can reset both
    // boxes without starting a search for each.
    ui::connectHandler(chkAtivos, &QCheckBox::clicked, this, &TF_PesquisaGlobal5Report::chkAtivosClick);
    ui::connectHandler(chkInativos, &QCheckBox::clicked, this, &TF_PesquisaGlobal5Report::chkInativosClick);
    ui::connectHandler(Word_Search, &QLineEdit::textChanged, this,
                       &TF_PesquisaGlobal5Report::Word_SearchChange);
    ui::connectHandler(cxGrid1DBTableView1, &ui::TGridTableView::DblClick, this,
                       &TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick);
    ui::connectHandler(b_SelecionarTodos, &QToolButton::clicked, this,
                       &TF_PesquisaGlobal5Report::b_SelecionarTodosClick);
    ui::connectHandler(b_DesmarcarTodos, &QToolButton::clicked, this,
                       &TF_PesquisaGlobal5Report::b_DesmarcarTodosClick);
    ui::connectHandler(b_InverterSelecao, &QToolButton::clicked, this,
                       &TF_PesquisaGlobal5Report::b_InverterSelecaoClick);
}

void TF_PesquisaGlobal5Report::FormCreate() {
    ui::TForm::FormCreate();
    InicializaParametros();
}

// Drops the settings of the last call, so a later caller does not inherit its SQL, result field or
// selection mode.
void TF_PesquisaGlobal5Report::InicializaParametros() {
    parametrosPesquisa = TParametrosPesquisa{};
}

QString TF_PesquisaGlobal5Report::Predicado(const QString& operador, const QString& valor) const {
    // The qualification picks the free function; without it the member would call itself without
    // end.
    return search::Predicado(operador, valor);
}

TModoLetra TF_PesquisaGlobal5Report::ModoLetra() const {
    return widgets::modoLetra(RadioMinuscula, RadioIdentico);
}

// Puts the caller's statement into a derived table T, so later conditions can use its result
// column names whatever joins or aliases it contains. Sql must therefore be valid inside
// parentheses. The two marker lines keep places for the WHERE and ORDER BY parts, and
// B_LocalizaClick writes the same layout, so both must change together.
void TF_PesquisaGlobal5Report::MontaConsulta() {
    Query->Close();
    Query->SQL =
        QStringList{QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "),
                    QString::fromLatin1(kMarcaWhere), QString::fromLatin1(kMarcaOrderBy)};
    Query->Open();
}

// Returns no value when the preparation fails or the user does not accept, so a caller cannot tell
// these two cases apart; an accepted call returns a list, which may be empty.
std::optional<QStringList> TF_PesquisaGlobal5Report::Open() {
    auto& p = parametrosPesquisa;
    try {
        const bool multi = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multi);
        grdColunSelecionado->Visible = multi;
        // If the caller names no field, a statement that mentions ATIVO in any letter case gets
        // the filter on the field ATIVO. The panel, the SQL condition and the red rows all depend
        // on this name.
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        pnlAtivo->setVisible(!p.nomeCampoAtivo.isEmpty());
        grdAtivo->DataBinding.FieldName = p.nomeCampoAtivo;

        // Opened here without a search because the field names are needed to set up the grid and
        // the chooser.
        MontaConsulta();
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);

        const QStringList nomes = Query->FieldNames();
        ComboBox1->clear();
        ComboBox1->addItems(nomes);
        int iAtivo = -1;
        int iSel = -1;
        for (int i = 0; i < nomes.size(); ++i) {
            // Field names are compared in capitals, so nomeCampoAtivo has to be given in capitals
            // to be recognised.
            const QString nome = nomes[i].toUpper();
            if (nome == p.nomeCampoAtivo)
                iAtivo = i;
            if (multi && nome == QLatin1String("SEL"))
                iSel = i;
            // With multiple selection SEL is expected as the first field and falls on the check
            // column: SEL, CODIGO, NOME go to 0, 1, 2. Otherwise column 0 is skipped and CODIGO,
            // NOME go to 1, 2.
            const int coluna = multi ? i : i + 1;
            // Up to 11 fields fit with multiple selection and 10 without; one more ends the
            // preparation.
            if (coluna >= kColunasGrade)
                throw data::EDatabaseError(
                    QStringLiteral("Grid column index out of bounds (%1)").arg(coluna));
            ui::TGridColumn& c = cxGrid1DBTableView1->Columns(coluna);
            c.DataBinding.FieldName = nomes[i];
            c.Caption = nomes[i];
        }
        // The active field is served by its own check boxes, so it is not offered as a search
        // column.
        if (iAtivo >= 0)
            ComboBox1->removeItem(iAtivo);
        // Every data column shown up to the result's last, the rest hidden.
        const int n = ComboBox1->count() + (multi ? 0 : 1);
        // For SEL, CODIGO, NOME, ATIVO the chooser now holds 3 names, n is 3 and columns 1 and 2
        // show. For CODIGO, NOME, ATIVO without SEL it holds 2, n is again 3 and the same two
        // show. ATIVO ends up hidden because it comes last in the statement.
        for (int i = 1; i <= 9; ++i)
            cxGrid1DBTableView1->Columns(i).Visible = i < n;
        // The loop above gave the check column the field name as its caption.
        if (multi)
            grdColunSelecionado->Caption.clear();
        // Up to three names share the grid's width; with more, the columns get widths of their
        // own. SEL is still counted here. B_LocalizaClick reads the same setting to decide whether
        // to adjust the widths again.
        cxGrid1DBTableView1->SetColumnAutoWidth(ComboBox1->count() <= 3);
        cxGrid1DBTableView1->EndUpdate();
        if (ComboBox1->count() > 3)
            AjustaColunas();
        // SEL is removed last because the counts above include it. Its index is still right as
        // long as the active field stands after it.
        if (iSel >= 0 && iSel < ComboBox1->count())
            ComboBox1->removeItem(iSel);

        // Both numbers are 1-based positions in the finished lists, so with SEL, CODIGO, NOME a
        // DefaultField of 1 means CODIGO. Text that is no number becomes 0 and, like any number
        // out of range, leaves nothing selected.
        const int defaultField = p.DefaultField.toInt();
        const int defaultOperator = p.DefaultOperator.toInt();
        ComboBox1->setCurrentIndex(defaultField >= 1 && defaultField <= ComboBox1->count() ? defaultField - 1
                                                                                           : -1);
        ComboBox2->setCurrentIndex(
            defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1 : -1);
        Tag = 1;
    } catch (const std::exception&) {
        // A failed preparation leaves the form as a cancelled call does: query closed and
        // parameters reset.
        Query->Close();
        InicializaParametros();
        return std::nullopt;
    }

    std::optional<QStringList> result;
    if (ShowModal() == ui::mrOk) {
        // Resultado reads ResultField and the selection mode from the parameters and the rows from
        // Query, so it must run before the reset and before the query is closed.
        result = Resultado();
        InicializaParametros();
    }
    Query->Close();
    return result;
}

// ResultField counts from 1 for a single choice but is used as a plain index in a multiple one,
// where SEL occupies index 0. The value 1 thus means CODIGO both in CODIGO, NOME and in SEL,
// CODIGO, NOME.
std::optional<QStringList> TF_PesquisaGlobal5Report::Resultado() {
    QStringList lista;
    try {
        const int resultField = parametrosPesquisa.ResultField.toInt();
        if (!parametrosPesquisa.utilizaMultiplasSelecao) {
            if (resultField < 1 || resultField > Query->FieldCount())
                throw data::EDatabaseError(
                    QStringLiteral("List index out of bounds (%1)").arg(resultField - 1));
            lista << Query->Fields(resultField - 1).AsString();
            return lista;
        }
        if (resultField < 0 || resultField >= Query->FieldCount())
            throw data::EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(resultField));
        data::TField& chave = Query->Fields(resultField);
        data::TField& sel = Query->FieldByName(QStringLiteral("SEL"));
        // The loop moves the query's current row; without this the grid would follow each step.
        // The guard turns the controls on again even if a field access throws.
        Query->DisableControls();
        struct Enable {
            data::TQuery* q;
            ~Enable() { q->EnableControls(); }
        } enable{Query};
        // One step past the first row reaches the end when there is a single row. That row counts
        // as chosen even without a mark, which the automatic acceptance of a single hit needs.
        // With two rows the step lands on the second and the marks decide; an empty result yields
        // an empty list.
        Query->First();
        Query->Next();
        const bool umaLinha = Query->Eof() && !Query->IsEmpty();
        Query->First();
        while (!Query->Eof()) {
            if (umaLinha || sel.AsString().trimmed() == QLatin1String("1"))
                lista << chave.AsString();
            Query->Next();
        }
    } catch (const std::exception&) {
        // The list as far as it was built.
    }
    return lista;
}

// The boxes are set before the search because B_LocalizaClick reads them: each call starts with
// active rows only, if the active panel is shown. When this first search leaves a single row, mrOk
// is set here, before the user has done anything.
void TF_PesquisaGlobal5Report::FormShow() {
    ui::TForm::FormShow();
    widgets::Traduz(this);
    Word_Search->setFocus();
    widgets::SelecionaTexto(Word_Search);
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::FormCloseQuery(bool& canClose) {
    ui::TForm::FormCloseQuery(canClose);
    // After OK the parameters must survive, since Open still needs them for Resultado and resets
    // them itself.
    if (ModalResult() != ui::mrOk)
        InicializaParametros();
}

void TF_PesquisaGlobal5Report::B_OKClick() {
    setModalResult(ui::mrOk);
}

void TF_PesquisaGlobal5Report::B_CancelaClick() {
    setModalResult(ui::mrCancel);
}

void TF_PesquisaGlobal5Report::OK1Click() {
    B_OKClick();
}

void TF_PesquisaGlobal5Report::Cancela1Click() {
    B_CancelaClick();
}

void TF_PesquisaGlobal5Report::Pesquisar1Click() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::Localizar1Click() {
    B_LocalizaClick();
    // The search may already have accepted a single hit; the focus moves to the list only while
    // the form is still waiting for a choice.
    if (ModalResult() == ui::mrNone)
        cxGrid1DBTableView1->Grid()->setFocus();
}

// Ticking a box searches again at once. With both boxes off B_LocalizaClick shows a message and
// the list stays as it was.
void TF_PesquisaGlobal5Report::chkAtivosClick() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::chkInativosClick() {
    B_LocalizaClick();
}

// Only the button depends on the text; F3, Enter and the two check boxes also search with an empty
// box.
void TF_PesquisaGlobal5Report::Word_SearchChange() {
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

// Rebuilds the whole statement from the caller's SQL, so conditions of earlier searches do not
// pile up. Reopening also discards marks made in the previous list.
void TF_PesquisaGlobal5Report::B_LocalizaClick() {
    // isHidden looks at the panel's own state as Open set it; isVisible would also be false while
    // the form itself is not yet on screen.
    const bool filtroAtivo = !pnlAtivo->isHidden();
    if (filtroAtivo && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        ui::MessageDlg(kSemSituacao, ui::mtInformation, {ui::mbOK});
        return;
    }
    const QString coluna = ComboBox1->currentText();
    // The operator comes from the item's data, independent of the text displayed.
    const QString operador = ComboBox2->currentData().toString();
    const TModoLetra modo = ModoLetra();
    // Done before the query is closed, because the field has to be looked up in the open result.
    // If it throws, the current list and statement remain.
    ValidaValor(Query->Active() ? Query->FindField(coluna) : nullptr, coluna, operador, modo,
                Word_Search->text());
    ui::ScreenCursor wait(ui::crSQLWait);
    // The statement layout anew, with the search's WHERE line (and the active filter) in it.
    Query->Close();
    // Groups the following edits, so the half-built statement does not count as a series of
    // changes.
    Query->SQL.BeginUpdate();
    Query->SQL =
        QStringList{QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "),
                    QString::fromLatin1(kMarcaWhere), QString::fromLatin1(kMarcaOrderBy)};
    TrocaClausulaWhere(Query->SQL, LinhaWhere(coluna, operador, modo, Word_Search->text()));
    // The condition is appended as " AND ...", so it relies on a WHERE clause being there already.
    // Only chkAtivos gives "= 1", only chkInativos gives "= 0", and both together add an empty
    // line and no restriction. Rows whose field holds neither value, such as null, therefore
    // appear only with both boxes ticked.
    if (filtroAtivo) {
        const QString& campo = parametrosPesquisa.nomeCampoAtivo;
        if (chkAtivos->isChecked() && !chkInativos->isChecked())
            Query->SQL.Add(QStringLiteral(" AND ") + campo + QStringLiteral(" = 1 "));
        else if (!chkAtivos->isChecked() && chkInativos->isChecked())
            Query->SQL.Add(QStringLiteral(" AND ") + campo + QStringLiteral(" = 0 "));
        else
            Query->SQL.Add(QString());
    }
    Query->SQL.EndUpdate();
    Query->Open();
    if (!cxGrid1DBTableView1->ColumnAutoWidth())
        AjustaColunas();
    // Accepts a single hit at once; Resultado then takes that row even if SEL is not marked.
    if (UmUnicoRegistro(*Query))
        B_OKClick();
}

void TF_PesquisaGlobal5Report::AjustaColunas() {
    // The data columns; the check column keeps its own width.
    auto* view = cxGrid1DBTableView1;
    // The callback writes each width back to the view column of the same index, so the view's own
    // settings match the grid.
    widgets::AjustaColunas(
        view->Grid(), view->Model(), [view](int column, int width) { view->Columns(column).Width = width; },
        1);
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick() {
    if (!Query->Active() || Query->IsEmpty())
        return;
    // Resultado collects marked rows, so the row under the double click has to be marked first.
    // Earlier marks count too: with row 1 marked, a double click on row 3 returns both.
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        Query->Edit();
        Query->FieldByName(QStringLiteral("SEL")).SetAsString(QStringLiteral("1"));
        Query->Post();
    }
    B_OKClick();
}

// Walks through the rows of the current result, not those filtered out by the search. Any value
// other than "1" counts as unmarked, so mcInverte turns "1", "0" and an empty SEL into "0", "1"
// and "1".
void TF_PesquisaGlobal5Report::MarcaTodos(int modo) {
    if (!Query->Active() || Query->IsEmpty())
        return;
    data::TField& sel = Query->FieldByName(QStringLiteral("SEL"));
    // The row number is remembered to bring the user back to the same row. SetRecNo runs before
    // the guard enables the controls again, so the grid shows neither the walk nor the jump back.
    const int atual = Query->RecNo();
    Query->DisableControls();
    struct Enable {
        data::TQuery* q;
        ~Enable() { q->EnableControls(); }
    } enable{Query};
    Query->First();
    while (!Query->Eof()) {
        const bool marcado = sel.AsString().trimmed() == QLatin1String("1");
        const bool novo = modo == mcTodos ? true : modo == mcNenhum ? false : !marcado;
        Query->Edit();
        sel.SetAsString(novo ? QStringLiteral("1") : QStringLiteral("0"));
        Query->Post();
        Query->Next();
    }
    Query->SetRecNo(atual);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick() {
    MarcaTodos(mcTodos);
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick() {
    MarcaTodos(mcNenhum);
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick() {
    MarcaTodos(mcInverte);
}

// Selection wins over the active state, so a selected inactive row is white on dark blue. While
// the active panel is shown, any text other than "1" in the hidden grdAtivo column, an empty one
// included, makes the row red.
void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(ui::TGridCustomDrawCell& cell) {
    if (cell.Selected) {
        cell.Canvas.TextColor = Qt::white;
        cell.Canvas.Background = QColor(10, 36, 106);
    } else if (!pnlAtivo->isHidden() && cell.DisplayText(*grdAtivo) != QLatin1String("1")) {
        cell.Canvas.TextColor = QColor(255, 0, 0);
    } else {
        cell.Canvas.TextColor = Qt::black;
    }
}

bool TF_PesquisaGlobal5Report::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the search box runs the search once, and never reaches the form's Enter.
    if (watched == Word_Search &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Accepting ShortcutOverride makes Qt send the key as a KeyPress to the box instead of
            // triggering OK1, which would close the form. The search then runs on the KeyPress.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                ui::guarded([this] { Localizar1Click(); });
            return true;
        }
    }
    return ui::TForm::eventFilter(watched, event);
}

} // namespace tavro::search
