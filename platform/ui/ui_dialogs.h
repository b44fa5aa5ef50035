#pragma once
// Message dialogs: MessageDlg, ShowMessage and (in ui_application.h) Application::MessageBox.
//
// Each one is a real QMessageBox with Portuguese button texts ("&Sim", "&Não", "OK", "Cancelar",
// ...), unless a dialog hook is installed: then no window appears and the hook gives the answer
// (tests install one through testing::DialogRecorder).

#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

namespace tavro::ui {

// Results of a modal showing and of message dialogs.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 8;
inline constexpr int mrNoToAll = 9;
inline constexpr int mrYesToAll = 10;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp
};

// A set of buttons: {mbYes, mbNo}, or TMsgDlgButtons() << mbOK.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons) {
        for (auto b : buttons)
            bits_ |= 1u << b;
    }
    constexpr TMsgDlgButtons& operator<<(TMsgDlgBtn b) {
        bits_ |= 1u << b;
        return *this;
    }
    constexpr bool contains(TMsgDlgBtn b) const { return (bits_ & (1u << b)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr bool operator==(const TMsgDlgButtons&) const = default;
    // The buttons in the order they are shown (the order of TMsgDlgBtn).
    std::vector<TMsgDlgBtn> list() const;

private:
    unsigned bits_ = 0;
};

inline constexpr TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The modal result a button gives (mbOK -> mrOk, mbYes -> mrYes, ...; mbHelp -> mrNone).
int ModalResultOf(TMsgDlgBtn button);
// The button Enter presses: OK, else Yes, else Retry, else the first one.
TMsgDlgBtn DefaultButton(TMsgDlgButtons buttons);
// The text of a button in the module's language ("&Sim", "&Não", "OK", "Cancelar", ...).
QString ButtonCaption(TMsgDlgBtn button);
// The caption of a dialog type in the module's language ("Aviso", "Erro", "Informação",
// "Confirmação"); empty for mtCustom, which shows the application's title.
QString DialogTypeCaption(TMsgDlgType type);

// Shows a message; returns the modal result of the button pressed (mrNone when closed otherwise
// and no button stands for cancelling). helpContext is accepted and kept, no help is shown.
int MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// A message with one OK button, no icon and the application's title as caption.
void ShowMessage(const QString& msg);

// Everything a message dialog is asked to show.
struct DialogRequest {
    enum Kind { MessageDlgCall, ShowMessageCall, MessageBoxCall };
    Kind kind = MessageDlgCall;
    QString text;
    QString caption;
    TMsgDlgType type = mtCustom;
    TMsgDlgButtons buttons;
    int helpContext = 0;
};

// A hook that answers dialogs instead of showing them; it returns the modal result. Returns the
// previous hook; an empty hook shows real dialogs again.
using DialogHook = std::function<int(const DialogRequest&)>;
DialogHook setDialogHook(DialogHook hook);

// Shows a request as a real dialog or hands it to the hook; every dialog of the module ends here.
int ShowDialog(const DialogRequest& request);

} // namespace tavro::ui
