#pragma once
// Dates of the host database: calendar arithmetic, the ISO text in which dates are stored
// ("YYYY-MM-DD HH:MM:SS", a wall clock with no time zone) and Oracle's date masks ('DD/MM/YYYY',
// 'HH24:MI', 'MON', ...), read and written with Brazilian month and day names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::hostdb {

struct DateTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    auto operator<=>(const DateTime&) const = default;
};

int daysInMonth(int year, int month);
bool isValid(const DateTime& value);
// Seconds since 1970-01-01 00:00:00 of the same wall clock (no time zone involved).
std::int64_t toEpochSeconds(const DateTime& value);
DateTime fromEpochSeconds(std::int64_t seconds);
int dayOfYear(const DateTime& value);
// 1 = Sunday ... 7 = Saturday, as the Brazilian territory counts the week.
int dayOfWeek(const DateTime& value);

// True when the text has the exact shape "NNNN-NN-NN NN:NN:SS" (digits and separators only; the
// values are not checked). Texts of this shape order correctly byte by byte.
bool hasIsoShape(std::string_view text);
// A valid "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DD".
std::optional<DateTime> parseIso(std::string_view text);
std::string toIso(const DateTime& value);

// Reads a text with an Oracle date mask. Separators in the mask match any run of punctuation or
// blanks in the text, numbers may have fewer digits than their element, and elements missing at
// the end take Oracle's defaults (current year and month from `now`, day 1, midnight). With
// `strict`, the day, month and year elements of the mask must all be present (only time elements
// may be missing) and nothing depends on `now` except two-digit years.
// Fails with the Oracle message in `error` ("ORA-01843: not a valid month", ...).
std::optional<DateTime> parseWithMask(std::string_view text, std::string_view mask, const DateTime& now,
                                      bool strict, std::string* error);

// Writes a date with an Oracle date mask. Throws data::DatabaseError "ORA-01821: date format not
// recognized" for a mask it does not know.
std::string formatWithMask(const DateTime& value, std::string_view mask);

// TRUNC(date, unit): 'DD' (the default), 'MM', 'YYYY', 'HH24', 'MI', 'Q'... Throws ORA-01821 for
// an unknown unit.
DateTime truncateDate(const DateTime& value, std::string_view unit);

} // namespace tavro::hostdb
