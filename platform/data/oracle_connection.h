#pragma once
// Runs the module's Oracle statements on a host connection: translates them (cached), binds the
// named parameters and steps the SQLite statements. Anonymous blocks run inside a savepoint, so a
// failing block changes nothing.

#include "oracle_translator.h"
#include "sqlite_catalog.h"
#include "sqlite_db.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro::data {

// Parameter values by name (without ':'; compared case-insensitively). An empty text is bound as
// NULL, as Oracle treats it.
using Params = std::vector<std::pair<std::string, SqlValue>>;

// The prepared statements of one connection that are not in use, by their SQLite text: a query
// opened again is reset and bound again instead of prepared again. At most `capacity` are kept
// (the least recently used go first); all are finalized when the connection goes or the schema
// changes.
class StatementCache {
public:
    explicit StatementCache(sqlite3* db, std::size_t capacity = 64);
    // A statement for the text: a kept one (reset, its parameters cleared) or a new one.
    Statement take(const std::string& sql);
    // Keeps a statement that is no longer used (reset here).
    void give(const std::string& sql, Statement statement);
    // Finalizes every kept statement when the database schema changed since the last call.
    void checkSchema();
    void clear();
    std::size_t size() const { return idle_.size(); }

private:
    sqlite3* db_;
    std::size_t capacity_;
    std::vector<std::pair<std::string, Statement>> idle_; // oldest first
    std::optional<Statement> schemaVersion_;
    std::int64_t knownVersion_ = -1;
};

// An open query: the rows are read one step at a time, never all at once. Its statement goes back
// to the connection's cache when it closes.
class Cursor {
public:
    Cursor(Statement statement, std::shared_ptr<const Translation> translation,
           std::weak_ptr<StatementCache> cache = {});
    Cursor(Cursor&&) noexcept = default;
    Cursor& operator=(Cursor&&) = delete;
    ~Cursor();
    int columnCount() const { return statement_.columnCount(); }
    std::string columnName(int i) const { return statement_.columnName(i); }
    std::optional<std::string> columnDeclType(int i) const { return statement_.columnDeclType(i); }
    // Moves to the next row; false after the last one.
    bool next() { return statement_.step(); }
    SqlValue value(int i) const { return statement_.column(i); }

private:
    std::shared_ptr<const Translation> translation_; // keeps the SQL text alive with the statement
    Statement statement_;
    std::weak_ptr<StatementCache> cache_;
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
    // The prepared statements kept for reuse.
    StatementCache& statements() { return *statements_; }

private:
    Statement prepare(const TranslatedStatement& statement, const Params& params);
    sqlite3* db_;
    SqliteCatalog catalog_;
    Translator translator_;
    std::shared_ptr<StatementCache> statements_;
};

} // namespace tavro::data
