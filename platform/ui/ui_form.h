#pragma once
// TForm: the base of the module's forms, a QDialog with the old form life cycle.
//
// - Create forms with TForm::Create<T>(owner) or Application::CreateForm<T>(reference): after the
//   constructor has built the widgets, the create handler (FormCreate) runs. A form built with a
//   plain `new` gets no create handler.
// - The owner frees its owned forms when it is freed. Ownership is not Qt parenthood: every form is a
//   top-level window, so findChild on a form never reaches into the forms it owns.
// - Free() runs the destroy handler and deletes the form; Release() does the same once the events
//   already waiting have been processed (the safe way for a form to end itself from one of its own
//   handlers). A plain `delete` skips the destroy handler.
// - Handlers are virtual: a descendant overrides FormShow and calls the inherited one first. Each
//   event also has a std::function slot (OnShow, ...) bound to the virtual handler; a form may take
//   a slot away and put it back (an empty slot means no handler).
// - Errors from the create, show, activate and destroy handlers, and from the close handlers while
//   a modal form closes itself, go to Application::HandleException; Show(), Close() and the entry
//   points of descendants let errors propagate to their caller.

#include "ui_application.h"
#include "ui_dialogs.h" // the modal results mrOk, mrCancel, ...

#include <QDialog>
#include <QPointer>

#include <exception>
#include <functional>

class QEventLoop;
class QKeyEvent;

namespace tavro::ui {

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// Whether a control can take the focus: enabled, shown within its window (the window itself may
// still be hidden, as while its show handler runs) and accepting focus.
bool CanFocus(const QWidget* control);

class TForm : public QDialog, public FormOwner {
    Q_OBJECT
public:
    explicit TForm(FormOwner* owner = nullptr);
    ~TForm() override;

    // Builds a T (its constructor takes the owner first), then runs its create handler.
    template <class T, class... Args> static T* Create(FormOwner* owner, Args&&... args);

    FormOwner* Owner() const { return owner_; }

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }

    int ModalResult() const { return modalResult_; }
    // A non-zero result ends a modal showing (unless the close handlers keep the form open).
    void setModalResult(int result);

    // Shows the form modally; returns its modal result once it closes. While it is up the screen
    // cursor is the default one; the cursor in force before comes back afterwards.
    int ShowModal();
    // Shows the form without waiting (the show handler runs when it becomes visible).
    void Show();
    void Hide() { setVisible(false); }
    // A modal form ends with mrCancel; a modeless one asks FormCloseQuery, runs FormClose and hides
    // (caHide), frees itself later (caFree) or stays (caNone).
    void Close();
    // Frees the form once the events already waiting have been processed. Released while shown
    // modally, it is freed after its showing ends.
    void Release();
    // Runs the destroy handler, frees the owned forms and deletes the form. Freed while shown
    // modally, the showing ends (mrCancel) and the form is freed when ShowModal returns.
    void Free();

    bool Visible() const { return isVisible(); }
    bool Modal() const { return modalLoop_ != nullptr || inModal_; }

    // With key preview on, the form's key handlers see each key before the focused control.
    bool KeyPreview() const { return keyPreview_; }
    void setKeyPreview(bool on);

    // The control with the focus inside the form (kept while the window is inactive); setting none
    // takes the focus away from it.
    QWidget* ActiveControl() const { return focusWidget(); }
    void setActiveControl(QWidget* control);
    // Moves the focus to the next (or previous) control in tab order.
    void SelectNext(bool forward = true) { focusNextPrevChild(forward); }

    // Event slots, each bound to the matching virtual handler by the constructor.
    std::function<void()> OnCreate;
    std::function<void()> OnShow;
    std::function<void()> OnActivate;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void(TCloseAction& action)> OnClose;
    std::function<void()> OnDestroy;
    // Key code (Qt::Key); setting it to 0 swallows the key.
    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
    // The character typed: '\r' for Enter, '\x1b' for Esc, '\b' for Backspace, else the key's text.
    // Setting it to QChar() swallows it.
    std::function<void(QChar& key)> OnKeyPress;

    // QDialog entry points, kept consistent with the form's own: exec() is ShowModal(), accept()
    // sets mrOk, reject() and done() end the showing as Close() does.
    int exec() override { return ShowModal(); }
    void accept() override;
    void reject() override;
    void done(int result) override;
    void setVisible(bool visible) override;

protected:
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormCloseQuery(bool& /*canClose*/) {}
    virtual void FormClose(TCloseAction& /*action*/) {}
    virtual void FormDestroy() {}
    virtual void FormKeyDown(int& /*key*/, Qt::KeyboardModifiers /*shift*/) {}
    virtual void FormKeyPress(QChar& /*key*/) {}

    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class Application;
    friend class FormOwner;
    void DoCreate();
    bool CloseQuery();
    void closeModal();
    void activated();
    bool previewKey(QKeyEvent* e);

    FormOwner* owner_ = nullptr;
    int modalResult_ = mrNone;
    QEventLoop* modalLoop_ = nullptr;
    bool inModal_ = false;
    bool keyPreview_ = false;
    bool destroying_ = false;
    bool freeAfterModal_ = false;
    bool releaseAfterModal_ = false;
    bool activeNotified_ = false;
    bool inSetVisible_ = false;
    const QEvent* lastKey_ = nullptr;
    QPointer<QWidget> lastKeyReceiver_;
};

template <class T, class... Args> T* TForm::Create(FormOwner* owner, Args&&... args) {
    T* form = new T(owner, std::forward<Args>(args)...);
    static_cast<TForm*>(form)->DoCreate();
    return form;
}

template <class T, class... Args> T* Application::CreateForm(T*& reference, Args&&... args) {
    T* form = new T(&Owner(), std::forward<Args>(args)...);
    reference = form;
    static_cast<TForm*>(form)->DoCreate();
    return form;
}

} // namespace tavro::ui
