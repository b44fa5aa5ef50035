/*
 * Overrides both forms of a built-in SQL function, per connection, with one that raises an
 * Oracle-style error.
 */
#include "refused_functions.h"

#include "sqlite_db.h"

#include <sqlite3.h>

namespace tavro::hostdb {

namespace {

// As Oracle answers a function it does not have.
void refuseTokenizer(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_error(context, "ORA-00904: \"FTS3_TOKENIZER\": invalid identifier", -1);
}

} // namespace

void refuseUnsafeFunctions(sqlite3* db) {
    data::check(db, sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr));
    // SQLite prefers an exact argument count over a variadic registration (-1), so each form is
    // replaced under its own count.
    for (int arguments : {1, 2})
        data::check(db, sqlite3_create_function_v2(db, "fts3_tokenizer", arguments, SQLITE_UTF8, nullptr,
                                                   refuseTokenizer, nullptr, nullptr, nullptr));
}

} // namespace tavro::hostdb
