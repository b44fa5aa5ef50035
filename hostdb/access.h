#pragma once
// Who may do what on a host database connection.
//
// The administrator (USER "SYS", the connections of openAdmin and of the file's owner through the
// loadable extension) may do everything. Every other connection is checked by SQLite's authorizer
// as each statement is prepared, and is refused with "ORA-01031: insufficient privileges":
//   - DDL of any kind (CREATE, DROP, ALTER, REINDEX, ANALYZE, virtual tables), ATTACH and DETACH;
//   - PRAGMAs, except those that only read (table_info, integrity_check, foreign_keys, ...);
//   - writes to the SYS tables, DUAL, TAVRO.USUARIO, TAVRO.USUARIO_EMPRESA and the weight-limit
//     history TAVRO_PCP.LOTE_SEPARACAO_HISTORICO (its trigger writes it);
//   - reading the password hashes and salts of users and roles, and the failed logins;
//   - writes to a business table without the privilege of that kind on its schema
//     ("SYS.DBA_SCHEMA_PRIVS"), on the table or, for an update, on each column it sets
//     ("SYS.DBA_TAB_PRIVS"), held directly by the user or through a role enabled with SET ROLE.
// The connection's own work tables (TEMP) are always writable; a trigger writes with the rights of
// its owner. The business triggers then apply the user's application rights (TAVRO.USUARIO).

#include "session.h"

#include <string>
#include <string_view>

struct sqlite3;

namespace tavro::hostdb {

inline constexpr std::string_view kInsufficientPrivileges = "ORA-01031: insufficient privileges";

// The business schemas whose tables the write privileges cover.
inline constexpr std::string_view kBusinessSchemas[] = {"TAVRO",     "TAVRO_FIS", "TAVRO_PCP",
                                                        "TAVRO_VEN", "TAVRO_PEC", "TAVRO_MAT"};

// Installs the access check on a connection (its policy follows the session's user).
void installAccessCheck(sqlite3* db, Session& session);

// Reads the privileges of the session's user and enabled roles into the session.
void loadPrivileges(sqlite3* db, Session& session);

// Grants what the module writes and nothing else: the weight limit of a lot with its reason and
// stamps, the sample mark of a pre-label with its stamps (UPDATE of those columns).
void grantModuleWrites(sqlite3* db, const std::string& grantee);

// Lets the host database's own statements through the access check while it lives.
class InternalAccess {
public:
    explicit InternalAccess(Session& session) : session_(session) { ++session_.internalAccess; }
    ~InternalAccess() { --session_.internalAccess; }
    InternalAccess(const InternalAccess&) = delete;
    InternalAccess& operator=(const InternalAccess&) = delete;

private:
    Session& session_;
};

} // namespace tavro::hostdb
