#pragma once
// TF_PesquisaGlobal (form F_PesquisaGlobal, "Pesquisa "): the first pick list. The caller writes
// its statement into Query (with the parameter :WordSearch where the search text goes, compared
// with LIKE against the upper-case column), sets ResultField and WordSearch and calls Open:
//
//     F_PesquisaGlobal->Query->SQL.SetText("select ... where upper(descricao) like :WordSearch");
//     F_PesquisaGlobal->ResultField = 1;
//     F_PesquisaGlobal->WordSearch = true;
//     Variant codigo = F_PesquisaGlobal->Open();
//     if (!codigo.isNull()) descricao = F_PesquisaGlobal->GetResults(2);

#include "Variant.h"
#include "ui_form.h"

#include <vector>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;

namespace tavro::data {
class TDataSource;
class TQuery;
} // namespace tavro::data

namespace tavro::ui {
class TDBGrid;
class TDBGridColumn;
} // namespace tavro::ui

namespace tavro::search {

class TF_PesquisaGlobal : public ui::TForm {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(ui::FormOwner* owner = nullptr);

    // 1-based position of the result column Open returns.
    int ResultField = 1;
    // Show the search panel and fill the parameter WordSearch.
    bool WordSearch = false;

    // Shows the statement of Query modally; the value of column ResultField of the accepted row,
    // or Null when the user cancels or closes the window.
    data::Variant Open();
    // Column `index` (1-based) of the row accepted by the last Open that ended with OK; Null outside
    // the columns of that row or before any accepted call.
    data::Variant GetResults(int index) const;
    // Re-orders the query behind the grid by the column, ascending, then descending at the next
    // click on the same column. Works on any grid whose dataset is a query.
    void OrdenaGrid(ui::TDBGrid* grid, ui::TDBGridColumn* column);

    // The parameter value for a typed text in a mode: upper case, without its outer blanks, with
    // "%" around it ("Conteúdo"), after it ("Iniciado por") or before it ("Finalizado por").
    QString ValorWordSearch() const;

    data::TQuery* Query;
    data::TDataSource* DataSource1;
    QFrame* ToolBar1;
    QToolButton* B_OK;
    QToolButton* B_Cancela;
    QFrame* Panel1;
    QLabel* Label1;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QLabel* Label2;
    QLineEdit* Word_Search;
    QToolButton* B_Pesquisa;
    ui::TDBGrid* DBGrid1;
    QMenu* PopupMenu1;
    QAction* Pesquisar1; // F3
    QAction* OK1;        // Enter
    QAction* Cancela1;   // Esc
    QMenu* PopupMenu2;
    QAction* Pesquisar2; // "&Localizar", Enter in the search panel

    void B_PesquisaClick();
    void Pesquisar1Click();
    void Pesquisar2Click();
    void B_OKClick();
    void B_CancelaClick();
    void DBGrid1DblClick();
    void OK1Click();
    void Cancela1Click();
    void DBGrid1TitleClick(ui::TDBGridColumn* column);

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<data::Variant> Results;
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;

} // namespace tavro::search
