#pragma once
// The SQLite host database as a host connection: the statements translated for SQLite, prepared
// once and kept, stepped one row at a time.

#include "host_connection.h"
#include "sqlite_catalog.h"
#include "sqlite_db.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavro::data {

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

// The rows of a SQLite statement; the statement goes back to the connection's cache when the
// cursor closes.
class SqliteCursor final : public HostCursor {
public:
    SqliteCursor(Statement statement, std::weak_ptr<StatementCache> cache)
        : statement_(std::move(statement)), cache_(std::move(cache)) {}
    ~SqliteCursor() override;
    int columnCount() const override { return statement_.columnCount(); }
    std::string columnName(int i) const override { return statement_.columnName(i); }
    std::optional<std::string> columnDeclType(int i) const override { return statement_.columnDeclType(i); }
    bool next() override { return statement_.step(); }
    SqlValue value(int i) const override { return statement_.column(i); }

private:
    Statement statement_;
    std::weak_ptr<StatementCache> cache_;
};

class SqliteConnection final : public HostConnection {
public:
    // Borrows the handle: it stays the caller's.
    explicit SqliteConnection(sqlite3* db);
    // Owns the connection: it closes with this one.
    explicit SqliteConnection(Connection owned);
    ~SqliteConnection() override;

    SqlTarget target() const override { return SqlTarget::Sqlite; }
    const Catalog& catalog() const override { return catalog_; }
    sqlite3* sqliteHandle() const override { return db_; }
    sqlite3* handle() const { return db_; }

    std::unique_ptr<HostCursor> open(const TranslatedStatement& statement, const Params& params) override;
    int execute(const TranslatedStatement& statement, const Params& params, bool keep = true) override;
    void exec(std::string_view sql) override;
    std::size_t preparedCount() const override { return statements_->size(); }
    StatementCache& statements() { return *statements_; }

    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    bool openSavepoint(const std::string& name, bool write) override;
    void releaseSavepoint(const std::string& name, bool outermost) override;
    void rollbackSavepoint(const std::string& name, bool outermost) noexcept override;

private:
    Statement prepare(const TranslatedStatement& statement, const Params& params);
    Connection owned_;
    sqlite3* db_;
    SqliteCatalog catalog_;
    std::shared_ptr<StatementCache> statements_;
};

} // namespace tavro::data
