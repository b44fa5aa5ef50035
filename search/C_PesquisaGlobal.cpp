/*
 * Builds a modal pick list in code and runs the statement a caller has put into Query. Open shows
 * the form, FormShow opens the query, and the user can search again through the :WordSearch
 * parameter or sort by a column title until OK or Cancel sets the modal result. Buttons, menu
 * items, double click and Enter share the same few handlers. An accepted row is copied into
 * Results before Query is closed, and GetResults answers from that copy. SQL, ResultField and
 * WordSearch have to be set before Open is called.
 */
#include "C_PesquisaGlobal.h"

#include "DBTables.h"
#include "grid_db_grid.h"
#include "search_sql.h"
#include "search_widgets.h"
#include "si_lang.h"
#include "ui_cursor.h"
#include "ui_handlers.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace tavro::search {

TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(ui::FormOwner* owner) : ui::TForm(owner) {
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setCaption(QStringLiteral("Pesquisa "));
    resize(426, 336);

    Query = new data::TQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->DatabaseName = QStringLiteral("Data_Base");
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
    bar->addWidget(B_OK);
    bar->addWidget(B_Cancela);
    bar->addStretch();
    layout->addWidget(ToolBar1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(4, 4, 4, 4);
    auto* modes = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    RadioButton1 = widgets::radio(Panel1, "RadioButton1", QStringLiteral("Conteúdo"));
    RadioButton1->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton2 = widgets::radio(Panel1, "RadioButton2", QStringLiteral("Iniciado por"));
    RadioButton2->setToolTip(QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = widgets::radio(Panel1, "RadioButton3", QStringLiteral("Finalizado por"));
    RadioButton3->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    // One mode has to be checked from the start, because ValorWordSearch treats "neither
    // RadioButton2 nor RadioButton3" as the contains mode.
    RadioButton1->setChecked(true);
    modes->addWidget(Label1);
    modes->addWidget(RadioButton1);
    modes->addWidget(RadioButton2);
    modes->addWidget(RadioButton3);
    modes->addStretch();
    auto* text = new QHBoxLayout;
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Label2 = widgets::label(Panel1, "Label2", QStringLiteral("&Texto:"), Word_Search);
    B_Pesquisa = new QToolButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setAccessibleName(QStringLiteral("Pesquisar"));
    text->addWidget(Label2);
    text->addWidget(Word_Search, 1);
    text->addWidget(B_Pesquisa);
    panel->addLayout(modes);
    panel->addLayout(text);
    layout->addWidget(Panel1);

    DBGrid1 = new ui::TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(QStringLiteral("Lista"));
    DBGrid1->SetDataSource(DataSource1);
    widgets::AjustaColunasAoAbrir(DBGrid1);
    layout->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = widgets::menuItem(this, PopupMenu1, "Pesquisar1", QStringLiteral("&Pesquisar"), Qt::Key_F3);
    PopupMenu1->addSeparator();
    OK1 = widgets::menuItem(this, PopupMenu1, "OK1", QStringLiteral("OK"), Qt::Key_Return);
    Cancela1 = widgets::menuItem(this, PopupMenu1, "Cancela1", QStringLiteral("Cancela"), Qt::Key_Escape);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Pesquisar2 = new QAction(QStringLiteral("&Localizar"), this);
    Pesquisar2->setObjectName(QStringLiteral("Pesquisar2"));
    Pesquisar2->setShortcut(Qt::Key_Return);
    // OK1 uses the same Enter key. WidgetShortcut ties this one to the widget that holds the
    // action, here the popup menu, so the two do not compete across the form.
    Pesquisar2->setShortcutContext(Qt::WidgetShortcut);
    PopupMenu2->addAction(Pesquisar2);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectHandler(DBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The grid scrolls, so Qt reports the position relative to its viewport and it has to be
        // mapped from there; Panel1 is a plain frame and maps its own.
        PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos));
    });
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    ui::connectHandler(Panel1, &QWidget::customContextMenuRequested, this,
                       [this](const QPoint& pos) { PopupMenu2->popup(Panel1->mapToGlobal(pos)); });
    // Enter anywhere in the search panel runs the search.
    for (QWidget* control : Panel1->findChildren<QWidget*>())
        control->installEventFilter(this);

    ui::connectHandler(B_Pesquisa, &QToolButton::clicked, this, &TF_PesquisaGlobal::B_PesquisaClick);
    ui::connectHandler(B_OK, &QToolButton::clicked, this, &TF_PesquisaGlobal::B_OKClick);
    ui::connectHandler(B_Cancela, &QToolButton::clicked, this, &TF_PesquisaGlobal::B_CancelaClick);
    ui::connectHandler(DBGrid1, &ui::TDBGrid::DblClick, this, &TF_PesquisaGlobal::DBGrid1DblClick);
    ui::connectHandler(DBGrid1, &ui::TDBGrid::TitleClick, this, &TF_PesquisaGlobal::DBGrid1TitleClick);
    ui::connectHandler(Pesquisar1, &QAction::triggered, this, &TF_PesquisaGlobal::Pesquisar1Click);
    ui::connectHandler(Pesquisar2, &QAction::triggered, this, &TF_PesquisaGlobal::Pesquisar2Click);
    ui::connectHandler(OK1, &QAction::triggered, this, &TF_PesquisaGlobal::OK1Click);
    ui::connectHandler(Cancela1, &QAction::triggered, this, &TF_PesquisaGlobal::Cancela1Click);
}

// With " caneta " typed the result is "%CANETA%" by default, "CANETA%" with RadioButton2 and
// "%CANETA" with RadioButton3. An empty box gives "%%" or "%", which LIKE matches against any
// value that is not null.
QString TF_PesquisaGlobal::ValorWordSearch() const {
    // Every letter as the database's UPPER turns it, accented ones included.
    const QString text = SemBrancos(Word_Search->text().toUpper());
    if (RadioButton2->isChecked())
        return text + QLatin1Char('%');
    if (RadioButton3->isChecked())
        return QLatin1Char('%') + text;
    return QLatin1Char('%') + text + QLatin1Char('%');
}

// Open relies on this method to open Query. The text box is cleared before the parameter is built,
// so a word search starts with the full list, while the mode radios keep the user's last choice.
// Without WordSearch the parameter is not filled, so the statement must not depend on it.
void TF_PesquisaGlobal::FormShow() {
    ui::TForm::FormShow();
    widgets::Traduz(this);
    // F3 would otherwise start a search although the panel is hidden.
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    if (WordSearch) {
        Panel1->setVisible(true);
        Word_Search->setFocus();
        Query->ParamByName(QStringLiteral("WordSearch")).SetValue(data::Variant(ValorWordSearch()));
    } else {
        Panel1->setVisible(false);
    }
    // Closing first makes the query run again with the present statement and parameter, even if it
    // was still open.
    Query->Close();
    Query->Open();
}

data::Variant TF_PesquisaGlobal::Open() {
    // The destructor closes Query on each way out of Open: cancel, acceptance or an exception.
    struct CloseQuery {
        data::TQuery* query;
        ~CloseQuery() { query->Close(); }
    } closeQuery{Query};
    if (ShowModal() != ui::mrOk)
        return data::Variant::null();
    // The values are collected while the query is still open. Results is replaced after an
    // acceptance, so a cancelled call leaves the previously accepted row available to GetResults.
    std::vector<data::Variant> row;
    if (Query->Active())
        for (int i = 0; i < Query->FieldCount(); ++i)
            row.push_back(Query->Fields(i).AsVariant());
    Results = std::move(row);
    return GetResults(ResultField);
}

// For a row of three columns, index 1 reads Results[0] and index 3 reads Results[2]; 0 and 4 give
// Null. Before the first acceptance Results is empty, so any index gives Null.
data::Variant TF_PesquisaGlobal::GetResults(int index) const {
    if (index < 1 || index > static_cast<int>(Results.size()))
        return data::Variant::null();
    return Results[static_cast<size_t>(index - 1)];
}

// The new value goes in before the query is reopened, because the parameter is read when the
// statement runs. On the form this is reached from the search panel or from Pesquisar1, both
// unavailable when WordSearch is false.
void TF_PesquisaGlobal::B_PesquisaClick() {
    Query->ParamByName(QStringLiteral("WordSearch")).SetValue(data::Variant(ValorWordSearch()));
    Query->Close();
    Query->Open();
}

void TF_PesquisaGlobal::Pesquisar1Click() {
    B_PesquisaClick();
}

// After the search the focus moves to the grid, so the next Enter is no longer caught by
// eventFilter and can accept the row. If the search throws, the focus stays where it was.
void TF_PesquisaGlobal::Pesquisar2Click() {
    B_PesquisaClick();
    DBGrid1->setFocus();
}

// Setting the modal result ends ShowModal; the row itself is read afterwards in Open.
void TF_PesquisaGlobal::B_OKClick() {
    setModalResult(ui::mrOk);
}

void TF_PesquisaGlobal::B_CancelaClick() {
    setModalResult(ui::mrCancel);
}

void TF_PesquisaGlobal::DBGrid1DblClick() {
    B_OKClick();
}

void TF_PesquisaGlobal::OK1Click() {
    B_OKClick();
}

void TF_PesquisaGlobal::Cancela1Click() {
    B_CancelaClick();
}

void TF_PesquisaGlobal::DBGrid1TitleClick(ui::TDBGridColumn* column) {
    OrdenaGrid(DBGrid1, column);
}

// Sorts by rewriting the SQL text: the statement is cut at "where" and "order by" and put together
// again with a new ORDER BY. The direction is remembered in the text itself, as the comment mark
// after the field, so no member has to follow it. Texts and parameters come from the grid's own
// query, which need not be this form's Query.
void TF_PesquisaGlobal::OrdenaGrid(ui::TDBGrid* grid, ui::TDBGridColumn* column) {
    ui::ScreenCursor wait(ui::crSQLWait);
    // A null grid, a null column or a dataset that is not a TQuery leaves everything as it is.
    auto* query = grid && column ? qobject_cast<data::TQuery*>(grid->DataSet()) : nullptr;
    if (!query)
        return;
    const QString T = query->SQL.Text();
    // Values are kept by name, so restoreParams can put them back once the SQL text has been
    // replaced.
    std::vector<std::pair<QString, data::Variant>> saved;
    for (int i = 0; i < query->ParamCount(); ++i)
        saved.emplace_back(query->Params()[i].Name(), query->Params()[i].Value());

    // The first "where" and the first "order by", wherever they stand.
    const QString lower = T.toLower();
    // Positions are looked up in the lower-case copy but the cuts are made in T, so the statement
    // keeps its own letter case.
    const qsizetype pw = lower.indexOf(QLatin1String("where"));
    const qsizetype po = lower.indexOf(QLatin1String("order by"));
    // Returns the rest of the statement from a position, without one closing line break; a
    // position at or past the end gives an empty string.
    const auto toEnd = [&T](qsizetype from) {
        QString part = from < T.size() ? T.mid(from) : QString();
        if (part.endsWith(QLatin1Char('\n')))
            part.chop(1);
        return part;
    };
    // With neither keyword the whole statement stays in head and just gains an ORDER BY.
    QString head = T;
    QString wherePart;
    QString orderPart;
    // The offsets skip the keyword and the one character after it: 5 + 1 for "where", 8 + 1 for
    // "order by". In "select a from t where b = 1" the condition taken out is "b = 1" and head is
    // "select a from t ".
    if (pw >= 0 && po < 0) {
        wherePart = toEnd(pw + 6);
        head = T.left(pw);
    } else if (pw < 0 && po >= 0) {
        orderPart = toEnd(po + 9);
        head = T.left(po);
    } else if (pw >= 0 && po >= 0) {
        wherePart = po > pw + 6 ? T.mid(pw + 6, po - (pw + 6)) : QString();
        orderPart = toEnd(po + 9);
        head = T.left(pw);
    }
    QString statement = head;
    if (!wherePart.isEmpty())
        statement += QStringLiteral(" where ") + SemBrancos(wherePart);
    // The first click on a column finds no mark and writes ASC. The second finds that exact ASC
    // text and writes DESC. The third finds DESC, so the test fails and ASC returns. Clicking
    // another column also starts at ASC. The text searched for must stay identical to the text
    // written, or the direction would stop alternating.
    const QString f = NomeEntreAspas(column->FieldName);
    const QString direction =
        T.contains(QStringLiteral(" order by ") + f + QStringLiteral(" ASC /* ORDER ASC */"))
            ? QStringLiteral(" DESC /* ORDER DESC */")
            : QStringLiteral(" ASC /* ORDER ASC */");
    // Also when the statement was ordered by exactly this column: without an ORDER BY the list
    // would lose its order.
    (void)orderPart;
    statement += QStringLiteral(" order by ") + f + direction;

    // A name that the new statement no longer has is skipped.
    const auto restoreParams = [&] {
        for (const auto& [name, value] : saved)
            if (data::TParam* p = query->Params().FindParam(name))
                p->SetValue(value);
    };
    query->SQL.SetText(statement);
    restoreParams();
    try {
        query->Close();
        query->Open();
    } catch (const ui::EAbort&) {
        // An abort is passed on as it is, without the message or the return to the old statement.
        throw;
    } catch (...) {
        ui::MessageDlg(
            i18n::ModuleText({QStringLiteral("Erro no filtro!"), QStringLiteral("¡Error en el filtro!"),
                              QStringLiteral("Error in the filter!")}),
            ui::mtError, {ui::mbOK});
        // The old text and values are put back and the query reopened, so the user sees the list
        // as it was before the click. ui::Abort then ends the action, the message having been
        // shown already.
        query->SQL.SetText(T);
        restoreParams();
        query->Close();
        query->Open();
        ui::Abort();
    }
}

// Enter is also the shortcut of OK1. Accepting ShortcutOverride tells Qt to deliver the key as a
// normal KeyPress instead of firing the shortcut, and the search runs on that KeyPress alone.
// Without the first step Enter in the panel would accept the list; without the type test the
// search would run twice. Key_Enter is the one on the numeric keypad.
bool TF_PesquisaGlobal::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && watched != this &&
        Panel1->isAncestorOf(qobject_cast<QWidget*>(watched))) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                ui::guarded([this] { Pesquisar2Click(); });
            return true;
        }
    }
    return ui::TForm::eventFilter(watched, event);
}

} // namespace tavro::search
