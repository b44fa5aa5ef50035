/*
 * Builds modal message dialogs and turns the button pressed into a modal result. MessageDlg and
 * ShowMessage fill in a DialogRequest and pass it to ShowDialog, which gives it to the installed
 * hook or, without one, to showReal for a QMessageBox. The button set decides the default and
 * cancel buttons, while captions are chosen by language through ModuleText. The hook is the one
 * piece of state kept between calls.
 */
#include "ui_dialogs.h"

#include "ui_application.h"
#include "ui_modal.h"

#include "si_lang.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <map>

namespace tavro::ui {

namespace {
// A function-local static is built on first use, so the hook can be set or read during static
// initialisation elsewhere.
DialogHook& hook() {
    static DialogHook h;
    return h;
}

QMessageBox::Icon iconOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QMessageBox::Warning;
    case mtError:
        return QMessageBox::Critical;
    case mtInformation:
        return QMessageBox::Information;
    case mtConfirmation:
        return QMessageBox::Question;
    case mtCustom:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole roleOf(TMsgDlgBtn button) {
    switch (button) {
    case mbYes:
    case mbYesToAll:
    case mbAll:
        return QMessageBox::YesRole;
    case mbNo:
    case mbNoToAll:
        return QMessageBox::NoRole;
    case mbOK:
        return QMessageBox::AcceptRole;
    case mbCancel:
    case mbAbort:
        return QMessageBox::RejectRole;
    case mbHelp:
        return QMessageBox::HelpRole;
    case mbRetry:
    case mbIgnore:
        break;
    }
    return QMessageBox::ActionRole;
}

// The button that stands for cancelling (Esc, closing the window): Cancel, else No, else OK.
const TMsgDlgBtn* cancelButton(TMsgDlgButtons buttons) {
    // Static because the function returns a pointer into this array, which must outlive the call.
    // Yes and No give No; Abort, Retry and Ignore give null, as none of them is listed here.
    static const TMsgDlgBtn order[] = {mbCancel, mbNo, mbOK};
    for (const auto& b : order)
        if (buttons.contains(b))
            return &b;
    return nullptr;
}

int showReal(const DialogRequest& request) {
    QMessageBox box(iconOf(request.type), request.caption, request.text);
    box.setWindowModality(Qt::ApplicationModal);
    // Links each Qt button to its own value, since several share a role (Yes, YesToAll and All are
    // all YesRole) and the role alone could not tell which was clicked.
    std::map<QAbstractButton*, TMsgDlgBtn> shown;
    // Default and cancel are chosen separately: for Yes, No and Cancel, Enter starts on Yes and
    // Esc means Cancel. With OK alone, both are the same button.
    const TMsgDlgBtn defaultButton = DefaultButton(request.buttons);
    const TMsgDlgBtn* cancel = cancelButton(request.buttons);
    for (TMsgDlgBtn b : request.buttons.list()) {
        QPushButton* button = box.addButton(ButtonCaption(b), roleOf(b));
        shown[button] = b;
        if (b == defaultButton)
            box.setDefaultButton(button);
        if (cancel && b == *cancel)
            box.setEscapeButton(button);
    }
    // Must come before exec(), which blocks until the box is closed.
    detail::runModalActionWhenShown(&box);
    box.exec();
    const auto it = shown.find(box.clickedButton());
    if (it != shown.end())
        return ModalResultOf(it->second);
    // Reached when the clicked button is not in the map, for example when there is none; the
    // result is then that of the cancel button, or mrNone if the set has no such button.
    return cancel ? ModalResultOf(*cancel) : mrNone;
}
} // namespace

std::vector<TMsgDlgBtn> TMsgDlgButtons::list() const {
    std::vector<TMsgDlgBtn> out;
    // Walks the enum values from mbYes to mbHelp, so the result is in enum order whatever order
    // the set was written in. A button added outside that range would never be listed or shown.
    for (int b = mbYes; b <= mbHelp; ++b)
        if (contains(TMsgDlgBtn(b)))
            out.push_back(TMsgDlgBtn(b));
    return out;
}

int ModalResultOf(TMsgDlgBtn button) {
    switch (button) {
    case mbYes:
        return mrYes;
    case mbNo:
        return mrNo;
    case mbOK:
        return mrOk;
    case mbCancel:
        return mrCancel;
    case mbAbort:
        return mrAbort;
    case mbRetry:
        return mrRetry;
    case mbIgnore:
        return mrIgnore;
    case mbAll:
        return mrAll;
    case mbNoToAll:
        return mrNoToAll;
    case mbYesToAll:
        return mrYesToAll;
    case mbHelp:
        break;
    }
    // Help has no modal result of its own and gives mrNone, as does a value outside the enum.
    return mrNone;
}

TMsgDlgBtn DefaultButton(TMsgDlgButtons buttons) {
    // The order here is the priority: OK before Yes before Retry, so Abort, Retry and Ignore give
    // Retry. A set with none of the three uses its first button in enum order, and an empty set
    // gives mbOK.
    for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
        if (buttons.contains(b))
            return b;
    const auto all = buttons.list();
    return all.empty() ? mbOK : all.front();
}

QString ButtonCaption(TMsgDlgBtn button) {
    switch (button) {
    case mbYes:
        return i18n::ModuleText({QStringLiteral("&Sim"), QStringLiteral("&Sí"), QStringLiteral("&Yes")});
    case mbNo:
        return i18n::ModuleText({QStringLiteral("&Não"), QStringLiteral("&No"), QStringLiteral("&No")});
    case mbOK:
        return QStringLiteral("OK");
    case mbCancel:
        return i18n::ModuleText(
            {QStringLiteral("Cancelar"), QStringLiteral("Cancelar"), QStringLiteral("Cancel")});
    case mbAbort:
        return i18n::ModuleText(
            {QStringLiteral("&Abortar"), QStringLiteral("&Abortar"), QStringLiteral("&Abort")});
    case mbRetry:
        return i18n::ModuleText(
            {QStringLiteral("&Repetir"), QStringLiteral("&Reintentar"), QStringLiteral("&Retry")});
    case mbIgnore:
        return i18n::ModuleText(
            {QStringLiteral("&Ignorar"), QStringLiteral("&Ignorar"), QStringLiteral("&Ignore")});
    case mbAll:
        return i18n::ModuleText({QStringLiteral("&Todos"), QStringLiteral("&Todos"), QStringLiteral("&All")});
    case mbNoToAll:
        return i18n::ModuleText(
            {QStringLiteral("N&ão para todos"), QStringLiteral("N&o a todos"), QStringLiteral("N&o to All")});
    case mbYesToAll:
        return i18n::ModuleText({QStringLiteral("Sim para t&odos"), QStringLiteral("Sí a t&odos"),
                                 QStringLiteral("Yes to A&ll")});
    case mbHelp:
        return i18n::ModuleText(
            {QStringLiteral("A&juda"), QStringLiteral("A&yuda"), QStringLiteral("&Help")});
    }
    return QString();
}

QString DialogTypeCaption(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return i18n::ModuleText(
            {QStringLiteral("Aviso"), QStringLiteral("Advertencia"), QStringLiteral("Warning")});
    case mtError:
        return i18n::ModuleText({QStringLiteral("Erro"), QStringLiteral("Error"), QStringLiteral("Error")});
    case mtInformation:
        return i18n::ModuleText(
            {QStringLiteral("Informação"), QStringLiteral("Información"), QStringLiteral("Information")});
    case mtConfirmation:
        return i18n::ModuleText(
            {QStringLiteral("Confirmação"), QStringLiteral("Confirmación"), QStringLiteral("Confirmation")});
    case mtCustom:
        break;
    }
    return QString();
}

DialogHook setDialogHook(DialogHook h) {
    // The old hook is handed back so that a caller can put it back when done. Passing an empty
    // hook makes ShowDialog use real boxes again.
    DialogHook previous = std::move(hook());
    hook() = std::move(h);
    return previous;
}

int ShowDialog(const DialogRequest& request) {
    // The hook's return value becomes the dialog's result unchanged, so it has to be a modal
    // result such as mrYes, not a button value.
    if (hook())
        return hook()(request);
    return showReal(request);
}

int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
    DialogRequest request;
    request.kind = DialogRequest::MessageDlgCall;
    request.text = msg;
    request.type = type;
    // mtCustom has no caption of its own (DialogTypeCaption returns an empty string for it), so
    // the application title is used.
    request.caption = type == mtCustom ? Application::Title() : DialogTypeCaption(type);
    // An empty set would give a box without any of our buttons, so it becomes a single OK.
    request.buttons = buttons.empty() ? TMsgDlgButtons{mbOK} : buttons;
    request.helpContext = helpContext;
    return ShowDialog(request);
}

void ShowMessage(const QString& msg) {
    DialogRequest request;
    request.kind = DialogRequest::ShowMessageCall;
    request.text = msg;
    request.type = mtCustom;
    request.caption = Application::Title();
    request.buttons = {mbOK};
    ShowDialog(request);
}

} // namespace tavro::ui
