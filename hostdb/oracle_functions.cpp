/*
 * Implements Oracle's SQL functions, its date collation and its SUM on top of SQLite, so that
 * statements give Oracle's results on a SQLite connection. A handler fetches the Session from the
 * user-data pointer, converts its arguments with text, implicitText, number or date, computes, and
 * hands the value back through resultText or resultNumber. Dates travel between functions as ISO
 * texts, and an empty text counts as NULL on the way in and on the way out.
 * registerOracleFunctions must run on a connection before statements use these names, and the
 * Session must outlive that registration because SQLite keeps only its address. SUM works without
 * the Session and keeps its running state in SQLite's aggregate memory.
 */
#include "oracle_functions.h"

#include "oracle_dialect.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tavro::hostdb {

namespace sqlfn {

// The address of session becomes the function's user data and no destructor is registered, so the
// caller keeps ownership. The session must neither move nor be destroyed while the connection can
// still call the function.
void define(sqlite3* db, std::string_view name, int argumentCount, bool deterministic, Session& session,
            Function function) {
    // SQLite wants a NUL-terminated name, which a string_view does not promise; SQLite keeps its
    // own copy, so this string may go after the call.
    const std::string key(name);
    // SQLITE_DETERMINISTIC lets SQLite evaluate a call with constant arguments once per statement
    // and reuse the result, which must not happen to a function that reads the clock.
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    data::check(db, sqlite3_create_function_v2(db, key.c_str(), argumentCount, flags, &session, function,
                                               nullptr, nullptr, nullptr));
}

// Valid only for functions registered through define, which puts the Session there; sum is
// registered with a null pointer and must not call this.
Session& sessionOf(sqlite3_context* context) {
    return *static_cast<Session*>(sqlite3_user_data(context));
}

// Oracle makes no difference between '' and NULL, so a text of zero bytes is NULL here. A
// zero-length blob is not. Handlers test with this rather than with SQLITE_NULL alone, otherwise
// '' would behave as a value.
bool isNull(sqlite3_value* value) {
    const int type = sqlite3_value_type(value);
    return type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(value) == 0);
}

// Looks at the storage type only: the text '12' is not numeric here, although number() can read
// it.
bool isNumeric(sqlite3_value* value) {
    const int type = sqlite3_value_type(value);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

namespace {
// Expects a value that passed isNumeric. Integers stay 64-bit integers, since a double would lose
// digits above 2^53.
Number numericValue(sqlite3_value* value) {
    if (sqlite3_value_type(value) == SQLITE_INTEGER)
        return static_cast<std::int64_t>(sqlite3_value_int64(value));
    return sqlite3_value_double(value);
}

std::string_view rawText(sqlite3_value* value) {
    // The text pointer has to be fetched before the byte count, because sqlite3_value_text may
    // convert the value and so change its length. The view points into SQLite's memory and lasts
    // only as long as the argument stays untouched.
    const auto* bytes = sqlite3_value_text(value);
    return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_value_bytes(value))};
}
} // namespace

// Returns nullopt exactly when isNull holds, so a caller that has already excluded NULL may
// dereference the result. Numbers go through formatNumber instead of SQLite's own conversion, to
// get the session's decimal character and Oracle's notation; a stored date keeps its ISO form.
std::optional<std::string> text(sqlite3_value* value, const Session& session) {
    if (isNull(value))
        return std::nullopt;
    if (isNumeric(value))
        return formatNumber(numericValue(value), session.decimalCharacter());
    // A blob's bytes are taken as they are, with no conversion of the encoding.
    if (sqlite3_value_type(value) == SQLITE_BLOB) {
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
        return std::string(bytes, static_cast<std::size_t>(sqlite3_value_bytes(value)));
    }
    return std::string(rawText(value));
}

// The conversion Oracle makes when a date stands where a text is expected: an ISO text that parses
// as a date is rewritten in the session's date format, anything else goes through text(). A
// literal that happens to look like an ISO date is rewritten too, since storage does not tell the
// two apart.
std::optional<std::string> implicitText(sqlite3_value* value, const Session& session) {
    if (sqlite3_value_type(value) == SQLITE_TEXT) {
        const std::string_view source = rawText(value);
        if (hasIsoShape(source))
            if (auto stored = parseIso(source))
                return formatWithMask(*stored, session.dateFormat);
    }
    return text(value, session);
}

// Gives nullopt for NULL, a value for anything readable, and throws otherwise. Handlers that have
// ruled out NULL therefore dereference the result without a further test.
std::optional<Number> number(sqlite3_value* value, const Session& session) {
    if (isNull(value))
        return std::nullopt;
    if (isNumeric(value))
        return numericValue(value);
    if (auto parsed = parseNumber(rawText(value), session.decimalCharacter()))
        return parsed;
    throw data::DatabaseError("ORA-01722: invalid number");
}

// Goes through text() first, so a number is read as the digits it prints as. NULL gives nullopt; a
// text the session cannot read throws with the message readDate left in error.
std::optional<DateTime> date(sqlite3_value* value, const Session& session) {
    const auto source = text(value, session);
    if (!source)
        return std::nullopt;
    std::string error;
    if (auto parsed = session.readDate(*source, &error))
        return parsed;
    throw data::DatabaseError(error);
}

void resultText(sqlite3_context* context, std::string_view text) {
    // The outgoing half of the rule that '' is NULL: a TRIM that removes everything, for example,
    // yields NULL.
    if (text.empty())
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void resultNumber(sqlite3_context* context, const Number& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        sqlite3_result_int64(context, *i);
    else
        sqlite3_result_double(context, std::get<double>(value));
}

void resultNumber(sqlite3_context* context, const std::optional<Number>& value) {
    if (value)
        resultNumber(context, *value);
    else
        sqlite3_result_null(context);
}

} // namespace sqlfn

namespace {

using namespace sqlfn;
namespace dialect = data::dialect;

// ---- characters -----------------------------------------------------------------------------

// Splits UTF-8 text into its characters (a stray byte counts as one character).
std::vector<std::string_view> characters(std::string_view s) {
    // The parts are views into s, not copies, so the string behind s must outlive the vector.
    std::vector<std::string_view> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t next = i + 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are kept with the byte before
        // them: "aé" is 61 C3 A9 and splits into 61 and C3 A9.
        while (next < s.size() && (static_cast<unsigned char>(s[next]) & 0xC0) == 0x80)
            ++next;
        out.push_back(s.substr(i, next - i));
        i = next;
    }
    return out;
}

// Joins the parts from 'from' up to but not including 'to'; a 'to' beyond the end is cut to the
// size.
std::string join(const std::vector<std::string_view>& parts, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to && i < parts.size(); ++i)
        out += parts[i];
    return out;
}

// Oracle truncates a fractional position or length towards zero.
std::optional<std::int64_t> integerArgument(sqlite3_value* value, const Session& session) {
    auto n = number(value, session);
    if (!n)
        return std::nullopt;
    if (const auto* i = std::get_if<std::int64_t>(&*n))
        return *i;
    // Truncation towards zero turns 2.9 into 2 and -2.9 into -2. The limits that follow come
    // before the cast because converting a double outside the int64 range is undefined behaviour;
    // 1e15 is still far longer than a text.
    const double d = std::trunc(std::get<double>(*n));
    if (d > 1e15)
        return static_cast<std::int64_t>(1e15);
    if (d < -1e15)
        return static_cast<std::int64_t>(-1e15);
    return static_cast<std::int64_t>(d);
}

// ---- NULL-safe concatenation and DECODE -----------------------------------------------------

void oraConcat(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const Session& session = sessionOf(context);
    std::string out;
    // A NULL part adds nothing instead of making the whole result NULL as SQLite's || does: 'a',
    // NULL, 'b' gives 'ab'. If nothing was added, resultText returns NULL.
    for (int i = 0; i < argc; ++i)
        if (auto part = implicitText(argv[i], session))
            out += *part;
    resultText(context, out);
}

bool sameNumber(const Number& a, const Number& b) {
    // Two integers are compared exactly; as doubles, 9007199254740993 and 9007199254740992 would
    // be equal.
    if (std::holds_alternative<std::int64_t>(a) && std::holds_alternative<std::int64_t>(b))
        return std::get<std::int64_t>(a) == std::get<std::int64_t>(b);
    return toDouble(a) == toDouble(b);
}

// The expression and every search value are compared in the type of the first search value: as
// numbers when it is a number (DECODE('01', 1, ...) matches), else as texts, a number written as
// Oracle prints it (DECODE(0, '0', ...) matches, DECODE(0, '00', ...) does not).
bool decodeMatches(sqlite3_value* expression, sqlite3_value* search, bool numeric, const Session& session) {
    const bool expressionNull = isNull(expression);
    const bool searchNull = isNull(search);
    // In DECODE, NULL matches NULL, unlike in an ordinary comparison. Returning here also means
    // that the conversions below always get a value to dereference.
    if (expressionNull || searchNull)
        return expressionNull && searchNull;
    // An expression that is not readable as a number throws ORA-01722 here instead of counting as
    // no match.
    if (numeric)
        return sameNumber(*number(expression, session), *number(search, session));
    return *text(expression, session) == *text(search, session);
}

void oraDecode(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc < 3)
        throw data::DatabaseError("ORA-00938: not enough arguments for function");
    const Session& session = sessionOf(context);
    // Only the first search value settles the comparison type, and it holds for the later pairs as
    // well.
    const bool numeric = isNumeric(argv[1]);
    int i = 1;
    // Walks the (search, result) pairs and stops at the first match. Afterwards i points at a
    // left-over default, if there is one: with four arguments the loop tests i = 1 and ends at i =
    // 3, the default; with three it ends at i = 3 = argc, so no match gives NULL.
    for (; i + 1 < argc; i += 2) {
        if (decodeMatches(argv[0], argv[i], numeric, session)) {
            if (isNull(argv[i + 1]))
                sqlite3_result_null(context);
            else
                sqlite3_result_value(context, argv[i + 1]);
            return;
        }
    }
    if (i < argc && !isNull(argv[i]))
        sqlite3_result_value(context, argv[i]);
    else
        sqlite3_result_null(context);
}

// ---- padding, substrings, trimming, case ----------------------------------------------------

void pad(sqlite3_context* context, int argc, sqlite3_value** argv, bool left) {
    const Session& session = sessionOf(context);
    const auto source = implicitText(argv[0], session);
    const auto length = integerArgument(argv[1], session);
    std::optional<std::string> filler = std::string(" ");
    if (argc > 2)
        filler = text(argv[2], session);
    // A NULL filler gives NULL even when the source is already long enough and would need no
    // padding.
    if (!source || !length || *length <= 0 || !filler) {
        sqlite3_result_null(context);
        return;
    }
    const auto chars = characters(*source);
    // A text value holds at most 4000 characters: longer results are cut there.
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(*length, 4000));
    // Padding to a shorter length cuts the text, and both LPAD and RPAD keep its beginning:
    // 'abcdef' padded to 4 gives 'abcd'.
    if (chars.size() >= wanted) {
        resultText(context, join(chars, 0, wanted));
        return;
    }
    const auto fill = characters(*filler);
    std::string padding;
    // The filler repeats character by character and may stop midway: LPAD('7', 4, 'ab') needs
    // three characters, takes a, b, a and returns 'aba7'.
    for (std::size_t i = 0; i < wanted - chars.size(); ++i)
        padding += fill[i % fill.size()];
    resultText(context, left ? padding + *source : *source + padding);
}

void oraLpad(sqlite3_context* context, int argc, sqlite3_value** argv) {
    pad(context, argc, argv, true);
}
void oraRpad(sqlite3_context* context, int argc, sqlite3_value** argv) {
    pad(context, argc, argv, false);
}

void oraSubstr(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const Session& session = sessionOf(context);
    const auto source = implicitText(argv[0], session);
    const auto position = integerArgument(argv[1], session);
    std::optional<std::int64_t> length;
    if (argc > 2) {
        length = integerArgument(argv[2], session);
        // A length that is given but NULL or below 1 makes the result NULL. A missing third
        // argument leaves length empty, which later means up to the end.
        if (!length || *length < 1) {
            sqlite3_result_null(context);
            return;
        }
    }
    if (!source || !position) {
        sqlite3_result_null(context);
        return;
    }
    const auto chars = characters(*source);
    const auto size = static_cast<std::int64_t>(chars.size());
    // Turns Oracle's 1-based position into a 0-based index. Position 0 acts like 1, and a negative
    // one counts from the end: in 'abcdef' position 3 gives start 2, position -2 gives 6 - 2 = 4.
    std::int64_t start = *position == 0 ? 0 : (*position > 0 ? *position - 1 : size + *position);
    if (start < 0 || start >= size) {
        sqlite3_result_null(context);
        return;
    }
    // The length is compared with the characters left rather than added first, so a huge length
    // cannot overflow start + length. For 'abcdef', 3, 2 the range is 2 to 4, 'cd'.
    const std::int64_t end = length && *length < size - start ? start + *length : size;
    resultText(context, join(chars, static_cast<std::size_t>(start), static_cast<std::size_t>(end)));
}

// The second argument is a set of characters, not a word: trimming 'xyaxy' with 'yx' leaves 'a'. A
// NULL set gives NULL.
void trimSides(sqlite3_context* context, int argc, sqlite3_value** argv, bool leading, bool trailing) {
    const Session& session = sessionOf(context);
    const auto source = implicitText(argv[0], session);
    std::optional<std::string> set = std::string(" ");
    if (argc > 1)
        set = text(argv[1], session);
    if (!source || !set) {
        sqlite3_result_null(context);
        return;
    }
    const auto chars = characters(*source);
    const auto setChars = characters(*set);
    auto inSet = [&](std::string_view c) {
        return std::find(setChars.begin(), setChars.end(), c) != setChars.end();
    };
    std::size_t from = 0;
    std::size_t to = chars.size();
    // The two loops share the bounds from <= to. A text made up wholly of set characters is used
    // up by the first loop that runs, which leaves an empty range and so a NULL result.
    while (leading && from < to && inSet(chars[from]))
        ++from;
    while (trailing && to > from && inSet(chars[to - 1]))
        --to;
    resultText(context, join(chars, from, to));
}

void oraTrim(sqlite3_context* context, int argc, sqlite3_value** argv) {
    trimSides(context, argc, argv, true, true);
}
void oraLtrim(sqlite3_context* context, int argc, sqlite3_value** argv) {
    trimSides(context, argc, argv, true, false);
}
void oraRtrim(sqlite3_context* context, int argc, sqlite3_value** argv) {
    trimSides(context, argc, argv, false, true);
}

void changeCase(sqlite3_context* context, sqlite3_value* value, bool toUpper) {
    const auto source = implicitText(value, sessionOf(context));
    if (!source) {
        sqlite3_result_null(context);
        return;
    }
    // QString brings Unicode case mapping, where SQLite's built-in upper and lower handle ASCII
    // only. The result may differ in length from the source, so it is built as a new text.
    const QString q = QString::fromUtf8(source->data(), static_cast<qsizetype>(source->size()));
    resultText(context, (toUpper ? q.toUpper() : q.toLower()).toStdString());
}

void oraUpper(sqlite3_context* context, int, sqlite3_value** argv) {
    changeCase(context, argv[0], true);
}
void oraLower(sqlite3_context* context, int, sqlite3_value** argv) {
    changeCase(context, argv[0], false);
}

void oraLength(sqlite3_context* context, int, sqlite3_value** argv) {
    const auto source = implicitText(argv[0], sessionOf(context));
    if (!source) {
        sqlite3_result_null(context);
        return;
    }
    // Counts characters, not bytes: 'é' has length 1. A stored date has the length of its text in
    // the session's format.
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(characters(*source).size()));
}

// ---- LIKE -----------------------------------------------------------------------------------

// Oracle's LIKE: case-sensitive, '%' any run of characters, '_' one character, an optional escape
// character; both sides converted to text as Oracle does (a number with the session's decimal
// character, a date in the session's date format).
// An empty escape is none.
bool likeMatches(const std::vector<std::string_view>& text, const std::vector<std::string_view>& pattern,
                 std::string_view escape) {
    // Matches greedily and remembers only the last '%'. On a mismatch, that '%' swallows one more
    // character and matching resumes after it; earlier ones need no second try. For 'abcbd'
    // against 'a%bd', 'b' matches at index 1, 'c' fails against 'd', the retry at index 2 fails,
    // and the one at index 3 matches 'bd'.
    std::size_t t = 0;
    std::size_t p = 0;
    std::optional<std::size_t> starPattern;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const std::string_view c = pattern[p];
            // The escaped character must match literally; if it does not, control drops to the
            // retry below, past the wildcard branches. An escape character that ends the pattern
            // has nothing to escape and is handled like any other pattern character.
            if (!escape.empty() && c == escape && p + 1 < pattern.size()) {
                if (pattern[p + 1] == text[t]) {
                    p += 2;
                    ++t;
                    continue;
                }
            } else if (c == "%") {
                // Notes the pattern position after the '%' and the text position where its run
                // starts; the run is empty at first.
                starPattern = ++p;
                starText = t;
                continue;
            } else if (c == "_" || c == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        if (!starPattern)
            return false;
        p = *starPattern;
        t = ++starText;
    }
    // The text is used up, so the rest of the pattern may consist only of '%', each standing for
    // an empty run.
    while (p < pattern.size() && pattern[p] == "%")
        ++p;
    return p == pattern.size();
}

void oraLike(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const Session& session = sessionOf(context);
    // SQLite calls like(pattern, value [, escape]).
    const auto pattern = implicitText(argv[0], session);
    const auto value = implicitText(argv[1], session);
    std::optional<std::string> escape;
    if (argc > 2) {
        escape = text(argv[2], session);
        // Checked before the NULL test, so a bad escape raises the error even when the pattern or
        // the value is NULL. The length is counted in characters, which allows a multi-byte
        // escape.
        if (!escape || characters(*escape).size() != 1)
            throw data::DatabaseError("ORA-01425: escape character must be character string of length 1");
    }
    if (!pattern || !value) {
        sqlite3_result_null(context);
        return;
    }
    // The split views refer to value and pattern, and the string made by value_or lives until the
    // end of this full expression, so the views stay valid during the match.
    sqlite3_result_int(
        context,
        likeMatches(characters(*value), characters(*pattern), escape.value_or(std::string())) ? 1 : 0);
}

// ---- dates and numbers ----------------------------------------------------------------------

void oraSysdate(sqlite3_context* context, int, sqlite3_value**) {
    resultText(context, toIso(sessionOf(context).now()));
}

void oraUser(sqlite3_context* context, int, sqlite3_value**) {
    resultText(context, sessionOf(context).user);
}

void oraToDate(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const Session& session = sessionOf(context);
    // text(), not implicitText(), keeps a stored date in its ISO form, which the second attempt
    // below has to recognise.
    const auto source = text(argv[0], session);
    if (!source || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(context);
        return;
    }
    if (argc == 1) {
        resultText(context, toIso(*date(argv[0], session)));
        return;
    }
    const std::string mask = *text(argv[1], session);
    const DateTime clock = session.now();
    std::string error;
    auto parsed = parseWithMask(*source, mask, clock, false, &error);
    if (!parsed) {
        // A stored date handed to TO_DATE is first written in the session's format, as Oracle
        // converts a DATE argument, and then read with the mask.
        if (auto stored = parseIso(*source))
            parsed = parseWithMask(formatWithMask(*stored, session.dateFormat), mask, clock, false, nullptr);
    }
    if (!parsed)
        throw data::DatabaseError(error);
    resultText(context, toIso(*parsed));
}

// Chooses the kind of value in a fixed order: a stored number, an ISO date, then, only with a
// mask, a text in the session's date format and last a text that reads as a number. The order
// matters, because a text readable both ways is written as a date.
void oraToChar(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const Session& session = sessionOf(context);
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(context);
        return;
    }
    const std::optional<std::string> mask = argc > 1 ? text(argv[1], session) : std::nullopt;
    auto writeNumber = [&](const Number& n) {
        resultText(context,
                   mask ? formatNumberMask(n, *mask, session.decimalCharacter(), session.groupCharacter())
                        : formatNumber(n, session.decimalCharacter()));
    };
    auto writeDate = [&](const DateTime& d) {
        resultText(context, formatWithMask(d, mask.value_or(session.dateFormat)));
    };

    if (isNumeric(argv[0])) {
        writeNumber(*number(argv[0], session));
        return;
    }
    const std::string source = *text(argv[0], session);
    if (auto stored = parseIso(source)) {
        writeDate(*stored);
        return;
    }
    // A text that is no ISO date and comes without a mask is returned unchanged.
    if (!mask) {
        resultText(context, source);
        return;
    }
    if (auto typed = session.readDate(source)) {
        writeDate(*typed);
        return;
    }
    if (auto n = parseNumber(source, session.decimalCharacter())) {
        writeNumber(*n);
        return;
    }
    throw data::DatabaseError("ORA-01722: invalid number");
}

void oraToNumber(sqlite3_context* context, int, sqlite3_value** argv) {
    resultNumber(context, number(argv[0], sessionOf(context)));
}

// Serves both meanings of TRUNC. A text is tried as a date first and cut to the unit, 'DD' by
// default, which drops the time of day; only a text that is no date is read as a number. The
// second argument is thus a unit in one case and a digit count in the other.
void oraTrunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const Session& session = sessionOf(context);
    if (isNull(argv[0]) || (argc > 1 && isNull(argv[1]))) {
        sqlite3_result_null(context);
        return;
    }
    if (!isNumeric(argv[0])) {
        const std::string source = *text(argv[0], session);
        if (auto d = session.readDate(source)) {
            const std::string unit = argc > 1 ? *text(argv[1], session) : "DD";
            resultText(context, toIso(truncateDate(*d, unit)));
            return;
        }
    }
    const Number n = *number(argv[0], session);
    const std::int64_t digits = argc > 1 ? *integerArgument(argv[1], session) : 0;
    // The clamp makes the narrowing to int lossless for any digit count; 40 places either way
    // exceed the digits a double or an int64 holds.
    resultNumber(context, truncateNumber(n, static_cast<int>(std::clamp<std::int64_t>(digits, -40, 40))));
}

// Brings a text to the ISO form so that it compares with stored dates. Values that are not text
// pass through unchanged, an empty text becomes NULL, and an unreadable one throws.
void oraImplicitDate(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    const auto d = date(argv[0], sessionOf(context));
    if (d)
        resultText(context, toIso(*d));
    else
        sqlite3_result_null(context);
}

void oraImplicitNumber(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    resultNumber(context, number(argv[0], sessionOf(context)));
}

// ---- the date collation ---------------------------------------------------------------------

int compareBytes(std::string_view a, std::string_view b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0)
        return c;
    // On an equal common prefix the shorter text comes first, so 'ab' sorts before 'abc'.
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Dates first, by value; then every text that is no date, byte by byte. ISO texts compare as they
// stand; a text in the session's date format compares as the date it names.
int compareDates(void* arg, int lengthA, const void* a, int lengthB, const void* b) {
    const std::string_view textA(static_cast<const char*>(a), static_cast<std::size_t>(lengthA));
    const std::string_view textB(static_cast<const char*>(b), static_cast<std::size_t>(lengthB));
    // Shortcut for two stored dates, which need no session and no parsing. It relies on
    // hasIsoShape accepting only texts of at least 19 bytes; what follows the 19th byte does not
    // count.
    if (hasIsoShape(textA) && hasIsoShape(textB))
        return std::memcmp(textA.data(), textB.data(), 19);
    const Session& session = *static_cast<Session*>(arg);
    // These hold the key bytes of converted texts. The views returned by key point into them, so
    // they must live until the comparison is done.
    std::optional<Session::IsoKey> storageA, storageB;
    auto key = [&](std::string_view text,
                   std::optional<Session::IsoKey>& storage) -> std::optional<std::string_view> {
        if (hasIsoShape(text))
            return text;
        storage = session.collationKey(text);
        if (!storage)
            return std::nullopt;
        return std::string_view(storage->data(), storage->size());
    };
    const auto keyA = key(textA, storageA);
    const auto keyB = key(textB, storageB);
    if (keyA && keyB)
        return std::memcmp(keyA->data(), keyB->data(), 19);
    // Putting dates before other texts keeps the order consistent, which sorting and indexes need:
    // without a fixed rank, a date could compare by value with one text and by bytes with another,
    // and the order would contradict itself.
    if (keyA)
        return -1;
    if (keyB)
        return 1;
    return compareBytes(textA, textB);
}

// ---- addition and subtraction ----------------------------------------------------------------

// Dates are computed and stored as ISO texts: such a text is a date operand. A date plus n adds n
// days (a fraction adds hours, minutes and seconds); a date minus a date gives the days between them.
std::optional<DateTime> isoDate(sqlite3_value* value) {
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return std::nullopt;
    const std::string_view text = rawText(value);
    // A date typed in the session's format is not accepted here; additive then treats it as a
    // number.
    if (!hasIsoShape(text))
        return std::nullopt;
    return parseIso(text);
}

Number sum(const Number& a, const Number& b, bool subtract) {
    const auto* x = std::get_if<std::int64_t>(&a);
    const auto* y = std::get_if<std::int64_t>(&b);
    std::int64_t r = 0;
    // Integers are added exactly as long as the result fits. On overflow the sum is computed in
    // doubles, so 9223372036854775807 + 1 gives about 9.22E18 instead of wrapping round.
    if (x && y && !(subtract ? __builtin_sub_overflow(*x, *y, &r) : __builtin_add_overflow(*x, *y, &r)))
        return r;
    return subtract ? toDouble(a) - toDouble(b) : toDouble(a) + toDouble(b);
}

void shiftDate(sqlite3_context* context, const DateTime& date, double days) {
    // Rounded to whole seconds because fractions such as 1/24 are not exact in binary: times 86400
    // the product may fall just beside 3600, and cutting it would lose a second.
    const auto seconds = static_cast<std::int64_t>(std::llround(days * 86400.0));
    const DateTime shifted = fromEpochSeconds(toEpochSeconds(date) + seconds);
    if (!isValid(shifted) || shifted.year > 9999)
        throw data::DatabaseError("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    resultText(context, toIso(shifted));
}

// Which operands are ISO dates selects the operation: two dates can only be subtracted, a date and
// a number shift the date, and anything else is plain arithmetic. The NULL test comes first, so
// the dereferences of number() below have a value.
void additive(sqlite3_context* context, sqlite3_value** argv, bool subtract) {
    if (isNull(argv[0]) || isNull(argv[1])) {
        sqlite3_result_null(context);
        return;
    }
    const Session& session = sessionOf(context);
    const auto dateA = isoDate(argv[0]);
    const auto dateB = isoDate(argv[1]);
    if (dateA && dateB) {
        if (!subtract)
            throw data::DatabaseError("ORA-00975: date + date not allowed");
        const std::int64_t seconds = toEpochSeconds(*dateA) - toEpochSeconds(*dateB);
        // Whole days come back as an integer, otherwise as a fraction: 172800 seconds give 2,
        // 129600 give 1.5.
        if (seconds % 86400 == 0)
            resultNumber(context, Number(seconds / 86400));
        else
            resultNumber(context, Number(static_cast<double>(seconds) / 86400.0));
        return;
    }
    if (dateA) {
        const double days = toDouble(*number(argv[1], session));
        shiftDate(context, *dateA, subtract ? -days : days);
        return;
    }
    // Here the date is the right operand: n + date equals date + n, but n - date has no meaning.
    if (dateB) {
        if (subtract)
            throw data::DatabaseError("ORA-00932: inconsistent datatypes: expected NUMBER got DATE");
        shiftDate(context, *dateB, toDouble(*number(argv[0], session)));
        return;
    }
    resultNumber(context, sum(*number(argv[0], session), *number(argv[1], session), subtract));
}

// The divisor of a / b: Oracle refuses a zero divisor, and the quotient of two whole numbers keeps
// its fraction.
void oraDivisor(sqlite3_context* context, int, sqlite3_value** argv) {
    const auto divisor = number(argv[0], sessionOf(context));
    if (!divisor) {
        sqlite3_result_null(context);
        return;
    }
    const double value = toDouble(*divisor);
    if (value == 0.0)
        throw data::DatabaseError("ORA-01476: divisor is equal to zero");
    // Handing the divisor back as a double makes SQLite's / a floating-point division: 7 / 2 gives
    // 3.5, where two integers would give 3.
    sqlite3_result_double(context, value);
}

// ---- months ---------------------------------------------------------------------------------

bool isLastDay(const DateTime& d) {
    return d.day == daysInMonth(d.year, d.month);
}

// ADD_MONTHS(d, n): the same day n months on (the whole part of n), the month's last day when d is
// the last day of its month or the day does not exist there; the time of day kept.
void oraAddMonths(sqlite3_context* context, int, sqlite3_value** argv) {
    const Session& session = sessionOf(context);
    const auto from = date(argv[0], session);
    const auto months = number(argv[1], session);
    if (!from || !months) {
        sqlite3_result_null(context);
        return;
    }
    const double whole = std::trunc(toDouble(*months));
    // Months are counted from January of year 0, in double so that a huge n cannot overflow before
    // the range test. The limits stand for January of year 1 and January of year 10000.
    const double index = from->year * 12.0 + (from->month - 1) + whole;
    if (index < 12.0 || index >= 10000.0 * 12.0)
        throw data::DatabaseError("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    DateTime to = *from;
    to.year = static_cast<int>(index / 12);
    to.month = static_cast<int>(index - to.year * 12.0) + 1;
    const int last = daysInMonth(to.year, to.month);
    // 2024-01-31 plus 1 has index 2024 * 12 + 0 + 1 = 24289, hence year 2024, month 2, and day 29.
    // The last-day rule also works upwards: 2024-02-29 plus 1 gives 31 March, not 29 March.
    to.day = isLastDay(*from) ? last : std::min(from->day, last);
    resultText(context, toIso(to));
}

// LAST_DAY(d): the last day of d's month, at d's time of day.
void oraLastDay(sqlite3_context* context, int, sqlite3_value** argv) {
    const auto from = date(argv[0], sessionOf(context));
    if (!from) {
        sqlite3_result_null(context);
        return;
    }
    // Copying the whole value carries the time of day over.
    DateTime to = *from;
    to.day = daysInMonth(to.year, to.month);
    resultText(context, toIso(to));
}

// MONTHS_BETWEEN(a, b): whole months when both fall on the same day of the month or both on the
// last day of theirs; else the difference of the days and times counted in months of 31 days.
void oraMonthsBetween(sqlite3_context* context, int, sqlite3_value** argv) {
    const Session& session = sessionOf(context);
    const auto a = date(argv[0], session);
    const auto b = date(argv[1], session);
    if (!a || !b) {
        sqlite3_result_null(context);
        return;
    }
    const int months = (a->year * 12 + a->month) - (b->year * 12 + b->month);
    // In these cases the time of day is ignored and the result is a whole number: 31 March against
    // 29 February 2024 gives 1.
    if (a->day == b->day || (isLastDay(*a) && isLastDay(*b))) {
        sqlite3_result_int64(context, months);
        return;
    }
    // Day and time differences may be negative and then reduce the month count. 10 March against
    // 15 February gives 1 - 5/31, about 0.839; 15 March against 10 February gives 1 + 5/31, about
    // 1.161.
    const double seconds = (a->day - b->day) * 86400.0 + (a->hour - b->hour) * 3600.0 +
                           (a->minute - b->minute) * 60.0 + (a->second - b->second);
    sqlite3_result_double(context, months + seconds / (31.0 * 86400.0));
}

// MOD as Oracle: the remainder takes the sign of the dividend, and a zero divisor gives the
// dividend back.
void oraMod(sqlite3_context* context, int, sqlite3_value** argv) {
    const Session& session = sessionOf(context);
    const auto dividend = number(argv[0], session);
    const auto divisor = number(argv[1], session);
    if (!dividend || !divisor) {
        sqlite3_result_null(context);
        return;
    }
    const auto* wholeDividend = std::get_if<std::int64_t>(&*dividend);
    const auto* wholeDivisor = std::get_if<std::int64_t>(&*divisor);
    if (wholeDividend && wholeDivisor) {
        // Two divisors need their own answer: % by 0 is undefined, and so is the smallest int64 %
        // -1, because its quotient overflows. Any whole number modulo -1 is 0.
        if (*wholeDivisor == 0 || *wholeDivisor == -1)
            sqlite3_result_int64(context, *wholeDivisor == 0 ? *wholeDividend : 0);
        else
            sqlite3_result_int64(context, *wholeDividend % *wholeDivisor);
        return;
    }
    const double m = toDouble(*dividend);
    const double n = toDouble(*divisor);
    // fmod, like the integer % above, gives the remainder the sign of the dividend: MOD(-7, 3) is
    // -1.
    sqlite3_result_double(context, n == 0.0 ? m : std::fmod(m, n));
}

// NVL2(x, a, b): a when x is not NULL, else b.
void oraNvl2(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_result_value(context, isNull(argv[0]) ? argv[2] : argv[1]);
}

// GREATEST and LEAST as Oracle: NULL when any argument is NULL; compared as numbers when the first
// argument is a number, else as texts (dates are stored as ISO texts, which order as dates).
void extreme(sqlite3_context* context, int argc, sqlite3_value** argv, bool greatest) {
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) {
            sqlite3_result_null(context);
            return;
        }
    const Session& session = sessionOf(context);
    int best = 0;
    if (isNumeric(argv[0])) {
        double bestValue = toDouble(*number(argv[0], session));
        for (int i = 1; i < argc; ++i) {
            const auto value = number(argv[i], session);
            if (!value)
                throw data::DatabaseError("ORA-01722: invalid number");
            const double candidate = toDouble(*value);
            // The strict comparison keeps the earliest of equal arguments. Only the index is
            // remembered, so the result is read again from the winning argument and an integer
            // comes back as an integer.
            if (greatest ? candidate > bestValue : candidate < bestValue) {
                bestValue = candidate;
                best = i;
            }
        }
        resultNumber(context, *number(argv[best], session));
        return;
    }
    for (int i = 1; i < argc; ++i) {
        // Texts are compared byte by byte, without regard to language or to the date collation.
        const int order = rawText(argv[i]).compare(rawText(argv[best]));
        if (greatest ? order > 0 : order < 0)
            best = i;
    }
    resultText(context, rawText(argv[best]));
}
void oraGreatest(sqlite3_context* context, int argc, sqlite3_value** argv) {
    extreme(context, argc, argv, true);
}
void oraLeast(sqlite3_context* context, int argc, sqlite3_value** argv) {
    extreme(context, argc, argv, false);
}

void oraAdd(sqlite3_context* context, int, sqlite3_value** argv) {
    additive(context, argv, false);
}
void oraSubtract(sqlite3_context* context, int, sqlite3_value** argv) {
    additive(context, argv, true);
}

// ---- SUM ------------------------------------------------------------------------------------

// SUM as Oracle's decimal NUMBER gives it as nearly as binary floating point can: whole numbers are
// added exactly, fractions with compensated (Neumaier) summation, so that the sum of 12 000 weights of
// three decimals is the double nearest to the decimal total (301031.409, not 301031.4089999988).
// Also a window function (SUM(..) OVER (..)).
struct SumState {
    // Number of values other than NULL now in the sum; it falls again when rows leave a window
    // frame, and 0 makes the result NULL.
    std::int64_t rows = 0;
    // How many of those values were not integers. While it is 0, the result can stay an integer.
    std::int64_t reals = 0;
    std::int64_t integer = 0;
    bool overflow = false;
    double sum = 0.0;
    // Collects the low-order parts that the additions to sum have rounded away; result() adds them
    // at the end.
    double compensation = 0.0;

    void add(double x) {
        // With sum = 1e16 and x = 1, t is 1e16 again and the 1 is lost; (sum - t) + x recovers it
        // into compensation. The larger operand must be the one t is subtracted from, hence the
        // two branches. Compiler options that let floating-point terms be reordered would cancel
        // the correction.
        const double t = sum + x;
        if (std::fabs(sum) >= std::fabs(x))
            compensation += (sum - t) + x;
        else
            compensation += (x - t) + sum;
        sum = t;
    }
    // sign is 1 for a row that enters and -1 for one that leaves the window frame, and both go the
    // same way so that the counters stay in step. NULL leaves the state untouched.
    void take(sqlite3_value* value, int sign) {
        const int type = sqlite3_value_type(value);
        if (type == SQLITE_NULL)
            return;
        rows += sign;
        if (type == SQLITE_INTEGER) {
            const std::int64_t v = sqlite3_value_int64(value);
            if (overflow || (sign > 0 ? __builtin_add_overflow(integer, v, &integer)
                                      : __builtin_sub_overflow(integer, v, &integer))) {
                if (!overflow)
                    add(static_cast<double>(integer));
                overflow = true;
                add(sign * static_cast<double>(v));
            }
            return;
        }
        // Texts and blobs land here too, with the number SQLite converts them to, and make the
        // result a floating-point value.
        reals += sign;
        add(sign * sqlite3_value_double(value));
    }
    void result(sqlite3_context* context) const {
        if (rows == 0)
            sqlite3_result_null(context);
        else if (reals == 0 && !overflow)
            sqlite3_result_int64(context, integer);
        else if (reals == 0)
            sqlite3_result_error(context, "integer overflow", -1);
        else
            sqlite3_result_double(context, sum + compensation + static_cast<double>(integer));
    }
};

SumState* sumState(sqlite3_context* context, bool create) {
    // A size of 0 asks for the existing state without allocating one, and gives null when no row
    // was stepped.
    return static_cast<SumState*>(sqlite3_aggregate_context(context, create ? sizeof(SumState) : 0));
}

void sumStep(sqlite3_context* context, int, sqlite3_value** argv) {
    // SQLite hands the state zero-filled the first time: an empty sum.
    if (SumState* state = sumState(context, true))
        state->take(argv[0], 1);
    else
        sqlite3_result_error_nomem(context);
}

// A row leaves the frame only after sumStep has taken it in, so the state already exists at this
// point.
void sumInverse(sqlite3_context* context, int, sqlite3_value** argv) {
    if (SumState* state = sumState(context, true))
        state->take(argv[0], -1);
}

// Registered both as the final and as the intermediate value of the window function. That works
// because it only reads the state and there is nothing to free: SQLite releases the aggregate
// memory itself.
void sumValue(sqlite3_context* context) {
    const SumState* state = sumState(context, false);
    if (state)
        state->result(context);
    else
        sqlite3_result_null(context);
}

struct Definition {
    std::string_view name;
    // The exact number of arguments, or -1 for any number. SQLite keeps a separate entry per name
    // and count, so optional arguments take one row for each count.
    int argumentCount;
    bool deterministic;
    Function function;
};

} // namespace

// The handlers may throw, so they are entered through guarded<...> and not bare. Names that SQLite
// already knows are replaced on this connection; "like" thereby also changes the LIKE operator,
// whose form with ESCAPE calls the entry with three arguments.
void registerOracleFunctions(sqlite3* db, Session& session) {
    const Definition definitions[] = {
        {dialect::kSysdate, 0, false, guarded<oraSysdate>},
        {dialect::kUser, 0, false, guarded<oraUser>},
        {dialect::kConcat, -1, true, guarded<oraConcat>},
        {dialect::kAdd, 2, true, guarded<oraAdd>},
        {dialect::kSubtract, 2, true, guarded<oraSubtract>},
        {dialect::kDivisor, 1, true, guarded<oraDivisor>},
        {dialect::kDecode, -1, true, guarded<oraDecode>},
        {dialect::kLpad, 2, true, guarded<oraLpad>},
        {dialect::kLpad, 3, true, guarded<oraLpad>},
        {dialect::kRpad, 2, true, guarded<oraRpad>},
        {dialect::kRpad, 3, true, guarded<oraRpad>},
        {dialect::kSubstr, 2, true, guarded<oraSubstr>},
        {dialect::kSubstr, 3, true, guarded<oraSubstr>},
        {dialect::kTrim, 1, true, guarded<oraTrim>},
        {dialect::kTrim, 2, true, guarded<oraTrim>},
        {dialect::kLtrim, 1, true, guarded<oraLtrim>},
        {dialect::kLtrim, 2, true, guarded<oraLtrim>},
        {dialect::kRtrim, 1, true, guarded<oraRtrim>},
        {dialect::kRtrim, 2, true, guarded<oraRtrim>},
        {dialect::kUpper, 1, true, guarded<oraUpper>},
        {dialect::kLower, 1, true, guarded<oraLower>},
        {dialect::kToDate, 1, true, guarded<oraToDate>},
        {dialect::kToDate, 2, true, guarded<oraToDate>},
        {dialect::kToChar, 1, true, guarded<oraToChar>},
        {dialect::kToChar, 2, true, guarded<oraToChar>},
        {dialect::kToNumber, 1, true, guarded<oraToNumber>},
        {dialect::kTrunc, 1, true, guarded<oraTrunc>},
        {dialect::kTrunc, 2, true, guarded<oraTrunc>},
        {dialect::kLength, 1, true, guarded<oraLength>},
        {dialect::kImplicitDate, 1, true, guarded<oraImplicitDate>},
        {dialect::kImplicitNumber, 1, true, guarded<oraImplicitNumber>},
        {"mod", 2, true, guarded<oraMod>},
        {"add_months", 2, true, guarded<oraAddMonths>},
        {"last_day", 1, true, guarded<oraLastDay>},
        {"months_between", 2, true, guarded<oraMonthsBetween>},
        {"nvl2", 3, true, guarded<oraNvl2>},
        {"greatest", -1, true, guarded<oraGreatest>},
        {"least", -1, true, guarded<oraLeast>},
        {"like", 2, true, guarded<oraLike>},
        {"like", 3, true, guarded<oraLike>},
    };
    for (const Definition& d : definitions)
        define(db, d.name, d.argumentCount, d.deterministic, session, d.function);

    // Takes the place of the built-in sum with one argument, both as an aggregate and with OVER.
    // Its callbacks do not throw and need no Session, so they are passed directly and with null
    // user data.
    data::check(db, sqlite3_create_window_function(db, "sum", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                   sumStep, sumValue, sumValue, sumInverse, nullptr));

    const std::string collation(dialect::kDateCollation);
    // As with the functions, only the address of session is stored, and compareDates reads it back
    // through its first parameter.
    data::check(
        db, sqlite3_create_collation_v2(db, collation.c_str(), SQLITE_UTF8, &session, compareDates, nullptr));
}

} // namespace tavro::hostdb
