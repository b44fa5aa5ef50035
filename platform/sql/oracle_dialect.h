#pragma once
// The contract between the statement translator (platform/sql) and the host database (hostdb):
// the names of the functions and collation through which the host database speaks Oracle.
// The translator writes these names into the statements it produces; hostdb registers them on
// every SQLite connection it opens, and creates them as functions on a PostgreSQL server.

#include <array>
#include <string_view>

namespace tavro::data::dialect {

// Dates travel and are stored as ISO text, always with the time: "YYYY-MM-DD HH:MM:SS".
inline constexpr std::string_view kIsoDateTimeFormat = "%Y-%m-%d %H:%M:%S";

// Collation declared on every DATE column: orders by the date value and reads a text in the
// session's date format ("15/12/2026") as that date, so that `data_lote BETWEEN '01/12/2026' AND
// :d` compares dates, as Oracle's implicit conversion does.
inline constexpr std::string_view kDateCollation = "ORADATE";

// Oracle built-ins and rules, as SQLite functions (all take and give SQLite values).
inline constexpr std::string_view kSysdate =
    "ora_sysdate";                                    // ()            -> ISO date-time of the server clock
inline constexpr std::string_view kUser = "ora_user"; // ()            -> the session's database user
inline constexpr std::string_view kConcat = "ora_concat";      // (a, b, ...)   -> NULL-safe ||, '' gives NULL
inline constexpr std::string_view kDecode = "ora_decode";      // (e, s1, r1, ..., [default])
inline constexpr std::string_view kLpad = "ora_lpad";          // (s, n [, pad]) pads or cuts to n
inline constexpr std::string_view kRpad = "ora_rpad";          // (s, n [, pad])
inline constexpr std::string_view kSubstr = "ora_substr";      // (s, pos [, len])
inline constexpr std::string_view kTrim = "ora_trim";          // (s)
inline constexpr std::string_view kLtrim = "ora_ltrim";        // (s [, set])
inline constexpr std::string_view kRtrim = "ora_rtrim";        // (s [, set])
inline constexpr std::string_view kUpper = "ora_upper";        // (s) every letter, accented ones too
inline constexpr std::string_view kLower = "ora_lower";        // (s)
inline constexpr std::string_view kToDate = "ora_to_date";     // (text [, mask]) -> ISO date-time
inline constexpr std::string_view kToChar = "ora_to_char";     // (date|number [, mask]) -> text
inline constexpr std::string_view kToNumber = "ora_to_number"; // (text) -> number
inline constexpr std::string_view kTrunc = "ora_trunc";        // (date|number [, fmt|digits])
inline constexpr std::string_view kLength = "ora_length";      // (s) -> characters, NULL for NULL
inline constexpr std::string_view kAdd = "ora_add";            // a + b: numbers, or date + days
inline constexpr std::string_view kSubtract = "ora_subtract";  // a - b: numbers, date - days, date - date
inline constexpr std::string_view kDivisor = "ora_divisor";    // a / b -> a / ora_divisor(b): ORA-01476 for 0
inline constexpr std::string_view kNvl = "coalesce";           // NVL(a, b)
inline constexpr std::string_view kInstr = "instr";            // INSTR(s, sub)

// Implicit conversion of a value assigned to a column of that type (INSERT values, UPDATE SET):
// a text in the session's formats becomes a date (ISO) or a number; other values pass unchanged.
inline constexpr std::string_view kImplicitDate = "ora_implicit_date";
inline constexpr std::string_view kImplicitNumber = "ora_implicit_number";

// A text (or parameter) compared with an expression whose kind the translation cannot know: it is
// converted as the other operand's own value calls for when the statement runs, as Oracle does.
// Written by the rewrites as ora_implicit_as(value, other) and by each generator in its own form:
// SQLite looks at the other value (a number reads the text as a number, an ISO date-time value as a
// date), PostgreSQL lets the other operand's type decide as it resolves an untyped value.
inline constexpr std::string_view kImplicitAs = "ora_implicit_as";

// PostgreSQL only: a value as text in the session's formats (numbers and dates as TO_CHAR writes
// them without a mask), for the text arguments of the functions above and for || and LIKE, where
// Oracle converts implicitly and PostgreSQL does not.
inline constexpr std::string_view kText = "ora_text";

// SET ROLE role IDENTIFIED BY password  ->  SELECT ora_set_role('ROLE', 'password')
inline constexpr std::string_view kSetRole = "ora_set_role";

// Schemas whose tables live in the one SQLite file as "SCHEMA.TABLE".
inline constexpr std::array<std::string_view, 7> kSchemas = {
    "TAVRO", "TAVRO_FIS", "TAVRO_PCP", "TAVRO_VEN", "TAVRO_PEC", "TAVRO_MAT", "SYS"};

// The tables private to each connection. PostgreSQL keeps them as temporary tables of the same
// (lower-case) names, written pg_temp.<name>.
inline constexpr std::array<std::string_view, 3> kWorkTables = {"TAVRO.CLAUSULA_IN", "TAVRO.TAVRO_SESSION",
                                                                "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO"};

// The host database declares its stored routines in this table (one row per package routine or
// stand-alone procedure); the translator resolves package calls against it.
//   OWNER          schema, upper case               ("TAVRO")
//   OBJECT_NAME    package name, upper case, or NULL for a stand-alone routine ("PKG_TAVRO")
//   PROCEDURE_NAME routine name, upper case         ("GET_EMPRESA")
//   OBJECT_TYPE    'FUNCTION' or 'PROCEDURE'
//   SQL_NAME       the function that implements it: SQLite "tavro_pkg_tavro_get_empresa",
//                  PostgreSQL "tavro.pkg_tavro_get_empresa"
inline constexpr std::string_view kRoutineCatalog = "SYS.ALL_PROCEDURES";

} // namespace tavro::data::dialect
