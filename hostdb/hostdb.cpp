#include "hostdb.h"

#include "access.h"
#include "oracle_functions.h"
#include "packages.h"
#include "refused_functions.h"
#include "security.h"
#include "session.h"
#include "system_schema.h"
#include "value_rules.h"

#include <QString>
#include <QSysInfo>

#include <sqlite3.h>

namespace tavro::hostdb {

namespace {

Session& attachedSession(sqlite3* db) {
    Session* session = findSession(db);
    if (!session)
        throw data::DatabaseError("the connection is not attached to the host database");
    return *session;
}

bool hasSystemSchema(sqlite3* db) {
    data::Statement statement(db,
                              "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'SYS.DBA_USERS'");
    return statement.step();
}

} // namespace

void attach(sqlite3* db, const std::string& user) {
    if (!db)
        throw data::DatabaseError("no database connection to attach");
    Session* existing = findSession(db);
    Session& session = existing ? *existing : installSession(db);
    const InternalAccess internal(session);
    if (!existing) {
        registerOracleFunctions(db, session);
        registerPackages(db, session);
        registerSecurityFunctions(db, session);
        registerValueRuleFunctions(db);
        refuseUnsafeFunctions(db);
    }
    session.user = upperName(user);
    if (!existing)
        session.workstation = QSysInfo::machineHostName().left(64).toStdString();
    // A double-quoted name is always a name, as in Oracle: a misspelled "FIELD" fails instead of
    // being compared as a text.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    data::Connection connection = data::Connection::borrow(db);
    // LIKE is the host's own (registered above): case-sensitive, on Oracle's text of numbers and
    // dates. PRAGMA case_sensitive_like would put SQLite's back.
    connection.exec("PRAGMA foreign_keys = ON;");
    createSessionTables(db);
    if (!session.user.empty() && session.user != "SYS")
        loadPrivileges(db, session);
}

void configureConnection(sqlite3* db) {
    // Writers wait their turn instead of failing at once: readers never block a writer (WAL), and a
    // writer waits up to the busy timeout for another one to commit.
    data::check(db, sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds));
    // A database opened read-only keeps the journal it has: it cannot be changed.
    if (sqlite3_db_readonly(db, "main") == 1)
        return;
    data::Statement journal(db, "PRAGMA journal_mode = WAL");
    journal.step();
}

data::Connection open(const std::string& path, const Credentials& credentials) {
    data::Connection connection = data::Connection::open(path, false);
    configureConnection(connection.handle());
    attach(connection.handle(), "");
    Session& session = attachedSession(connection.handle());
    installAccessCheck(connection.handle(), session);
    logIn(connection.handle(), credentials); // on failure the connection closes as it unwinds
    loadPrivileges(connection.handle(), session);
    return connection;
}

data::Connection openAdmin(const std::string& path) {
    data::Connection connection = data::Connection::open(path, true);
    configureConnection(connection.handle());
    attach(connection.handle(), "SYS");
    if (!hasSystemSchema(connection.handle()))
        createSchema(connection.handle());
    return connection;
}

void setServerClockOffset(sqlite3* db, std::int64_t seconds) {
    attachedSession(db).clockOffsetSeconds = seconds;
}

void setServerClockFixed(sqlite3* db, const std::optional<std::string>& isoDateTime) {
    Session& session = attachedSession(db);
    if (!isoDateTime) {
        session.fixedClock.reset();
        return;
    }
    const auto instant = parseIso(*isoDateTime);
    if (!instant)
        throw data::DatabaseError("server clock: \"" + *isoDateTime +
                                  "\" is not a date-time YYYY-MM-DD HH:MM:SS");
    session.fixedClock = *instant;
}

std::string sessionUser(sqlite3* db) {
    const Session* session = findSession(db);
    return session ? session->user : std::string();
}

} // namespace tavro::hostdb
