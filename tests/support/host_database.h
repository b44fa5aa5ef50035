#pragma once
// A real host database for one test on either backend: a temporary SQLite file (HostFixture) or a
// fresh PostgreSQL database, with the full schema, the role password and the two users OPERADOR
// and CONSULTA. The administrator's connection runs Oracle SQL through the data layer, as the
// module does, so that one fixture and one table of cases serve both backends.

#include "backend.h"
#include "oracle_connection.h"

#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace tavro::data {
class TDatabase;
}

namespace tavro::test {

// One user's connection, as the host program opens it and hands it to the module.
class HostLogin {
public:
    virtual ~HostLogin() = default;
    virtual Backend backend() const = 0;
    // Oracle SQL on this connection (its private work tables included).
    virtual data::OracleConnection& oracle() = 0;
    // Hands the connection to a database component, as the host's sync entry point does.
    virtual void attach(data::TDatabase& database) = 0;
    // SYSDATE of this connection fixed at "YYYY-MM-DD HH:MM:SS".
    virtual void setServerClockFixed(const std::string& isoDateTime) = 0;
    // The SQLite handle, for the cases that are about the SQLite file alone (null on PostgreSQL).
    virtual sqlite3* sqliteHandle() const { return nullptr; }
};

class HostDatabase {
public:
    // A new database with its users; for PostgreSQL, on the server of postgresAdminUri().
    static std::unique_ptr<HostDatabase> create(Backend backend);
    virtual ~HostDatabase() = default;

    virtual Backend backend() const = 0;
    // The administrator's connection (no rights restrictions).
    virtual data::OracleConnection& admin() = 0;
    // Runs the backend's own SQL on the administrator's connection (for what Oracle SQL cannot
    // say, such as a trigger made for a test).
    virtual void execNative(const std::string& sql) = 0;
    // A new connection logged in as the user.
    virtual std::unique_ptr<HostLogin> connect(const std::string& user = "OPERADOR") = 0;
    // What the host program and the console take as --db: the file, or the server's URI.
    virtual std::string location() const = 0;
    virtual std::string password(const std::string& user) const = 0;
    virtual std::string rolePassword() const = 0;
};

// A connection logged in as the user to the database at a location() (a file, or a
// postgresql:// URI), as another process opens it; with a role password, the application role
// enabled as the host program enables it.
std::unique_ptr<HostLogin> openLogin(const std::string& location, const std::string& user,
                                     const std::string& password, const std::string& rolePassword = {});

// One value of a query's first row and column: "~" for NULL, "<none>" without a row; integers as
// they are, reals with up to 15 significant digits.
std::string valueOf(data::OracleConnection& db, const std::string& sql, const data::Params& params = {});
// Every row, its values joined by '|' (NULL as "~"), and every value of the first column joined by
// ','.
std::vector<std::string> rowsOf(data::OracleConnection& db, const std::string& sql,
                                const data::Params& params = {});
std::string listOf(data::OracleConnection& db, const std::string& sql, const data::Params& params = {});

// Runs Oracle statements as one block (all or nothing).
void runBlock(data::OracleConnection& db, const std::vector<std::string>& statements);

// An Oracle date of an ISO text "YYYY-MM-DD[ HH:MM:SS]": TO_DATE('…', 'YYYY-MM-DD HH24:MI:SS').
std::string oracleDate(const std::string& iso);

} // namespace tavro::test
