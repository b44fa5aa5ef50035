#pragma once
// RAII over libpq handles, and the PostgreSQL host database as a host connection. Only
// platform/data and hostdb include <libpq-fe.h>; this header keeps it out of their users.

#include "host_connection.h"
#include "pg_catalog.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_result;
using PGresult = pg_result;

namespace tavro::data {

struct PgResultDeleter {
    void operator()(PGresult* result) const noexcept;
};
// A result owned until it goes (PQclear on every path).
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// The message the module reads for a failed statement: the Oracle text for the server's
// constraint, lock, size, permission and login errors; a message already starting with "ORA-"
// (raised by our server functions) as it stands; otherwise the server's own message. The
// statement tells a delete from an insert when the server's words do not.
std::string oracleMessage(const PGresult* result, std::string_view statement = {});

// The messages of a connection that went away. The first statement to find the connection gone
// fails with kConnectionLost once the session is made again (it did not complete: nothing of it
// was kept), or with kServerUnreachable and libpq's reason when the server does not answer; every
// later statement first tries to connect again and, while the server stays away, fails with
// kServerUnreachable. A statement the server cancelled at its statement_timeout fails with
// kStatementCancelled and the limit in seconds.
inline constexpr const char* kConnectionLost = "ORA-03113: end-of-file on communication channel";
inline constexpr const char* kServerUnreachable = "ORA-03114: not connected to the database server";
inline constexpr const char* kStatementCancelled = "ORA-01013: user requested cancel of current operation";

// Runs the server's own SQL with text parameters ($1, $2, ... sent untyped; nullopt is NULL) and
// returns its result; raises DatabaseError with the Oracle text when it fails.
PgResult pgQuery(PGconn* connection, const std::string& sql,
                 const std::vector<std::optional<std::string>>& params = {});

// The role of a translated SET ROLE check (`SELECT ora_set_role('ROLE', ...)`): its first literal.
std::string setRoleName(std::string_view translatedSql);
// The texts of the single-quoted literals of a statement, in order (doubled quotes undone).
std::vector<std::string> quotedLiterals(std::string_view sql);

// The rows of a PostgreSQL result, held whole; each value is converted only when read: numeric
// gives an integer when integral, else a real; timestamp and date give "YYYY-MM-DD HH:MM:SS";
// bytea gives a blob; anything else its text. Names the server gives in lower case (SELECT *) are
// upper-cased as Oracle names them, unless the statement wrote them double-quoted.
class PgCursor final : public HostCursor {
public:
    PgCursor(PgResult result, std::string_view sql);
    int columnCount() const override { return columns_; }
    std::string columnName(int i) const override { return names_.at(static_cast<std::size_t>(i)); }
    std::optional<std::string> columnDeclType(int i) const override;
    bool next() override { return ++row_ < rows_; }
    SqlValue value(int i) const override;

    enum class Kind : unsigned char { Integer, Numeric, Real, Timestamp, Date, Boolean, Bytea, Text, Other };

private:
    PgResult result_;
    int rows_ = 0;
    int columns_ = 0;
    int row_ = -1;
    std::vector<std::string> names_;
    std::vector<Kind> kinds_;
};

class PgConnection final : public HostConnection {
public:
    // Opens a connection from a libpq connection string or URI; raises DatabaseError naming what
    // failed (never the password).
    static std::unique_ptr<PgConnection> connect(const std::string& conninfo);
    // Works on the host's connection; it stays the host's (never closed here).
    static std::unique_ptr<PgConnection> borrow(PGconn* connection);
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;
    ~PgConnection() override;

    PGconn* handle() const { return conn_; }
    SqlTarget target() const override { return SqlTarget::Postgres; }
    const Catalog& catalog() const override { return catalog_; }
    PgCatalog& pgCatalog() { return catalog_; }
    PGconn* pgHandle() const override { return conn_; }

    std::unique_ptr<HostCursor> open(const TranslatedStatement& statement, const Params& params) override;
    int execute(const TranslatedStatement& statement, const Params& params, bool keep = true) override;
    void exec(std::string_view sql) override;
    std::size_t preparedCount() const override { return prepared_.size(); }
    // Forgets the prepared statements (deallocated on the server) and what the catalog read.
    void clearStatements();

    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;
    bool openSavepoint(const std::string& name, bool write) override;
    void releaseSavepoint(const std::string& name, bool outermost) override;
    void rollbackSavepoint(const std::string& name, bool outermost) noexcept override;

    // SET ROLE role [IDENTIFIED BY password]: the server gives a one-time challenge, the answer is
    // computed here from the password (which never reaches the server), the server enables the
    // role for this session when it holds (ORA-01979 / ORA-01924 / ORA-01919 otherwise), and the
    // session then takes the role (SET ROLE "ROLE").
    void enableRole(const std::string& role, const std::string* password);
    // ALTER USER user IDENTIFIED BY password: the server receives only the SCRAM verifier computed
    // here, never the password (a failing statement is written to the server's log as it stands).
    // ORA-01918 for a name that is no user of the database.
    void setLoginPassword(const std::string& user, const std::string& password);

    // What a new server session needs before statements run on it again (the session's settings,
    // the role enabled with its password, the company); runs after the connection was made again
    // with its first parameters, the prepared statements forgotten. A failure leaves the session
    // to be made again by the next statement.
    void setSessionSetup(std::function<void()> setup) { sessionSetup_ = std::move(setup); }
    // The server's statement_timeout for this session in seconds (0: none), kept when the
    // connection is made again; until it is set, the server's own setting applies.
    void setStatementTimeout(int seconds);
    int statementTimeout() const { return std::max(statementTimeout_, 0); }
    // Connects again (PQreset, waiting up to `seconds` for the server) and runs the session setup:
    // true when the session is ready; otherwise `reason` tells why. A connection without a session
    // setup is not made again: once lost, its statements fail with kServerUnreachable.
    bool reconnect(std::string& reason, int seconds = 10);

private:
    PgConnection(PGconn* connection, bool owned);
    // Runs one translated statement, inside a statement savepoint when a transaction is open: a
    // failing statement then undoes only itself.
    PgResult run(const TranslatedStatement& statement, const Params& params, bool keep);
    PgResult runOnce(const TranslatedStatement& statement, const Params& params, bool keep);
    // The first value of a statement's single row, as text; empty when it gives no such value.
    std::string scalarText(const TranslatedStatement& statement, const Params& params);
    const std::string& preparedName(const std::string& sql, const std::string& signature, int count,
                                    const unsigned int* types);
    // Before a statement: a connection known to be gone is made again first (kServerUnreachable
    // when it cannot be), and whether a transaction was open is noted.
    void ensureConnected();
    // Raises the error of a failed call: for a connection that went away, after one try to make
    // it again (kConnectionLost or kServerUnreachable); otherwise the statement's own error.
    void check(const PGresult* result, std::string_view statement);
    [[noreturn]] void connectionWentAway(const PGresult* result);
    void applyStatementTimeout();
    bool lostTransaction() const;
    void forgetLostTransaction();

    PGconn* conn_;
    bool owned_;
    PgCatalog catalog_;
    struct Prepared {
        std::string name;
        std::list<std::string>::iterator age;
    };
    std::unordered_map<std::string, Prepared> prepared_; // by text and parameter types
    std::list<std::string> ages_;                        // most recently used first
    std::size_t capacity_ = 512;
    std::function<void()> sessionSetup_;
    int statementTimeout_ = -1;
    // The session needs making again (the connection went away, or its setup failed).
    bool broken_ = false;
    bool reconnecting_ = false;
    // A transaction was open when its statement started / when the connection went away: its work
    // is gone, and its COMMIT must not pass for a stored one.
    bool transactionOpen_ = false;
    bool transactionLost_ = false;
};

} // namespace tavro::data
