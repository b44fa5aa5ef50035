#pragma once
// The base forms of the screens of the family.
//
// TF_Global_Form5 is a window with the white tool bar strip along its top; TF_Single_Form5 adds the
// exit button "&Sair", Esc to close (the Esc item of the form's pop-up menu clicks B_Sair) and Enter
// moving from field to field (key preview on).
//
// A descendant screen builds its controls in its constructor inside Client(), adds its own tool
// buttons with ToolBar()->InsertButton(...), and overrides the handlers it needs, running the
// inherited one first:
//
//     class TF_Relatorio : public TF_Single_Form5 {
//     public:
//         explicit TF_Relatorio(ui::FormOwner* owner) : TF_Single_Form5(owner) {
//             setCaption("Relatório");
//             auto* layout = new QVBoxLayout(Client());
//             ...
//         }
//     protected:
//         void FormShow() override { TF_Single_Form5::FormShow(); /* open the data */ }
//         void B_SairClick() override { /* ask first */ TF_Single_Form5::B_SairClick(); }
//     };
//     auto* f = ui::TForm::Create<TF_Relatorio>(owner); // runs FormCreate
//     f->ShowModal();

#include "C_ToolBar.h"
#include "ui_form.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace tavro::framework {

class TF_Global_Form5 : public ui::TForm {
    Q_OBJECT
public:
    explicit TF_Global_Form5(ui::FormOwner* owner = nullptr);
    ~TF_Global_Form5() override;

    TToolBarPanel* ToolBar() const { return Panel_ToolBar; }
    // The area below the tool bar where a descendant puts its controls (it sets its own layout).
    QWidget* Client() const { return client_; }

    TToolBarPanel* Panel_ToolBar;
    QWidget* ToolBar1;
    QFrame* Bevel_Panel;
    QWidget* Panel_TopToolBar;

private:
    QWidget* client_;
};

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(ui::FormOwner* owner = nullptr);
    ~TF_Single_Form5() override;

    QToolButton* B_Sair;
    QMenu* PopupMenu3;
    QAction* Sair1;

    // Closes the form (a modal form thereby ends with mrCancel).
    virtual void B_SairClick();
    // Clicks B_Sair, so that a descendant that changes what leaving means overrides only the button.
    virtual void Sair1Click();

protected:
    // Processes the messages waiting in the application's queue.
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    // Enter moves to the next field (see EnterMovesFocus).
    void FormKeyPress(QChar& key) override;
};

} // namespace tavro::framework
