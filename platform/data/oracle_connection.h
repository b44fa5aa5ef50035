#pragma once
// Runs the module's Oracle statements on a host connection: translates them (cached), binds the
// named parameters and steps the SQLite statements. Anonymous blocks run inside a savepoint, so a
// failing block changes nothing.

#include "oracle_translator.h"
#include "sqlite_db.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro::data {

// Parameter values by name (without ':'; compared case-insensitively). An empty text is bound as
// NULL, as Oracle treats it.
using Params = std::vector<std::pair<std::string, SqlValue>>;

// An open query: the rows are read one step at a time, never all at once.
class Cursor {
public:
    Cursor(Statement statement, std::shared_ptr<const Translation> translation);
    int columnCount() const { return statement_.columnCount(); }
    std::string columnName(int i) const { return statement_.columnName(i); }
    std::optional<std::string> columnDeclType(int i) const { return statement_.columnDeclType(i); }
    // Moves to the next row; false after the last one.
    bool next() { return statement_.step(); }
    SqlValue value(int i) const { return statement_.column(i); }

private:
    std::shared_ptr<const Translation> translation_; // keeps the SQL text alive with the statement
    Statement statement_;
};

class OracleConnection {
public:
    // Borrows the handle; the connection stays the caller's.
    explicit OracleConnection(sqlite3* db);
    sqlite3* handle() const { return db_; }
    Translator& translator() { return translator_; }

    // Opens a query (a SELECT). Throws DatabaseError for a statement that is no query.
    Cursor open(std::string_view oracleSql, const Params& params = {});
    // Runs any statement; returns the number of rows changed (queries are stepped to the end).
    int execute(std::string_view oracleSql, const Params& params = {});

private:
    Statement prepare(const TranslatedStatement& statement, const Params& params);
    sqlite3* db_;
    SqliteCatalog catalog_;
    Translator translator_;
};

} // namespace tavro::data
