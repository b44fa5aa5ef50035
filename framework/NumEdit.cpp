#include "NumEdit.h"

#include "ui_handlers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <cmath>
#include <memory>

namespace tavro::framework {

namespace {

constexpr char16_t kCtrlC = 3;
constexpr char16_t kBackspace = 8;
constexpr char16_t kCtrlV = 22;
constexpr char16_t kCtrlX = 24;

bool isAllowed(QChar c) {
    const char16_t u = c.unicode();
    return u == kCtrlC || u == kBackspace || u == kCtrlV || u == kCtrlX || u == u',' || u == u'-' ||
           u == u'.' || (u >= u'0' && u <= u'9');
}

// The character a key press types, as the old edit received it: Ctrl+letter as its control code,
// keys that type nothing (arrows, Delete, function keys) as none.
QChar typedCharacter(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete)
        return {};
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ControlModifier && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z)
        return QChar(static_cast<char16_t>(event->key() - Qt::Key_A + 1));
    const QString text = event->text();
    return text.isEmpty() ? QChar() : text[0];
}

} // namespace

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
    QLineEdit::setAlignment(FAlignment | Qt::AlignVCenter);
}

TNumEdit::~TNumEdit() = default;

QChar TNumEdit::DecimalSeparator() const {
    const QString point = locale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point[0];
}

void TNumEdit::SetAlignment(Qt::Alignment alignment) {
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    QLineEdit::setAlignment(FAlignment | Qt::AlignVCenter);
    if (hasFocus())
        selectAll();
}

void TNumEdit::SetDecimals(int decimals) {
    const double value = Value();
    FDecimals = std::clamp(decimals, 0, 255);
    setText(FixedText(value));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::SetShowSeparator(bool show) {
    if (show == FShowSeparator)
        return;
    FShowSeparator = show;
    update();
}

double TNumEdit::Value() const {
    const QString t = text();
    if (!objectName().isEmpty() && t == objectName())
        return 0;
    const QChar separator = DecimalSeparator();
    QString work = QStringLiteral("0");
    bool separatorSeen = false;
    for (QChar c : t) {
        if (c >= u'0' && c <= u'9') {
            work += c;
        } else if (c == separator && !separatorSeen) {
            work += u'.';
            separatorSeen = true;
        }
    }
    double value = work.toDouble();
    if (work != QStringLiteral("0") && t.startsWith(u'-'))
        value = -value;
    return value;
}

QString TNumEdit::FixedText(double value) const {
    QString s = QString::number(value, 'f', FDecimals);
    s.replace(u'.', DecimalSeparator());
    return s;
}

void TNumEdit::SetValue(double value) {
    setText(FixedText(value));
    if (hasFocus())
        selectAll();
    update();
}

QString TNumEdit::PaintedText() const {
    if (!FShowSeparator)
        return FixedText(Value());
    QLocale l = locale();
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    return l.toString(Value(), 'f', FDecimals);
}

void TNumEdit::Beep() {
    emit beeped();
    QApplication::beep();
}

bool TNumEdit::InRange() const {
    if (FMaxValue == 0 && FMinValue == 0)
        return true;
    const double v = Value();
    return FMinValue <= v && v <= FMaxValue;
}

bool TNumEdit::WholeTextSelected() const {
    return selectedText().size() == text().size();
}

int TNumEdit::SelStart() const {
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

bool TNumEdit::ClipboardKey(const QKeyEvent* event, QChar key) {
    const char16_t u = key.unicode();
    return u == kCtrlC || u == kCtrlV || u == kCtrlX || event->matches(QKeySequence::Copy) ||
           event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste);
}

void TNumEdit::keyPressEvent(QKeyEvent* event) {
    emit keyDown(event->key(), event->modifiers());
    QChar key = typedCharacter(event);
    const bool clipboard = ClipboardKey(event, key);
    if (key.isNull() && !clipboard) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar original = key;
    if (!key.isNull() && OnKeyPress && !ui::guarded([&] { OnKeyPress(this, key); }))
        key = QChar();
    if (clipboard) {
        // Copy and cut carry the whole selection; a paste goes through the checks of typing.
        if (!original.isNull() && key.isNull()) {
            event->accept();
        } else if (event->matches(QKeySequence::Paste) || key == QChar(kCtrlV)) {
            if (!isReadOnly())
                Paste(QGuiApplication::clipboard()->text());
            event->accept();
        } else {
            QLineEdit::keyPressEvent(event);
        }
        return;
    }

    key = Filtra(key);
    if (key.isNull()) {
        event->accept();
        return;
    }
    if (key == original) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(key), event->isAutoRepeat(),
                      static_cast<ushort>(event->count()));
    QLineEdit::keyPressEvent(&changed);
    event->setAccepted(changed.isAccepted());
}

void TNumEdit::Paste(const QString& text) {
    for (const QChar c : text) {
        // Line breaks and other control characters of the clipboard are no part of a number.
        QChar key = c.unicode() < 32 ? QChar(u'a') : c;
        key = Filtra(key);
        if (!key.isNull())
            insert(QString(key));
    }
}

QChar TNumEdit::Filtra(QChar key) {
    const QChar separator = DecimalSeparator();

    // 1. Only digits, the separators, the sign and the editing control codes; nothing in front of
    //    a minus sign, and no decimal separator without decimals.
    if (!key.isNull()) {
        if (key == u'.' || key == u',')
            key = separator;
        const bool accepted = isAllowed(key) &&
                              (Value() >= 0 || cursorPosition() != 0 || hasSelectedText() || key == u'-') &&
                              !(key == separator && FDecimals == 0);
        if (!accepted) {
            Beep();
            key = QChar();
        }
    }
    // 2. The minus key toggles the sign, unless it replaces the whole text.
    if (key == u'-' && !WholeTextSelected()) {
        const int caret = cursorPosition();
        const qsizetype before = text().size();
        const double value = Value();
        if (value > 0)
            setText(u'-' + text());
        else if (value < 0)
            setText(text().mid(1));
        setCursorPosition(std::max(0, caret + static_cast<int>(text().size() - before)));
        key = QChar();
    }
    // 3. A second separator only moves the caret behind the first; a new one leaves at most
    //    Decimals digits behind it, counted from the start of the selection, and goes in there.
    if (!key.isNull() && key == separator) {
        const qsizetype existing = text().indexOf(separator);
        if (existing >= 0 && !WholeTextSelected()) {
            deselect();
            setCursorPosition(static_cast<int>(existing + 1));
            key = QChar();
        } else if (!WholeTextSelected() && SelStart() + FDecimals < text().size()) {
            const int start = SelStart();
            setText(text().left(start + FDecimals));
            setCursorPosition(start);
        }
    }
    // 4. In a full decimal part typing overwrites, and at its end it is refused.
    if (!key.isNull() && key != QChar(kBackspace)) {
        const qsizetype sep = text().indexOf(separator);
        const int caret = cursorPosition();
        if (sep >= 0 && caret > sep && !hasSelectedText() && text().size() - sep - 1 >= FDecimals) {
            if (caret < text().size()) {
                setText(text().left(text().size() - 1));
                setCursorPosition(caret);
            } else {
                Beep();
                key = QChar();
            }
        }
    }
    return key;
}

void TNumEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The menu's paste goes through the checks of typing as Ctrl+V does.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    if (QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
        disconnect(paste, &QAction::triggered, nullptr, nullptr);
        connect(paste, &QAction::triggered, this, [this] { Paste(QGuiApplication::clipboard()->text()); });
    }
    menu->exec(event->globalPos());
}

void TNumEdit::dropEvent(QDropEvent* event) {
    // A dropped text is typed in at the drop position, through the same checks.
    if (!event->mimeData()->hasText() || isReadOnly()) {
        event->ignore();
        return;
    }
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    Paste(event->mimeData()->text());
    event->acceptProposedAction();
}

void TNumEdit::focusInEvent(QFocusEvent* event) {
    setText(FixedText(Value()));
    QLineEdit::focusInEvent(event);
    emit entered();
    selectAll();
    selectAfterMouseFocus_ = event->reason() == Qt::MouseFocusReason;
}

void TNumEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window taking over (a dialog, a pop-up menu) is no leaving of the field.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        update();
        return;
    }
    if (InRange()) {
        update();
        emit exited();
        return;
    }
    if (OnOutOfRange)
        ui::guarded([this] { OnOutOfRange(this); });
    else
        Beep();
    // The focus may not be taken back while it is on its way out; do it once it has left.
    QTimer::singleShot(0, this, [this] {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    });
}

void TNumEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    if (selectAfterMouseFocus_ && event->button() == Qt::LeftButton)
        selectAll();
    selectAfterMouseFocus_ = false;
}

void TNumEdit::paintEvent(QPaintEvent* event) {
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    r = r.marginsRemoved(textMargins());
    r.adjust(2, 0, -2, 0); // the edit's own horizontal margin around its text
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.setClipRect(r);
    painter.drawText(r, static_cast<int>((FAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                     PaintedText());
}

} // namespace tavro::framework
