#pragma once
// Oracle's built-in functions and rules as SQLite functions, the date collation, and the helpers
// with which the stored routines read their arguments and give their results the Oracle way
// ('' is NULL, numbers print with the session's decimal character, texts convert implicitly).

#include "session.h"

#include "sqlite_db.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

namespace tavro::hostdb {

// Registers the functions named in the statement translator's dialect and the ORADATE collation,
// all bound to `session`.
void registerOracleFunctions(sqlite3* db, Session& session);

namespace sqlfn {

using Function = void (*)(sqlite3_context*, int, sqlite3_value**);

// Runs a function body and turns a thrown error into the statement's error.
template <Function F> void guarded(sqlite3_context* context, int argc, sqlite3_value** argv) {
    try {
        F(context, argc, argv);
    } catch (const std::exception& error) {
        sqlite3_result_error(context, error.what(), -1);
    } catch (...) {
        sqlite3_result_error(context, "unexpected failure in a host database function", -1);
    }
}

// Registers a function whose user data is the session; throws DatabaseError when SQLite refuses.
void define(sqlite3* db, std::string_view name, int argumentCount, bool deterministic, Session& session,
            Function function);

Session& sessionOf(sqlite3_context* context);

// NULL or the empty text (Oracle holds no empty text).
bool isNull(sqlite3_value* value);
bool isNumeric(sqlite3_value* value);
// The value as text: numbers as Oracle prints them; nullopt for NULL or ''.
std::optional<std::string> text(sqlite3_value* value, const Session& session);
// The value as Oracle turns it into text implicitly (||, UPPER, SUBSTR, LIKE ...): numbers as
// Oracle prints them, dates (ISO texts) in the session's date format; nullopt for NULL or ''.
std::optional<std::string> implicitText(sqlite3_value* value, const Session& session);
// The value as a number; a text is read with the session's decimal character. Throws ORA-01722.
std::optional<Number> number(sqlite3_value* value, const Session& session);
// The value as a date (ISO text or text in the session's date format). Throws the Oracle error.
std::optional<DateTime> date(sqlite3_value* value, const Session& session);

void resultText(sqlite3_context* context, std::string_view text); // '' gives NULL
void resultNumber(sqlite3_context* context, const Number& value);
void resultNumber(sqlite3_context* context, const std::optional<Number>& value);

} // namespace sqlfn

} // namespace tavro::hostdb
