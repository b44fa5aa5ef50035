#pragma once
// Runs the module's Oracle statements on a host connection, SQLite or PostgreSQL: translates them
// for the connection's target (cached), binds the named parameters and runs them through the
// connection. Anonymous blocks run inside a savepoint, so a failing block changes nothing.

#include "host_connection.h"
#include "oracle_translator.h"
#include "sqlite_connection.h"
#include "sqlite_db.h"

#include <memory>
#include <string_view>

namespace tavro::data {

class OracleConnection {
public:
    // Borrows the SQLite handle; the connection stays the caller's.
    explicit OracleConnection(sqlite3* db);
    // Runs on a host connection of either kind, owned from now on.
    explicit OracleConnection(std::unique_ptr<HostConnection> host);
    OracleConnection(const OracleConnection&) = delete;
    OracleConnection& operator=(const OracleConnection&) = delete;
    ~OracleConnection();

    HostConnection& host() const { return *host_; }
    SqlTarget target() const { return host_->target(); }
    // The SQLite handle (null on PostgreSQL) and the PostgreSQL one (null on SQLite).
    sqlite3* handle() const { return host_->sqliteHandle(); }
    PGconn* pgHandle() const { return host_->pgHandle(); }
    Translator& translator() { return translator_; }

    // Opens a query (a SELECT). Throws DatabaseError for a statement that is no query.
    Cursor open(std::string_view oracleSql, const Params& params = {});
    // Runs any statement; returns the number of rows changed (queries are stepped to the end).
    int execute(std::string_view oracleSql, const Params& params = {});
    // The prepared statements of a SQLite connection kept for reuse (raises on PostgreSQL).
    StatementCache& statements();

private:
    int setRole(const Translation& translation);
    std::unique_ptr<HostConnection> host_;
    Translator translator_;
};

} // namespace tavro::data
