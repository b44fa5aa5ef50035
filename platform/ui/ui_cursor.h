#pragma once
// The screen cursor: Screen().setCursor(crSQLWait) while a statement runs, crDefault afterwards.
// ScreenCursor sets a cursor for a scope and puts the default one back on every exit.

namespace tavro::ui {

enum TCursor : int {
    crDefault = 0,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crHourGlass = -11,
    crNo = -12,
    crSQLWait = -17,
    crHandPoint = -21,
};

class TScreen {
public:
    TCursor Cursor() const { return cursor_; }
    // Shows `cursor` over every window of the program (an override cursor); crDefault removes it.
    void setCursor(TCursor cursor);

private:
    TCursor cursor_ = crDefault;
};

TScreen& Screen();

class ScreenCursor {
public:
    explicit ScreenCursor(TCursor cursor = crSQLWait) { Screen().setCursor(cursor); }
    ~ScreenCursor() { Screen().setCursor(crDefault); }
    ScreenCursor(const ScreenCursor&) = delete;
    ScreenCursor& operator=(const ScreenCursor&) = delete;
};

} // namespace tavro::ui
