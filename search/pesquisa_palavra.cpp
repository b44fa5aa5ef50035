/*
 * Runs a modal word search over a caller's statement: the statement is wrapped as a subquery with
 * marker lines, its rows fill a grid, and it is opened again for each new filter or ordering.
 * MontaConsulta has to run before PreparaEscolha, which takes the column names from the query. A
 * search and a title click edit different lines of the same Query->SQL, so a filter survives
 * re-ordering and an ordering survives the next search. Resultado finally turns the modal result
 * and the current row into the value handed back.
 */
#include "pesquisa_palavra.h"

#include "DBTables.h"
#include "grid_db_grid.h"
#include "search_widgets.h"
#include "ui_cursor.h"
#include "ui_handlers.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro::search {

// Everything is parented to the form, so the widgets go away with it. The three layouts are kept
// as members so that a derived constructor can append its own buttons and controls to them.
TPesquisaPalavraBase::TPesquisaPalavraBase(ui::FormOwner* owner, const QStringList& operadores)
    : ui::TForm(owner) {
    setCaption(QStringLiteral("Pesquisa "));

    Query = new data::TQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->DatabaseName = QStringLiteral("Data_Base");
    DataSource1 = new data::TDataSource(this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    DataSource1->SetDataSet(Query);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    // The white tool bar with its bottom line.
    ToolBar1 = widgets::toolBar(this, toolLayout_);
    B_OK = widgets::toolButton(ToolBar1, "B_OK", QStringLiteral("&OK"), QStringLiteral("Confirma a escolha"));
    B_Cancela = widgets::toolButton(ToolBar1, "B_Cancela", QStringLiteral("&Cancela"),
                                    QStringLiteral("Cancela a pesquisa"));
    toolLayout_->addWidget(B_OK);
    toolLayout_->addWidget(B_Cancela);
    layout_->addWidget(ToolBar1);

    // The search panel: column, operator, text and the letter-case mode.
    const widgets::SearchPanel panel = widgets::searchPanel(this, operadores);
    Panel1 = panel.Panel1;
    panelLayout_ = panel.layout;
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
    layout_->addWidget(Panel1);

    DBGrid1 = new ui::TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Lista"));
    DBGrid1->SetDataSource(DataSource1);
    widgets::AjustaColunasAoAbrir(DBGrid1);
    // Stretch 1 gives the grid the spare height when the form grows; the tool bar and the search
    // panel have none.
    layout_->addWidget(DBGrid1, 1);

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
    // OK1 also answers to Return. The widget context keeps this shortcut from applying form-wide,
    // where Qt would find two matches for one key and trigger neither action.
    Localizar1->setShortcutContext(Qt::WidgetShortcut);
    PopupMenu2->addAction(Localizar1);

    setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectHandler(this, &QWidget::customContextMenuRequested, this,
                       [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectHandler(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Scroll areas report the menu position in viewport coordinates, so it is mapped from the
        // viewport and not from the grid itself.
        PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos));
    });

    ui::connectHandler(B_OK, &QToolButton::clicked, this, &TPesquisaPalavraBase::B_OKClick);
    ui::connectHandler(B_Cancela, &QToolButton::clicked, this, &TPesquisaPalavraBase::B_CancelaClick);
    ui::connectHandler(DBGrid1, &ui::TDBGrid::DblClick, this, &TPesquisaPalavraBase::DBGrid1DblClick);
    ui::connectHandler(DBGrid1, &ui::TDBGrid::TitleClick, this, &TPesquisaPalavraBase::DBGrid1TitleClick);
    ui::connectHandler(OK1, &QAction::triggered, this, &TPesquisaPalavraBase::OK1Click);
    ui::connectHandler(Cancela1, &QAction::triggered, this, &TPesquisaPalavraBase::Cancela1Click);
    ui::connectHandler(Localizar1, &QAction::triggered, this, &TPesquisaPalavraBase::Localizar1Click);
}

// The button is created on ToolBar1 but not placed: the caller still has to add it to toolLayout_,
// as the constructor does for B_OK and B_Cancela.
QToolButton* TPesquisaPalavraBase::BotaoFerramenta(const char* name, const QString& caption,
                                                   const QString& hint) {
    return widgets::toolButton(ToolBar1, name, caption, hint);
}

TModoLetra TPesquisaPalavraBase::ModoLetra() const {
    return widgets::modoLetra(RadioMinuscula, RadioIdentico);
}

// `sql` lands inside parentheses, so it must be a complete SELECT with no closing semicolon.
// Because it is a subquery, the later WHERE and ORDER BY lines name its result columns, aliases
// included, and not the columns of its tables.
void TPesquisaPalavraBase::MontaConsulta(const QString& sql, const QString& orderField) {
    Query->Close();
    // Both markers are written even when there is no filter or order yet: TrocaClausulaWhere and
    // TrocaClausulaOrderBy find their place by them.
    QStringList lines{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"),
                      QString::fromLatin1(kMarcaWhere), QString::fromLatin1(kMarcaOrderBy)};
    if (!orderField.isEmpty())
        lines << QStringLiteral("ORDER BY ") + NomeEntreAspas(SemBrancos(orderField));
    // This replaces all the lines, so a filter or ordering left from an earlier call is dropped.
    Query->SQL = lines;
    Query->Open();
}

// Both defaults are 1-based; one out of range leaves its chooser with nothing selected (-1).
void TPesquisaPalavraBase::PreparaEscolha(int DefaultField, int DefaultOperator, bool semRowid) {
    ComboBox1->clear();
    ComboBox1->addItems(Query->FieldNames());
    ComboBox1->setCurrentIndex(DefaultField >= 1 && DefaultField <= ComboBox1->count() ? DefaultField - 1
                                                                                       : -1);
    // Removal comes after the selection because DefaultField counts ROWID too. With ROWID, CODIGO,
    // NOME and DefaultField 2, index 1 (CODIGO) is selected; once ROWID goes, Qt moves the index
    // to 0 and CODIGO stays current.
    if (semRowid) {
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (ComboBox1->itemText(i).compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0) {
                ComboBox1->removeItem(i);
                break;
            }
    }
    ComboBox2->setCurrentIndex(
        DefaultOperator >= 1 && DefaultOperator <= ComboBox2->count() ? DefaultOperator - 1 : -1);
}

// The order of the tests matters to callers: a cancelled dialog gives Null even with a closed
// query, and an empty result gives Null even with a bad resultField. Only a closed query after OK,
// or a column number outside the result when there are rows, raises.
data::Variant TPesquisaPalavraBase::Resultado(int modalResult, int resultField) {
    if (modalResult != ui::mrOk)
        return data::Variant::null();
    if (!Query->Active())
        throw data::EDatabaseError(
            QStringLiteral("Query: Cannot perform this operation on a closed dataset"));
    if (Query->IsEmpty())
        return data::Variant::null();
    // The message shows the 0-based index: with 3 columns, resultField 4 reports 3 and resultField
    // 0 reports -1.
    if (resultField < 1 || resultField > Query->FieldCount())
        throw data::EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(resultField - 1));
    return Query->Fields(resultField - 1).AsVariant();
}

// Reads the choosers, checks the value, swaps the WHERE line and reopens. A rejected value leaves
// through ui::Abort before the SQL is touched, so the statement keeps its former filter.
void TPesquisaPalavraBase::ExecutaPesquisa() {
    ui::ScreenCursor wait(ui::crSQLWait);
    const QString coluna = ComboBox1->currentText();
    // The operator comes from the item's data, not from its visible label; Predicado compares this
    // text.
    const QString operador = ComboBox2->currentData().toString();
    const TModoLetra modo = ModoLetra();
    // Checked against the result that is open: a number or date column compared as it is takes only
    // a number or a date.
    ValidaValor(Query->Active() ? Query->FindField(coluna) : nullptr, coluna, operador, modo,
                Word_Search->text());
    TrocaClausulaWhere(Query->SQL, LinhaWhere(coluna, operador, modo, Word_Search->text()));
    Query->Open();
    // The hook runs on the freshly opened result and may set the modal result, which
    // Localizar1Click tests afterwards.
    AposPesquisa();
}

// The OK button, the OK1 action and a double click on the grid all end here; the value itself is
// read later by Resultado.
void TPesquisaPalavraBase::B_OKClick() {
    setModalResult(ui::mrOk);
}

void TPesquisaPalavraBase::B_CancelaClick() {
    setModalResult(ui::mrCancel);
}

void TPesquisaPalavraBase::DBGrid1DblClick() {
    B_OKClick();
}

void TPesquisaPalavraBase::OK1Click() {
    B_OKClick();
}

void TPesquisaPalavraBase::Cancela1Click() {
    B_CancelaClick();
}

// Focus moves to the grid only while the dialog is still undecided, so the user can go on from the
// typed text to the rows found.
void TPesquisaPalavraBase::Localizar1Click() {
    ExecutaPesquisa();
    if (ModalResult() != ui::mrNone)
        return; // a single hit accepted the dialog
    DBGrid1->setFocus();
}

// Sorts by the clicked column, ascending, since no direction is given; a second click on the same
// title asks for the same order. The WHERE line stays in place, so the filtered rows are what gets
// sorted.
void TPesquisaPalavraBase::DBGrid1TitleClick(ui::TDBGridColumn* column) {
    if (!column)
        return;
    ui::ScreenCursor wait(ui::crSQLWait);
    TrocaClausulaOrderBy(Query->SQL, QStringLiteral("ORDER BY ") + NomeEntreAspas(column->FieldName));
    Query->Open();
}

// Both steps are needed: the filter makes eventFilter see the control's events, and the property
// tells it that Enter there means search.
void TPesquisaPalavraBase::EnterPesquisa(QWidget* control) {
    control->setProperty("enterPesquisa", true);
    control->installEventFilter(this);
}

bool TPesquisaPalavraBase::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the search box (the whole panel in the twin) runs the search, once, and never
    // reaches the form's Enter, which accepts.
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        watched->property("enterPesquisa").toBool()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter arrives first as ShortcutOverride. Accepting it makes Qt skip the shortcuts,
            // OK1's Return among them, and deliver the key as a KeyPress.
            event->accept();
            // Only the KeyPress starts the search; doing so on both events would run it twice. The
            // call goes through ui::guarded because a search can raise, and Qt does not support
            // exceptions leaving an event handler.
            if (event->type() == QEvent::KeyPress)
                ui::guarded([this] { Localizar1Click(); });
            return true;
        }
    }
    return ui::TForm::eventFilter(watched, event);
}

} // namespace tavro::search
