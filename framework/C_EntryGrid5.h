#pragma once
// TF_EntryGrid5: the browse (list) form business list screens inherit.
//
// It brings the tool bar B_Novo, B_Altera, B_Exclui, B_Localiza, B_Pesquisa_Principal (hidden),
// B_Filtro, B_Print and B_Sair with the pop-up menu PopupMenu1 (Novo1 Ins, Altera1 Alt+Enter,
// Exclui1 Ctrl+Del, Filtro1 Ctrl+F, Imprime1 Ctrl+P, Sair1 Alt+F4), the browse query MainTable
// (cached updates, update object UPD_MainTable, data source DS_MainTable), the user's rights
// NO_Insert / NO_Update / NO_Delete read at the first show, the enabling of the commands, ordering by a
// title click, the filter command (criteria kept while the form is open) and the print command.
//
// A descendant screen, in its constructor: sets the caption, fills MainTable->SQL and the statements
// of UPD_MainTable, builds its controls inside Client() and its grid on DS_MainTable, and binds the
// grid's title click to CliqueTitulo / CliqueTituloCxGrid. It overrides the handlers it needs and
// runs the inherited one first:
//
//     void TF_Lista::FormShow() { TF_EntryGrid5::FormShow(); B_LocalizaClick(); }
//     void TF_Lista::B_AlteraClick() {
//         TF_EntryGrid5::B_AlteraClick();
//         F_Detalhe->AlteraRegistro(MainTable);
//         B_LocalizaClick();
//     }
//     void TF_Lista::B_PrintClick() { cxGridTV = grdListaDBTableView1; TF_EntryGrid5::B_PrintClick(); }
//
// Data-set events: MainTable's AfterOpen, AfterPost and AfterDelete reach the virtual
// MainTableAfterOpen / MainTableAfterPost / MainTableAfterDelete; a descendant that needs other
// events of MainTable (BeforePost, AfterScroll) sets them itself.

#include "C_ToolBar.h"
#include "DBTables.h"
#include "ui_form.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace tavro::i18n {
class TsiLang;
}
namespace tavro::ui {
class TDBGrid;
class TDBGridColumn;
class TGridTableView;
class TGridBandedTableView;
class TGridColumn;
} // namespace tavro::ui

namespace tavro::framework {

class TF_FiltroGlobal2;
class TF_Listagem5;

// Copies the rows of one criteria table into another: the target is emptied (closed and opened
// again), then each row of the source is appended with its fields copied by position.
void CopiaRegistros(data::TQuery& Destino, data::TQuery& Origem);

// The statement of an empty criteria table (connector, field, operator, two values) and the
// comment-only statements that make its rows editable in memory.
void PreparaTabelaCriterio(data::TQuery& query, data::TUpdateSQL& update);

// The title-click ordering of a statement: the WHERE marker kept or added, the ORDER BY section
// replaced by "ORDER BY "<field>"" followed by `direction` (empty for none).
void OrdenaSQL(data::TStrings& sql, const QString& fieldName, const QString& direction = {});

class TF_EntryGrid5 : public ui::TForm {
    Q_OBJECT
public:
    explicit TF_EntryGrid5(ui::FormOwner* owner = nullptr);
    ~TF_EntryGrid5() override;

    TToolBarPanel* ToolBar() const { return Panel_ToolBar; }
    // The area below the tool bar where a descendant puts its controls (it sets its own layout).
    QWidget* Client() const { return client_; }

    // --- components
    data::TQuery* MainTable;
    data::TDataSource* DS_MainTable;
    data::TUpdateSQL* UPD_MainTable;
    data::TQuery* Q_Criterio_Filtro2;
    data::TUpdateSQL* Upd_Criterio;
    TToolBarPanel* Panel_ToolBar;
    QToolButton* B_Novo;
    QToolButton* B_Altera;
    QToolButton* B_Exclui;
    QToolButton* B_Localiza;
    QToolButton* B_Pesquisa_Principal;
    QToolButton* B_Filtro;
    QToolButton* B_Print;
    QToolButton* B_Sair;
    QMenu* PopupMenu1;
    QAction* Novo1;
    QAction* Altera1;
    QAction* Exclui1;
    QAction* Filtro1;
    QAction* Imprime1;
    QAction* Sair1;
    i18n::TsiLang* siLang_F_EntryGrid5;

    // --- public fields
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    // The grid the print command lists: the first of the three that is set.
    ui::TDBGrid* Grid = nullptr;
    ui::TGridTableView* cxGridTV = nullptr;
    ui::TGridBandedTableView* cxGridBandTV = nullptr;
    // The filter dialog while the filter command runs.
    TF_FiltroGlobal2* F_FiltroGlobal2 = nullptr;

    // --- handlers (a descendant overrides them and runs the inherited one first)
    virtual void MainTableAfterOpen(data::TDataSet& DataSet);
    virtual void MainTableAfterPost(data::TDataSet& DataSet);
    virtual void MainTableAfterDelete(data::TDataSet& DataSet);
    virtual void Ativa_Desativa_Botoes();
    virtual void B_NovoClick();
    virtual void B_AlteraClick();
    virtual void B_ExcluiClick();
    // Takes the focus away from the control that has it, so that a pending edit is completed and its
    // exit handler runs; descendants then run their query again.
    virtual void B_LocalizaClick();
    virtual void B_FiltroClick();
    virtual void B_PrintClick();
    virtual void B_SairClick();
    virtual void Novo1Click();
    virtual void Altera1Click();
    virtual void Exclui1Click();
    virtual void Filtro1Click();
    virtual void Imprime1Click();
    virtual void Sair1Click();
    // Orders the data set behind the plain grid's column by its field (ascending).
    virtual void CliqueTitulo(ui::TDBGridColumn* Column);
    // Orders the view's query by the column's field, toggling ascending and descending.
    virtual void CliqueTituloCxGrid(ui::TGridTableView* pGrid, ui::TGridColumn* Column);

    // Reads the user's rights into NO_Insert, NO_Update and NO_Delete.
    static void LeDireitos(bool& noInsert, bool& noUpdate, bool& noDelete);

protected:
    // Shows the listing the print command generated (its preview, modally).
    virtual void MostraListagem(TF_Listagem5& listagem);

    void FormCreate() override;
    // Opens Q_Criterio_Filtro2, reads the rights (at the first show), opens MainTable when its
    // parameters are all given, enables the commands.
    void FormShow() override;
    // Drops the kept filter criteria.
    void FormClose(ui::TCloseAction& Action) override;
    // Closes MainTable.
    void FormDestroy() override;
    // Enter moves to the next field (with key preview on).
    void FormKeyPress(QChar& Key) override;

private:
    QWidget* client_;
    bool direitosLidos_ = false;
};

} // namespace tavro::framework
