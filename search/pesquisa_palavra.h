#pragma once
// What the two word-search dialogs (TF_PesquisaGlobal5 and its twin TF_PesquisaGlobal2) share: the
// query with its marker lines, the read-only grid, the search panel with its column and operator
// choosers and letter-case mode, the tool buttons, the search that runs the statement again with
// its WHERE line, and the re-ordering by a clicked title.

#include "Variant.h"
#include "search_sql.h"
#include "ui_form.h"

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace tavro::data {
class TDataSource;
class TQuery;
} // namespace tavro::data

namespace tavro::ui {
class TDBGrid;
class TDBGridColumn;
} // namespace tavro::ui

namespace tavro::search {

class TPesquisaPalavraBase : public ui::TForm {
    Q_OBJECT
public:
    data::TQuery* Query;
    data::TDataSource* DataSource1;
    QFrame* ToolBar1;
    QToolButton* B_OK;
    QToolButton* B_Cancela;
    QFrame* Panel1;
    QLabel* Label1;
    QComboBox* ComboBox1;
    QLabel* Label2;
    QComboBox* ComboBox2;
    QLabel* Label3;
    QLineEdit* Word_Search;
    QGroupBox* GroupBox1;
    QRadioButton* RadioMaiuscula;
    QRadioButton* RadioMinuscula;
    QRadioButton* RadioIdentico;
    ui::TDBGrid* DBGrid1;
    QMenu* PopupMenu1;
    QAction* Pesquisar1; // F3
    QAction* OK1;        // Enter
    QAction* Cancela1;   // Esc
    QMenu* PopupMenu2;
    QAction* Localizar1; // Enter in the search box (the whole search panel in the twin)

    // The letter-case mode the radios select.
    TModoLetra ModoLetra() const;
    // The predicate that follows the column expression in the search's WHERE line.
    QString Predicado(const QString& operador, const QString& valor) const {
        return search::Predicado(operador, valor);
    }

    void B_OKClick();
    void B_CancelaClick();
    void DBGrid1DblClick();
    void OK1Click();
    void Cancela1Click();
    void Localizar1Click();
    void DBGrid1TitleClick(ui::TDBGridColumn* column);

protected:
    // `operadores` are the operator chooser's items, in order.
    TPesquisaPalavraBase(ui::FormOwner* owner, const QStringList& operadores);

    // Open's common steps: the statement layout (with an ORDER BY line for a non-empty orderField),
    // opened unfiltered.
    void MontaConsulta(const QString& sql, const QString& orderField);
    // Fills the column chooser with the result's column names and selects the defaults; with
    // `semRowid` the last ROWID entry is removed after the selection.
    void PreparaEscolha(int DefaultField, int DefaultOperator, bool semRowid);
    // The value of result column `resultField` (1-based) of the current row, after OK; Null
    // otherwise.
    data::Variant Resultado(int modalResult, int resultField);

    // The search: the WHERE line rebuilt from the choosers and the search text, the statement run
    // again. The ordering after the ORDER BY marker stays.
    void ExecutaPesquisa();
    // After a search has opened the statement (single-hit test of TF_PesquisaGlobal5).
    virtual void AposPesquisa() {}

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Controls whose Enter runs the search (the search box, or the whole panel in the twin).
    void EnterPesquisa(QWidget* control);
    QToolButton* BotaoFerramenta(const char* name, const QString& caption, const QString& hint);

    QVBoxLayout* layout_;
    QHBoxLayout* toolLayout_;
    QHBoxLayout* panelLayout_;
};

} // namespace tavro::search
