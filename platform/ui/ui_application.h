#pragma once
// The module's own application object: the exception event every escaped handler error goes to,
// the silent abort, the forms it owns and the plain message box.
//
// It is not the QApplication: the host program owns that one (it must exist before any of this is
// used); this object is the module's, one per loaded module, and keeps its state in static members
// defined in this library (a shared library that links it statically should keep its symbols to
// itself, e.g. with hidden visibility, so that a host linking it too does not share the state).

#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

namespace tavro::ui {

// The silent abort: ends the current action without any message. Application::HandleException
// never shows it and never hands it to OnException.
class EAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operação abortada"; }
};

[[noreturn]] void Abort();

// A form or window operation that is not allowed in the current state (showing a visible form
// modally, showing a form modally twice).
class EInvalidOperation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

using ExceptionEvent = std::function<void(const std::exception&)>;

class TForm;

// Something that owns forms: frees them, the last created first, when it is freed.
class FormOwner {
public:
    FormOwner() = default;
    FormOwner(const FormOwner&) = delete;
    FormOwner& operator=(const FormOwner&) = delete;
    virtual ~FormOwner() = default;

    const std::vector<TForm*>& OwnedForms() const { return owned_; }
    // Frees every owned form (each runs its destroy handler), the last created first.
    void FreeOwnedForms();

private:
    friend class TForm;
    void adopt(TForm* form);
    void disown(TForm* form);
    std::vector<TForm*> owned_;
};

class Application {
public:
    Application() = delete;

    // The exception event. Installed by the module once it is attached to the host; assign nullptr
    // (or call clearOnException) so that no error is routed to a handler whose object was freed.
    static ExceptionEvent OnException;
    static void clearOnException() { OnException = nullptr; }

    // Where every error that escapes a handler ends: a silent abort is dropped; otherwise OnException
    // runs, or the default handler (ShowException) when none is installed. Never throws: an error
    // raised by OnException itself is shown by the default handler.
    static void HandleException(const std::exception& e) noexcept;
    // Inside a catch block: routes the exception being handled (a std::exception or anything else).
    static void HandleCurrentException() noexcept;
    // The default handler: the error's text in a plain message box (error icon, one OK button).
    static void ShowException(const std::exception& e);

    // A Windows-style message box: `flags` combine one MB_ button group and one MB_ICON value; the
    // result is one of the ID values (IDOK 1, IDCANCEL 2, IDYES 6, IDNO 7, ...).
    static int MessageBox(const QString& text, const QString& caption, int flags);

    // Processes the events waiting in the queue (including deferred form releases).
    static void ProcessMessages();

    // Title used as the caption of plain message boxes; the program's name until set.
    static QString Title();
    static void setTitle(const QString& title);

    // The owner of the forms created through CreateForm.
    static FormOwner& Owner();

    // Creates a form owned by the application, stores it in `reference` and runs its create handler.
    // Extra arguments go to T's constructor after the owner.
    template <class T, class... Args> static T* CreateForm(T*& reference, Args&&... args);

    // Frees every form the application owns (the last created first). Forms must be gone before the
    // QApplication is; the module does this when it is released, tests at their end.
    static void DestroyForms() { Owner().FreeOwnedForms(); }

private:
    static QString title_;
};

// Windows-style flags and results of Application::MessageBox.
inline constexpr int MB_OK = 0x00;
inline constexpr int MB_OKCANCEL = 0x01;
inline constexpr int MB_ABORTRETRYIGNORE = 0x02;
inline constexpr int MB_YESNOCANCEL = 0x03;
inline constexpr int MB_YESNO = 0x04;
inline constexpr int MB_RETRYCANCEL = 0x05;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONSTOP = MB_ICONERROR;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

} // namespace tavro::ui

// TForm (and the definition of Application::CreateForm) for every user of the application object.
#include "ui_form.h"
