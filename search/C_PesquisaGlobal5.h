#pragma once
// TF_PesquisaGlobal5 (form F_PesquisaGlobal5, "Pesquisa "): the word-search pick list over a
// caller's SELECT statement. Open lists the statement's rows, lets the user narrow them with a
// one-column search and re-order them by a column title, and returns the chosen row's value of one
// column, or Null.
//
//     Variant codigo = F_PesquisaGlobal5->Open(sql, 1, 2, 3, pgWordSearch, QString());
//     if (!codigo.isNull()) ...

#include "pesquisa_palavra.h"

namespace tavro::search {

class TF_PesquisaGlobal5 : public TPesquisaPalavraBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(ui::FormOwner* owner = nullptr);

    // Shows the statement's rows modally. ResultField: 1-based position (ROWID counted) of the
    // column returned; DefaultField: the column preselected in the chooser (ROWID counted);
    // DefaultOperator: the operator preselected (3 is "Contendo"); OrderField: the column to order
    // by at first, empty for none. Returns the value in the column's own type, or Null when the user
    // cancels, closes the window or accepts an empty list.
    data::Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                       pgStyle Style, const QString& OrderField);

    QToolButton* B_Localiza;
    // 1 while a word-search call is up, 0 for a list-only call.
    int Tag = 0;

    void Pesquisar1Click();
    void B_LocalizaClick();
    void Word_SearchChange();
    void QueryAfterOpen();

protected:
    void FormShow() override;
    void AposPesquisa() override;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

} // namespace tavro::search
