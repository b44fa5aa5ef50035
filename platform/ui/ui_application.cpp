/*
 * Routes errors that escape event handlers to one place, shows plain message boxes and frees owned
 * forms. A callback run through guarded() has its exception caught and passed to
 * HandleCurrentException, which rethrows it to recover its type and gives it to HandleException.
 * From there it goes to OnException or, when none is set, to ShowException, which builds its box
 * through MessageBox and ShowDialog. Abort() uses the same path to end an action silently. The
 * event and title are static state shared by all callers.
 */
#include "ui_application.h"

#include "si_lang.h"
#include "ui_dialogs.h"
#include "ui_handlers.h"

#include <QCoreApplication>

#include <algorithm>

namespace tavro::ui {

void Abort() {
    throw EAbort();
}

// --- form ownership ----------------------------------------------------------------------------

void FormOwner::FreeOwnedForms() {
    // The entry is removed and owner_ cleared before Free, so the list no longer holds the form
    // while it is being freed. Reading back() afresh on each pass keeps the loop valid if freeing
    // one form adopts or disowns others.
    while (!owned_.empty()) {
        TForm* form = owned_.back();
        owned_.pop_back();
        form->owner_ = nullptr;
        form->Free();
    }
}

void FormOwner::adopt(TForm* form) {
    owned_.push_back(form);
}

void FormOwner::disown(TForm* form) {
    std::erase(owned_, form);
}

// --- application -------------------------------------------------------------------------------

ExceptionEvent Application::OnException;
QString Application::title_;

namespace {
QString textOf(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Shown when something that is not a std::exception escapes a handler.
class UnknownException : public std::runtime_error {
public:
    UnknownException()
        : std::runtime_error(
              i18n::ModuleText({QStringLiteral("Erro desconhecido."), QStringLiteral("Error desconocido."),
                                QStringLiteral("Unknown error.")})
                  .toStdString()) {}
};
} // namespace

void Application::HandleException(const std::exception& e) noexcept {
    if (dynamic_cast<const EAbort*>(&e))
        return;
    // An exception leaving this noexcept function would end the program, so even the fallback
    // boxes are wrapped. An EAbort thrown by the handler itself is dropped like any other.
    try {
        if (OnException) {
            // Copy: the handler may replace or clear the event while it runs.
            const ExceptionEvent handler = OnException;
            handler(e);
        } else {
            ShowException(e);
        }
    } catch (const EAbort&) {
    } catch (const std::exception& secondary) {
        try {
            ShowException(secondary);
        } catch (...) {
        }
    } catch (...) {
        try {
            ShowException(UnknownException());
        } catch (...) {
        }
    }
}

void Application::HandleCurrentException() noexcept {
    try {
        // The bare rethrow needs an exception in flight; called outside a catch block it would
        // terminate the program.
        throw;
    } catch (const std::exception& e) {
        HandleException(e);
    } catch (...) {
        HandleException(UnknownException());
    }
}

void Application::ShowException(const std::exception& e) {
    MessageBox(textOf(e), Title(), MB_OK | MB_ICONERROR);
}

int Application::MessageBox(const QString& text, const QString& caption, int flags) {
    DialogRequest request;
    request.kind = DialogRequest::MessageBoxCall;
    request.text = text;
    request.caption = caption;
    // The high hex digit picks the icon and the low one the buttons: MB_YESNO | MB_ICONQUESTION is
    // 0x24, giving 0x20 (mtConfirmation) and 0x04 (mbYesNo). Without an icon flag the type is
    // mtCustom, and an unlisted button group falls back to a single OK.
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        request.type = mtError;
        break;
    case MB_ICONQUESTION:
        request.type = mtConfirmation;
        break;
    case MB_ICONWARNING:
        request.type = mtWarning;
        break;
    case MB_ICONINFORMATION:
        request.type = mtInformation;
        break;
    default:
        request.type = mtCustom;
    }
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        request.buttons = mbOKCancel;
        break;
    case MB_ABORTRETRYIGNORE:
        request.buttons = mbAbortRetryIgnore;
        break;
    case MB_YESNOCANCEL:
        request.buttons = mbYesNoCancel;
        break;
    case MB_YESNO:
        request.buttons = mbYesNo;
        break;
    case MB_RETRYCANCEL:
        request.buttons = {mbRetry, mbCancel};
        break;
    default:
        request.buttons = {mbOK};
    }
    // The ID results share their numbers with the modal results.
    return ShowDialog(request);
}

void Application::ProcessMessages() {
    // Handlers can run inside this call, so the caller's state may have changed when it returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QString Application::Title() {
    return title_.isEmpty() ? QCoreApplication::applicationName() : title_;
}

void Application::setTitle(const QString& title) {
    title_ = title;
}

FormOwner& Application::Owner() {
    // Never destroyed: forms cannot outlive the QApplication, so they are freed by DestroyForms.
    static FormOwner* owner = new FormOwner;
    return *owner;
}

// False means that fn threw, a silent abort included; the error has already been handled by then.
bool guarded(const std::function<void()>& fn) noexcept {
    try {
        fn();
        return true;
    } catch (...) {
        Application::HandleCurrentException();
        return false;
    }
}

} // namespace tavro::ui
