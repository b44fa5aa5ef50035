#pragma once
// TF_PesquisaGlobal5Report (form F_PesquisaGlobal5Report, "Pesquisa "): the search of report
// filters. The caller fills parametrosPesquisa and calls Open; the result is the chosen key, or in
// multi-selection mode the ticked keys, as text, or no list when the user cancels.
//
//     F_PesquisaGlobal5Report->parametrosPesquisa.Sql = "select 0 SEL, codigo, descricao from ...";
//     F_PesquisaGlobal5Report->parametrosPesquisa.utilizaMultiplasSelecao = true;
//     if (auto codigos = F_PesquisaGlobal5Report->Open()) ...
//
// In multi-selection mode the statement's first column is SEL (1 ticked, 0 not); an active-flag
// column, when there is one, is the statement's last. At most nine columns are shown.

#include "Variant.h"
#include "search_sql.h"
#include "ui_form.h"

#include <QStringList>

#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;

namespace tavro::data {
class TDataSource;
class TQuery;
class TUpdateSQL;
} // namespace tavro::data

namespace tavro::ui {
class TGridColumn;
class TGridTableView;
struct TGridCustomDrawCell;
} // namespace tavro::ui

namespace tavro::search {

struct TParametrosPesquisa {
    QString Sql;
    data::Variant ResultField = 1;
    data::Variant DefaultField = 2;
    data::Variant DefaultOperator = 3;
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public ui::TForm {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(ui::FormOwner* owner = nullptr);

    TParametrosPesquisa parametrosPesquisa;
    // Set to 1 by Open.
    int Tag = 0;

    // Shows the statement's rows modally. Single selection: one string, the accepted row's column
    // ResultField (1-based). Multi-selection: column ResultField counted after SEL of every ticked
    // row, in the statement's order (a one-row result gives its row, ticked or not). No list when
    // the user cancels or when Open fails before or after the showing. The parameters return to
    // their defaults after every call.
    std::optional<QStringList> Open();
    // The predicate of the word-search dialogs.
    QString Predicado(const QString& operador, const QString& valor) const;
    void InicializaParametros();
    void MontaConsulta();

    data::TQuery* Query;
    data::TUpdateSQL* UPD_Query;
    data::TDataSource* DataSource1;
    QFrame* ToolBar1;
    QToolButton* B_OK;
    QToolButton* B_Cancela;
    QToolButton* B_Localiza;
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
    QFrame* pnlAtivo;
    QCheckBox* chkAtivos;
    QCheckBox* chkInativos;
    ui::TGridTableView* cxGrid1DBTableView1;
    ui::TGridColumn* grdColunSelecionado;
    ui::TGridColumn* cxGrid1DBTableView1Column[9]; // Column2 ... Column10
    ui::TGridColumn* grdAtivo;
    QFrame* pnlMultiplasSelecao;
    QToolButton* b_SelecionarTodos;
    QToolButton* b_DesmarcarTodos;
    QToolButton* b_InverterSelecao;
    QMenu* PopupMenu1;
    QAction* Pesquisar1; // "&Localizar", F3
    QAction* OK1;        // Enter
    QAction* Cancela1;   // Esc
    QMenu* PopupMenu2;
    QAction* Localizar1; // Enter in the search box

    void B_OKClick();
    void B_CancelaClick();
    void OK1Click();
    void Cancela1Click();
    void Pesquisar1Click();
    void Localizar1Click();
    void B_LocalizaClick();
    void chkAtivosClick();
    void chkInativosClick();
    void Word_SearchChange();
    void cxGrid1DBTableView1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();
    void cxGrid1DBTableView1CustomDrawCell(ui::TGridCustomDrawCell& cell);

    inline static const QString kSemSituacao =
        QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !");

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TModoLetra ModoLetra() const;
    // Sets SEL of every row the view shows: to 1, to 0, or to 1 - SEL.
    void MarcaTodos(int modo);
    // Sizes the data columns to their titles and the values on the first screen.
    void AjustaColunas();
    std::optional<QStringList> Resultado();
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

} // namespace tavro::search
