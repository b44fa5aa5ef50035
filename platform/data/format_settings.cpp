/*
 * Turns dates and numbers into text and back, mostly under one settings object shared by the whole
 * process. The locale-style routines read that object at each call, so a change made through
 * setFormatSettings shows in the next conversion; the ISO pair ignores it and keeps the fixed
 * database layout. Dates read from text leave through wallClock, which labels them UTC without
 * shifting them. The readers that return an optional hold the parsing rules, and the throwing
 * readers only turn their nullopt into std::invalid_argument.
 */
#include "format_settings.h"

#include <QRegularExpression>

#include <cmath>
#include <stdexcept>

namespace tavro::data {

namespace {

// Built on the first call from the default QLocale of that moment. Changing the default locale
// afterwards has no effect here; setFormatSettings is the way to replace the contents.
FormatSettings& current() {
    static FormatSettings settings = FormatSettings::fromLocale(QLocale());
    return settings;
}

// The length of the run of character c starting at i.
qsizetype runLength(const QString& text, qsizetype i) {
    // Case is ignored, so "Yyyy" is one run of four. The caller must pass i below text.size(); the
    // result is then at least 1, which is what keeps the loop of formatDateTime moving forward.
    const QChar c = text[i].toLower();
    qsizetype n = 0;
    while (i + n < text.size() && text[i + n].toLower() == c)
        ++n;
    return n;
}

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// Reads count ASCII digits from at; false when one of them is not a digit.
bool asciiDigits(const QString& text, qsizetype at, qsizetype count, int& value) {
    // The caller guarantees that at + count stays within the text. On false, value may hold the
    // digits read so far, so it counts only when the result is true.
    value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        // QChar::isDigit would also accept the decimal digits of other scripts, for which c - u'0'
        // gives no digit value.
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

// The layouts the database keeps ("yyyy-MM-dd", "yyyy-MM-dd hh:mm", "yyyy-MM-dd hh:mm:ss" and
// fractions of a second) read without the pattern: every row of a date column comes through here.
// False when the text has some other shape; the pattern then decides.
bool readPlainIso(const QString& text, std::optional<QDateTime>& result) {
    const qsizetype size = text.size();
    // Ten characters hold a date, sixteen add hours and minutes, nineteen or more add seconds. The
    // test also keeps the fixed positions read below inside the text.
    if (size != 10 && size != 16 && size < 19)
        return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!asciiDigits(text, 0, 4, year) || text[4] != u'-' || !asciiDigits(text, 5, 2, month) ||
        text[7] != u'-' || !asciiDigits(text, 8, 2, day))
        return false;
    if (size > 10) {
        if ((text[10] != u' ' && text[10] != u'T') || !asciiDigits(text, 11, 2, hour) || text[13] != u':' ||
            !asciiDigits(text, 14, 2, minute))
            return false;
        if (size > 16) {
            if (text[16] != u':' || !asciiDigits(text, 17, 2, second))
                return false;
            if (size > 19) {
                int fraction = 0;
                // Twenty characters would be a point with no digit after it, so a fraction needs
                // at least 21.
                if (size == 20 || text[19] != u'.')
                    return false;
                // The fraction is checked for digits and then dropped: "14:05:37.250" reads as
                // 14:05:37.
                for (qsizetype i = 20; i < size; ++i)
                    if (!asciiDigits(text, i, 1, fraction))
                        return false;
            }
        }
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // The shape was right but the date or time does not exist, as in "2026-02-30". The function
    // still returns true, with an empty result, so that the caller does not try the pattern on the
    // same text.
    if (!date.isValid() || !time.isValid())
        result = std::nullopt;
    else
        result = wallClock(date, time);
    return true;
}

} // namespace

FormatSettings FormatSettings::fromLocale(const QLocale& locale) {
    FormatSettings settings;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    // Only the first QChar of each separator is kept. A locale that gives none leaves the member
    // default, ',' for decimals or '.' for thousands.
    if (!decimal.isEmpty())
        settings.decimalSeparator = decimal.front();
    if (!group.isEmpty())
        settings.thousandSeparator = group.front();
    return settings;
}

QDateTime wallClock(const QDate& date, const QTime& time) {
    // An invalid time counts as midnight. An invalid date is not replaced and gives an invalid
    // QDateTime.
    return QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC);
}

// Relabels rather than converts: 14:05 at an offset of +03:00 becomes 14:05 UTC, not 11:05.
QDateTime wallClock(const QDateTime& value) {
    // date() and time() are the values given, even for a local time the zone skips.
    return value.timeSpec() == Qt::UTC ? value : wallClock(value.date(), value.time());
}

// The reference is to the live object, so a caller that keeps it sees later changes; copy it to
// hold on to the old settings.
const FormatSettings& formatSettings() {
    return current();
}

void setFormatSettings(const FormatSettings& settings) {
    current() = settings;
}

QString formatDateTime(const QString& format, const QDateTime& value) {
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        // Quoted text is copied without its quotes, and the letters in it are not read as tokens.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = format.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the format; i then ends one past the size, which
            // the loop condition must tolerate.
            if (end < 0)
                end = format.size();
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        const qsizetype n = runLength(format, i);
        // 'm' is the month wherever it stands and minutes are 'n', so "hh:mm" would print the hour
        // and the month.
        switch (c.toLower().unicode()) {
        case 'd':
            out += n >= 2 ? twoDigits(date.day()) : QString::number(date.day());
            break;
        case 'm':
            out += n >= 2 ? twoDigits(date.month()) : QString::number(date.month());
            break;
        case 'y':
            // Three or more letters give the year padded to four digits; one or two give its last
            // two, 2026 becoming "26".
            out += n >= 3 ? QString::number(date.year()).rightJustified(4, QLatin1Char('0'))
                          : twoDigits(date.year() % 100);
            break;
        case 'h':
            out += n >= 2 ? twoDigits(time.hour()) : QString::number(time.hour());
            break;
        case 'n':
            out += n >= 2 ? twoDigits(time.minute()) : QString::number(time.minute());
            break;
        case 's':
            out += n >= 2 ? twoDigits(time.second()) : QString::number(time.second());
            break;
        default:
            // Copied from the format itself, so the original case of other letters survives the
            // case-insensitive run.
            out += format.mid(i, n);
            break;
        }
        i += n;
    }
    return out;
}

QString dateToStr(const QDate& date) {
    return formatDateTime(formatSettings().shortDateFormat, wallClock(date));
}

QString dateTimeToStr(const QDateTime& value) {
    QString text = formatDateTime(formatSettings().shortDateFormat, value);
    const QTime time = value.time();
    // The test counts milliseconds, so half a second past midnight is not midnight and prints as "
    // 00:00:00" in the default time format.
    if (time.isValid() && time.msecsSinceStartOfDay() != 0)
        text += QLatin1Char(' ') + formatDateTime(formatSettings().longTimeFormat, value);
    return text;
}

QString floatToStr(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        value = 0; // no "-0"
    // QString::asprintf writes '.' whatever the C library's locale (a program with a QApplication runs
    // under the workstation's, where std::snprintf would write the decimal comma).
    QString text = QString::asprintf("%.15G", value);
    // %G may write an exponent; the old general format keeps plain digits up to 15 of them.
    if (text.contains(QLatin1Char('E'))) {
        const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
        // %G turns to an exponent below 1E-4, one step earlier than wanted here. For 0.00001234 it
        // writes "1.234E-05"; the exponent is -5, so 14 + 5 = 19 decimals give 15 significant
        // digits, and trimming the zeros leaves "0.00001234".
        if (exponent >= -5 && exponent < 15) {
            text = QString::asprintf("%.*f", std::max(0, 14 - exponent), value);
            if (text.contains(QLatin1Char('.'))) {
                while (text.endsWith(QLatin1Char('0')))
                    text.chop(1);
                if (text.endsWith(QLatin1Char('.')))
                    text.chop(1);
            }
        }
    }
    // Comes last because the trimming above looks for '.'.
    text.replace(QLatin1Char('.'), formatSettings().decimalSeparator);
    return text;
}

std::optional<QDateTime> tryStrToDateTime(const QString& text) {
    // The groups are day, month, year, then hour, minute and second. The order is fixed here and
    // does not follow shortDateFormat.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{1,2})/(\d{1,2})/(\d{2}|\d{4})(?:\s+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    int year = match.captured(3).toInt();
    // 49 becomes 2049 and 50 becomes 1950. The test is on the number of digits written, so "0049"
    // stays the year 49.
    if (match.captured(3).size() == 2)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, match.captured(2).toInt(), match.captured(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (match.hasCaptured(4)) {
        // When the seconds are left out, captured(6) is empty and toInt() gives 0.
        time = QTime(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return wallClock(date, time);
}

std::optional<double> tryStrToFloat(const QString& text) {
    QString plain = text.trimmed();
    if (plain.isEmpty())
        return std::nullopt;
    const QChar decimal = formatSettings().decimalSeparator;
    // Must come before the replacement below: once ',' has become '.', a foreign "1053.768" could
    // no longer be told from a proper "1053,768".
    if (plain.contains(QLatin1Char('.')) && decimal != QLatin1Char('.'))
        return std::nullopt;
    plain.replace(decimal, QLatin1Char('.'));
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!pattern.match(plain).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    // Text of the right form can still fail by its size: "1e999" overflows and gives nullopt.
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<double> tryStrToFloatGrouped(const QString& text) {
    const QString plain = text.trimmed();
    const QChar thousands = formatSettings().thousandSeparator;
    // Without a usable thousands separator in the text there is nothing to check, and the plain
    // reader decides.
    if (thousands.isNull() || thousands == formatSettings().decimalSeparator || !plain.contains(thousands))
        return tryStrToFloat(plain);
    // The integer part: an optional sign, then groups of three after a first group of one to three.
    const qsizetype decimalAt = plain.indexOf(formatSettings().decimalSeparator);
    const QString integer = decimalAt < 0 ? plain : plain.left(decimalAt);
    const QString rest = decimalAt < 0 ? QString() : plain.mid(decimalAt);
    if (rest.contains(thousands))
        return std::nullopt;
    // Built at each call because the separator can change, and escaped because a bare '.' would
    // match any character. With '.' and ',' as separators, "1.053,768" splits into "1.053" and
    // ",768" and is read as "1053,768", while "10.53" is refused.
    const QRegularExpression grouped(
        QStringLiteral(R"(^[+-]?\d{1,3}(?:%1\d{3})+$)").arg(QRegularExpression::escape(QString(thousands))));
    if (!grouped.match(integer).hasMatch())
        return std::nullopt;
    QString joined = integer;
    joined.remove(thousands);
    return tryStrToFloat(joined + rest);
}

QDateTime strToDateTime(const QString& text) {
    if (auto value = tryStrToDateTime(text))
        return *value;
    throw std::invalid_argument("'" + text.toStdString() + "' is not a valid date");
}

double strToFloat(const QString& text) {
    if (auto value = tryStrToFloat(text))
        return *value;
    throw std::invalid_argument("'" + text.toStdString() + "' is not a valid floating point value");
}

QString dateTimeToIso(const QDateTime& value) {
    const QDate date = value.date();
    // The range keeps the year at four digits, the width isoToDateTime reads, and makes the text
    // sort in date order.
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw std::invalid_argument("not a valid date");
    const QTime time = value.time().isValid() ? value.time() : QTime(0, 0);
    // Date and time are written as the value holds them, with no conversion to UTC, and
    // milliseconds are cut, not rounded.
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

std::optional<QDateTime> isoToDateTime(const QString& text) {
    // True means the question is settled, even when plain is empty.
    if (std::optional<QDateTime> plain; readPlainIso(text, plain))
        return plain;
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2})(?::(\d{2})(?:\.\d+)?)?)?$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time = match.hasCaptured(4) ? QTime(match.captured(4).toInt(), match.captured(5).toInt(),
                                                    match.captured(6).toInt())
                                            : QTime(0, 0);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return wallClock(date, time);
}

} // namespace tavro::data
