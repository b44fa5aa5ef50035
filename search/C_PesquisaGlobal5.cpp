/*
 * Supplies the word-search pick list with a search button in the tool bar, an optional first
 * ordering and immediate acceptance of a single hit. Open prepares the query and the panel,
 * records the kind of call in Tag for FormShow, and converts the modal result with Resultado.
 * Whenever Query opens, QueryAfterOpen hides the ROWID columns again.
 */
#include "C_PesquisaGlobal5.h"

#include "DBTables.h"
#include "grid_db_grid.h"
#include "search_widgets.h"
#include "ui_handlers.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace tavro::search {

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

// DefaultOperator counts positions in this list, so "Iniciado" is 1, "Contendo" 3 and "<>" 9;
// reordering it would change what callers preselect.
TF_PesquisaGlobal5::TF_PesquisaGlobal5(ui::FormOwner* owner)
    : TPesquisaPalavraBase(owner, {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                                   QStringLiteral("Contendo"), QStringLiteral("="), QStringLiteral("<"),
                                   QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
                                   QStringLiteral("<>")}) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    resize(540, 438);

    B_Localiza =
        BotaoFerramenta("B_Localiza", QStringLiteral("&Localizar"), QStringLiteral("Localiza um registro"));
    B_Localiza->setEnabled(false);
    toolLayout_->addWidget(B_Localiza);
    toolLayout_->addStretch();

    EnterPesquisa(Word_Search);
    // Hooked to the query rather than called from Open, so it also covers the reopening after a
    // search or a sort.
    Query->AfterOpen = [this](data::TDataSet&) { QueryAfterOpen(); };

    ui::connectHandler(B_Localiza, &QToolButton::clicked, this, &TF_PesquisaGlobal5::B_LocalizaClick);
    ui::connectHandler(Pesquisar1, &QAction::triggered, this, &TF_PesquisaGlobal5::Pesquisar1Click);
    ui::connectHandler(Word_Search, &QLineEdit::textChanged, this, &TF_PesquisaGlobal5::Word_SearchChange);
}

data::Variant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField,
                                       int DefaultOperator, pgStyle Style, const QString& OrderField) {
    MontaConsulta(SQL, OrderField);
    if (Style == pgWordSearch) {
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        PreparaEscolha(DefaultField, DefaultOperator, true);
        // Has to be set before ShowModal, since FormShow chooses the focus by it.
        Tag = 1;
    } else {
        B_Localiza->setVisible(false);
        Panel1->setVisible(false);
        Pesquisar1->setEnabled(false);
        Tag = 0;
    }
    // Closes Query after Resultado has produced the return value, or when ShowModal throws.
    struct CloseQuery {
        data::TQuery* query;
        ~CloseQuery() { query->Close(); }
    } closeQuery{Query};
    const int result = ShowModal();
    return Resultado(result, ResultField);
}

void TF_PesquisaGlobal5::FormShow() {
    TPesquisaPalavraBase::FormShow();
    widgets::Traduz(this);
    // With the panel hidden the text box cannot take the focus, so a list-only call starts in the
    // grid.
    if (Tag == 1) {
        Word_Search->setFocus();
        widgets::SelecionaTexto(Word_Search);
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::Pesquisar1Click() {
    B_LocalizaClick();
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
    ExecutaPesquisa();
}

// When the search leaves exactly one row, the form accepts it without waiting for the user.
void TF_PesquisaGlobal5::AposPesquisa() {
    if (UmUnicoRegistro(*Query))
        B_OKClick();
}

// Governs the button alone; Pesquisar1 stays usable with an empty box.
void TF_PesquisaGlobal5::Word_SearchChange() {
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

// Compares field names in upper case, so "rowid" is hidden as well. The field stays in the query
// and still counts in ResultField; EndUpdate is called when at least one column was changed.
void TF_PesquisaGlobal5::QueryAfterOpen() {
    bool hidden = false;
    for (int i = 0; i < DBGrid1->ColumnCount(); ++i)
        if (DBGrid1->Columns(i).FieldName.toUpper() == QLatin1String("ROWID")) {
            DBGrid1->Columns(i).Visible = false;
            hidden = true;
        }
    if (hidden)
        DBGrid1->EndUpdate();
}

} // namespace tavro::search
