/*
 * Converts dates between calendar fields, seconds since 1970, ISO text and text laid out by an
 * Oracle-style mask, and truncates them to a unit. Calendar arithmetic goes through a day count
 * from 1970-01-01, from which day of year, day of week and epoch seconds follow. Mask work starts
 * by splitting the mask into tokens, which parseWithMask walks to consume the input and
 * formatWithMask walks to build the output, both using the same name tables. Reading reports a
 * failure as an empty result, with a message if the caller passed a string for it, while
 * formatting and truncation throw. The current date is an argument, not read from a clock.
 */
#include "date_time.h"

#include "sqlite_db.h"

#include <QString>

#include <array>
#include <cctype>
#include <vector>

namespace tavro::hostdb {

namespace {

// ---- calendar -------------------------------------------------------------------------------

bool isLeapYear(int year) {
    // Centuries are leap years only when divisible by 400: 1900 is not, 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(int year, int month, int day) {
    // The year is counted from March, so that a leap day falls at its very end and cannot shift
    // the months after it; January and February belong to the year before.
    std::int64_t y = year - (month <= 2 ? 1 : 0);
    // C++ division truncates toward zero, so a negative year is lowered by 399 first to get the
    // floor. An era is 400 years, always 146097 days.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 31 for April (m =
    // 1), 306 for January (m = 10).
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the day count from 0000-03-01 to 1970-01-01. For 1970-01-01 itself: era 4, day of
    // era 135080, and 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// The exact inverse of daysFromCivil, with the same eras and the same years starting in March.
void civilFromDays(std::int64_t days, int& year, int& month, int& day) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // The leap days are taken out before dividing by 365, and the last term keeps the final day of
    // an era in year 399: (146096 - 100 + 4 - 1) / 365 = 399, where a plain division would give
    // 400.
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverts the month formula of daysFromCivil: day 306 gives 1532 / 153 = 10, which is January,
    // and the next line then finds day 1.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// ---- names ----------------------------------------------------------------------------------

constexpr std::array<std::string_view, 12> kMonthNames = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                                          "Maio",     "Junho",     "Julho",    "Agosto",
                                                          "Setembro", "Outubro",   "Novembro", "Dezembro"};
// Indexed by month - 1, like the full names. Each is three characters long, so formatting never
// pads them.
constexpr std::array<std::string_view, 12> kMonthAbbreviations = {"Jan", "Fev", "Mar", "Abr", "Mai", "Jun",
                                                                  "Jul", "Ago", "Set", "Out", "Nov", "Dez"};
// English abbreviations are also read, so that texts written by other tools are understood.
constexpr std::array<std::string_view, 12> kEnglishMonthAbbreviations = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Sunday comes first, so that dayOfWeek(v) - 1 is the index here and in the abbreviations.
constexpr std::array<std::string_view, 7> kDayNames = {
    "Domingo", "Segunda-Feira", "Terça-Feira", "Quarta-Feira", "Quinta-Feira", "Sexta-Feira", "Sábado"};
constexpr std::array<std::string_view, 7> kDayAbbreviations = {"Dom", "Seg", "Ter", "Qua",
                                                               "Qui", "Sex", "Sáb"};
// Widths count characters, not bytes; formatWithMask pads names to them unless FM has turned
// filling off.
constexpr int kLongestMonthName = 9; // "Fevereiro"
constexpr int kLongestDayName = 13;  // "Segunda-Feira"

// Case is changed through QString because the names hold letters outside ASCII: a byte-by-byte
// toupper would not turn the "ç" of "Março" into "Ç".
std::string upper(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
}
std::string lower(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

// Oracle spells a name as the mask element is spelled: "MON" -> "DEZ", "Mon" -> "Dez", "mon" -> "dez".
std::string spellLike(std::string_view name, std::string_view element) {
    // Only the first two characters of the element decide the spelling. It must not be empty,
    // which holds for the elements tokenize cuts from a mask.
    const bool firstUpper = std::isupper(static_cast<unsigned char>(element[0])) != 0;
    const bool secondUpper = element.size() > 1 && std::isupper(static_cast<unsigned char>(element[1])) != 0;
    if (!firstUpper)
        return lower(name);
    if (secondUpper)
        return upper(name);
    // Capitalized: every word of the name ("Terça-Feira").
    QString capitalized = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toLower();
    // Any character that is not a letter starts a new word, so the hyphen in "terça-feira" makes
    // the second part "Feira".
    bool wordStart = true;
    for (QChar& c : capitalized) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        wordStart = !c.isLetter();
    }
    return capitalized.toStdString();
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "Março" has 6 bytes but
// counts as 5.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

// ---- masks ----------------------------------------------------------------------------------

enum class Element {
    // One mask character. In reading it matches any run of punctuation and blanks, even an empty
    // one; in formatting it is written as it stands.
    Separator,
    // Text between double quotes in the mask, stored without the quotes.
    Literal,
    // FM. It switches padding while formatting and is skipped while reading.
    FillMode,
    Year4,
    // Treated just like Year4 in both directions; only the two-digit form picks a century.
    RoundYear4,
    Year2,
    RoundYear2,
    Month,
    MonthAbbreviation,
    MonthName,
    Day,
    DayOfYear,
    // 1 (Sunday) to 7. When read, it is checked for range but has no effect on the date.
    DayOfWeek,
    DayAbbreviation,
    DayName,
    Hour24,
    Hour12,
    Minute,
    Second,
    // AM or PM. Either spelling in the mask stands for both halves of the day.
    Meridian,
};

struct Token {
    Element element;
    // The original spelling matters: spellLike takes the case of the written name from it.
    std::string text; // the element as spelled in the mask, or the literal/separator text
};

bool isMaskSeparator(char c) {
    return c == '-' || c == '/' || c == ',' || c == '.' || c == ';' || c == ':' || c == ' ';
}

// Only `text` is folded, so `prefix` must already be in upper case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

// Longest spellings first, so that "MONTH" wins over "MON" and "MM", "HH24" over "HH".
constexpr std::array<std::pair<std::string_view, Element>, 20> kElements = {{
    {"HH24", Element::Hour24},   {"HH12", Element::Hour12},     {"HH", Element::Hour12},
    {"YYYY", Element::Year4},    {"RRRR", Element::RoundYear4}, {"YY", Element::Year2},
    {"RR", Element::RoundYear2}, {"MONTH", Element::MonthName}, {"MON", Element::MonthAbbreviation},
    {"MM", Element::Month},      {"MI", Element::Minute},       {"DDD", Element::DayOfYear},
    {"DD", Element::Day},        {"DAY", Element::DayName},     {"DY", Element::DayAbbreviation},
    {"D", Element::DayOfWeek},   {"SS", Element::Second},       {"AM", Element::Meridian},
    {"PM", Element::Meridian},   {"FM", Element::FillMode},
}};

// Splits a mask from left to right: "DD/MM/YYYY" gives Day, "/", Month, "/", Year4. An unknown
// element or an unclosed quote makes the whole mask invalid, while an empty mask gives an empty
// list.
std::optional<std::vector<Token>> tokenize(std::string_view mask) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < mask.size()) {
        const char c = mask[i];
        if (isMaskSeparator(c)) {
            tokens.push_back({Element::Separator, std::string(1, c)});
            ++i;
            continue;
        }
        if (c == '"') {
            const std::size_t end = mask.find('"', i + 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            tokens.push_back({Element::Literal, std::string(mask.substr(i + 1, end - i - 1))});
            i = end + 1;
            continue;
        }
        bool matched = false;
        // The first spelling that fits wins, which makes the order of kElements part of the
        // grammar: "DDMM" is read as DD then MM because DDD does not fit, but "DDDMM" starts with
        // the day of the year.
        for (const auto& [spelling, element] : kElements) {
            if (startsWithNoCase(mask.substr(i), spelling)) {
                tokens.push_back({element, std::string(mask.substr(i, spelling.size()))});
                i += spelling.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            return std::nullopt;
    }
    return tokens;
}

// For the functions that have no error result; parseWithMask reports the same message through its
// `error` argument instead.
[[noreturn]] void throwFormatNotRecognized() {
    throw data::DatabaseError("ORA-01821: date format not recognized");
}

std::string twoDigits(int value, bool fill) {
    if (!fill)
        return std::to_string(value);
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

// Pads with zeros on the left and never cuts: year 987 at width 4 becomes "0987", or "987" without
// filling.
std::string padded(int value, std::size_t width, bool fill) {
    std::string text = std::to_string(value);
    if (fill && text.size() < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

std::string padName(std::string name, int width, bool fill) {
    if (fill) {
        // Measured in characters, since bytes would come out short: "Março" takes 4 spaces to
        // reach 9, where its 6 bytes would give only 3.
        const auto count = static_cast<int>(characterCount(name));
        if (count < width)
            name.append(static_cast<std::size_t>(width - count), ' ');
    }
    return name;
}

// ---- reading --------------------------------------------------------------------------------

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// Wider than the mask's own separators, so "31.12.2024" or "31_12_2024" can be read with
// "DD/MM/YYYY".
bool isTextSeparator(char c) {
    return std::ispunct(static_cast<unsigned char>(c)) != 0 || c == ' ' || c == '\t';
}

// The elements read as a run of digits. The parser also asks this of the next token, to decide
// whether a two-digit year may take four digits.
bool isNumericElement(Element e) {
    switch (e) {
    case Element::Year4:
    case Element::RoundYear4:
    case Element::Year2:
    case Element::RoundYear2:
    case Element::Month:
    case Element::Day:
    case Element::DayOfYear:
    case Element::DayOfWeek:
    case Element::Hour24:
    case Element::Hour12:
    case Element::Minute:
    case Element::Second:
        return true;
    default:
        return false;
    }
}

bool isTimeElement(Element e) {
    return e == Element::Hour24 || e == Element::Hour12 || e == Element::Minute || e == Element::Second ||
           e == Element::Meridian;
}

// An upper limit, not a required count. It splits text without separators ("20241231" with
// "YYYYMMDD") and keeps the values small enough for an int.
std::size_t maxDigits(Element e) {
    switch (e) {
    case Element::Year4:
    case Element::RoundYear4:
        return 4;
    case Element::DayOfYear:
        return 3;
    case Element::DayOfWeek:
        return 1;
    default:
        return 2;
    }
}

// Reads a run of letters (ASCII or UTF-8) at `pos`.
std::string_view letterRun(std::string_view text, std::size_t pos) {
    // Bytes from 0x80 up count as letters, which keeps "março" in one piece. The run ends at a
    // digit, hyphen or dot and may be empty.
    std::size_t end = pos;
    while (end < text.size() && (std::isalpha(static_cast<unsigned char>(text[end])) ||
                                 static_cast<unsigned char>(text[end]) >= 0x80))
        ++end;
    return text.substr(pos, end - pos);
}

struct Reader {
    std::string_view text;
    const DateTime& now;
    bool strict;
    // May be null, in which case the message is dropped and only the empty result tells of the
    // failure.
    std::string* error;

    bool fail(const char* message) {
        if (error)
            *error = message;
        return false;
    }
};

} // namespace

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Guards the table index below; a month out of range has no days.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// The year limits also keep a valid date within the four digits that toIso writes.
bool isValid(const DateTime& v) {
    return v.year >= 1 && v.year <= 9999 && v.month >= 1 && v.month <= 12 && v.day >= 1 &&
           v.day <= daysInMonth(v.year, v.month) && v.hour >= 0 && v.hour <= 23 && v.minute >= 0 &&
           v.minute <= 59 && v.second >= 0 && v.second <= 59;
}

// The fields are taken as they stand, with no time zone: 1970-01-02 01:00:00 gives 86400 + 3600 =
// 90000.
std::int64_t toEpochSeconds(const DateTime& v) {
    return daysFromCivil(v.year, v.month, v.day) * 86400 + v.hour * 3600 + v.minute * 60 + v.second;
}

DateTime fromEpochSeconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 leave a negative rest; borrowing a day
    // corrects it. -1 becomes day -1 and second 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTime v;
    civilFromDays(days, v.year, v.month, v.day);
    v.hour = static_cast<int>(rest / 3600);
    v.minute = static_cast<int>(rest % 3600 / 60);
    v.second = static_cast<int>(rest % 60);
    return v;
}

int dayOfYear(const DateTime& v) {
    // The distance from 1 January, counted from 1: 1 March is day 61 in 2024 and day 60 in 2023.
    return static_cast<int>(daysFromCivil(v.year, v.month, v.day) - daysFromCivil(v.year, 1, 1)) + 1;
}

int dayOfWeek(const DateTime& v) {
    // 1970-01-01 was a Thursday (5 when Sunday is 1).
    const std::int64_t days = daysFromCivil(v.year, v.month, v.day);
    // The extra + 7 and second % 7 keep days before 1970 in range: for -5, (-5 + 4) % 7 is -1,
    // which becomes 6 and then 7, a Saturday.
    return static_cast<int>(((days + 4) % 7 + 7) % 7) + 1;
}

// Checks only the places of digits and punctuation in "YYYY-MM-DD HH:MM:SS". "2024-99-99 00:00:00"
// passes here and is refused by isValid in parseIso.
bool hasIsoShape(std::string_view t) {
    if (t.size() != 19)
        return false;
    for (std::size_t i = 0; i < 19; ++i) {
        const char c = t[i];
        switch (i) {
        case 4:
        case 7:
            if (c != '-')
                return false;
            break;
        case 10:
            if (c != ' ')
                return false;
            break;
        case 13:
        case 16:
            if (c != ':')
                return false;
            break;
        default:
            if (!isDigit(c))
                return false;
        }
    }
    return true;
}

std::optional<DateTime> parseIso(std::string_view t) {
    // Does no checking of its own: the shape tests below must have found digits at these places
    // first.
    auto number = [&](std::size_t pos, std::size_t len) {
        int value = 0;
        for (std::size_t i = pos; i < pos + len; ++i)
            value = value * 10 + (t[i] - '0');
        return value;
    };
    DateTime v;
    if (hasIsoShape(t)) {
        v = {number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2)};
    } else if (t.size() == 10 && t[4] == '-' && t[7] == '-' && isDigit(t[0]) && isDigit(t[1]) &&
               isDigit(t[2]) && isDigit(t[3]) && isDigit(t[5]) && isDigit(t[6]) && isDigit(t[8]) &&
               isDigit(t[9])) {
        // A date without a time is read as midnight.
        v = {number(0, 4), number(5, 2), number(8, 2), 0, 0, 0};
    } else {
        return std::nullopt;
    }
    if (!isValid(v))
        return std::nullopt;
    return v;
}

// Expects a valid date, since a value too wide for its field would lose its leading digits. The
// fixed widths, largest unit first, make the texts sort in order of time.
std::string toIso(const DateTime& v) {
    std::string text(19, '0');
    auto put = [&](std::size_t pos, std::size_t len, int value) {
        // Writes the digits from the right, so short values keep leading zeros: 7 in two places
        // gives "07".
        for (std::size_t i = pos + len; i-- > pos;) {
            text[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    put(0, 4, v.year);
    text[4] = '-';
    put(5, 2, v.month);
    text[7] = '-';
    put(8, 2, v.day);
    text[10] = ' ';
    put(11, 2, v.hour);
    text[13] = ':';
    put(14, 2, v.minute);
    text[16] = ':';
    put(17, 2, v.second);
    return text;
}

// Works in two steps: the tokens first collect whatever fields the text holds, then the fields are
// completed and checked together, because the valid days depend on the year and month, which may
// come later in the text. An element that occurs twice keeps its last value. `error` is written
// only on failure.
std::optional<DateTime> parseWithMask(std::string_view text, std::string_view mask, const DateTime& now,
                                      bool strict, std::string* error) {
    Reader r{text, now, strict, error};
    const auto tokens = tokenize(mask);
    if (!tokens) {
        r.fail("ORA-01821: date format not recognized");
        return std::nullopt;
    }

    // Empty means the text did not give the field, which the second step needs to tell from a
    // given 0.
    std::optional<int> year, month, day, dayInYear, hour24, hour12, minute, second;
    std::optional<bool> afternoon;
    std::size_t pos = 0;
    auto skipSeparators = [&] {
        while (pos < text.size() && isTextSeparator(text[pos]))
            ++pos;
    };

    for (std::size_t t = 0; t < tokens->size(); ++t) {
        const Token& token = (*tokens)[t];
        if (token.element == Element::FillMode)
            continue;
        if (token.element == Element::Separator) {
            // Nothing has to be there to skip, so "31122024" also fits "DD/MM/YYYY": the digit
            // limits do the splitting.
            skipSeparators();
            continue;
        }
        if (token.element == Element::Literal) {
            // Literals ignore case, but the text must contain them: unlike a separator, a missing
            // literal is an error.
            skipSeparators();
            if (!startsWithNoCase(text.substr(pos), upper(token.text))) {
                r.fail("ORA-01861: literal does not match format string");
                return std::nullopt;
            }
            pos += token.text.size();
            continue;
        }
        skipSeparators();
        if (pos >= text.size()) {
            // The text ended early: the remaining elements take their defaults; a strict reading
            // accepts that only for the time of day.
            if (strict) {
                // Looks at the current element and all after it. With "YYYY-MM-DD HH24:MI:SS",
                // "2024-12-31" is accepted, while "2024-12" fails at DD.
                for (std::size_t rest = t; rest < tokens->size(); ++rest) {
                    const Element e = (*tokens)[rest].element;
                    if (e != Element::Separator && e != Element::Literal && e != Element::FillMode &&
                        !isTimeElement(e)) {
                        r.fail("ORA-01840: input value not long enough for date format");
                        return std::nullopt;
                    }
                }
            }
            break;
        }
        if (isNumericElement(token.element)) {
            std::size_t width = maxDigits(token.element);
            // True when no numeric element follows directly. With "DD/MM/YY" the year may then
            // take all of "2024", but in "YYMMDD" it must stop after two digits or it would
            // swallow the month.
            const bool lastNumeric = t + 1 >= tokens->size() || !isNumericElement((*tokens)[t + 1].element);
            if ((token.element == Element::Year2 || token.element == Element::RoundYear2) && lastNumeric)
                width = 4; // a four-digit year is accepted where two digits are expected
            std::size_t digits = 0;
            int value = 0;
            // Fewer digits than the limit will do, so "1/2/2024" fits "DD/MM/YYYY".
            while (digits < width && pos < text.size() && isDigit(text[pos])) {
                value = value * 10 + (text[pos] - '0');
                ++pos;
                ++digits;
            }
            if (digits == 0) {
                r.fail("ORA-01858: a non-numeric character was found where a numeric was expected");
                return std::nullopt;
            }
            switch (token.element) {
            case Element::Year4:
            case Element::RoundYear4:
                year = value;
                break;
            case Element::Year2:
            case Element::RoundYear2:
                // Three or four digits are already a full year and get no century.
                if (digits > 2) {
                    year = value;
                } else if (token.element == Element::Year2) {
                    // YY stays in the current century: in 2024, "99" means 2099.
                    year = now.year / 100 * 100 + value;
                } else {
                    // RR: the century that brings the year nearest to the current one.
                    const int century = now.year / 100 * 100;
                    // The choice goes by halves of the century. In 2024, "49" gives 2049 and "50"
                    // gives 1950; in 2060, "10" gives 2110 and "60" gives 2060.
                    const int current = now.year % 100;
                    if (value < 50 && current >= 50)
                        year = century + 100 + value;
                    else if (value >= 50 && current < 50)
                        year = century - 100 + value;
                    else
                        year = century + value;
                }
                break;
            case Element::Month:
                month = value;
                break;
            case Element::Day:
                day = value;
                break;
            case Element::DayOfYear:
                dayInYear = value;
                break;
            case Element::DayOfWeek:
                if (value < 1 || value > 7) {
                    r.fail("ORA-01846: not a valid day of the week");
                    return std::nullopt;
                }
                break;
            case Element::Hour24:
                hour24 = value;
                break;
            case Element::Hour12:
                hour12 = value;
                break;
            case Element::Minute:
                minute = value;
                break;
            case Element::Second:
                second = value;
                break;
            default:
                break;
            }
            continue;
        }
        // Used by the month and day names only; the AM/PM case reads the text itself, because a
        // letter run would stop at the dot of "A.M.".
        const std::string_view word = letterRun(text, pos);
        const std::string word_upper = upper(word);
        switch (token.element) {
        case Element::MonthAbbreviation:
        case Element::MonthName: {
            std::optional<int> found;
            for (std::size_t m = 0; m < 12 && !found; ++m) {
                // MON and MONTH both accept full names and abbreviations, but the whole word must
                // match: "dez", "Dezembro" and "DEC" give 12, "Dezem" fails.
                if (word_upper == upper(kMonthNames[m]) || word_upper == upper(kMonthAbbreviations[m]) ||
                    word_upper == kEnglishMonthAbbreviations[m])
                    found = static_cast<int>(m) + 1;
            }
            if (!found) {
                r.fail("ORA-01843: not a valid month");
                return std::nullopt;
            }
            month = found;
            pos += word.size();
            break;
        }
        case Element::DayAbbreviation:
        case Element::DayName: {
            bool found = false;
            // Any beginning of a full name is enough, such as "Segunda" or "Seg". The day name is
            // not compared with the date being read.
            for (std::size_t d = 0; d < 7 && !found; ++d)
                found =
                    word_upper == upper(kDayAbbreviations[d]) || upper(kDayNames[d]).starts_with(word_upper);
            // Every name starts with an empty word, so the search above succeeds when no letters
            // were found; this test turns that into an error.
            if (!found || word.empty()) {
                r.fail("ORA-01846: not a valid day of the week");
                return std::nullopt;
            }
            pos += word.size();
            // "Segunda-Feira": the hyphenated rest belongs to the name.
            if (token.element == Element::DayName && startsWithNoCase(text.substr(pos), "-FEIRA"))
                pos += 6;
            break;
        }
        case Element::Meridian: {
            std::string_view rest = text.substr(pos);
            if (startsWithNoCase(rest, "A.M.") || startsWithNoCase(rest, "P.M.")) {
                afternoon = std::toupper(static_cast<unsigned char>(rest[0])) == 'P';
                pos += 4;
            } else if (startsWithNoCase(rest, "AM") || startsWithNoCase(rest, "PM")) {
                afternoon = std::toupper(static_cast<unsigned char>(rest[0])) == 'P';
                pos += 2;
            } else {
                r.fail("ORA-01855: AM/A.M. or PM/P.M. required");
                return std::nullopt;
            }
            break;
        }
        default:
            break;
        }
    }
    // Only blanks may follow the last element. A final "." is an error unless the mask ends with a
    // separator, which would have consumed it.
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    if (pos < text.size()) {
        r.fail("ORA-01830: date format picture ends before converting entire input string");
        return std::nullopt;
    }

    DateTime v;
    // Fields the text did not give are filled in: the year and month from `now`, the day with 1.
    // "HH24:MI" alone therefore gives a time on the first of the current month.
    v.year = year.value_or(now.year);
    if (v.year < 1 || v.year > 9999) {
        r.fail("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
        return std::nullopt;
    }
    // A day of the year overrides any month and day that were read, without comparing them. It
    // needs the year settled first: day 60 is 29 February in 2024 but 1 March in 2023.
    if (dayInYear) {
        const int length = isLeapYear(v.year) ? 366 : 365;
        if (*dayInYear < 1 || *dayInYear > length) {
            r.fail("ORA-01848: day of year must be between 1 and 365 (366 for leap year)");
            return std::nullopt;
        }
        const DateTime date = fromEpochSeconds((daysFromCivil(v.year, 1, 1) + *dayInYear - 1) * 86400);
        v.month = date.month;
        v.day = date.day;
    } else {
        v.month = month.value_or(now.month);
        if (v.month < 1 || v.month > 12) {
            r.fail("ORA-01843: not a valid month");
            return std::nullopt;
        }
        v.day = day.value_or(1);
        // Needs the final year and month: 29/02 passes for 2024 and is refused for 2023.
        if (v.day < 1 || v.day > daysInMonth(v.year, v.month)) {
            r.fail("ORA-01847: day of month must be between 1 and last day of month");
            return std::nullopt;
        }
    }
    // A 24-hour value wins over a 12-hour one, and AM/PM then has no effect.
    if (hour24) {
        if (*hour24 > 23) {
            r.fail("ORA-01850: hour must be between 0 and 23");
            return std::nullopt;
        }
        v.hour = *hour24;
    } else if (hour12) {
        if (*hour12 < 1 || *hour12 > 12) {
            r.fail("ORA-01849: hour must be between 1 and 12");
            return std::nullopt;
        }
        // % 12 turns 12 into 0 before the afternoon is added: 12 AM is 0, 12 PM is 12, 3 PM is 15.
        // Without a marker the hour counts as morning.
        v.hour = *hour12 % 12 + (afternoon.value_or(false) ? 12 : 0);
    }
    v.minute = minute.value_or(0);
    // No lower limit is tested because the values come from digits alone and cannot be negative.
    if (v.minute > 59) {
        r.fail("ORA-01851: minutes must be between 0 and 59");
        return std::nullopt;
    }
    v.second = second.value_or(0);
    if (v.second > 59) {
        r.fail("ORA-01852: seconds must be between 0 and 59");
        return std::nullopt;
    }
    return v;
}

// The date must be valid, as its month indexes the name tables directly. An unreadable mask throws
// before anything is written.
std::string formatWithMask(const DateTime& v, std::string_view mask) {
    const auto tokens = tokenize(mask);
    if (!tokens)
        throwFormatNotRecognized();
    std::string out;
    bool fill = true; // FM toggles Oracle's fill mode (padding of numbers and names)
    for (const Token& token : *tokens) {
        switch (token.element) {
        case Element::Separator:
        case Element::Literal:
            out += token.text;
            break;
        case Element::FillMode:
            // Holds from here to the next FM: on 5 March, "FMDD/MM" gives "5/3" and "FMDD/FMMM"
            // gives "5/03".
            fill = !fill;
            break;
        case Element::Year4:
        case Element::RoundYear4:
            out += padded(v.year, 4, fill);
            break;
        case Element::Year2:
        case Element::RoundYear2:
            // YY and RR write the same two digits; they differ only when read.
            out += twoDigits(v.year % 100, fill);
            break;
        case Element::Month:
            out += twoDigits(v.month, fill);
            break;
        case Element::MonthAbbreviation:
            out += spellLike(kMonthAbbreviations[static_cast<std::size_t>(v.month - 1)], token.text);
            break;
        case Element::MonthName:
            out += padName(spellLike(kMonthNames[static_cast<std::size_t>(v.month - 1)], token.text),
                           kLongestMonthName, fill);
            break;
        case Element::Day:
            out += twoDigits(v.day, fill);
            break;
        case Element::DayOfYear:
            out += padded(dayOfYear(v), 3, fill);
            break;
        case Element::DayOfWeek:
            out += std::to_string(dayOfWeek(v));
            break;
        case Element::DayAbbreviation:
            out += spellLike(kDayAbbreviations[static_cast<std::size_t>(dayOfWeek(v) - 1)], token.text);
            break;
        case Element::DayName:
            out += padName(spellLike(kDayNames[static_cast<std::size_t>(dayOfWeek(v) - 1)], token.text),
                           kLongestDayName, fill);
            break;
        case Element::Hour24:
            out += twoDigits(v.hour, fill);
            break;
        case Element::Hour12:
            // Hour 0 and hour 12 are both written as 12, and 15 as 03.
            out += twoDigits(v.hour % 12 == 0 ? 12 : v.hour % 12, fill);
            break;
        case Element::Minute:
            out += twoDigits(v.minute, fill);
            break;
        case Element::Second:
            out += twoDigits(v.second, fill);
            break;
        case Element::Meridian:
            // The hour picks the marker and the mask gives only its case, so "am" at 15:00 writes
            // "pm".
            out += spellLike(v.hour < 12 ? "AM" : "PM", token.text);
            break;
        }
    }
    return out;
}

DateTime truncateDate(const DateTime& v, std::string_view unit) {
    // Spaces are dropped and letters raised to upper case, so " hh24 " equals "HH24".
    std::string u;
    for (char c : unit)
        if (c != ' ')
            u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    DateTime r = v;
    // An empty unit truncates to the day.
    if (u.empty() || u == "DD" || u == "DDD" || u == "J") {
        r.hour = r.minute = r.second = 0;
    } else if (u == "MM" || u == "MON" || u == "MONTH" || u == "RM") {
        r.day = 1;
        r.hour = r.minute = r.second = 0;
    } else if (u == "YYYY" || u == "YYY" || u == "YY" || u == "Y" || u == "YEAR" || u == "RRRR" ||
               u == "RR" || u == "SYYYY") {
        r.month = r.day = 1;
        r.hour = r.minute = r.second = 0;
    } else if (u == "Q") {
        // Integer division finds the quarter's first month: for August, (8 - 1) / 3 * 3 + 1 = 7.
        r.month = (v.month - 1) / 3 * 3 + 1;
        r.day = 1;
        r.hour = r.minute = r.second = 0;
    } else if (u == "HH" || u == "HH24" || u == "HH12") {
        r.minute = r.second = 0;
    } else if (u == "MI") {
        r.second = 0;
    } else {
        // A unit outside these lists, such as a week, is an error and does not return the date
        // unchanged.
        throwFormatNotRecognized();
    }
    return r;
}

} // namespace tavro::hostdb
