/*
 * Answers message dialogs from a script and runs queued actions inside modal loops, so that
 * screens can be driven without a user. DialogRecorder works by replacing the dialog hook during
 * its lifetime. Modal actions wait in a process-wide queue; an error one throws is stored until
 * the modal loop has ended and rethrows it.
 */
#include "ui_testing.h"

#include "ui_form.h"
#include "ui_modal.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <stdexcept>

namespace tavro::ui {

namespace {
std::deque<std::function<void(QWidget*)>>& modalActions() {
    static std::deque<std::function<void(QWidget*)>> actions;
    return actions;
}

std::exception_ptr& modalActionError() {
    static std::exception_ptr error;
    return error;
}

void closeWindow(QWidget* window) {
    // TForm is tested first because it is a QDialog as well.
    if (auto* form = qobject_cast<TForm*>(window))
        form->setModalResult(mrCancel);
    else if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->reject();
    else
        window->close();
}
} // namespace

namespace detail {

void runModalActionWhenShown(QWidget* window) {
    if (modalActions().empty())
        return;
    auto action = std::move(modalActions().front());
    // Taken off the queue before it runs, so a modal window opened by the action gets the next
    // one.
    modalActions().pop_front();
    QPointer<QWidget> target(window);
    QTimer::singleShot(0, window, [target, action = std::move(action)] {
        if (!target)
            return;
        try {
            action(target);
        } catch (...) {
            // The error must not unwind through Qt's event loop. The action may already have
            // deleted the window, hence the second check of target.
            modalActionError() = std::current_exception();
            if (target)
                closeWindow(target);
        }
    });
}

void rethrowModalActionError() {
    // Emptying the slot first keeps the error from surfacing again in a later showing.
    if (auto error = std::exchange(modalActionError(), nullptr))
        std::rethrow_exception(error);
}

} // namespace detail

namespace testing {

DialogRecorder::DialogRecorder() {
    previous_ = setDialogHook([this](const DialogRequest& request) { return handle(request); });
}

DialogRecorder::~DialogRecorder() {
    // Recorders must be destroyed in reverse order of creation, or an outdated hook is put back.
    setDialogHook(std::move(previous_));
}

int DialogRecorder::handle(const DialogRequest& request) {
    int result;
    if (!answers_.empty()) {
        result = answers_.front();
        answers_.pop_front();
    } else {
        // With only mrNo scripted, a first Yes/No dialog gives 7 and a second falls back to mbYes,
        // giving 6.
        result = ModalResultOf(DefaultButton(request.buttons));
    }
    shown_.push_back({request, result});
    return result;
}

QStringList DialogRecorder::texts() const {
    QStringList out;
    for (const auto& d : shown_)
        out.append(d.request.text);
    return out;
}

const ShownDialog& DialogRecorder::last() const {
    if (shown_.empty())
        throw std::out_of_range("no dialog was shown");
    // The reference is invalidated by the next recorded dialog or by clear().
    return shown_.back();
}

void whileModal(std::function<void(QWidget*)> action) {
    modalActions().push_back(std::move(action));
}

std::size_t pendingModalActions() {
    return modalActions().size();
}

void clearModalActions() {
    modalActions().clear();
}

} // namespace testing
} // namespace tavro::ui
