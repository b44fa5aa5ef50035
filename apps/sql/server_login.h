#pragma once
// A host database on a PostgreSQL server, named on the command line by a libpq URI
// (postgresql://user@host:port/dbname or postgres://...) instead of a file.
//
// The password is never put into a URI nor printed: one given on the command line (--password,
// --password-file, TAVRO_PASSWORD) goes to libpq as its "password" keyword; without one, libpq
// looks in its own places (PGPASSWORD, ~/.pgpass). A failure to connect is told in one line that
// names what is wrong (hostdb::pg::open's words): the server cannot be reached, the login was
// refused, the database does not exist, the database has no host schema.

#include "pg_hostdb.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavro::data {
class OracleConnection;
}

namespace tavro::console {

// Whether the --db value names a server (a postgresql:// or postgres:// URI) rather than a file.
bool isServerUri(std::string_view db);

// The URI with any password it carries left out, for the session parameters and messages.
std::string uriWithoutPassword(const std::string& uri);

struct ServerLogin {
    std::string uri;
    // The user (a module user: upper case, as the login roles are named); empty for the URI's own.
    std::string user;
    // Given on the command line; else libpq's own sources.
    std::optional<std::string> password;
};

// A connection that cannot be opened or used as a host database; the message is one line.
class ServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A host database on a server, logged in, its schema checked and its session set up as the module
// expects it (search path, settings, private work tables).
class ServerConnection {
public:
    explicit ServerConnection(hostdb::pg::PgConnection connection) : connection_(std::move(connection)) {}
    PGconn* handle() const { return connection_.handle(); }
    // A runner of the module's Oracle SQL on the connection (which stays this object's).
    std::unique_ptr<data::OracleConnection> oracle() const;

private:
    hostdb::pg::PgConnection connection_;
};

// Logs in (hostdb::pg::open); throws ServerError.
ServerConnection openServer(const ServerLogin& login);

// An administrator's connection to a database that may not hold the host schema yet, to create it;
// whether it holds it goes to `hasSchema`. Throws ServerError.
hostdb::pg::PgConnection openServerAdmin(const ServerLogin& login, bool& hasSchema);

} // namespace tavro::console
