#pragma once
// The module-wide formats: the short date "dd/mm/yyyy" set at load, the time of day, and the
// decimal and thousands separators of the workstation's regional settings. Every date or number
// the module turns into text, or reads back from text, goes through these routines.

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <cstddef>
#include <optional>

namespace tavro::data {

struct FormatSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy"); // old-style tokens: d m y h n s
    QString longTimeFormat = QStringLiteral("hh:nn:ss");

    // The separators of a locale, with the module's short date format.
    static FormatSettings fromLocale(const QLocale& locale);
};

// The settings in force; taken from the workstation's locale on first use.
const FormatSettings& formatSettings();
void setFormatSettings(const FormatSettings& settings);

// A date-time of the database as its wall clock: date and time of day with no time zone (held as
// UTC, so that a time the machine's zone skips, such as a midnight when clocks move forward, stays
// valid). Every date-time the data layer gives out is one of these; a date-time handed in is taken
// by its date and time of day, whatever its zone.
QDateTime wallClock(const QDate& date, const QTime& time = QTime(0, 0));
QDateTime wallClock(const QDateTime& value);

// Formats a date-time with old-style tokens: d dd m mm yy yyyy h hh n nn s ss, "/" and ":" as
// written, quoted text kept.
QString formatDateTime(const QString& format, const QDateTime& value);

// "15/12/2026"
QString dateToStr(const QDate& date);
// "15/12/2026", or "15/12/2026 14:05:37" when the time of day is not midnight.
QString dateTimeToStr(const QDateTime& value);
// Up to 15 significant digits, the locale's decimal separator, no thousands separators.
QString floatToStr(double value);

// Readers of the same forms; nullopt when the text is not one. Day, month and year may be written
// with one or two digits (a two-digit year is read in 1950-2049); a time "hh:nn[:ss]" may follow.
std::optional<QDateTime> tryStrToDateTime(const QString& text);
// A number with the locale's decimal separator (thousands separators are not accepted).
std::optional<double> tryStrToFloat(const QString& text);
// A number as the workstation shows it: the locale's decimal separator and, optionally, its
// thousands separator between groups of three digits ("1.053,768" and "1053,768" in pt_BR). A
// thousands separator anywhere else makes the text no number: "1.053" is one thousand and
// fifty-three, never 1,053, and "1053.768" is refused rather than guessed.
std::optional<double> tryStrToFloatGrouped(const QString& text);
// The same, raising std::invalid_argument "'x' is not a valid date" / "... floating point value".
QDateTime strToDateTime(const QString& text);
double strToFloat(const QString& text);

// The database's date-time form, "YYYY-MM-DD HH:MM:SS" (a date alone is accepted when reading).
// Raises std::invalid_argument for a value without a valid date: a date is never written empty.
QString dateTimeToIso(const QDateTime& value);
std::optional<QDateTime> isoToDateTime(const QString& text);

} // namespace tavro::data
