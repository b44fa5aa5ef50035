// Oracle built-ins, the date collation and the stored functions of the host database, called
// directly in SQLite SQL on a real connection.

#include "hostdb.h"
#include "sqlite_db.h"
#include "system_schema.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

namespace {

using tavro::data::Connection;
using tavro::data::DatabaseError;
using tavro::data::SqlValue;
using tavro::data::Statement;

// A value as the cases below write it: NULL, 5, 1.5, 'text'.
std::string show(const SqlValue& value) {
    // The cases follow the order of the variant's alternatives: empty, 64-bit integer, double,
    // text, and a blob as what is left. If that order changes, these numbers must change with it,
    // or std::get throws std::bad_variant_access.
    switch (value.index()) {
    case 0:
        return "NULL";
    case 1:
        return std::to_string(std::get<std::int64_t>(value));
    case 2: {
        // std::to_chars writes the shortest text that reads back as the same double, with '.'
        // whatever the locale and without a terminating zero, hence the end taken from result.ptr.
        // A whole double has no fraction here: 1000.0 gives 1000, just as the integer does, so a
        // case table cannot tell the two types apart.
        char buffer[32];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(value));
        return std::string(buffer, result.ptr);
    }
    case 3:
        // The quotes keep the text '5' apart from the number 5, and a text result apart from NULL
        // or an error message, which both appear bare.
        return "'" + std::get<std::string>(value) + "'";
    default:
        return "BLOB";
    }
}

// One row of a case table. The sql is an expression without its SELECT, which expectAll() puts in
// front. Both pointers are borrowed, so the strings behind them must live until expectAll()
// returns.
struct Case {
    const char* sql;
    const char* expected; // the value as show() writes it, or the error message
};

// Sets up an in-memory host database with a known user and a fixed clock. GoogleTest builds a new
// fixture object for each test, so tables that one test creates are not there for the next.
class FunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The connection comes first because the three calls after it work on its handle.
        db_ = Connection::open(":memory:", true);
        // The user name goes in as lower case; ora_user() is expected to give it back as OPERADOR.
        tavro::hostdb::attach(db_.handle(), "operador");
        tavro::hostdb::createSystemSchema(db_.handle());
        // Expected values depend on this moment. '10:30' read with the mask HH24:MI takes its year
        // and month from the clock and the first as its day, giving 2026-12-01 10:30:00. Changing
        // the date here means changing such cases too.
        tavro::hostdb::setServerClockFixed(db_.handle(), "2026-12-15 10:30:00");
    }

    // Gives the first column of the first row with its type intact, for checks where integer and
    // double must differ. A DatabaseError from preparing or stepping passes through to the caller;
    // outcome() turns it into text.
    SqlValue value(const std::string& sql) {
        Statement statement(db_.handle(), sql);
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // so cannot be used in a function that returns one.
        EXPECT_TRUE(statement.step()) << sql;
        return statement.column(0);
    }

    // The result, or the error message when the statement fails.
    std::string outcome(const std::string& sql) {
        // The try covers preparing the statement as well as running it, so an error raised at
        // either point becomes the text compared. The message is compared whole, so an expected
        // error must match what() to the letter.
        try {
            return show(value(sql));
        } catch (const DatabaseError& error) {
            return error.what();
        }
    }

    // Runs each case as its own statement. EXPECT lets the table go on after a mismatch, and the
    // streamed expression names the case that failed. The expected text is compared by content,
    // since outcome() returns a std::string.
    void expectAll(const std::vector<Case>& cases) {
        for (const Case& c : cases)
            EXPECT_EQ(outcome(std::string("SELECT ") + c.sql), c.expected) << c.sql;
    }

    // Empty until SetUp() assigns it. The in-memory database lasts only as long as this
    // connection, and every helper works through it.
    Connection db_;
};

TEST_F(FunctionsTest, ConcatTreatsNullAsEmptyAndPrintsNumbersAsOracle) {
    expectAll({
        {"ora_concat(NULL, 'a')", "'a'"},
        {"ora_concat('Lote ', 12, '/', 2.5)", "'Lote 12/2,5'"},
        {"ora_concat(3.0)", "'3'"},
        {"ora_concat(0.5)", "',5'"},
        {"ora_concat(-0.25)", "'-,25'"},
        {"ora_concat(0.1 + 0.2)", "',3'"},
        {"ora_concat(1e20)", "'100000000000000000000'"},
        {"ora_concat(0.000001)", "',000001'"},
        {"ora_concat('', NULL)", "NULL"},
        // A date becomes text in the session's date format, never in its stored ISO form.
        {"ora_concat('2026-11-24 00:00:00', 'x')", "'24/11/2026x'"},
        {"ora_upper('2026-11-24 13:05:00')", "'24/11/2026'"},
        {"ora_substr('2026-11-24 00:00:00', 4)", "'11/2026'"},
        {"ora_length('2026-11-24 00:00:00')", "10"},
    });
}

// LIKE as Oracle: case-sensitive, '_' one character of any length in bytes, the escape character,
// numbers and dates compared through their text in the session's formats.
TEST_F(FunctionsTest, LikeComparesOraclesTextOfEveryValue) {
    // SQLite's own LIKE ignores the case of ASCII letters and would give 1 for 'pic%'. 'ação' has
    // four characters in six UTF-8 bytes, so '____' matches only when characters are counted.
    // 550.5 is compared as '550,5', and the stored date as a text containing 12/2026. An empty
    // text counts as NULL, so even '%' gives NULL for it.
    expectAll({
        {"'Picanha' LIKE 'Pic%'", "1"},
        {"'Picanha' LIKE 'pic%'", "0"},
        {"'ação' LIKE 'a_ão'", "1"},
        {"'ação' LIKE '____'", "1"},
        {"'50%' LIKE '50!%' ESCAPE '!'", "1"},
        {"'505' LIKE '50!%' ESCAPE '!'", "0"},
        {"'abc' LIKE '%b%c%'", "1"},
        {"'abc' LIKE 'a%%d'", "0"},
        {"550.5 LIKE '550,5'", "1"},
        {"550.5 LIKE '550.5'", "0"},
        {"'2026-12-15 00:00:00' LIKE '%12/2026%'", "1"},
        {"NULL LIKE '%'", "NULL"},
        {"'' LIKE '%'", "NULL"},
        {"'a' LIKE 'a' ESCAPE 'xy'", "ORA-01425: escape character must be character string of length 1"},
    });
}

// SUM gives the double nearest to the decimal total, as an aggregate and as a window.
TEST_F(FunctionsTest, SumIsTheNearestDoubleToTheDecimalTotal) {
    // A prefix giving the rows 1 to 10, put in front of the queries below.
    const std::string tenths =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10) ";
    // Adding 0.1 ten times in plain double arithmetic ends at 0.9999999999999999. The check uses
    // value() and not outcome() because comparing SqlValue also compares the type: 1.0 must be a
    // double, while the sum of the integers below must be the integer 55.
    EXPECT_EQ(value(tenths + "SELECT sum(0.1) FROM n"), SqlValue{1.0});
    EXPECT_EQ(value(tenths + "SELECT sum(i) FROM n"), SqlValue{std::int64_t{55}});
    // No i is above 20, so the CASE yields NULL for all ten rows, and a sum without a single value
    // is NULL, not 0.
    EXPECT_EQ(value(tenths + "SELECT sum(CASE WHEN i > 20 THEN i END) FROM n"), SqlValue{});
    // A sliding window takes rows out again.
    EXPECT_EQ(value(tenths +
                    "SELECT max(s) FROM (SELECT sum(0.1 * i) OVER (ORDER BY i ROWS BETWEEN 1 PRECEDING "
                    "AND CURRENT ROW) s FROM n)"),
              SqlValue{1.9});
    // The first value is the largest 64-bit integer, so adding 1 must raise an error instead of
    // wrapping round or turning into a double.
    EXPECT_EQ(outcome("SELECT sum(x) FROM (SELECT 9223372036854775807 x UNION ALL SELECT 1)"),
              "integer overflow");
}

// The first search value sets the type of comparison. In ora_decode(0, '00', ...) it is text, so
// '0' is compared with '00' and fails; in ora_decode('01', 1, ...) it is a number, so '01' becomes
// 1 and matches. That also decides which side can fail: 'abc' against 3 raises ORA-01722, whereas
// 3 against 'abc' is just a text mismatch. With no match and no default the result is NULL.
TEST_F(FunctionsTest, DecodeMatchesNullsFirstMatchAndComparesInTheTypeOfTheFirstSearchValue) {
    expectAll({
        {"ora_decode(NULL, NULL, 'nulo', 'outro')", "'nulo'"},
        {"ora_decode('', NULL, 'nulo', 'outro')", "'nulo'"},
        {"ora_decode(1, NULL, 'nulo', 'outro')", "'outro'"},
        {"ora_decode(0, '0', 'zero', 'outro')", "'zero'"},
        {"ora_decode(1.5, '1,5', 'sim', 'não')", "'sim'"},
        {"ora_decode('0', 0, 'zero', 'outro')", "'zero'"},
        {"ora_decode('1.0', 1, 'um', 'outro')", "'um'"},
        {"ora_decode('01', 1, 'um', 'outro')", "'um'"},
        {"ora_decode(0, '00', 'zero', 'outro')", "'outro'"},
        {"ora_decode(1, 'S', 'sim', 'não')", "'não'"},
        {"ora_decode(2, 1, 'a', 2, 'b', 2, 'c')", "'b'"},
        {"ora_decode(5, 1, 'a')", "NULL"},
        {"ora_decode(5, 1, 'a', 'padrão')", "'padrão'"},
        {"ora_decode('S', 'S', 1, 0)", "1"},
        {"ora_decode(3, 'abc', 1)", "NULL"},
        {"ora_decode('abc', 3, 1)", "ORA-01722: invalid number"},
    });
}

// The length is the final size in characters, so a longer text is cut from its end by both
// functions. A fractional length drops its fraction: 4.9 counts as 4 and gives '0abc'. The fill
// repeats and is cut to fit, as 'ab' to five characters with 'xy' gives 'abxyx'. A length of zero
// or less, or an empty fill, gives NULL.
TEST_F(FunctionsTest, PaddingCountsCharactersAndCuts) {
    expectAll({
        {"ora_lpad(123, 9, 0)", "'000000123'"},
        {"ora_lpad('abcdef', 3)", "'abc'"},
        {"ora_rpad('abcdef', 3)", "'abc'"},
        {"ora_rpad('ab', 5, 'xy')", "'abxyx'"},
        {"ora_lpad('ação', 6, '*')", "'**ação'"},
        {"ora_rpad('ação', 3)", "'açã'"},
        {"ora_rpad(' ', 2)", "'  '"},
        {"ora_lpad('abc', 4.9, '0')", "'0abc'"},
        {"ora_lpad('a', 0)", "NULL"},
        {"ora_lpad('a', -1)", "NULL"},
        {"ora_lpad('a', NULL)", "NULL"},
        {"ora_lpad(NULL, 3)", "NULL"},
        {"ora_lpad('abc', 5, '')", "NULL"},
    });
}

// Position 0 counts as 1, and a negative position counts from the end: -3 in 'abcdef' starts at
// 'd'. A start beyond either end, or a length of 0, gives NULL rather than an empty text. Padding
// to 5000 stops at 4000. Numbers are measured through their text, so 12.5 has length 4, as '12,5'.
TEST_F(FunctionsTest, SubstrTrimCaseAndLength) {
    expectAll({
        {"ora_substr('produção', 6)", "'ção'"},
        {"ora_substr('abcdef', 0, 2)", "'ab'"},
        {"ora_substr('abcdef', -3, 2)", "'de'"},
        {"ora_substr('abc', 4)", "NULL"},
        {"ora_substr('abc', -4)", "NULL"},
        {"ora_substr('abc', 2, 0)", "NULL"},
        {"ora_substr(12345, 2, 3)", "'234'"},
        {"ora_trim('  a b  ')", "'a b'"},
        {"ora_trim('   ')", "NULL"},
        {"ora_trim('xxaxx', 'x')", "'a'"},
        {"length(ora_lpad('a', 5000, '*'))", "4000"},
        {"ora_ltrim('xxabcxx', 'x')", "'abcxx'"},
        {"ora_rtrim('0012300', '0')", "'00123'"},
        {"ora_rtrim('ãoãã', 'ã')", "'ão'"},
        {"ora_upper('ação é ótima')", "'AÇÃO É ÓTIMA'"},
        {"ora_lower('ÇÃO Ü')", "'ção ü'"},
        {"ora_length('ação')", "4"},
        {"ora_length('')", "NULL"},
        {"ora_length(12.5)", "4"},
    });
}

// Punctuation in the input may differ from the mask, and input may stop before the time part,
// which is then midnight. Input left over after the mask is an error. With RR, 99 becomes 1999 and
// 26 becomes 2026. 12 AM is hour 0, so '12:15 AM' is 00:15. A stored date loses its time before
// the mask is applied: '2026-12-15 10:20:30' is first turned into '15/12/2026' and so comes out at
// midnight.
TEST_F(FunctionsTest, ToDateReadsMasksLenientlyAndRaisesOracleErrors) {
    expectAll({
        {"ora_to_date('15/12/2026', 'DD-MM-YYYY')", "'2026-12-15 00:00:00'"},
        {"ora_to_date('15/12/2026')", "'2026-12-15 00:00:00'"},
        {"ora_to_date('1/2/2026', 'DD/MM/YYYY')", "'2026-02-01 00:00:00'"},
        {"ora_to_date('15/12/2026 08:05:09', 'DD/MM/YYYY HH24:MI:SS')", "'2026-12-15 08:05:09'"},
        {"ora_to_date('15/12/2026', 'DD/MM/YYYY HH24:MI:SS')", "'2026-12-15 00:00:00'"},
        {"ora_to_date('15-dez-26', 'DD-MON-RR')", "'2026-12-15 00:00:00'"},
        {"ora_to_date('15-DEC-1999', 'DD-MON-YYYY')", "'1999-12-15 00:00:00'"},
        {"ora_to_date('15/12/99', 'DD/MM/RR')", "'1999-12-15 00:00:00'"},
        {"ora_to_date('15/12/26', 'DD/MM/YY')", "'2026-12-15 00:00:00'"},
        {"ora_to_date(20261215, 'YYYYMMDD')", "'2026-12-15 00:00:00'"},
        {"ora_to_date('29/02/2024', 'DD/MM/YYYY')", "'2024-02-29 00:00:00'"},
        {"ora_to_date('10:30', 'HH24:MI')", "'2026-12-01 10:30:00'"},
        {"ora_to_date('07:15 PM', 'HH:MI AM')", "'2026-12-01 19:15:00'"},
        {"ora_to_date('12:15 AM', 'HH:MI AM')", "'2026-12-01 00:15:00'"},
        // A stored date passes through the session format before the mask reads it.
        {"ora_to_date('2026-12-15 10:20:30', 'DD/MM/YYYY')", "'2026-12-15 00:00:00'"},
        {"ora_to_date(NULL, 'DD/MM/YYYY')", "NULL"},
        {"ora_to_date('', 'DD/MM/YYYY')", "NULL"},
        {"ora_to_date('15/13/2026', 'DD/MM/YYYY')", "ORA-01843: not a valid month"},
        {"ora_to_date('32/12/2026', 'DD/MM/YYYY')",
         "ORA-01847: day of month must be between 1 and last day of month"},
        {"ora_to_date('29/02/2025', 'DD/MM/YYYY')",
         "ORA-01847: day of month must be between 1 and last day of month"},
        {"ora_to_date('abc', 'DD/MM/YYYY')",
         "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"ora_to_date('15/12/2026 10', 'DD/MM/YYYY')",
         "ORA-01830: date format picture ends before converting entire input string"},
        {"ora_to_date('25:00', 'HH24:MI')", "ORA-01850: hour must be between 0 and 23"},
        {"ora_to_date('10:61', 'HH24:MI')", "ORA-01851: minutes must be between 0 and 59"},
        {"ora_to_date('15/12/2026', 'DD/XX/YYYY')", "ORA-01821: date format not recognized"},
        {"ora_to_date('15/12/2026 x')",
         "ORA-01830: date format picture ends before converting entire input string"},
    });
}

// The value and the mask together decide between date and number: '15/12/2026' with YYYY is read
// as a date, '1,5' with 0D00 as a number. Without FM a number keeps a place for its sign, so
// '999,990.00' gives 11 characters, and 12345 in '999' fills all four places with '#'. D and G
// follow the session's comma and point, while a literal '.' or ',' stays as written. Day is padded
// to the longest day name, 13 characters, hence the gap after 'Terça-Feira'.
TEST_F(FunctionsTest, ToCharWritesDatesAndNumbersWithMasks) {
    expectAll({
        {"ora_to_char('2026-12-15 08:05:09', 'HH24:SS')", "'08:09'"},
        {"ora_to_char('2026-12-15 08:05:09', 'HH24:MI')", "'08:05'"},
        {"ora_to_char('2026-12-15 18:05:09', 'DD/MM/YYYY HH24:MI:SS')", "'15/12/2026 18:05:09'"},
        {"ora_to_char('2026-12-15 08:05:09', 'DD-MM-YYYY')", "'15-12-2026'"},
        {"ora_to_char('2026-12-15 08:05:09', 'YYYY')", "'2026'"},
        {"ora_to_char('2026-12-15 08:05:09')", "'15/12/2026'"},
        {"ora_to_char('2026-03-05 18:05:09', 'FMDD \"de\" Month \"de\" YYYY')", "'5 de Março de 2026'"},
        {"ora_to_char('2026-12-15 00:00:00', 'DY, DD MON YYYY HH:MI AM')", "'TER, 15 DEZ 2026 12:00 AM'"},
        {"ora_to_char('2026-12-15 13:00:00', 'Day HH12 pm')", "'Terça-Feira   01 pm'"},
        {"ora_to_char('2026-12-15 00:00:00', 'YYYYDDD')", "'2026349'"},
        {"ora_to_char('15/12/2026', 'YYYY')", "'2026'"},
        {"ora_to_char('abc')", "'abc'"},
        {"ora_to_char(NULL, 'DD')", "NULL"},
        {"ora_to_char('2026-12-15 00:00:00', 'XX')", "ORA-01821: date format not recognized"},
        {"ora_to_char(1234.5)", "'1234,5'"},
        {"ora_to_char(7)", "'7'"},
        {"ora_to_char(1234.567, 'FM999G990D00')", "'1.234,57'"},
        {"ora_to_char(1234.567, '999,990.00')", "'   1,234.57'"},
        {"ora_to_char(0.5, '990D000')", "'   0,500'"},
        {"ora_to_char(0, '999')", "'   0'"},
        {"ora_to_char(-1234.5, '9999D99')", "'-1234,50'"},
        {"ora_to_char(-5, 'FM000')", "'-005'"},
        {"ora_to_char(2.5, 'FM9.99')", "'2.5'"},
        {"ora_to_char(12345, '999')", "'####'"},
        {"ora_to_char(5, 'XX')", "ORA-01481: invalid number format model"},
        {"ora_to_char('1,5', '0D00')", "' 1,50'"},
    });
}

// Truncation must not go through a plain multiplication: 0.29 * 100 is 28.999999999999996 as a
// double, which would give 0.28. It goes towards zero, so -5.79 gives -5, and a negative number of
// places clears digits before the point: 1234.5 at -2 gives 1200. Both ',' and '.' are read as the
// decimal sign. ora_implicit_date takes the session form and the ISO form, with or without a time,
// but refuses a date without its year and returns a number unchanged.
TEST_F(FunctionsTest, NumbersTruncationAndImplicitConversions) {
    expectAll({
        {"ora_to_number('1,5')", "1.5"},
        {"ora_to_number('1.5')", "1.5"},
        {"ora_to_number(' -12 ')", "-12"},
        {"ora_to_number('-,5')", "-0.5"},
        {"ora_to_number('1E3')", "1000"},
        {"ora_to_number('')", "NULL"},
        {"ora_to_number('abc')", "ORA-01722: invalid number"},
        {"ora_to_number('1,5,')", "ORA-01722: invalid number"},
        {"ora_trunc('2026-12-15 18:05:09')", "'2026-12-15 00:00:00'"},
        {"ora_trunc('2026-12-15 18:05:09', 'MM')", "'2026-12-01 00:00:00'"},
        {"ora_trunc('2026-12-15 18:05:09', 'YYYY')", "'2026-01-01 00:00:00'"},
        {"ora_trunc('2026-12-15 18:05:09', 'HH24')", "'2026-12-15 18:00:00'"},
        {"ora_trunc('15/12/2026')", "'2026-12-15 00:00:00'"},
        {"ora_trunc('2026-12-15 18:05:09', 'XX')", "ORA-01821: date format not recognized"},
        {"ora_trunc(5.79)", "5"},
        {"ora_trunc(-5.79)", "-5"},
        {"ora_trunc(0.29, 2)", "0.29"},
        {"ora_trunc(5.789, 1)", "5.7"},
        {"ora_trunc(1234.5, -2)", "1200"},
        {"ora_trunc('7,9')", "7"},
        {"ora_implicit_date('15/12/2026')", "'2026-12-15 00:00:00'"},
        {"ora_implicit_date('15/12/2026 10:30:00')", "'2026-12-15 10:30:00'"},
        {"ora_implicit_date('2026-12-15')", "'2026-12-15 00:00:00'"},
        {"ora_implicit_date('2026-12-15 10:30:00')", "'2026-12-15 10:30:00'"},
        {"ora_implicit_date('')", "NULL"},
        {"ora_implicit_date(5)", "5"},
        {"ora_implicit_date('31/02/2026')",
         "ORA-01847: day of month must be between 1 and last day of month"},
        {"ora_implicit_date('abc')",
         "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"ora_implicit_date('15/12')", "ORA-01840: input value not long enough for date format"},
        {"ora_implicit_number('1,5')", "1.5"},
        {"ora_implicit_number('1.5')", "1.5"},
        {"ora_implicit_number('12')", "12"},
        {"ora_implicit_number(7)", "7"},
        {"ora_implicit_number('')", "NULL"},
        {"ora_implicit_number('1a')", "ORA-01722: invalid number"},
    });
}

// Both values come from SetUp(): the fixed clock and the user name, in capitals.
TEST_F(FunctionsTest, SysdateAndUserComeFromTheSession) {
    expectAll({
        {"ora_sysdate()", "'2026-12-15 10:30:00'"},
        {"ora_user()", "'OPERADOR'"},
        {"ora_to_char(ora_sysdate(), 'DD/MM/YYYY HH24:MI')", "'15/12/2026 10:30'"},
    });
}

// Lot-number formats: 1 (and any other) L + YYMMDD - product - sequence(4); 2 YYYY + day of year +
// product + sequence(3); 3 product / DDMMYY / sequence.
TEST_F(FunctionsTest, LotLabelFormats) {
    // The SQL name shared by the cases; each one adds its own argument list.
    const std::string f = "tavro_pcp_pkg_lote_separacao_etiqueta_lote";
    // The c_str() pointers refer to temporary strings that live until the end of this whole
    // statement, so the table must be written inside the call. Kept in a variable first, it would
    // hold dangling pointers. Format 2 for 5 January, product 10, sequence 7 joins 2026, 005, 10
    // and 007 into '202600510007'. The sequence widths are minimums: 12345 and 1000 are kept
    // whole. A NULL date or product gives NULL.
    expectAll({
        {(f + "('2026-12-15 00:00:00', 1234, 7, 1)").c_str(), "'L261215-1234-0007'"},
        {(f + "('2026-12-15 00:00:00', 1234, 7, NULL)").c_str(), "'L261215-1234-0007'"},
        {(f + "('2026-12-15 00:00:00', 1234, 7, 9)").c_str(), "'L261215-1234-0007'"},
        {(f + "('2026-12-15 00:00:00', 1234, 7, 2)").c_str(), "'20263491234007'"},
        {(f + "('2026-01-05 08:00:00', 10, 7, 2.0)").c_str(), "'202600510007'"},
        {(f + "('2026-12-15 00:00:00', 1234, 7, 3)").c_str(), "'1234/151226/7'"},
        {(f + "('15/12/2026', 1234, 12345, 1)").c_str(), "'L261215-1234-12345'"},
        {(f + "('2026-12-15 00:00:00', 1234, 1000, 2)").c_str(), "'202634912341000'"},
        {(f + "(NULL, 1234, 7, 1)").c_str(), "NULL"},
        {(f + "('2026-12-15 00:00:00', NULL, 7, 1)").c_str(), "NULL"},
    });
}

TEST_F(FunctionsTest, ErrorMessagesInThePlantUsersWords) {
    const std::string f = "tavro_pkg_erro_mensagem_erro";
    // The message is bound as a parameter, not pasted into the SQL, because some raw texts contain
    // single quotes, such as the one naming the role 'TAVRO_USER', and these would end an SQL
    // literal early.
    auto message = [&](const std::string& raw) {
        Statement statement(db_.handle(), "SELECT " + f + "(?)");
        statement.bind(1, raw);
        statement.step();
        return show(statement.column(0));
    };
    // Where the raw text names a column, the last part of the qualified name ends up in the
    // answer: DATA_LOTE for ORA-01400, C for ORA-12899. ORA-01438 names no column, so its answer
    // stands without one. SQLite's 'database is locked' gives the same words as ORA-00054. A code
    // without a translation, such as ORA-00942, comes back unchanged, and an empty message gives
    // NULL.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ORA-00001: unique constraint (TAVRO_PCP.PK_LOTE) violated",
         "'Registro já cadastrado. Verifique os dados informados: já existe um registro com a mesma "
         "identificação.'"},
        {"ORA-02292: integrity constraint (TAVRO_PCP.FK_X) violated - child record found",
         "'Registro em uso: existem outros registros que dependem dele, por isso não pode ser excluído nem "
         "alterado.'"},
        {"ORA-02291: integrity constraint (TAVRO_PCP.FK_X) violated - parent key not found",
         "'Referência não encontrada: o registro informado não está cadastrado.'"},
        {"ORA-01400: cannot insert NULL into (\"TAVRO_PCP\".\"LOTE_SEPARACAO\".\"DATA_LOTE\")",
         "'Campo obrigatório não informado: DATA_LOTE.'"},
        {"ORA-00054: resource busy and acquire with NOWAIT specified",
         "'Registro bloqueado por outro usuário. Aguarde alguns instantes e tente novamente.'"},
        {"database is locked",
         "'Registro bloqueado por outro usuário. Aguarde alguns instantes e tente novamente.'"},
        {"ORA-12899: value too large for column \"TAVRO\".\"T\".\"C\" (actual: 5, maximum: 1)",
         "'Texto maior que o permitido para o campo. Informe um texto menor: C.'"},
        {"ORA-01438: value larger than specified precision allowed for this column",
         "'Valor maior que o permitido para o campo. Informe um valor menor.'"},
        {"ORA-01476: divisor is equal to zero", "'Divisão por zero: o cálculo tem um divisor igual a zero.'"},
        {"ORA-01031: insufficient privileges", "'Usuário sem permissão para executar esta operação.'"},
        {"ORA-01979: missing or invalid password for role 'TAVRO_USER'",
         "'Usuário sem permissão para executar esta operação.'"},
        {"ORA-01017: invalid username/password; logon denied",
         "'Acesso negado: usuário ou senha inválidos.'"},
        {"ORA-00942: table or view does not exist", "'ORA-00942: table or view does not exist'"},
        {"", "NULL"},
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(message(raw), expected) << raw;
}

// SQLite's own messages, as the constraints of a real table raise them.
TEST_F(FunctionsTest, ErrorMessagesForSqliteConstraintFailures) {
    // The two rows let the statements below each break one rule. SQLite's message for a failed
    // named CHECK carries the constraint's name, so renaming TAM_FILHO_SITUACAO or CK_FILHO_ID can
    // change the translation. The foreign key cases need enforcement switched on for the
    // connection, which SQLite by default leaves off.
    db_.exec(R"(CREATE TABLE "TAVRO.PAI" (ID NUMBER PRIMARY KEY);
                CREATE TABLE "TAVRO.FILHO" (
                    ID NUMBER PRIMARY KEY,
                    ID_PAI NUMBER REFERENCES "TAVRO.PAI" (ID),
                    NOME VARCHAR2(5) NOT NULL,
                    SITUACAO CHAR(1),
                    CONSTRAINT TAM_FILHO_SITUACAO CHECK (length(SITUACAO) <= 1),
                    CONSTRAINT CK_FILHO_ID CHECK (ID > 0));
                INSERT INTO "TAVRO.PAI" VALUES (1);
                INSERT INTO "TAVRO.FILHO" VALUES (1, 1, 'a', 'A');)");
    // Runs a statement that has to fail and returns SQLite's own message, so the translation is
    // tested against real wording and not a copy typed here.
    auto rawError = [&](const char* sql) {
        try {
            db_.exec(sql);
        } catch (const DatabaseError& error) {
            // Converted explicitly because the lambda declares no return type: both of its returns
            // must have the same type, std::string.
            return std::string(error.what());
        }
        // Reached only when the statement succeeded. Without this, a constraint that stopped
        // working would not be reported as such.
        ADD_FAILURE() << sql << " did not fail";
        return std::string();
    };
    // Takes the text straight from the column instead of through show(), so there is no leading
    // quote and starts_with() can match from the first letter.
    auto message = [&](const std::string& raw) {
        Statement statement(db_.handle(), "SELECT tavro_pkg_erro_mensagem_erro(?)");
        statement.bind(1, raw);
        statement.step();
        return std::get<std::string>(statement.column(0));
    };
    // ID 1 is already taken, and the rest of the row is valid, so only the primary key can fail.
    EXPECT_TRUE(
        message(rawError(R"(INSERT INTO "TAVRO.FILHO" VALUES (1, 1, 'b', 'A'))")).starts_with("Registro já"));
    // Parent 9 does not exist. SQLite reports a missing parent and a parent still in use with the
    // same text, so one translation has to cover both, here and in the DELETE below.
    EXPECT_TRUE(message(rawError(R"(INSERT INTO "TAVRO.FILHO" VALUES (2, 9, 'b', 'A'))"))
                    .starts_with("Registro em uso ou referência não encontrada"));
    EXPECT_TRUE(message(rawError(R"(DELETE FROM "TAVRO.PAI")")).starts_with("Registro em uso ou referência"));
    // SQLite names the field as table.column, and the table name itself contains a dot, so the
    // column is what follows the last one: NOME.
    EXPECT_EQ(message(rawError(R"(INSERT INTO "TAVRO.FILHO" VALUES (3, 1, NULL, 'A'))")),
              "Campo obrigatório não informado: NOME.");
    // 'AB' has two characters where TAM_FILHO_SITUACAO allows one.
    EXPECT_TRUE(message(rawError(R"(INSERT INTO "TAVRO.FILHO" VALUES (4, 1, 'b', 'AB'))"))
                    .starts_with("Valor maior"));
    // A check that is no length limit keeps the raw text.
    const std::string other = rawError(R"(INSERT INTO "TAVRO.FILHO" VALUES (-1, 1, 'b', 'A'))");
    // ID -1 breaks CK_FILHO_ID alone: the parent exists, the name is given and SITUACAO has one
    // character.
    EXPECT_EQ(message(other), other);
}

// ---- the date collation ---------------------------------------------------------------------

class DateCollationTest : public FunctionsTest {
protected:
    // The base class goes first: it opens the connection and attaches the host functions, and the
    // ORADATE collation must be known before a table can use it.
    void SetUp() override {
        FunctionsTest::SetUp();
        // The index names no collation, so it takes ORADATE from the column, which lets date
        // comparisons use it. The rows sit on the edges of December 2026: one second before it,
        // its first midnight, the first and last second of its last day, and the first midnight
        // after it.
        db_.exec(R"(CREATE TABLE "TAVRO.EVENTO" (ID NUMBER PRIMARY KEY, DATA DATE COLLATE ORADATE);
                    CREATE INDEX "TAVRO.IDX_EVENTO_DATA" ON "TAVRO.EVENTO" (DATA);
                    INSERT INTO "TAVRO.EVENTO" VALUES
                        (1, '2026-11-30 23:59:59'), (2, '2026-12-01 00:00:00'), (3, '2026-12-15 10:00:00'),
                        (4, '2026-12-31 00:00:00'), (5, '2026-12-31 23:59:59'), (6, '2027-01-01 00:00:00');)");
    }

    // Returns the matching IDs joined by commas, such as 2,3,4. The where text follows the table
    // name directly, which is why it may also begin with NOT INDEXED. Sorting by ID gives the same
    // text whichever way SQLite finds the rows. The bound value is used only when the text
    // contains a placeholder.
    std::string ids(const std::string& where, const SqlValue& bound = {}) {
        Statement statement(db_.handle(), "SELECT ID FROM \"TAVRO.EVENTO\" " + where + " ORDER BY ID");
        if (statement.parameterCount() > 0)
            statement.bind(1, bound);
        std::string out;
        while (statement.step())
            out += (out.empty() ? "" : ",") + show(statement.column(0));
        return out;
    }
};

TEST_F(DateCollationTest, OrdersDatesBySessionFormatTextsAndPutsOtherTextsLast) {
    // The column mixes stored dates, session-format dates with and without a time, and texts that
    // are no date at all, among them '31/02/2026', a day that does not exist.
    db_.exec(R"(CREATE TABLE "TAVRO.MISTO" (V DATE COLLATE ORADATE);
                INSERT INTO "TAVRO.MISTO" VALUES ('2026-12-15 10:00:00'), ('abc'), ('01/06/2026'),
                    ('2025-12-31 23:59:59'), ('2026-12-15'), ('15/12/2026 09:00:00'), ('31/02/2026'), ('Z');)");
    Statement statement(db_.handle(), R"(SELECT V FROM "TAVRO.MISTO" ORDER BY V)");
    std::vector<std::string> order;
    while (statement.step())
        order.push_back(std::get<std::string>(statement.column(0)));
    // The dates come first by their moment: '2026-12-15' counts as midnight, then 09:00 and 10:00
    // of the same day, whichever form each is written in. The rest follow in byte order, where '3'
    // is before 'Z' and 'Z' before 'a'.
    const std::vector<std::string> expected = {
        "2025-12-31 23:59:59", "01/06/2026", "2026-12-15", "15/12/2026 09:00:00",
        "2026-12-15 10:00:00", "31/02/2026", "Z",          "abc"};
    EXPECT_EQ(order, expected);

    // Byte order would get the third case wrong: '2/1/2026' is before '2026-01-01 23:59:59' as
    // text, since '/' sorts before '0', but 2 January is the later date.
    expectAll({
        {"'15/12/2026' = '2026-12-15 00:00:00' COLLATE ORADATE", "1"},
        {"'15/12/2026' < '2026-12-15 00:00:01' COLLATE ORADATE", "1"},
        {"'2/1/2026' > '2026-01-01 23:59:59' COLLATE ORADATE", "1"},
        {"'abc' > '9999-12-31 23:59:59' COLLATE ORADATE", "1"},
    });
}

TEST_F(DateCollationTest, BetweenSessionFormatTextsUsesTheDateIndex) {
    // The upper bound has no time and so means midnight at the start of 31 December. Row 4 is in
    // the range, while row 5, at 23:59:59 that day, is out.
    const std::string range = "WHERE DATA BETWEEN '01/12/2026' AND '31/12/2026'";
    EXPECT_EQ(ids(range), "2,3,4");
    // The same range with the last second spelled out brings row 5 in. A bound text is compared
    // through the column's collation just as a literal is.
    EXPECT_EQ(ids("WHERE DATA BETWEEN '01/12/2026' AND ?", std::string("31/12/2026 23:59:59")), "2,3,4,5");
    EXPECT_EQ(ids("WHERE DATA >= ?", std::string("15/12/2026")), "3,4,5,6");
    EXPECT_EQ(ids("WHERE DATA = '31/12/2026'"), "4");
    // The index and a full scan agree: the collation is a consistent order.
    EXPECT_EQ(ids("NOT INDEXED " + range), "2,3,4");

    // A full scan would return the same rows, so only the query plan shows that the index is used.
    // Column 3 of EXPLAIN QUERY PLAN holds the readable description.
    Statement plan(db_.handle(), "EXPLAIN QUERY PLAN SELECT ID FROM \"TAVRO.EVENTO\" " + range);
    std::string detail;
    while (plan.step())
        detail += std::get<std::string>(plan.column(3)) + "\n";
    // Both limits must appear in the index search; with one of them missing, SQLite would read on
    // past the range and filter afterwards. The check relies on the wording of SQLite's plan text.
    EXPECT_NE(detail.find("USING INDEX TAVRO.IDX_EVENTO_DATA (DATA>? AND DATA<?)"), std::string::npos)
        << detail;
}

} // namespace

// Adding the start position 2 to the largest 64-bit length would overflow a signed integer, so the
// length has to be cut to what the text holds, giving 'bc'. A sequence of 1e30 does not fit a
// 64-bit integer and is refused with ORA-01426.
TEST_F(FunctionsTest, OutOfRangeArgumentsAreErrorsOrClampedNeverUndefined) {
    EXPECT_EQ(outcome("SELECT ora_substr('abc', 2, 9223372036854775807)"), "'bc'");
    EXPECT_EQ(
        outcome("SELECT tavro_pcp_pkg_lote_separacao_etiqueta_lote('2026-12-15 00:00:00', '12', 1e30, 1)"),
        "ORA-01426: numeric overflow");
}

namespace {

// The Oracle built-ins users write by hand: MOD keeps the dividend's sign and gives the dividend back
// for a zero divisor; GREATEST and LEAST are NULL with any NULL argument and compare in the type of
// the first one.
TEST_F(FunctionsTest, ModNvl2GreatestAndLeastAsOracle) {
    // greatest(3, '10', 2) turns '10' into a number and returns 10, without quotes; with '3' as
    // text in first place the comparison is by characters and '3' beats '10'. The same conversion
    // makes 'x' after a number an error. nvl2(0, ...) takes the first branch because zero is a
    // value, not NULL.
    expectAll({
        {"mod(5, 0)", "5"},
        {"mod(11, 4)", "3"},
        {"mod(-11, 4)", "-3"},
        {"mod(11, -4)", "3"},
        {"mod(5.5, 2)", "1.5"},
        {"mod(7.25, 0)", "7.25"},
        {"mod(NULL, 3)", "NULL"},
        {"nvl2(NULL, 'a', 'b')", "'b'"},
        {"nvl2(0, 'a', 'b')", "'a'"},
        {"greatest(3, 10, 2)", "10"},
        {"greatest(3, '10', 2)", "10"},
        {"greatest('3', '10', '2')", "'3'"},
        {"least(3, NULL, 1)", "NULL"},
        {"least('2026-12-15 00:00:00', '2026-01-02 00:00:00')", "'2026-01-02 00:00:00'"},
        {"greatest(1, 'x')", "ORA-01722: invalid number"},
    });
}

// Months as Oracle counts them: a month's last day stays its last day, a day the month lacks
// becomes its last day, and the months between two days are whole only on the same day of the month.
TEST_F(FunctionsTest, AddMonthsLastDayAndMonthsBetween) {
    // The time of day is kept, and a fractional count of months loses its fraction: 2.9 adds two.
    // Adding 100000 months, over 8333 years, passes year 9999 and is an error. For unequal days
    // the remainder is divided by 31: from 15 January to noon on 16 February is one month and 1.5
    // days, 1 + 1.5 / 31 = 1.048387. 28 February and 31 January are both last days, so they are
    // exactly one month apart.
    expectAll({
        {"add_months('2026-01-31 10:00:00', 1)", "'2026-02-28 10:00:00'"},
        {"add_months('2026-02-28 00:00:00', 1)", "'2026-03-31 00:00:00'"},
        {"add_months('15/12/2026', 2.9)", "'2027-02-15 00:00:00'"},
        {"add_months('2026-03-15 00:00:00', -15)", "'2024-12-15 00:00:00'"},
        {"add_months('2028-01-30 00:00:00', 1)", "'2028-02-29 00:00:00'"},
        {"add_months(NULL, 1)", "NULL"},
        {"add_months('2026-03-15 00:00:00', 100000)",
         "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
        {"last_day('2028-02-10 08:30:00')", "'2028-02-29 08:30:00'"},
        {"last_day('15/12/2026')", "'2026-12-31 00:00:00'"},
        {"months_between('2026-03-15 00:00:00', '2026-01-15 00:00:00')", "2"},
        {"months_between('2026-02-28 00:00:00', '2026-01-31 00:00:00')", "1"},
        {"months_between('2026-01-15 00:00:00', '2026-03-15 00:00:00')", "-2"},
        {"months_between('2026-02-16 12:00:00', '2026-01-15 00:00:00')", "1.0483870967741935"},
    });
}

} // namespace
