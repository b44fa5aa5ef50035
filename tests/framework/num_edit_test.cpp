/*
 * Tests a numeric line edit: which characters it takes and where it puts them, how it reads and
 * writes numbers, and what it does on gaining and losing focus. Most tests build a real active
 * window with the edit and a second field, because focus changes trigger the reformatting and the
 * range check. Tables of cases drive typing, clipboard and range, and each refused character or
 * value is counted through the beeped signal. The expected texts use a comma for decimals and a
 * dot for thousands, so the tests need a locale that does the same.
 */
#include "NumEdit.h"
#include "widget_helpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using tavro::framework::TNumEdit;
using tavro::test::typeText;

namespace {

// A window with the edit and a second field to move the focus to.
struct EditWindow {
    // Declared before the two fields, which are created with it as their parent and are deleted by
    // it.
    QWidget window;
    TNumEdit* edit = new TNumEdit(&window);
    QLineEdit* other = new QLineEdit(&window);
    int beeps = 0;

    EditWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        QObject::connect(edit, &TNumEdit::beeped, [this] { ++beeps; });
        window.show();
        window.activateWindow();
        // Qt gives the keyboard focus only within an active window, so without this wait the focus
        // checks below would depend on timing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void focusEdit() {
        edit->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    // Moves the focus as the Tab key would. The second round handles events posted during the
    // first, so that work put off until after the loss of focus is done before the test looks.
    void leaveEdit() {
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

struct TypingCase {
    int decimals;
    const char* text;
    // Ignored when selStart is 0 or more, as the selection then decides where typing starts.
    int caret;
    int selStart; // -1: nothing selected
    int selLength;
    const char* typed;
    const char* expected;
    int expectedCaret;
    // Expected number of refused characters, one beep for each.
    int beeps;
};

class NumEditTyping : public ::testing::TestWithParam<TypingCase> {};

TEST_P(NumEditTyping, FiltersAndPlacesTypedCharacters) {
    const TypingCase& c = GetParam();
    EditWindow w;
    w.edit->SetDecimals(c.decimals);
    // The focus comes before the text, because gaining it rewrites the text with fixed decimals:
    // "12" set earlier would already be "12,00".
    w.focusEdit();
    w.edit->setText(QString::fromUtf8(c.text));
    if (c.selStart >= 0)
        w.edit->setSelection(c.selStart, c.selLength);
    else
        w.edit->setCursorPosition(c.caret);
    typeText(w.edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(w.edit->text(), QString::fromUtf8(c.expected))
        << "typing '" << c.typed << "' into '" << c.text << "'";
    EXPECT_EQ(w.edit->cursorPosition(), c.expectedCaret);
    EXPECT_EQ(w.beeps, c.beeps);
}

// Two rows traced: "12345" with the caret at 1 and a typed comma becomes "1,2345" and is cut to
// two decimals, "1,23". "--" in front of "12" first gives "-12" with the caret at 1, then "12"
// with the caret back at 0. Where a separator already exists, as in "12,5", typing another only
// moves the caret behind it, to 3.
INSTANTIATE_TEST_SUITE_P(
    Table, NumEditTyping,
    ::testing::Values(
        // digits, then the separator and a full decimal part
        TypingCase{2, "", 0, -1, 0, "123,45", "123,45", 6, 0},
        TypingCase{2, "123,45", 6, -1, 0, "6", "123,45", 6, 1},
        // behind the separator of a full decimal part typing overwrites: the last decimal drops out
        TypingCase{2, "123,45", 4, -1, 0, "9", "123,94", 5, 0},
        TypingCase{2, "123", 3, -1, 0, ".", "123,", 4, 0}, TypingCase{2, "12,5", 1, -1, 0, ".", "12,5", 3, 0},
        TypingCase{2, "12,5", 1, -1, 0, ",", "12,5", 3, 0},
        // a new separator leaves at most Decimals digits behind it
        TypingCase{2, "12345", 1, -1, 0, ",", "1,23", 2, 0}, TypingCase{2, "12,34", 0, 0, 5, ",", ",", 1, 0},
        // ... counted from the start of a partial selection, which the separator replaces
        TypingCase{2, "12345", 0, 1, 2, ",", "1,23", 2, 0}, TypingCase{0, "12", 2, -1, 0, ",", "12", 2, 1},
        TypingCase{0, "12", 2, -1, 0, ".", "12", 2, 1},
        // the minus key toggles the sign
        TypingCase{2, "12", 2, -1, 0, "-", "-12", 3, 0}, TypingCase{2, "-12", 3, -1, 0, "-", "12", 2, 0},
        TypingCase{2, "12", 0, -1, 0, "--", "12", 0, 0}, TypingCase{2, "0", 1, -1, 0, "-", "0", 1, 0},
        TypingCase{2, "12", 0, 0, 2, "-", "-", 1, 0},
        // nothing in front of a minus sign
        TypingCase{2, "-12", 0, -1, 0, "5", "-12", 0, 1}, TypingCase{2, "-12", 1, -1, 0, "5", "-512", 2, 0},
        TypingCase{2, "-12", 0, 0, 1, "5", "512", 1, 0},
        // letters and Enter are refused
        TypingCase{2, "12", 2, -1, 0, "a", "12", 2, 1}, TypingCase{2, "12", 2, -1, 0, "\r", "12", 2, 1},
        // Backspace in a full decimal part deletes only the character before the caret
        TypingCase{2, "123,45", 5, -1, 0, "\b", "123,5", 4, 0},
        TypingCase{2, "12,34", 3, 3, 2, "9", "12,9", 4, 0}));

struct ClipboardCase {
    int decimals;
    const char* text;
    int selStart; // -1: the caret at `caret`, nothing selected
    int selLength;
    int caret;
    QKeySequence::StandardKey key;
    // Put on the clipboard before the key is pressed. For copy and cut it is a marker: if "x" is
    // still there afterwards, nothing was written.
    const char* clipboardBefore;
    const char* expected;
    const char* clipboardAfter;
    int beeps;
};

class NumEditClipboard : public ::testing::TestWithParam<ClipboardCase> {};

// Copy and cut carry the whole selection and leave the decimals alone; a paste is typed in through
// the same checks as the keyboard.
TEST_P(NumEditClipboard, CarriesTheWholeSelectionAndChecksPastes) {
    const ClipboardCase& c = GetParam();
    EditWindow w;
    w.edit->SetDecimals(c.decimals);
    w.focusEdit();
    w.edit->setText(QString::fromUtf8(c.text));
    if (c.selStart >= 0)
        w.edit->setSelection(c.selStart, c.selLength);
    else
        w.edit->setCursorPosition(c.caret);
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clipboardBefore));
    // Takes the first key combination of the platform's shortcut, so the test presses the real
    // keys instead of calling copy, cut or paste.
    const QKeyCombination combination = QKeySequence(c.key)[0];
    QTest::keyClick(w.edit, combination.key(), combination.keyboardModifiers());
    EXPECT_EQ(w.edit->text(), QString::fromUtf8(c.expected));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8(c.clipboardAfter));
    EXPECT_EQ(w.beeps, c.beeps);
}

// Cutting 4 characters from position 2 of "123,45" takes "3,45" and leaves "12", without filling
// up decimals. Pasting "9,999" enters "9,99" and beeps once for the last 9. Pasting "3.5" over the
// selected "12" gives "3,5", as the dot is turned into the separator just as when typed.
INSTANTIATE_TEST_SUITE_P(
    Table, NumEditClipboard,
    ::testing::Values(
        // the caret in a full decimal part: copying changes nothing
        ClipboardCase{2, "123,45", -1, 0, 4, QKeySequence::Copy, "x", "123,45", "x", 0},
        ClipboardCase{2, "123,45", 0, 6, 0, QKeySequence::Copy, "x", "123,45", "123,45", 0},
        ClipboardCase{2, "123,45", 2, 4, 0, QKeySequence::Cut, "x", "12", "3,45", 0},
        ClipboardCase{2, "123,45", -1, 0, 5, QKeySequence::Cut, "x", "123,45", "x", 0},
        // a pasted letter is refused with a beep; a pasted decimal part stops at its Decimals digits
        ClipboardCase{2, "", -1, 0, 0, QKeySequence::Paste, "7a8", "78", "7a8", 1},
        ClipboardCase{2, "", -1, 0, 0, QKeySequence::Paste, "9,999", "9,99", "9,999", 1},
        ClipboardCase{2, "12", 0, 2, 0, QKeySequence::Paste, "3.5", "3,5", "3.5", 0}));

// Two characters outside ASCII give two beeps and leave the text alone. The table cases above are
// registered under "Table/NumEditTyping", so a filter for "NumEditTyping.*" finds only the plain
// tests.
TEST(NumEditTyping, AccentedCharactersAreRefused) {
    EditWindow w;
    w.focusEdit();
    w.edit->setText("1");
    w.edit->setCursorPosition(1);
    typeText(w.edit, QString::fromUtf8("çã"));
    EXPECT_EQ(w.edit->text(), "1");
    EXPECT_EQ(w.beeps, 2);
}

TEST(NumEditTyping, OnKeyPressSeesTheCharacterFirstAndMayDropIt) {
    EditWindow w;
    QString seen;
    // The handler gets the character by reference, and setting it to a null character drops it. Of
    // "17." the 7 is lost, and the dot is seen as typed, before the edit turns it into a comma;
    // the result is "1,".
    w.edit->OnKeyPress = [&](TNumEdit*, QChar& key) {
        seen += key;
        if (key == u'7')
            key = QChar();
    };
    w.focusEdit();
    w.edit->setText("");
    typeText(w.edit, "17.");
    EXPECT_EQ(seen, "17.");
    EXPECT_EQ(w.edit->text(), "1,");
}

TEST(NumEditValue, IsReadBackFromTheText) {
    TNumEdit edit;
    // The control's own name as its text has to read as 0, although it contains a digit.
    edit.setObjectName("NumEdit1");
    // Reading never fails: dots are skipped as thousands separators, a minus counts only at the
    // front ("12-3" is 123), a second comma is ignored ("1,2,3" is 1.23), and text without a
    // number is 0.
    const std::pair<const char*, double> cases[] = {
        {"1.234,56", 1234.56}, {"-0,5", -0.5}, {"12-3", 123.0}, {"-", 0.0},  {"", 0.0},
        {"NumEdit1", 0.0},     {"12,", 12.0},  {"1,2,3", 1.23}, {"abc", 0.0}};
    for (const auto& [text, value] : cases) {
        edit.setText(QString::fromUtf8(text));
        EXPECT_DOUBLE_EQ(edit.Value(), value) << text;
    }
}

TEST(NumEditValue, WritesFixedDecimalsWithTheLocaleSeparator) {
    TNumEdit edit;
    edit.SetValue(1234.5);
    EXPECT_EQ(edit.text(), "1234,50");
    // Changing the decimals rewrites the text at once. 1234.5 without decimals becomes "1235", so
    // a half is rounded up here and not to the even 1234.
    edit.SetDecimals(0);
    EXPECT_EQ(edit.text(), "1235");
    // The text set by hand is what SetDecimals reads back, so "7,25" becomes "7,250" and the
    // earlier 1235 plays no part.
    edit.setText("7,25");
    edit.SetDecimals(3);
    EXPECT_EQ(edit.text(), "7,250");
    edit.SetValue(-0.5);
    EXPECT_EQ(edit.text(), "-0,500");
}

TEST(NumEditFocus, UnfocusedPaintingHasSeparatorsAndFocusShowsTheFixedTextSelected) {
    EditWindow w;
    w.edit->SetValue(1234.5);
    w.leaveEdit();
    // The thousands separator exists only in what is painted, and only while ShowSeparator is on.
    EXPECT_EQ(w.edit->PaintedText(), "1.234,50");
    w.edit->SetShowSeparator(false);
    EXPECT_EQ(w.edit->PaintedText(), "1234,50");

    // Set while the edit has no focus. Gaining it reads the text as a number, writes it back with
    // two decimals and no thousands separator, and selects it all so that typing replaces it.
    w.edit->setText("1.234,5");
    w.focusEdit();
    EXPECT_EQ(w.edit->text(), "1234,50");
    EXPECT_EQ(w.edit->selectedText(), "1234,50");
}

TEST(NumEditFocus, UnfocusedControlPaintsItsDisplayText) {
    EditWindow w;
    w.edit->SetValue(1234.5);
    w.leaveEdit();
    // The text held does not change with ShowSeparator; only the painting does.
    const QImage withSeparators = w.edit->grab().toImage();
    w.edit->SetShowSeparator(false);
    const QImage plain = w.edit->grab().toImage();
    EXPECT_EQ(w.edit->text(), "1234,50");
    // Compares the pixels, which shows that the painting really uses the display text; PaintedText
    // alone would not prove that.
    EXPECT_NE(withSeparators, plain);
}

struct RangeCase {
    double min;
    double max;
    const char* text;
    bool passes;
};

class NumEditRange : public ::testing::TestWithParam<RangeCase> {};

// A value out of range holds the focus: no exited signal, one beep, and the whole text selected
// for retyping. A value in range leaves with one exited signal and no beep.
TEST_P(NumEditRange, ChecksTheRangeOnLeaving) {
    const RangeCase& c = GetParam();
    EditWindow w;
    w.edit->SetMinValue(c.min);
    w.edit->SetMaxValue(c.max);
    int exits = 0;
    QObject::connect(w.edit, &TNumEdit::exited, [&] { ++exits; });
    w.focusEdit();
    w.edit->setText(QString::fromUtf8(c.text));
    w.leaveEdit();
    EXPECT_EQ(exits, c.passes ? 1 : 0);
    EXPECT_EQ(w.beeps, c.passes ? 0 : 1);
    EXPECT_EQ(w.edit->hasFocus(), !c.passes);
    if (!c.passes) {
        EXPECT_EQ(w.edit->selectedText(), w.edit->text());
    }
}

// Both limits belong to the range, so 0 and 10 pass and -1 and 11 do not. With both limits at 0
// there is no check at all, which is why -5 and 99999 pass.
INSTANTIATE_TEST_SUITE_P(Table, NumEditRange,
                         ::testing::Values(RangeCase{0, 10, "11", false}, RangeCase{0, 10, "10", true},
                                           RangeCase{0, 10, "0", true}, RangeCase{0, 10, "-1", false},
                                           RangeCase{0, 0, "-5", true}, RangeCase{0, 0, "99999", true}));

TEST(NumEditRange, OnOutOfRangeReplacesTheBeep) {
    EditWindow w;
    w.edit->SetMaxValue(10);
    TNumEdit* sender = nullptr;
    // With a handler set, the edit calls it instead of beeping. The focus still comes back, so the
    // handler cannot let the value through merely by being there.
    w.edit->OnOutOfRange = [&](TNumEdit* e) { sender = e; };
    w.focusEdit();
    w.edit->setText("11");
    w.leaveEdit();
    EXPECT_EQ(sender, w.edit);
    EXPECT_EQ(w.beeps, 0);
    EXPECT_TRUE(w.edit->hasFocus());
}

// The edit also loses the focus when another window becomes active, but that must not start the
// range check: 11 is above the maximum of 10, yet there is no beep and no exited signal.
TEST(NumEditRange, AnotherWindowTakingOverIsNoLeaving) {
    EditWindow w;
    w.edit->SetMaxValue(10);
    int exits = 0;
    QObject::connect(w.edit, &TNumEdit::exited, [&] { ++exits; });
    w.focusEdit();
    w.edit->setText("11");
    QWidget dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QApplication::processEvents();
    EXPECT_EQ(w.beeps, 0);
    EXPECT_EQ(exits, 0);
    // The edit has not pulled the activation back to its own window.
    EXPECT_TRUE(dialog.isActiveWindow());
}

TEST(NumEditMouse, ClickIntoTheUnfocusedControlSelectsAll) {
    EditWindow w;
    w.edit->SetValue(42);
    w.leaveEdit();
    // The click lands near the left edge, where it would normally just place the caret. The full
    // selection shows that gaining the focus by mouse selects everything, as gaining it by Tab
    // does.
    QTest::mouseClick(w.edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, w.edit->height() / 2));
    EXPECT_TRUE(w.edit->hasFocus());
    EXPECT_EQ(w.edit->selectedText(), "42,00");
    // A second click on the focused control just places the caret.
    QTest::mouseClick(w.edit, Qt::LeftButton, Qt::NoModifier,
                      QPoint(w.edit->width() - 3, w.edit->height() / 2));
    EXPECT_FALSE(w.edit->hasSelectedText());
}

} // namespace
