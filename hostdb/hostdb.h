#pragma once
// The host database: an embedded SQLite file that speaks the module's Oracle SQL.
// Opening a connection registers the Oracle built-ins, the date collation, the stored packages
// and the connection's own session state (user, current company, NLS settings, enabled roles,
// pending accounting inconsistencies), and creates the connection's private work tables
// (TAVRO.CLAUSULA_IN, TAVRO.TAVRO_SESSION, TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO).

#include "sqlite_db.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavro::hostdb {

struct Credentials {
    std::string user;
    std::string password;
};

// Opens an existing host database and logs the user in; the connection is checked by the access
// rules of access.h (names are case-insensitive, stored upper
// case). A wrong user or password throws DatabaseError "ORA-01017: invalid username/password;
// logon denied" and leaves nothing open.
data::Connection open(const std::string& path, const Credentials& credentials);

// Opens a host database as its administrator (USER is "SYS"; no rights restrictions), creating
// the file and its schema when it does not exist yet. Used to create and fill databases.
data::Connection openAdmin(const std::string& path);

// How long a statement waits for another connection's write lock before failing with "database is
// locked".
inline constexpr int kBusyTimeoutMilliseconds = 5000;

// Sets the busy timeout and write-ahead logging (WAL) on a connection to a host database file.
void configureConnection(sqlite3* db);

// Registers functions, collation, packages and session state on a connection opened elsewhere,
// and creates its private work tables; `user` becomes USER (upper case). Idempotent.
void attach(sqlite3* db, const std::string& user);

// Creates every table, view, index, trigger and routine-catalog row on an empty database, at the
// current schema version.
void createSchema(sqlite3* db);

// The schema versions: 1 is a database made before versions were kept; 2 adds the weight-limit
// history (TAVRO_PCP.LOTE_SEPARACAO_HISTORICO, LOTE_SEPARACAO.MOTIVO_ALTERACAO_PESO) and the lot
// rules as triggers; 3 adds the index of the pre-labels by lot and production order; 4 keys the
// history by its row with the lot's index alone. Kept in PRAGMA user_version.
inline constexpr int kSchemaVersion = 4;
int schemaVersion(sqlite3* db);

// Brings a database made by an older program to kSchemaVersion, in one transaction, on the
// administrator's connection: each step is idempotent, and a database already current is left as it
// is. A database newer than the program is refused with DatabaseError (nothing changes).
struct UpgradeResult {
    int from = 0;
    int to = 0;
};
UpgradeResult upgradeSchema(sqlite3* db);

// Database settings, kept hashed in the database.
void setRolePassword(sqlite3* db, const std::string& role, const std::string& password);
struct UserRights {
    bool noInsert = false;
    bool noUpdate = false;
    bool noDelete = false;
    // The user holds the module's writes (weight limits, sample marks) directly, when the rights
    // allow updates; otherwise (the default) only through the role TAVRO_USER, enabled with its
    // password (SET ROLE). On the server a write needs the enabled role either way.
    bool grantDirectly = false;
};
void createUser(sqlite3* db, const std::string& user, const std::string& password,
                const std::string& fullName, const UserRights& rights, const std::vector<int>& companies);

// The server clock (SYSDATE) of one connection, for tests and demonstrations: the real clock
// shifted by an offset in seconds, or a fixed instant ("YYYY-MM-DD HH:MM:SS", local time).
void setServerClockOffset(sqlite3* db, std::int64_t seconds);
void setServerClockFixed(sqlite3* db, const std::optional<std::string>& isoDateTime);

// The session user of a connection (upper case), empty when none is attached.
std::string sessionUser(sqlite3* db);

} // namespace tavro::hostdb
