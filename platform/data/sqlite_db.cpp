#include "sqlite_db.h"

#include "si_lang.h"

#include "translate_syntax.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <utility>

namespace tavro::data {

namespace {
// A statement the connection's access check refused reads as Oracle words it; a full disk and a
// database that cannot be written are named in the module's words, SQLite's after them.
std::string errorMessage(int rc, const char* message) {
    const std::string own = message ? message : sqlite3_errstr(rc);
    // SQLite's parser holds a fixed depth; an expression the translation let through (its own bound
    // counts the parentheses written) may still be deeper once translated.
    if ((rc & 0xff) == SQLITE_ERROR && own == "parser stack overflow")
        return "expression nested too deeply: more than " + std::to_string(translate::kMaxNestingDepth) +
               " levels of parentheses";
    switch (rc & 0xff) {
    case SQLITE_AUTH:
        return "ORA-01031: insufficient privileges";
    case SQLITE_FULL:
        return i18n::ModuleText({QStringLiteral("disco cheio"), QStringLiteral("disco lleno"),
                                 QStringLiteral("disk full")})
                   .toStdString() +
               " (" + own + ")";
    case SQLITE_READONLY:
        return i18n::ModuleText(
                   {QStringLiteral(
                        "o banco de dados está aberto somente para leitura: nada pode ser gravado"),
                    QStringLiteral(
                        "la base de datos está abierta solo para lectura: no se puede grabar nada"),
                    QStringLiteral("the database is open read-only: nothing can be saved")})
                   .toStdString() +
               " (" + own + ")";
    default:
        return own;
    }
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool holdsBytes(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

// A database file this process cannot write: its file, its folder (where the journal goes) or its
// file system refuses writing.
bool cannotWrite(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return ::access(path.c_str(), W_OK) != 0 || ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0;
}

// The URI that opens a file read-only. Without a write-ahead log to read the file is opened as
// immutable: SQLite then creates no shared-memory file (one it created here would carry the
// read-only file's mode and keep a later writer out) and needs no lock on a read-only mount.
std::string readOnlyUri(const std::string& file, const std::string& query) {
    std::string uri = "file:";
    for (const char c : file) {
        if (c == '%' || c == '?' || c == '#') {
            static const char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[static_cast<unsigned char>(c) >> 4];
            uri += hex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    std::string parameters = query;
    if (parameters.find("mode=ro") == std::string::npos)
        parameters += std::string(parameters.empty() ? "" : "&") + "mode=ro";
    if (!holdsBytes(file + "-wal") && parameters.find("immutable=") == std::string::npos)
        parameters += "&immutable=1";
    return uri + "?" + parameters;
}

// The name to open: a database that cannot be written opens read-only (the lists, exports and
// checks work; a save is refused), as does a URI that asks for it (mode=ro).
std::string nameToOpen(const std::string& path, bool create) {
    if (create || path.empty() || path == ":memory:")
        return path;
    if (path.starts_with("file:")) {
        const std::size_t question = path.find('?');
        const std::string query = question == std::string::npos ? std::string() : path.substr(question + 1);
        const std::string file =
            path.substr(5, question == std::string::npos ? std::string::npos : question - 5);
        const bool readOnly = ("&" + query + "&").find("&mode=ro&") != std::string::npos;
        if (!readOnly || file.empty() || file.find('%') != std::string::npos || file.starts_with("//"))
            return path;
        return readOnlyUri(file, query);
    }
    if (!exists(path) || !cannotWrite(path))
        return path;
    return readOnlyUri(path, {});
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
    int rc = sqlite3_open_v2(nameToOpen(path, create).c_str(), &db, flags, nullptr);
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
    case SQLITE_FLOAT: {
        // Beyond the largest double a number has no value: Oracle refuses it (SQLite gives Inf).
        const double value = sqlite3_column_double(stmt_, i);
        if (!std::isfinite(value))
            throw DatabaseError("ORA-01426: numeric overflow");
        return value;
    }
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
