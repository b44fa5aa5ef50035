#include "sqlite_connection.h"

#include <sqlite3.h>

namespace tavro::data {

StatementCache::StatementCache(sqlite3* db, std::size_t capacity) : db_(db), capacity_(capacity) {}

Statement StatementCache::take(const std::string& sql) {
    for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
        if (it->first == sql) {
            Statement statement = std::move(it->second);
            idle_.erase(std::next(it).base());
            return statement;
        }
    }
    return Statement(db_, sql);
}

void StatementCache::give(const std::string& sql, Statement statement) {
    if (capacity_ == 0 || !statement.handle())
        return;
    statement.reset(); // ends its read at once, as finalizing did
    if (idle_.size() >= capacity_)
        idle_.erase(idle_.begin());
    idle_.emplace_back(sql, std::move(statement));
}

void StatementCache::checkSchema() {
    if (!schemaVersion_)
        schemaVersion_.emplace(db_, "PRAGMA schema_version");
    std::int64_t version = -1;
    if (schemaVersion_->step()) {
        const SqlValue value = schemaVersion_->column(0);
        if (const auto* number = std::get_if<std::int64_t>(&value))
            version = *number;
    }
    schemaVersion_->reset();
    if (version != knownVersion_) {
        idle_.clear();
        knownVersion_ = version;
    }
}

void StatementCache::clear() {
    idle_.clear();
    schemaVersion_.reset();
    knownVersion_ = -1;
}

SqliteCursor::~SqliteCursor() {
    if (!statement_.handle())
        return;
    if (auto cache = cache_.lock()) {
        std::string sql = sqlite3_sql(statement_.handle());
        cache->give(sql, std::move(statement_));
    }
}

SqliteConnection::SqliteConnection(sqlite3* db)
    : db_(db), catalog_(db), statements_(std::make_shared<StatementCache>(db)) {}

SqliteConnection::SqliteConnection(Connection owned)
    : owned_(std::move(owned)), db_(owned_.handle()), catalog_(db_),
      statements_(std::make_shared<StatementCache>(db_)) {}

SqliteConnection::~SqliteConnection() {
    // The kept statements are finalized before an owned connection closes.
    statements_.reset();
}

Statement SqliteConnection::prepare(const TranslatedStatement& translated, const Params& params) {
    statements_->checkSchema();
    Statement statement = statements_->take(translated.sql);
    try {
        for (int i = 1; i <= statement.parameterCount(); ++i) {
            const std::string name = statement.parameterName(i);
            statement.bind(
                i, boundValue(params, name.empty() ? std::string_view() : std::string_view(name).substr(1)));
        }
    } catch (...) {
        statements_->give(translated.sql, std::move(statement));
        throw;
    }
    return statement;
}

std::unique_ptr<HostCursor> SqliteConnection::open(const TranslatedStatement& translated,
                                                   const Params& params) {
    return std::make_unique<SqliteCursor>(prepare(translated, params), statements_);
}

int SqliteConnection::execute(const TranslatedStatement& translated, const Params& params, bool keep) {
    Statement statement = prepare(translated, params);
    // Kept for the next run, unless the text carries a secret (SET ROLE).
    struct GiveBack {
        StatementCache& cache;
        const std::string& sql;
        Statement& statement;
        bool keep;
        ~GiveBack() {
            if (keep)
                cache.give(sql, std::move(statement));
        }
    } giveBack{*statements_, translated.sql, statement, keep};
    while (statement.step()) {
    }
    // A procedure call is a query: the count SQLite keeps is still the last DML statement's.
    return statement.readOnly() ? 0 : sqlite3_changes(db_);
}

void SqliteConnection::exec(std::string_view sql) {
    Connection::borrow(db_).exec(sql);
}

void SqliteConnection::begin() {
    // Begun as a write: a deferred transaction that reads first is refused at its first write,
    // without waiting, once another connection has committed in between.
    exec("BEGIN IMMEDIATE");
}

void SqliteConnection::commit() {
    exec("COMMIT");
}

void SqliteConnection::rollback() {
    exec("ROLLBACK");
}

bool SqliteConnection::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

bool SqliteConnection::openSavepoint(const std::string& name, bool write) {
    // Nested in an open transaction it is a plain savepoint; so is a deferred one outside any.
    const bool outermost = write && !inTransaction();
    exec(outermost ? "BEGIN IMMEDIATE" : "SAVEPOINT " + name);
    return outermost;
}

void SqliteConnection::releaseSavepoint(const std::string& name, bool outermost) {
    exec(outermost ? "COMMIT" : "RELEASE " + name);
}

void SqliteConnection::rollbackSavepoint(const std::string& name, bool outermost) noexcept {
    if (outermost) {
        // A failed statement may already have ended the transaction.
        if (inTransaction())
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    const std::string sql = "ROLLBACK TO " + name + "; RELEASE " + name;
    sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

} // namespace tavro::data
