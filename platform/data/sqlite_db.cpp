#include "sqlite_db.h"

#include <sqlite3.h>

#include <utility>

namespace tavro::data {

namespace {
// A statement the connection's access check refused reads as Oracle words it.
std::string errorMessage(int rc, const char* message) {
    if ((rc & 0xff) == SQLITE_AUTH)
        return "ORA-01031: insufficient privileges";
    return message ? message : sqlite3_errstr(rc);
}
} // namespace

void check(sqlite3* db, int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    throw DatabaseError(errorMessage(rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc);
}

Connection Connection::open(const std::string& path, bool create) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw DatabaseError("cannot open database " + path + ": " + message, rc);
    }
    sqlite3_extended_result_codes(db, 1);
    return Connection(db, true);
}

Connection Connection::borrow(sqlite3* db) {
    return Connection(db, false);
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), owned_(std::exchange(other.owned_, false)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        if (owned_ && db_)
            sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
        owned_ = std::exchange(other.owned_, false);
    }
    return *this;
}

Connection::~Connection() {
    if (owned_ && db_)
        sqlite3_close_v2(db_);
}

void Connection::exec(std::string_view sql) const {
    std::string text(sql);
    char* error = nullptr;
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = errorMessage(rc, error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        throw DatabaseError(message, rc);
    }
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail);
    check(db, rc);
    if (!stmt_)
        throw DatabaseError("empty statement");
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

void Statement::bind(int index, const SqlValue& value) {
    int rc = SQLITE_OK;
    switch (value.index()) {
    case 0:
        rc = sqlite3_bind_null(stmt_, index);
        break;
    case 1:
        rc = sqlite3_bind_int64(stmt_, index, std::get<std::int64_t>(value));
        break;
    case 2:
        rc = sqlite3_bind_double(stmt_, index, std::get<double>(value));
        break;
    case 3: {
        const auto& text = std::get<std::string>(value);
        rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case 4: {
        const auto& blob = std::get<Blob>(value);
        rc = sqlite3_bind_blob(stmt_, index, blob.bytes.data(), static_cast<int>(blob.bytes.size()),
                               SQLITE_TRANSIENT);
        break;
    }
    }
    check(db_, rc);
}

bool Statement::bind(std::string_view name, const SqlValue& value) {
    std::string key(name);
    int index = sqlite3_bind_parameter_index(stmt_, key.c_str());
    if (index == 0)
        return false;
    bind(index, value);
    return true;
}

int Statement::parameterCount() const {
    return sqlite3_bind_parameter_count(stmt_);
}

std::string Statement::parameterName(int index) const {
    const char* name = sqlite3_bind_parameter_name(stmt_, index);
    return name ? name : "";
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    check(db_, rc);
    return false;
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

std::string Statement::columnName(int i) const {
    const char* name = sqlite3_column_name(stmt_, i);
    return name ? name : "";
}

std::optional<std::string> Statement::columnDeclType(int i) const {
    const char* type = sqlite3_column_decltype(stmt_, i);
    if (!type)
        return std::nullopt;
    return std::string(type);
}

SqlValue Statement::column(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, i);
    case SQLITE_TEXT: {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
        return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i)));
    }
    case SQLITE_BLOB: {
        auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, i));
        Blob blob;
        blob.bytes.assign(data, data + sqlite3_column_bytes(stmt_, i));
        return blob;
    }
    default:
        return std::monostate{};
    }
}

bool Statement::readOnly() const {
    return sqlite3_stmt_readonly(stmt_) != 0;
}

Savepoint::Savepoint(sqlite3* db, std::string name, Mode mode)
    : db_(db), name_(std::move(name)), outermost_(mode == Mode::Write && sqlite3_get_autocommit(db) != 0) {
    // Nested in an open transaction it is a plain savepoint.
    Connection::borrow(db_).exec(outermost_ ? "BEGIN IMMEDIATE" : "SAVEPOINT " + name_);
}

void Savepoint::release() {
    if (done_)
        return;
    Connection::borrow(db_).exec(outermost_ ? "COMMIT" : "RELEASE " + name_);
    done_ = true;
}

Savepoint::~Savepoint() {
    if (done_)
        return;
    if (outermost_) {
        // A failed statement may already have ended the transaction.
        if (sqlite3_get_autocommit(db_) == 0)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    std::string sql = "ROLLBACK TO " + name_ + "; RELEASE " + name_;
    sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

} // namespace tavro::data
