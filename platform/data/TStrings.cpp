/*
 * Stores each edit in lines_ first and then calls changed(), so a listener reads the new text.
 * Inside an update block changed() only sets a flag, which the outermost EndUpdate() turns into
 * one notification.
 */
#include "TStrings.h"

#include <QRegularExpression>

namespace tavro::data {

void TStrings::changed() {
    if (updating_ > 0) {
        pending_ = true;
        return;
    }
    if (OnChange)
        OnChange();
}

void TStrings::EndUpdate() {
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        pending_ = false;
        changed();
    }
}

void TStrings::SetStrings(int index, const QString& line) {
    lines_[index] = line;
    changed();
}

QString TStrings::Text() const {
    QString text;
    for (const QString& line : lines_)
        text += line + QLatin1Char('\n');
    return text;
}

void TStrings::SetText(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(breaks);
    // The break that ends the last line leaves an empty piece: "a\nb\n" splits into "a", "b" and
    // "", and two lines are kept. Empty text gives an empty list.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    lines_ = lines;
    changed();
}

TStrings& TStrings::operator=(const QStringList& lines) {
    lines_ = lines;
    changed();
    return *this;
}

void TStrings::Add(const QString& line) {
    lines_.append(line);
    changed();
}

void TStrings::Insert(int index, const QString& line) {
    lines_.insert(index, line);
    changed();
}

void TStrings::Delete(int index) {
    lines_.removeAt(index);
    changed();
}

void TStrings::Clear() {
    lines_.clear();
    changed();
}

} // namespace tavro::data
