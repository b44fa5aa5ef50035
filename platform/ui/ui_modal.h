#pragma once
// The modal loops' side of the test hook testing::whileModal (internal to platform/ui).

class QWidget;

namespace tavro::ui::detail {

// Called by every modal loop once its window is visible: when an action is queued, it runs inside the
// loop (at the first turn of the loop). An action that throws closes the window; the error is kept
// for rethrowModalActionError.
void runModalActionWhenShown(QWidget* window);
// Called by a modal loop after it has ended: rethrows the error of an action it ran, if any.
void rethrowModalActionError();

} // namespace tavro::ui::detail
