#pragma once
// A libpq connection and result owned by C++ objects, and running statements with the server's
// message as data::DatabaseError.

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavro::hostdb::pg {

// Owns a PGconn (PQfinish at the end). Move-only.
class PgConnection {
public:
    PgConnection() = default;
    explicit PgConnection(PGconn* handle) : handle_(handle) {}
    PgConnection(PgConnection&& other) noexcept : handle_(other.release()) {}
    PgConnection& operator=(PgConnection&& other) noexcept;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;
    ~PgConnection();

    PGconn* handle() const { return handle_; }
    // Gives up ownership: the caller finishes the connection.
    PGconn* release();
    explicit operator bool() const { return handle_ != nullptr; }

private:
    PGconn* handle_ = nullptr;
};

struct PgResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// The server's message of a failed statement (its primary text), or libpq's message of the
// connection, without the trailing line break.
std::string errorMessage(PGconn* conn, const PGresult* result = nullptr);

// Runs one or more statements without parameters. Throws data::DatabaseError with the server's
// message when one fails.
PgResult exec(PGconn* conn, const std::string& sql);
// Runs one statement with text parameters ($1, $2, ...; nullopt is NULL).
PgResult exec(PGconn* conn, const std::string& sql,
              const std::vector<std::optional<std::string>>& parameters);

// The first column of the first row as text (nullopt for NULL or no row).
std::optional<std::string> scalar(PGconn* conn, const std::string& sql,
                                  const std::vector<std::optional<std::string>>& parameters = {});

// A double-quoted identifier (PQescapeIdentifier), a quoted literal (PQescapeLiteral).
std::string quoteIdentifier(PGconn* conn, const std::string& name);
std::string quoteLiteral(PGconn* conn, const std::string& text);

// A transaction of its own, or a savepoint inside the caller's: rolled back unless committed.
class PgTransaction {
public:
    explicit PgTransaction(PGconn* conn);
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;
    ~PgTransaction();
    void commit();

private:
    PGconn* conn_;
    bool savepoint_ = false;
    bool done_ = false;
};

} // namespace tavro::hostdb::pg
