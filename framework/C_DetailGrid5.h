#pragma once
// TF_DetailGrid5: the record form business detail screens inherit.
//
// A browse form creates its detail form once (owned by the browse form) and hands it its own browse
// query on every call; the detail form edits the current record of that query through its cached
// updates and writes it in a transaction of its own:
//
//     F_Detalhe = ui::TForm::Create<TF_Detalhe>(this);  // in the browse form's FormCreate
//     F_Detalhe->AlteraRegistro(MainTable);             // edit (read-only for a user with NO_Update)
//     F_Detalhe->NovoRegistro(MainTable);               // insert
//     F_Detalhe->ConsultaRegistro(MainTable);           // view
//     F_Detalhe->ExcluiRegistro(MainTable, true, 0);    // ask, then delete
//
// A descendant screen builds its controls inside Client() in its constructor (data-aware controls
// bound to the browse form's DS_MainTable), and overrides the handlers it needs, running the
// inherited one first:
//
//     void TF_Detalhe::FormShow() { TF_DetailGrid5::FormShow(); /* open the detail rows */ }
//     void TF_Detalhe::B_GravaClick() { /* post own rows */ TF_DetailGrid5::B_GravaClick(); }
//
// The save (Grava): a transaction is started unless one is open; MainTable is posted, its cached
// update applied, OnCommit(false) called and the transaction committed; only then is the cache
// cleared. On any failure the transaction is rolled back, MainTable is put back into edit with the
// values as typed, and the error goes on. Closing with unsaved changes asks IDS_1 (Yes saves, No
// discards, Cancel stays).
//
// The read-only view (AlteraRegistro for a user with NO_Update): every tool button and menu item of
// the form but B_Sair and Sair1 is disabled, plain DB grids, grid table views and data-aware
// controls are read-only; nothing can be saved. NovoRegistro gives them their states back.

#include "C_ToolBar.h"
#include "DBTables.h"
#include "ui_form.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <vector>

namespace tavro::i18n {
class TsiLang;
}
namespace tavro::ui {
class TDBGridColumn;
}

namespace tavro::framework {

class TF_DetailGrid5 : public ui::TForm {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(ui::FormOwner* owner = nullptr);
    ~TF_DetailGrid5() override;

    TToolBarPanel* ToolBar() const { return Panel_ToolBar; }
    // The area below the tool bar where a descendant puts its controls (it sets its own layout).
    QWidget* Client() const { return client_; }

    // --- components
    TToolBarPanel* Panel_ToolBar;
    QToolButton* B_Novo;
    QToolButton* B_Grava;
    QToolButton* B_Sair;
    QMenu* PopupMenu1;
    QAction* Novo1;
    QAction* Grava1;
    QAction* Sair1;
    // For the descendants' detail grids (grid->addActions(PopupMenu2->actions())); no handlers here.
    QMenu* PopupMenu2;
    QAction* Adiciona1;
    QAction* Modifica1;
    QAction* Exclui1;
    i18n::TsiLang* siLang_F_DetailGrid5;

    // --- public fields
    // The browse query handed to the last entry call (not owned).
    data::TQuery* MainTable = nullptr;
    // The control that receives the focus on every show.
    QPointer<QWidget> FirstTabField;
    // Called inside the save or delete transaction, after the cached updates were applied and before
    // the commit: false after a save, true after a deletion.
    std::function<void(bool)> OnCommit;
    // Not called by the framework.
    std::function<void()> OnCancel;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    // --- entry operations
    virtual void NovoRegistro(data::TQuery* MTable);
    virtual void AlteraRegistro(data::TQuery* MTable);
    virtual void ConsultaRegistro(data::TQuery* MTable);
    // Deletes the current record when the answer (asked when Pergunta, else Retorno) is mrYes (6).
    virtual void ExcluiRegistro(data::TQuery* MTable, bool Pergunta, int Retorno);

    // --- steps
    void Novo();
    void Altera();
    void Grava();
    void Cancela();
    // Completes the focused data-aware edit: its text reaches its field and its exit handler runs
    // exactly once (an error of the handler goes on; the focus comes back to the control).
    void ExecutaOnExit();
    virtual void CliqueTitulo(ui::TDBGridColumn* Column);

    // Whether the form shows its record in the read-only view now.
    bool ReadOnlyView() const { return readOnlyView_; }

    // --- handlers (a descendant overrides them and runs the inherited one first)
    virtual void B_NovoClick();
    virtual void B_GravaClick();
    virtual void B_SairClick();
    virtual void Novo1Click();
    virtual void Grava1Click();
    virtual void Sair1Click();

protected:
    // OnCommit and OnCancel do nothing; FirstTabField := the active control.
    void FormCreate() override;
    // Focuses FirstTabField when it can take the focus.
    void FormShow() override;
    // Enters the read-only view when one is due.
    void FormActivate() override;
    // Offers to save unsaved changes.
    void FormClose(ui::TCloseAction& Action) override;
    void FormKeyPress(QChar& Key) override;

private:
    struct TSavedObject {
        QPointer<QObject> SavedObject;
        QString SavedClass;
        bool Enabled = false;
        bool ReadOnly = false;
        std::function<void()> OnShow;
    };
    void LeDireitos();
    bool direitosLidos_ = false;
    void EntraSomenteLeitura();
    void RestauraObjetos();
    void CancelaPendente();
    void MostraModal();

    QWidget* client_;
    std::vector<TSavedObject> SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
    bool readOnlyView_ = false;
};

} // namespace tavro::framework
