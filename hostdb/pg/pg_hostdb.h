#pragma once
// The PostgreSQL host database: the schemas, tables and routines created on a server (the scripts
// of hostdb/pg/sql, run in name order), the session setup of a connection, logins, users and the
// demonstration data.
//
// Layout: schemas tavro, tavro_fis, tavro_pcp, tavro_ven, tavro_pec, tavro_mat (business tables,
// unquoted lower-case names), sys (system tables: dba_users, role_passwords, dba_roles,
// all_procedures), tavro_ora (the Oracle built-ins). Each user is a LOGIN role named in upper case
// ("OPERADOR"); the server keeps its password.

#include "hostdb.h"
#include "pg_connection.h"

#include <libpq-fe.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::hostdb {
struct DemoOptions;
struct DemoSummary;
} // namespace tavro::hostdb

namespace tavro::hostdb::pg {

// One script of the server-side schema (its file name and text).
struct SqlScript {
    std::string_view name;
    std::string_view text;
};

// Every script of hostdb/pg/sql, sorted by name.
std::span<const SqlScript> schemaScripts();

// Runs every script in name order in one transaction on a connection of the database's
// administrator (texts in UTF-8, whatever the connection's client encoding). A database that already has the
// schema is refused ("database \"x\" already has the host database schema"). Throws data::DatabaseError with
// the server's message (and the script's name).
void createSchema(PGconn* admin);

// Whether the connection's database has the host database schema.
bool hasSchema(PGconn* conn);

// The session setup of a freshly opened connection: search_path tavro_ora, lock_timeout 5s,
// datestyle ISO, DMY, the tavro.* settings at their defaults (kept when already set), and the
// connection's private work tables pg_temp.clausula_in, pg_temp.tavro_session and
// pg_temp.inconsistencia_contabilizacao. Idempotent.
void attach(PGconn* conn);

// Connects to the database of a libpq URI (postgresql://user@host:port/dbname); a user or password
// given in the credentials replaces the URI's (else PGPASSWORD / ~/.pgpass apply). Checks that the
// database has the host database schema and runs attach. Throws data::DatabaseError naming what is
// wrong, never the password:
//   "cannot reach the database server at HOST:PORT: ..." (no server answers),
//   "ORA-01017: invalid username/password; logon denied" (wrong user or password),
//   "database \"x\" does not exist on the database server at HOST:PORT",
//   "database \"x\" at HOST:PORT has no host database schema (run tavro-sql --create)".
PgConnection open(const std::string& uri, const Credentials& credentials = {});

// The schema version of the connection's database (see hostdb.h; sys.schema_version, 1 when the
// database has none).
int schemaVersion(PGconn* conn);

// Brings a database made by an older program to kSchemaVersion in one transaction on the
// administrator's connection (the scripts 05-08, each of which may run again); a current database
// is left as it is, a newer one refused with DatabaseError.
UpgradeResult upgradeSchema(PGconn* admin);

// The server's login guard (the library tavro_login_guard, loaded at the server's start) counts
// password failures in the server's memory. declareLoginGuard declares its functions on the
// administrator's connection when the server loads it (a superuser only; upgradeSchema does it for
// a current database too); loginGuardDeclared tells whether they are. failedLogins lists the
// failures the guard keeps, oldest first (the administrator's connection); loginBackoff the names
// counted now.
struct FailedServerLogin {
    std::string user;
    std::string at; // the server's time, ISO
    std::string program;
    std::string workstation; // the client's address
    std::int64_t failuresInARow = 0;
};
struct ServerLoginBackoff {
    std::string user;
    std::int64_t failures = 0;
    std::int64_t waitMs = 0; // the wait the next try faces
};
void declareLoginGuard(PGconn* admin);
bool loginGuardDeclared(PGconn* conn);
std::vector<FailedServerLogin> failedLogins(PGconn* admin);
std::vector<ServerLoginBackoff> loginBackoff(PGconn* admin);

// The server clock (SYSDATE) of one connection: the real local clock shifted by an offset in
// seconds (tavro.clock_offset_seconds), or a fixed instant "YYYY-MM-DD HH:MM:SS"
// (tavro.fixed_clock; nullopt returns to the real clock).
void setServerClockOffset(PGconn* conn, std::int64_t seconds);
void setServerClockFixed(PGconn* conn, const std::optional<std::string>& isoDateTime);

// Creates a user of the application: the LOGIN role "USER" (created, or given the password when it
// exists on the server already: roles are shared by the server's databases), its rows in
// sys.dba_users, tavro.usuario (rights) and tavro.usuario_empresa, SELECT on the business tables,
// NOINHERIT membership of "TAVRO_USER" (written to after SET ROLE ... IDENTIFIED BY), and, when the
// rights say grantDirectly, the writes its rights allow. A user the database already has is refused
// with ORA-01920. The password reaches the server only as a SCRAM verifier.
void createUser(PGconn* admin, const std::string& user, const std::string& password,
                const std::string& fullName, const UserRights& rights, const std::vector<int>& companies);

// Sets the login password of a user of this database (ORA-01918 for any other name); the server
// receives only its SCRAM verifier.
void setLoginPassword(PGconn* admin, const std::string& user, const std::string& password);

// The password of a role enabled by SET ROLE role IDENTIFIED BY password: a PBKDF2 digest in
// sys.role_passwords(role, hash, salt), read only by the owner (ora_set_role). Creates the NOLOGIN
// role when the server has none of that name.
void setRolePassword(PGconn* admin, const std::string& role, const std::string& password);

// Fills a database just created by createSchema (no company yet) with the same rows as the SQLite
// generator for the same options, creates the users and sets the role password. Throws
// std::invalid_argument for options out of range and std::runtime_error when the database already
// holds companies.
DemoSummary generateDemo(PGconn* admin, const DemoOptions& options);

} // namespace tavro::hostdb::pg
