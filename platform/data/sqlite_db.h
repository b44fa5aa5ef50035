#pragma once
// RAII over SQLite handles, and the typed error that carries the database's message.
// Only platform/data and hostdb include <sqlite3.h>; this header keeps it out of their users.

#include "sql_errors.h"
#include "sql_value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tavro::data {

// Owns a connection (or borrows one handed over by the host: then it never closes it).
class Connection {
public:
    static Connection open(const std::string& path, bool create = false);
    static Connection borrow(sqlite3* db);
    Connection() = default;
    Connection(Connection&&) noexcept;
    Connection& operator=(Connection&&) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    sqlite3* handle() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }
    // Runs SQLite's own SQL (no translation), for schema scripts and internal work.
    void exec(std::string_view sql) const;

private:
    Connection(sqlite3* db, bool owned) : db_(db), owned_(owned) {}
    sqlite3* db_ = nullptr;
    bool owned_ = false;
};

// A prepared SQLite statement; finalized on every path.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql);
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    sqlite3_stmt* handle() const { return stmt_; }
    // Binds by SQLite parameter name including its prefix (":NAME"); returns false if absent.
    bool bind(std::string_view name, const SqlValue& value);
    void bind(int index, const SqlValue& value);
    int parameterCount() const;
    std::string parameterName(int index) const; // 1-based, with prefix
    // Steps once: true while a row is available.
    bool step();
    void reset();
    int columnCount() const;
    std::string columnName(int i) const;
    std::optional<std::string> columnDeclType(int i) const;
    SqlValue column(int i) const;
    bool readOnly() const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs a savepoint that rolls back unless released: a failed block changes nothing. For a write
// with no transaction open, it begins the transaction as a write at once (BEGIN IMMEDIATE): it
// then waits for another writer through the busy timeout. A deferred transaction that reads first
// is refused at its first write, without waiting, once another connection committed in between.
class Savepoint {
public:
    enum class Mode { Deferred, Write };
    Savepoint(sqlite3* db, std::string name, Mode mode = Mode::Deferred);
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    ~Savepoint();
    void release();

private:
    sqlite3* db_;
    std::string name_;
    bool outermost_ = false;
    bool done_ = false;
};

// Throws DatabaseError with the connection's message when rc is not OK/ROW/DONE.
void check(sqlite3* db, int rc);

} // namespace tavro::data
