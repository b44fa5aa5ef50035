// Oracle's built-ins on the PostgreSQL host database (schema tavro_ora): the same texts, dates,
// numbers and errors as the SQLite host database gives for the same expressions.

#include "pg_fixture.h"
#include "pg_hostdb.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using tavro::test::pgExec;
using tavro::test::pgScalar;
using tavro::test::PgTestDatabase;

namespace {

// Lets Result own a PGresult, so evaluate can return from the middle without leaking it. Pointers
// from PQgetvalue and PQresultErrorField die with the result and must be copied first.
struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The outcome of one expression: its text, NULL, or the server's error message.
struct Outcome {
    // Unset for SQL NULL, which keeps NULL apart from an empty text. It is also unset after an
    // error, so error has to be checked before an unset value may be read as NULL.
    std::optional<std::string> value;
    std::string error;
};

// Runs one expression and reports a failure in the Outcome instead of throwing, so a table of
// cases can go on after an error. No transaction is open here, so a failed SELECT does not spoil
// the ones that follow on the same connection. The expression is simply appended to SELECT and may
// therefore bring its own FROM clause.
Outcome evaluate(PGconn* conn, const std::string& expression,
                 const std::vector<const char*>& textParameters = {}) {
    const std::string sql = "SELECT " + expression;
    // Parameters travel as the data layer sends texts: untyped, for the server to infer.
    Result result(PQexecParams(conn, sql.c_str(), static_cast<int>(textParameters.size()), nullptr,
                               textParameters.data(), nullptr, nullptr, 0));
    Outcome outcome;
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        // The primary message comes without the "ERROR:" prefix, which lets the tests compare it
        // whole with an "ORA-..." text. The field is null when libpq made the result itself, as on
        // a lost connection; the connection's own message serves then.
        const char* message = PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY);
        outcome.error = message != nullptr ? message : PQerrorMessage(conn);
        return outcome;
    }
    // Only a single row gives a value: none, or more than one, leaves it unset just as NULL does.
    if (PQntuples(result.get()) == 1 && !PQgetisnull(result.get(), 0, 0))
        outcome.value = PQgetvalue(result.get(), 0, 0);
    return outcome;
}

// A connection set up as every session is: the built-ins found without a schema, the default
// formats.
class PgBuiltins : public ::testing::Test {
protected:
    // admin() comes without session setup, so attach has to run before the first expression.
    // GoogleTest builds a new fixture for each TEST_F, so formats changed by one test do not reach
    // the next.
    void SetUp() override { tavro::hostdb::pg::attach(db.admin()); }

    // Pass std::nullopt to expect NULL. The error is compared first so that a failing expression
    // shows the server's message and not just a missing value.
    void expectValue(const std::string& expression, const std::optional<std::string>& expected) {
        const Outcome outcome = evaluate(db.admin(), expression);
        EXPECT_EQ(outcome.error, "") << expression;
        EXPECT_EQ(outcome.value, expected) << expression;
    }

    PgTestDatabase db;
};

// One row of kCases. The expected text also selects the check: a text starting with "ORA-" is
// compared with the error, anything else with the value.
struct Case {
    const char* expression; // as the translation writes it for PostgreSQL
    const char* expected;   // the text, "<NULL>", or the Oracle error message
};

constexpr const char* kNull = "<NULL>";

// The outer call decides the format. A bare date prints as PostgreSQL's timestamp, while ora_text
// gives it in the session's format. In number masks G and D follow the session, but a literal
// comma or point stays: 1234 under '9,999.99' gives " 1,234.00". One place is kept for the sign,
// so 12345 under '999' fills 3 + 1 places with #. A month's last day moves to a last day, as from
// 28/02 to 31/03. Months between 15/01 and 16/02 12:00 are 1 + 1.5/31 = 1,04838709677419.
const Case kCases[] = {
    // Numbers written with the session's decimal character, as Oracle prints them.
    {"ora_concat(ora_text(12.5), ora_text('x'::text))", "12,5x"},
    {"ora_text(0.5)", ",5"},
    {"ora_text(-0.25)", "-,25"},
    {"ora_text(1 / ora_divisor(3))", ",333333333333333"},
    {"ora_text(1000000 / ora_divisor(7))", "142857,142857143"},
    {"ora_text(ora_add(0.1, 0.2))", ",3"},
    {"ora_text(12.500)", "12,5"},
    {"ora_text(123456789012345678)", "123456789012345678"},
    {"ora_text(1.5::float8)", "1,5"},
    {"ora_to_char(1234567.891, '999G999G990D00')", "   1.234.567,89"},
    {"ora_to_char(0.5, '990D00')", "   0,50"},
    {"ora_to_char(0.5, '999D99')", "    ,50"},
    {"ora_to_char(0, '999')", "   0"},
    {"ora_to_char(-12.5, '999D99')", " -12,50"},
    {"ora_to_char(-12.5, 'FM999D99')", "-12,5"},
    {"ora_to_char(1234.5, 'FM9G999D90')", "1.234,50"},
    {"ora_to_char(2.675, '0.00')", " 2.68"},
    {"ora_to_char(12, '0000')", " 0012"},
    {"ora_to_char(1234, '9,999.99')", " 1,234.00"},
    {"ora_to_char(12345, '999')", "####"},
    {"ora_to_char(12, 'XX')", "ORA-01481: invalid number format model"},
    {"ora_text(ora_to_number('12,5'))", "12,5"},
    {"ora_text(ora_to_number('12.5'))", "12,5"},
    {"ora_text(ora_to_number(' -,5 '))", "-,5"},
    {"ora_text(ora_to_number('1,5e-2'))", ",015"},
    {"ora_to_number('1.234,5')", "ORA-01722: invalid number"},
    {"ora_to_number('')", kNull},
    {"ora_text(ora_add('7', 1))", "8"},
    {"ora_add('x', 1)", "ORA-01722: invalid number"},
    {"1 / ora_divisor(0)", "ORA-01476: divisor is equal to zero"},
    {"ora_text(ora_trunc(12.789, 2))", "12,78"},
    {"ora_text(ora_trunc(-12.789))", "-12"},
    {"ora_text(ora_trunc(1789, -2))", "1700"},
    {"ora_text(ora_trunc(12.789, 1.9))", "12,7"},
    {"ora_implicit_number('2,5')", "2.5"},

    // Dates written and read with the module's masks and Brazilian names.
    {"ora_text(ora_to_date('15/12/2026 10:00', 'DD/MM/YYYY HH24:MI'))", "15/12/2026"},
    {"ora_to_char(ora_to_date('15/12/2026 14:05:09', 'DD/MM/YYYY HH24:MI:SS'), 'DD/MM/YYYY HH24:MI:SS')",
     "15/12/2026 14:05:09"},
    {"ora_to_char(ora_to_date('05/03/2026', 'DD/MM/YYYY'), 'Day, DD \"de\" Month \"de\" YYYY')",
     "Quinta-Feira , 05 de Março     de 2026"},
    {"ora_to_char(ora_to_date('05/03/2026', 'DD/MM/YYYY'), 'FMDay, DD \"de\" FMMonth')",
     "Quinta-Feira, 5 de Março    "},
    {"ora_to_char(ora_to_date('07/03/2026', 'DD/MM/YYYY'), 'DY dy Dy MON mon Mon MONTH')",
     "SÁB sáb Sáb MAR mar Mar MARÇO    "},
    {"ora_to_char(ora_to_date('07/03/2026 15:04', 'DD/MM/YYYY HH24:MI'), 'HH:MI AM D DDD YY RR RRRR hh12 "
     "pm')",
     "03:04 PM 7 066 26 26 2026 03 pm"},
    {"ora_to_char(ora_to_date('07/03/2026 00:04', 'DD/MM/YYYY HH24:MI'), 'FMHH12:MI FMDD/MM/YYYY')",
     "12:4 07/03/2026"},
    {"ora_to_date('1-2-76', 'DD-MM-RR')", "1976-02-01 00:00:00"},
    {"ora_to_date('1-2-76', 'DD-MM-YY')", "2076-02-01 00:00:00"},
    {"ora_to_date('15-dez-2026', 'DD-MON-YYYY')", "2026-12-15 00:00:00"},
    {"ora_to_date('15-DEC-2026', 'DD-MON-YYYY')", "2026-12-15 00:00:00"},
    {"ora_to_date('15 março 2026', 'DD MONTH YYYY')", "2026-03-15 00:00:00"},
    {"ora_to_date('Terça-Feira 15/12/2026', 'DAY DD/MM/YYYY')", "2026-12-15 00:00:00"},
    {"ora_to_date('03:15 PM', 'HH:MI AM') = date_trunc('month', ora_sysdate()) + interval '15:15'", "t"},
    {"ora_to_date('2026 349', 'YYYY DDD')", "2026-12-15 00:00:00"},
    {"ora_to_date('20261215', 'YYYYMMDD')", "2026-12-15 00:00:00"},
    {"ora_to_date('15.12.2026', 'DD/MM/YYYY')", "2026-12-15 00:00:00"},
    {"ora_to_date('5/1/2026', 'DD/MM/YYYY')", "2026-01-05 00:00:00"},
    {"ora_to_date('dia 15/12/2026', '\"dia\" DD/MM/YYYY')", "2026-12-15 00:00:00"},
    {"ora_to_date('15/12/2026')", "2026-12-15 00:00:00"},
    {"ora_to_date('15/12/2026 10:11')", "2026-12-15 10:11:00"},
    {"ora_to_date('2026-12-15')", "2026-12-15 00:00:00"},
    {"ora_implicit_date('15/12/2026 10:11:12')", "2026-12-15 10:11:12"},
    {"ora_implicit_date('')", kNull},
    {"ora_to_date('32/12/2026', 'DD/MM/YYYY')",
     "ORA-01847: day of month must be between 1 and last day of month"},
    {"ora_to_date('29/02/2026')", "ORA-01847: day of month must be between 1 and last day of month"},
    {"ora_to_date('15/13/2026', 'DD/MM/YYYY')", "ORA-01843: not a valid month"},
    {"ora_to_date('15/12/2026x', 'DD/MM/YYYY')",
     "ORA-01830: date format picture ends before converting entire input string"},
    {"ora_to_date('31/12/2026 23:59:60')",
     "ORA-01830: date format picture ends before converting entire input string"},
    {"ora_to_date('ab/12/2026', 'DD/MM/YYYY')",
     "ORA-01858: a non-numeric character was found where a numeric was expected"},
    {"ora_to_date('15/12')", "ORA-01840: input value not long enough for date format"},
    {"ora_to_date('15/12/2026 25:00', 'DD/MM/YYYY HH24:MI')", "ORA-01850: hour must be between 0 and 23"},
    {"ora_to_date('15/12/2026 10:61', 'DD/MM/YYYY HH24:MI')", "ORA-01851: minutes must be between 0 and 59"},
    {"ora_to_date('13:00 PM', 'HH:MI AM')", "ORA-01849: hour must be between 1 and 12"},
    {"ora_to_date('10:00 XM', 'HH:MI AM')", "ORA-01855: AM/A.M. or PM/P.M. required"},
    {"ora_to_date('15-xyz-2026', 'DD-MON-YYYY')", "ORA-01843: not a valid month"},
    {"ora_to_date('2026 367', 'YYYY DDD')",
     "ORA-01848: day of year must be between 1 and 365 (366 for leap year)"},
    {"ora_to_date('x15/12/2026', '\"y\"DD/MM/YYYY')", "ORA-01861: literal does not match format string"},
    {"ora_to_date('15/12/0000', 'DD/MM/YYYY')",
     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
    {"ora_to_char(ora_to_date('15/12/2026'), 'XYZ')", "ORA-01821: date format not recognized"},
    {"ora_trunc(ora_to_date('15/12/2026 14:05:09'))", "2026-12-15 00:00:00"},
    {"ora_trunc(ora_to_date('15/12/2026 14:05:09'), 'MM')", "2026-12-01 00:00:00"},
    {"ora_trunc(ora_to_date('15/12/2026 14:05:09'), 'Q')", "2026-10-01 00:00:00"},
    {"ora_trunc(ora_to_date('15/12/2026 14:05:09'), 'yyyy')", "2026-01-01 00:00:00"},
    {"ora_trunc(ora_to_date('15/12/2026 14:05:09'), 'HH24')", "2026-12-15 14:00:00"},
    {"ora_trunc(ora_to_date('15/12/2026 14:05:09'), 'MI')", "2026-12-15 14:05:00"},
    {"ora_trunc('15/12/2026 14:05')", "2026-12-15 00:00:00"},
    {"ora_trunc(ora_to_date('15/12/2026'), 'XX')", "ORA-01821: date format not recognized"},

    // MOD, NVL2, GREATEST and LEAST as the translation calls them.
    {"ora_text(ora_mod(5, 0))", "5"},
    {"ora_text(ora_mod(-11, 4))", "-3"},
    {"ora_text(ora_mod(11, -4))", "3"},
    {"ora_text(ora_mod(5.5, 2))", "1,5"},
    {"ora_text(ora_mod(NULL, 3))", kNull},
    {"ora_nvl2(NULL, 'a', 'b')", "b"},
    {"ora_nvl2(ora_to_date('15/12/2026'), 1, 2)", "1"},
    {"ora_nvl2(0, 'a', 'b')", "a"},
    {"ora_text(ora_greatest(3, 10, 2))", "10"},
    {"ora_greatest('3', '10', '2')", "3"},
    {"ora_text(ora_least(3, NULL, 1))", kNull},
    {"ora_text(ora_least(ora_to_date('15/12/2026'), ora_to_date('02/01/2026')))", "02/01/2026"},

    // Months as Oracle counts them.
    {"ora_add_months(ora_to_date('31/01/2026 10:00', 'DD/MM/YYYY HH24:MI'), 1)", "2026-02-28 10:00:00"},
    {"ora_add_months(ora_to_date('28/02/2026'), 1)", "2026-03-31 00:00:00"},
    {"ora_add_months('15/12/2026', 2.9)", "2027-02-15 00:00:00"},
    {"ora_add_months(ora_to_date('15/03/2026'), -15)", "2024-12-15 00:00:00"},
    {"ora_add_months(ora_to_date('15/03/2026'), 100000)",
     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},
    {"ora_last_day(ora_to_date('10/02/2028 08:30', 'DD/MM/YYYY HH24:MI'))", "2028-02-29 08:30:00"},
    {"ora_text(ora_months_between(ora_to_date('15/03/2026'), ora_to_date('15/01/2026')))", "2"},
    {"ora_text(ora_months_between(ora_to_date('28/02/2026'), ora_to_date('31/01/2026')))", "1"},
    {"ora_text(ora_months_between(ora_to_date('16/02/2026 12:00', 'DD/MM/YYYY HH24:MI'), "
     "ora_to_date('15/01/2026')))",
     "1,04838709677419"},

    // Date arithmetic: days and their fractions.
    {"ora_add(ora_to_date('15/12/2026'), 1.5)", "2026-12-16 12:00:00"},
    {"ora_subtract(ora_to_date('15/12/2026'), 1 / ora_divisor(24))", "2026-12-14 23:00:00"},
    {"ora_add(1, ora_to_date('15/12/2026'))", "2026-12-16 00:00:00"},
    {"ora_text(ora_subtract(ora_to_date('15/12/2026 12:00'), ora_to_date('10/12/2026')))", "5,5"},
    {"ora_text(ora_subtract('2026-12-15 00:00:00', ora_to_date('10/12/2026')))", "5"},
    {"ora_add(ora_to_date('15/12/2026'), ora_to_date('10/12/2026'))", "ORA-00975: date + date not allowed"},
    {"ora_subtract(1, ora_to_date('10/12/2026'))",
     "ORA-00932: inconsistent datatypes: expected NUMBER got DATE"},
    {"ora_add(ora_to_date('15/12/9999'), 30)",
     "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"},

    // Texts: '' is NULL, numbers and dates in the session's formats, padding cuts.
    {"ora_concat(ora_text(ora_to_date('15/12/2026')), ora_text(' x '::text), ora_text(12.5))",
     "15/12/2026 x 12,5"},
    {"ora_concat(ora_text('a'::text), ora_text(NULL::text), ora_text('b'::text))", "ab"},
    {"ora_concat(ora_text(NULL::text), ora_text(''::text))", kNull},
    {"ora_text('2026-12-15 10:00:00'::text)", "15/12/2026"},
    {"ora_lpad('abc', 6, 'xy')", "xyxabc"},
    {"ora_lpad('abcdef', 3)", "abc"},
    {"ora_rpad('abc', 6, 'xy')", "abcxyx"},
    {"ora_rpad('abcdef', 2)", "ab"},
    {"ora_lpad(5, 3, 0)", "005"},
    {"ora_lpad(12.5, 6, '*')", "**12,5"},
    {"ora_lpad('abc', 0)", kNull},
    {"ora_lpad('abc', 2.9)", "ab"},
    {"ora_lpad('ação', 6, 'ç')", "ççação"},
    {"ora_substr('abcdef', 2, 3)", "bcd"},
    {"ora_substr('abcdef', 0, 2)", "ab"},
    {"ora_substr('abcdef', -2)", "ef"},
    {"ora_substr('abcdef', -9)", kNull},
    {"ora_substr('abcdef', 7)", kNull},
    {"ora_substr('abcdef', 2, 0)", kNull},
    {"ora_substr('abcdef', 2.7, 2.7)", "bc"},
    {"ora_substr('ação', 2, 2)", "çã"},
    {"ora_substr(12.5, 2)", "2,5"},
    {"ora_substr(ora_to_date('15/12/2026'), 4)", "12/2026"},
    {"ora_trim('  ab  ')", "ab"},
    {"ora_trim('   ')", kNull},
    {"ora_ltrim('xxabxx', 'x')", "abxx"},
    {"ora_rtrim('xxabxx', 'x')", "xxab"},
    {"ora_ltrim('00120', 0)", "120"},
    {"ora_upper('ação é ótima')", "AÇÃO É ÓTIMA"},
    {"ora_lower('AÇÃO É ÓTIMA')", "ação é ótima"},
    {"ora_upper('')", kNull},
    {"ora_length('ação')", "4"},
    {"ora_length('')", kNull},
    {"ora_length(12.5)", "4"},
    {"instr('abcabc', 'ca')", "3"},
    {"instr('abc', 'z')", "0"},
    {"instr(12.5, ',')", "3"},
    {"ora_to_char('15/12/2026', 'YYYY')", "2026"},
    {"ora_to_char('12,5', '990D00')", "  12,50"},
    {"ora_to_char('abc', '990D00')", "ORA-01722: invalid number"},
    {"ora_to_char('abc')", "abc"},
    {"ora_to_char(12.5)", "12,5"},
    {"(SELECT dummy FROM dual)", "X"},
};

} // namespace

// Walks the whole table on one connection. The checks are EXPECT, not ASSERT, so one run lists all
// the rows that differ, each with its expression.
TEST_F(PgBuiltins, GiveOraclesTextsDatesNumbersAndErrors) {
    for (const Case& c : kCases) {
        const Outcome outcome = evaluate(db.admin(), c.expression);
        const std::string expected = c.expected;
        // Here the value needs no check, since evaluate leaves it unset whenever it reports an
        // error.
        if (expected.starts_with("ORA-")) {
            EXPECT_EQ(outcome.error, expected) << c.expression;
        } else {
            // Without this check a row expecting "<NULL>" would also pass when its expression
            // failed, because value is unset in both cases.
            EXPECT_EQ(outcome.error, "") << c.expression;
            EXPECT_EQ(outcome.value.value_or(kNull), expected) << c.expression;
        }
    }
}

// Changes the separators, the date format and the clock of the session, then checks that the same
// built-ins follow them both when they read and when they write.
TEST_F(PgBuiltins, FollowTheSessionsFormatsAndClock) {
    // In '.,' the first character is the decimal sign and the second the group separator, the
    // reverse of the default. The false argument makes set_config last for the session; with true
    // it would end with this statement's transaction.
    pgExec(db.admin(), "SELECT set_config('tavro.nls_numeric_characters', '.,', false), "
                       "set_config('tavro.nls_date_format', 'DD-MON-YYYY HH24:MI', false)");
    tavro::hostdb::pg::setServerClockFixed(db.admin(), "2026-12-15 10:20:30");
    // The offset is in seconds and adds to the fixed time: 10:20:30 plus 3600 gives the 11:20:30
    // expected from ora_sysdate below.
    tavro::hostdb::pg::setServerClockOffset(db.admin(), 3600);
    expectValue("ora_text(1234.5)", "1234.5");
    // The mask has eight characters and the sign takes one more place, so 1234.5 comes out as a
    // blank followed by "1,234.50".
    expectValue("ora_to_char(1234.5, '9G999D99')", " 1,234.50");
    expectValue("ora_text(ora_to_number('1.5'))", "1.5");
    // No mask is given, so the session's format serves twice: it reads "dez" in lower case and
    // writes "DEZ", because MON is in capitals.
    expectValue("ora_text(ora_to_date('15-dez-2026 10:30'))", "15-DEZ-2026 10:30");
    // A text that has the form of a full timestamp is treated as a date and rewritten in the
    // session's format, which drops the seconds here.
    expectValue("ora_text('2026-12-15 08:05:00'::text)", "15-DEZ-2026 08:05");
    expectValue("ora_sysdate()", "2026-12-15 11:20:30");
    // Elements missing from the text take the current year and month, day 1, midnight.
    expectValue("ora_to_date('10:00', 'HH24:MI')", "2026-12-01 10:00:00");
    // The year and month come from the clock fixed above. With a running clock the expected text
    // would be right only in December 2026.
    expectValue("ora_to_date('5', 'DD')", "2026-12-05 00:00:00");
    expectValue("ora_to_date('1-2-26', 'DD-MM-RR')", "2026-02-01 00:00:00");
    // The comma is now the group separator, which ora_to_number does not take without a mask.
    // Under the default characters '12,5' is read as a number.
    EXPECT_EQ(evaluate(db.admin(), "ora_to_number('1,5')").error, "ORA-01722: invalid number");
    // The session's format expects a month name where this text has "12". The same call succeeds
    // in kCases, where the default format is in force.
    EXPECT_EQ(evaluate(db.admin(), "ora_to_date('15/12/2026')").error, "ORA-01843: not a valid month");
    // The name is that of the admin login in upper case, so the expected text needs an admin URI
    // whose user is postgres, which is also the user serverParts falls back to.
    expectValue("ora_user()", "POSTGRES");
}

// With no parameter types sent, the server has to choose each overload from the call alone:
// ora_add($1, 1) must read "2,5" as a number, while ora_trunc($1) must read its text as a date. A
// new overload that makes such a call ambiguous would show up here as an error, even if the
// literal cases in kCases still pass.
TEST_F(PgBuiltins, ReadUntypedParametersAsTheDataLayerSendsThem) {
    const struct {
        const char* expression;
        // The first element is $1, the second $2. The pointers are handed to libpq as they are;
        // string literals live long enough for that.
        std::vector<const char*> parameters;
        const char* expected;
    } cases[] = {
        {"ora_concat(ora_text($1), ora_text($2))", {"12,5", "15/12/2026"}, "12,515/12/2026"},
        {"ora_text(ora_add($1, 1))", {"2,5"}, "3,5"},
        {"ora_add(ora_to_date('15/12/2026'), $1)", {"2"}, "2026-12-17 00:00:00"},
        {"ora_trunc($1)", {"15/12/2026 10:00"}, "2026-12-15 00:00:00"},
        {"ora_lpad($1, 5, $2)", {"7", "0"}, "00007"},
        {"ora_implicit_date($1)", {"15/12/2026"}, "2026-12-15 00:00:00"},
        {"ora_implicit_number($1)", {"1.234"}, "1.234"},
        {"ora_upper($1)", {"é"}, "É"},
        {"instr($1, $2)", {"abc", "c"}, "3"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = evaluate(db.admin(), c.expression, c.parameters);
        EXPECT_EQ(outcome.error, "") << c.expression;
        // The formats are the defaults set by attach, so "2,5" plus 1 is expected as "3,5". An
        // unset value is shown as "<NULL>", which none of these rows expects.
        EXPECT_EQ(outcome.value.value_or(kNull), c.expected) << c.expression;
    }
}

// Checks two things about the installed built-ins: their script can be run over an existing
// schema, and an ordinary role can call them but not add to them.
TEST_F(PgBuiltins, ScriptRunsAgainAndUsersOnlyUseTheBuiltins) {
    // The template already holds the schema, so this is at least the second run of these scripts
    // in this database. pgExec throws, and the test fails, if a statement cannot be repeated.
    for (const auto& script : tavro::hostdb::pg::schemaScripts())
        if (script.name.find("builtins") != std::string_view::npos)
            pgExec(db.admin(), std::string(script.text));
    // A rerun that inserted the row again would give 2, and then every SELECT ... FROM dual would
    // return two rows.
    EXPECT_EQ(pgScalar(db.admin(), "SELECT count(*) FROM tavro_ora.dual"), "1");

    // Roles belong to the whole server and not to the test's database. The process id keeps test
    // programs running at the same time from sharing one.
    const std::string role = "builtins_user_" + std::to_string(::getpid());
    // A role left by an earlier process with the same id is removed first. Unlike the database
    // commands, DROP ROLE and CREATE ROLE may share one call, since they can run in a transaction.
    pgExec(db.admin(), "DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role + " NOLOGIN");
    // From here to RESET ROLE the superuser's connection has only this role's rights. NOLOGIN is
    // enough because nobody connects as the role.
    pgExec(db.admin(), "SET ROLE " + role);
    // SET ROLE changes the rights but not the session's settings, so the names are still found
    // without a schema. The call needs the right to run the functions and to read dual; dummy
    // holds "X", and 1.5 is written "1,5".
    expectValue("ora_concat(ora_text(dummy), ora_text(1.5)) FROM dual", "X1,5");
    // PQexec is called directly because a refusal is the expected outcome: pgExec would throw, and
    // its exception carries no SQLSTATE.
    Result refused(PQexec(db.admin(), "CREATE FUNCTION tavro_ora.ora_text(v boolean) RETURNS text "
                                      "LANGUAGE sql AS 'SELECT NULL'"));
    // 42501 is insufficient_privilege, so a failure for another reason, such as a syntax error,
    // does not pass. Had the function been created, the field would be null, which EXPECT_STREQ
    // reports as a difference.
    EXPECT_STREQ(PQresultErrorField(refused.get(), PG_DIAG_SQLSTATE), "42501");
    // The current role cannot be dropped, so RESET ROLE comes first. Dropping the test's database
    // would not remove the role, hence the explicit DROP.
    pgExec(db.admin(), "RESET ROLE; DROP ROLE " + role);
}
