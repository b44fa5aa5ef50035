/*
 * Sends synthetic key presses and releases straight to one widget. typeText gets the code for each
 * character from keyFor, while pressKey takes the code, modifiers and text from its caller.
 * sendEvent delivers before it returns, so the events can live on the stack and each press is
 * handled before its release.
 */
#pragma once
// Typing into widgets the way a keyboard does: key events that carry their text, so that
// characters outside ASCII arrive as well.

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tavro::test {

inline int keyFor(QChar c) {
    if (c.isDigit())
        return Qt::Key_0 + c.digitValue();
    // Qt::Key_A has the value of 'A', so the sum is the upper-case character's own code: 'c' gives
    // 0x43 and 'ç' gives 0xC7, which is Key_Ccedilla.
    if (c.isLetter())
        return Qt::Key_A + (c.toUpper().unicode() - u'A');
    switch (c.unicode()) {
    case u'-':
        return Qt::Key_Minus;
    case u',':
        return Qt::Key_Comma;
    case u'.':
        return Qt::Key_Period;
    case u'\b':
        return Qt::Key_Backspace;
    case u'\r':
        return Qt::Key_Return;
    default:
        return Qt::Key_unknown;
    }
}

inline void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, keyFor(c), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, keyFor(c), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

inline void pressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                     const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &release);
}

} // namespace tavro::test
