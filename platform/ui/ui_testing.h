#pragma once
// Test hooks: answer message dialogs without showing them, and act on modal windows while they are up.
// Part of the library so that the tests of every screen use the same hooks.

#include "ui_dialogs.h"

#include <QStringList>

#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

#include <QWidget>

namespace tavro::ui::testing {

struct ShownDialog {
    DialogRequest request;
    int answer = 0;
};

// While it lives, every message dialog (MessageDlg, ShowMessage, Application::MessageBox, the default
// exception handler) is recorded and answered without a window: with the next scripted answer, or,
// when none is left, with the result of the dialog's default button (OK, else Yes, else Retry, else
// the first). The hook in force before is put back on destruction.
class DialogRecorder {
public:
    DialogRecorder();
    ~DialogRecorder();
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    // Queues answers (modal results: mrYes, mrNo, mrCancel, ...) for the next dialogs, in order.
    void answer(int result) { answers_.push_back(result); }
    void answers(std::initializer_list<int> results) { answers_.insert(answers_.end(), results); }
    // Scripted answers not used yet.
    std::size_t pendingAnswers() const { return answers_.size(); }

    const std::vector<ShownDialog>& shown() const { return shown_; }
    std::size_t count() const { return shown_.size(); }
    // The texts shown, in order.
    QStringList texts() const;
    // The last dialog shown; throws std::out_of_range when none was.
    const ShownDialog& last() const;
    void clear() { shown_.clear(); }

private:
    int handle(const DialogRequest& request);
    std::deque<int> answers_;
    std::vector<ShownDialog> shown_;
    DialogHook previous_;
};

// Queues an action for the next modal window (a form shown with ShowModal, or a real message box):
// the modal loop runs it once the window is visible. The action normally ends the showing (sets a
// modal result, clicks a button); if it throws, the window is closed (mrCancel) and the error comes
// out of ShowModal. Actions are used in the order queued, one per modal window.
void whileModal(std::function<void(QWidget*)> action);
// Typed variant: the window is cast to T (a null pointer if it is not a T).
template <class T> void whileModal(std::function<void(T*)> action) {
    whileModal([action = std::move(action)](QWidget* w) { action(qobject_cast<T*>(w)); });
}
std::size_t pendingModalActions();
void clearModalActions();

} // namespace tavro::ui::testing
