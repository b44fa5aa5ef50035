#pragma once
// A connection to a host database, whichever it is (the SQLite file or a PostgreSQL server): what
// the statement runner needs of it. It runs statements already translated for its target, keeps
// their prepared forms, opens cursors whose rows are read one step at a time, and owns the
// transaction with its savepoints.

#include "oracle_translator.h"
#include "sql_value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct pg_conn;
using PGconn = pg_conn;

namespace tavro::data {

// Parameter values by name (without ':'; compared case-insensitively). An empty text is bound as
// NULL, as Oracle treats it.
using Params = std::vector<std::pair<std::string, SqlValue>>;

// The value bound to a parameter named in a translated statement: raises ORA-01008 when the caller
// gave none; an empty text is NULL.
SqlValue boundValue(const Params& params, std::string_view name);

// The rows of one open query, read one step at a time.
class HostCursor {
public:
    virtual ~HostCursor() = default;
    virtual int columnCount() const = 0;
    virtual std::string columnName(int i) const = 0;
    // "NUMBER", "DATE", "VARCHAR2", "BLOB" (or the SQLite column's own declared type); none for a
    // value whose kind is known only once read.
    virtual std::optional<std::string> columnDeclType(int i) const = 0;
    // Moves to the next row; false after the last one.
    virtual bool next() = 0;
    virtual SqlValue value(int i) const = 0;
};

class HostConnection {
public:
    virtual ~HostConnection() = default;
    virtual SqlTarget target() const = 0;
    // What the translation reads of this database.
    virtual const Catalog& catalog() const = 0;
    // The underlying handle of its kind; null for the other kind.
    virtual sqlite3* sqliteHandle() const { return nullptr; }
    virtual PGconn* pgHandle() const { return nullptr; }

    // Opens a query translated for this target.
    virtual std::unique_ptr<HostCursor> open(const TranslatedStatement& statement, const Params& params) = 0;
    // Runs a translated statement to its end: the rows it changed (0 for a query). A statement
    // that carries a secret is not kept prepared (keep false).
    virtual int execute(const TranslatedStatement& statement, const Params& params, bool keep = true) = 0;
    // Runs the database's own SQL, untranslated and without parameters.
    virtual void exec(std::string_view sql) = 0;
    // The prepared statements kept for reuse.
    virtual std::size_t preparedCount() const = 0;

    // The transaction: begin() starts it as a write (SQLite takes the write lock at once, waiting
    // for another writer; PostgreSQL waits for row locks up to the lock timeout).
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // A savepoint. With no transaction open it begins one (as a write when asked; PostgreSQL
    // always needs one) and returns true: ending the savepoint then ends that transaction.
    virtual bool openSavepoint(const std::string& name, bool write) = 0;
    virtual void releaseSavepoint(const std::string& name, bool outermost) = 0;
    // Undoes everything since the savepoint; never throws (it runs while an error unwinds).
    virtual void rollbackSavepoint(const std::string& name, bool outermost) noexcept = 0;
};

// A savepoint that rolls back unless released: a failed block changes nothing.
class HostSavepoint {
public:
    enum class Mode { Deferred, Write };
    HostSavepoint(HostConnection& connection, std::string name, Mode mode = Mode::Deferred);
    HostSavepoint(const HostSavepoint&) = delete;
    HostSavepoint& operator=(const HostSavepoint&) = delete;
    ~HostSavepoint();
    void release();

private:
    HostConnection& connection_;
    std::string name_;
    bool outermost_ = false;
    bool done_ = false;
};

// An open query as the module reads it: the rows are read one step at a time, never all at once.
class Cursor {
public:
    Cursor(std::unique_ptr<HostCursor> rows, std::shared_ptr<const Translation> translation)
        : translation_(std::move(translation)), rows_(std::move(rows)), columns_(rows_->columnCount()) {}
    Cursor(Cursor&&) noexcept = default;
    Cursor& operator=(Cursor&&) = delete;
    ~Cursor() = default;
    int columnCount() const { return columns_; }
    std::string columnName(int i) const { return rows_->columnName(i); }
    std::optional<std::string> columnDeclType(int i) const { return rows_->columnDeclType(i); }
    bool next() { return rows_->next(); }
    SqlValue value(int i) const { return rows_->value(i); }

private:
    std::shared_ptr<const Translation> translation_; // keeps the SQL text alive with the rows
    std::unique_ptr<HostCursor> rows_;
    int columns_;
};

} // namespace tavro::data
