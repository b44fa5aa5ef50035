/*
 * Drives a form through creation, showing, modal waiting, closing and freeing, and previews its
 * keys. ShowModal() spins a local event loop; on a modal form Close(), accept() and done() merely
 * store a result through setModalResult(), and the close handlers run afterwards in closeModal(),
 * which can reset the result to mrNone and so keep the form up. Free() and Release() on a modal
 * form set flags that ShowModal() acts on once its loop has ended. destroying_ turns repeated
 * freeing into a no-op.
 */
#include "ui_form.h"

#include "ui_cursor.h"
#include "ui_handlers.h"
#include "ui_modal.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFocusEvent>
#include <QKeyEvent>

namespace tavro::ui {

namespace {
// The id is registered on the first call and then reused, so Release() and event() compare the
// same type.
QEvent::Type releaseEventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// The character a key press types, as the key handlers see it; a null QChar for keys that type none.
QChar characterOf(const QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(u'\r');
    case Qt::Key_Escape:
        return QChar(0x1b);
    case Qt::Key_Backspace:
        return QChar(0x08);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QChar();
    default:
        break;
    }
    // Control characters are not printable and give a null QChar: Ctrl+A, whose text is '\x01',
    // reaches OnKeyDown but not OnKeyPress.
    const QString text = e->text();
    if (text.isEmpty() || !text.front().isPrint())
        return QChar();
    return text.front();
}
} // namespace

bool CanFocus(const QWidget* control) {
    return control && control->isEnabled() && control->isVisibleTo(control->window()) &&
           control->focusPolicy() != Qt::NoFocus;
}

TForm::TForm(FormOwner* owner) : owner_(owner) {
    if (owner_)
        owner_->adopt(this);
    // The lambdas call the virtual handlers when an event fires, not now, so overrides of a
    // descendant are reached once it is fully built.
    OnCreate = [this] { FormCreate(); };
    OnShow = [this] { FormShow(); };
    OnActivate = [this] { FormActivate(); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };
    OnDestroy = [this] { FormDestroy(); };
    OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
    OnKeyPress = [this](QChar& key) { FormKeyPress(key); };
}

TForm::~TForm() {
    // Set before the owned forms go, so that a Free(), Release() or close event reaching this form
    // during teardown does nothing.
    destroying_ = true;
    FreeOwnedForms();
    if (owner_)
        owner_->disown(this);
    // The loop lives in ShowModal()'s frame, which finds its QPointer null after this exit and
    // leaves the members alone.
    if (modalLoop_)
        modalLoop_->exit();
}

void TForm::DoCreate() {
    if (OnCreate)
        guarded(OnCreate);
}

// --- showing -----------------------------------------------------------------------------------

void TForm::setVisible(bool visible) {
    // The show handler runs before the window appears. inSetVisible_ stops a handler that itself
    // calls Show() from starting OnShow a second time.
    if (visible && !isVisible() && !inSetVisible_) {
        inSetVisible_ = true;
        if (OnShow)
            guarded(OnShow);
        inSetVisible_ = false;
    }
    if (!visible)
        activeNotified_ = false;
    QDialog::setVisible(visible);
}

void TForm::Show() {
    if (isVisible())
        raise(); // already up: bring it to the front
    setVisible(true);
    activateWindow();
    activated();
}

void TForm::activated() {
    if (activeNotified_ || !isVisible())
        return;
    // Set before the handler, so Show() and a WindowActivate event for the same activation run
    // OnActivate once; hiding or deactivating the window clears it.
    activeNotified_ = true;
    if (OnActivate)
        guarded(OnActivate);
}

int TForm::ShowModal() {
    if (Modal() || isVisible())
        throw EInvalidOperation("Cannot make a visible window modal");
    QPointer<TForm> self(this);
    const TCursor savedCursor = Screen().Cursor();
    Screen().setCursor(crDefault);
    // Both are set before setVisible(): a Close() inside the show handler then sees a modal form,
    // and the result it stores survives, so the loop below skips exec() and goes straight to
    // closeModal().
    inModal_ = true;
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    setVisible(true);
    if (self && isVisible()) {
        activateWindow();
        activated();
        detail::runModalActionWhenShown(this);
    }

    QEventLoop loop;
    // Repeats until a result survives the close handlers. With mrOk (1) stored, exec() returns and
    // closeModal() runs; if OnClose answers caNone the result is 0 again and the loop waits anew.
    while (self && !freeAfterModal_) {
        if (modalResult_ == mrNone) {
            modalLoop_ = &loop;
            loop.exec(QEventLoop::DialogExec);
            if (!self)
                break;
            modalLoop_ = nullptr;
        }
        if (freeAfterModal_)
            break;
        if (modalResult_ != mrNone) {
            closeModal();
            if (modalResult_ != mrNone)
                break;
        }
    }
    Screen().setCursor(savedCursor);
    // The form was deleted during the loop: no member may be read, and the caller gets mrCancel
    // unless a queued action left an error.
    if (!self) {
        detail::rethrowModalActionError();
        return mrCancel;
    }

    // Modal() must be false before the freeing below, otherwise Free() and Release() would only
    // set their flags again. The result is copied first because Free() deletes the form.
    modalLoop_ = nullptr;
    inModal_ = false;
    setVisible(false);
    setWindowModality(Qt::NonModal);
    const int result = modalResult_;
    if (freeAfterModal_) {
        Free();
    } else if (releaseAfterModal_) {
        releaseAfterModal_ = false;
        Release();
    }
    detail::rethrowModalActionError();
    return result;
}

void TForm::setModalResult(int result) {
    modalResult_ = result;
    // Without a running loop, as in the show or close handlers, the value is only stored and
    // ShowModal() reads it afterwards.
    if (result != mrNone && modalLoop_)
        modalLoop_->exit(result);
}

// --- closing -----------------------------------------------------------------------------------

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(canClose);
    return canClose;
}

// A modal form closing itself: errors of its close handlers are shown and keep it open.
void TForm::closeModal() {
    try {
        // Starting from caNone makes a refused query keep the form open. Once the query agrees,
        // anything but caNone ends the showing, caMinimize included.
        TCloseAction action = caNone;
        if (CloseQuery()) {
            action = caHide;
            if (OnClose)
                OnClose(action);
        }
        if (action == caNone)
            modalResult_ = mrNone;
        else if (action == caFree)
            releaseAfterModal_ = true;
    } catch (...) {
        modalResult_ = mrNone;
        Application::HandleCurrentException();
    }
}

void TForm::Close() {
    // The query and OnClose are not run here; ShowModal() runs them through closeModal() after its
    // loop exits.
    if (Modal()) {
        setModalResult(mrCancel);
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(action);
    switch (action) {
    case caNone:
        break;
    case caHide:
        setVisible(false);
        break;
    case caMinimize:
        showMinimized();
        break;
    case caFree:
        // Deferred rather than immediate, since Close() may have been called from one of the
        // form's own handlers.
        Release();
        break;
    }
}

void TForm::accept() {
    if (Modal())
        setModalResult(mrOk);
    else
        Close();
}

void TForm::reject() {
    Close();
}

void TForm::done(int result) {
    // QDialog::Rejected is 0, the same as mrNone, and would not end the showing, so it becomes
    // mrCancel (2).
    if (Modal())
        setModalResult(result == QDialog::Rejected ? mrCancel : result);
    else
        Close();
}

void TForm::closeEvent(QCloseEvent* e) {
    // The window's close button and QWidget::close(): the form decides through Close().
    e->ignore();
    if (!destroying_)
        guarded([this] { Close(); });
}

// --- freeing -----------------------------------------------------------------------------------

void TForm::Release() {
    if (destroying_)
        return;
    if (Modal()) {
        releaseAfterModal_ = true;
        return;
    }
    QCoreApplication::postEvent(this, new QEvent(releaseEventType()));
}

void TForm::Free() {
    if (destroying_)
        return;
    if (Modal()) {
        freeAfterModal_ = true;
        if (modalLoop_)
            modalLoop_->exit();
        return;
    }
    // Set first so that a Free() or Release() inside the destroy handler returns at once. The
    // handler runs here, not in the destructor, while the descendant and the owned forms still
    // exist.
    destroying_ = true;
    if (OnDestroy)
        guarded(OnDestroy);
    FreeOwnedForms();
    delete this;
}

// --- events and keys ---------------------------------------------------------------------------

bool TForm::event(QEvent* e) {
    if (e->type() == releaseEventType()) {
        // The form may have been shown modally between the post and the delivery; freeing then
        // waits for ShowModal().
        if (Modal())
            releaseAfterModal_ = true;
        else
            Free(); // deletes this; nothing below may touch the form
        return true;
    }
    if (e->type() == QEvent::WindowActivate)
        activated();
    else if (e->type() == QEvent::WindowDeactivate)
        activeNotified_ = false;
    return QDialog::event(e);
}

void TForm::keyPressEvent(QKeyEvent* e) {
    // Esc does not close a form by itself (a form binds it to its own command); Enter still presses
    // a button made the default one.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TForm::setKeyPreview(bool on) {
    if (on == keyPreview_)
        return;
    keyPreview_ = on;
    // The filter sits on the application, so it sees events of other windows too; eventFilter()
    // drops those whose receiver is outside this form.
    if (on)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool TForm::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyRelease) {
        // A later key event may be allocated at the same address, so the remembered pointer is
        // forgotten once a key is released.
        lastKey_ = nullptr;
        return false;
    }
    if (e->type() != QEvent::KeyPress || !keyPreview_ || !watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (receiver->window() != this)
        return false;
    // A key the focused control left unhandled travels on to its parents: preview it only once.
    if (e == lastKey_ && lastKeyReceiver_ && receiver->isAncestorOf(lastKeyReceiver_))
        return false;
    lastKey_ = e;
    lastKeyReceiver_ = receiver;
    return previewKey(static_cast<QKeyEvent*>(e));
}

// Returns true when the key is swallowed (a handler cleared it or failed).
bool TForm::previewKey(QKeyEvent* e) {
    if (OnKeyDown) {
        // The handler gets a copy: setting 0 swallows the key, while any other change does not
        // alter what the control receives.
        int key = e->key();
        if (!guarded([&] { OnKeyDown(key, e->modifiers()); }) || key == 0)
            return true;
    }
    QChar ch = characterOf(e);
    if (!ch.isNull() && OnKeyPress) {
        if (!guarded([&] { OnKeyPress(ch); }) || ch.isNull())
            return true;
    }
    return false;
}

void TForm::setActiveControl(QWidget* control) {
    if (control) {
        control->setFocus(Qt::OtherFocusReason);
        return;
    }
    QWidget* focused = focusWidget();
    if (!focused)
        return;
    if (focused->hasFocus()) {
        focused->clearFocus();
    } else {
        // The window is not the active one (no real focus to lose): the control still leaves, as it
        // would on screen, so that what it holds is completed.
        focused->clearFocus();
        // Sent synchronously, so the control's focus-out work is done on return; with this reason
        // a QLineEdit can emit editingFinished, which a window deactivation would not cause.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(focused, &out);
    }
}

} // namespace tavro::ui
