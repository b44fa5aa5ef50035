#pragma once
// A host database on a PostgreSQL server, named on the command line by a libpq URI
// (postgresql://user@host:port/dbname or postgres://...) instead of a file.
//
// The password is never put into a URI nor printed: one given on the command line (--password,
// --password-file, TAVRO_PASSWORD) goes to libpq as its "password" keyword; without one, libpq
// looks in its own places (PGPASSWORD, ~/.pgpass). Every failure to connect is told in one line that
// names what is wrong: the server cannot be reached, the login was refused, the database does not
// exist, the database has no host schema.

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavro::console {

// Whether the --db value names a server (a postgresql:// or postgres:// URI) rather than a file.
bool isServerUri(std::string_view db);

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

struct PgConnDeleter {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using PgConnPtr = std::unique_ptr<PGconn, PgConnDeleter>;

// Connects; throws ServerError naming what went wrong (never the password).
PgConnPtr connectServer(const ServerLogin& login);

// "host:port/dbname" of an open connection, for messages.
std::string describeServer(PGconn* connection);

// Whether the connected database holds the host schema (the lot tables, the Oracle built-ins, the
// routine catalog); the missing parts, empty when complete.
std::string missingSchema(PGconn* connection);

// Throws ServerError when the database has no host schema.
void requireSchema(PGconn* connection);

} // namespace tavro::console
