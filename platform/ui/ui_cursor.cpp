/*
 * Maps the module's cursor values to Qt shapes and keeps the application's override cursor in step
 * with the one value held by Screen().
 */
#include "ui_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace tavro::ui {

namespace {
Qt::CursorShape shapeOf(TCursor cursor) {
    switch (cursor) {
    case crArrow:
        return Qt::ArrowCursor;
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crHourGlass:
    case crSQLWait:
        return Qt::WaitCursor;
    case crNo:
        return Qt::ForbiddenCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    case crDefault:
        break;
    }
    return Qt::ArrowCursor;
}
} // namespace

void TScreen::setCursor(TCursor cursor) {
    // Requests are not counted: setting crSQLWait twice adds one override, and a single crDefault
    // removes it, even if an outer scope still wanted the wait cursor.
    if (cursor == cursor_)
        return;
    // One override cursor at most: replace it, or remove it for the default cursor.
    if (cursor_ != crDefault)
        QGuiApplication::restoreOverrideCursor();
    if (cursor != crDefault)
        QGuiApplication::setOverrideCursor(QCursor(shapeOf(cursor)));
    cursor_ = cursor;
}

TScreen& Screen() {
    static TScreen screen;
    return screen;
}

} // namespace tavro::ui
