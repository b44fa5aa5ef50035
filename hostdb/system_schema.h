#pragma once
// The system part of the host database: DUAL, users and roles, the routine catalog, the users'
// rights and companies with the permitted-companies view, the failed logins and their count, and
// each connection's private work tables.

struct sqlite3;

namespace tavro::hostdb {

// Creates the system tables, view and catalog rows (on a connection that is attached, so that the
// date collation and ora_user exist). Leaves existing objects as they are.
void createSystemSchema(sqlite3* db);

// Creates the connection's private work tables (TEMP tables: other connections never see them):
// "TAVRO.CLAUSULA_IN", "TAVRO.TAVRO_SESSION", "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO".
void createSessionTables(sqlite3* db);

} // namespace tavro::hostdb
