/*
 * Builds the window the screens share: a vertical layout with the tool bar strip above a
 * stretching client area, and on top of that a form with an exit button and a pop-up item bound to
 * Esc. Both ways of leaving end in the virtual B_SairClick(), which closes the form. The base
 * constructor runs first, so the derived one finds the tool bar in place and adds its button to
 * it.
 */
#include "C_Form5.h"

#include "si_lang.h"
#include "ui_handlers.h"

#include <QVBoxLayout>

namespace tavro::framework {

using ui::connectHandler;

TF_Global_Form5::TF_Global_Form5(ui::FormOwner* owner) : ui::TForm(owner) {
    setObjectName(QStringLiteral("F_Global_Form5"));
    setCaption(QStringLiteral("<Inserir um Título>"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The panel's constructor looks up the form's layout and inserts itself at index 0, so the
    // layout has to be installed before this line.
    Panel_ToolBar = new TToolBarPanel(this);
    ToolBar1 = Panel_ToolBar->ToolBar1;
    Bevel_Panel = Panel_ToolBar->Bevel_Panel;
    Panel_TopToolBar = Panel_ToolBar->Panel_TopToolBar;
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("Panel_Client"));
    layout->addWidget(client_, 1);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The tool bar panel has a fixed height of 37, which leaves 210 of the 247 for the client
    // area.
    resize(398, 210 + 37);
    setSizeGripEnabled(false);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

TF_Global_Form5::~TF_Global_Form5() = default;

TF_Single_Form5::TF_Single_Form5(ui::FormOwner* owner) : TF_Global_Form5(owner) {
    setObjectName(QStringLiteral("F_Single_Form5"));
    // A resizable window with the system menu and the minimize box only.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    const QString sair =
        i18n::ModuleText({QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    B_Sair = ToolBar()->AddButton(
        QStringLiteral("B_Sair"), sair,
        i18n::ModuleText({QStringLiteral("Fechar a tela"), QStringLiteral("Cerrar la pantalla"),
                          QStringLiteral("Close the screen")}));
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = AddMenuItem(this, PopupMenu3, QStringLiteral("Sair1"), sair, QKeySequence(Qt::Key_Escape));
    UsePopupMenu(this, PopupMenu3);
    // The lambdas call virtual methods, so a descendant's override runs without being connected
    // again.
    connectHandler(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });
    connectHandler(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });
    setKeyPreview(true);
}

TF_Single_Form5::~TF_Single_Form5() = default;

void TF_Single_Form5::B_SairClick() {
    Close();
}

void TF_Single_Form5::Sair1Click() {
    B_SairClick(); // the button's handler, as a click on it would run
}

void TF_Single_Form5::FormCreate() {
    ui::Application::ProcessMessages();
}

void TF_Single_Form5::FormShow() {}

void TF_Single_Form5::FormDestroy() {}

void TF_Single_Form5::FormKeyPress(QChar& key) {
    EnterMovesFocus(*this, key);
}

} // namespace tavro::framework
