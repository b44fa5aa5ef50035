#include "access.h"

#include "sqlite_db.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace tavro::hostdb {

namespace {

bool equalsNoCase(const char* a, std::string_view b) {
    return a && std::strlen(a) == b.size() && sqlite3_strnicmp(a, b.data(), static_cast<int>(b.size())) == 0;
}

// PRAGMAs a user may run: those that only read. The ones in the second list take a table or index
// name (or a row limit) as their argument; the others must be run without one.
constexpr std::array<std::string_view, 19> kReadingPragmas = {
    "application_id", "busy_timeout", "collation_list", "compile_options", "data_version",
    "database_list",  "encoding",     "foreign_keys",   "freelist_count",  "function_list",
    "journal_mode",   "module_list",  "page_count",     "page_size",       "pragma_list",
    "schema_version", "user_version", "table_list",     "synchronous"};
constexpr std::array<std::string_view, 9> kInspectingPragmas = {
    "table_info",       "table_xinfo",       "index_list",      "index_info", "index_xinfo",
    "foreign_key_list", "foreign_key_check", "integrity_check", "quick_check"};

bool listed(const auto& list, const char* name) {
    return std::any_of(list.begin(), list.end(),
                       [name](std::string_view p) { return equalsNoCase(name, p); });
}

bool pragmaAllowed(const char* name, const char* argument) {
    if (listed(kInspectingPragmas, name))
        return true;
    return !argument && listed(kReadingPragmas, name);
}

std::string_view schemaOf(std::string_view table) {
    const std::size_t dot = table.find('.');
    return dot == std::string_view::npos ? std::string_view() : table.substr(0, dot);
}

bool isProtectedTable(const char* table) {
    const std::string_view name(table ? table : "");
    const std::string_view schema = schemaOf(name);
    if (schema.empty() || equalsNoCase(std::string(schema).c_str(), "SYS"))
        return true; // DUAL, SQLite's own tables and the SYS tables
    // The weight-limit history is written by the lot's trigger alone.
    return equalsNoCase(table, "TAVRO.USUARIO") || equalsNoCase(table, "TAVRO.USUARIO_EMPRESA") ||
           equalsNoCase(table, "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO");
}

bool isBusinessSchema(std::string_view schema) {
    const std::string name(schema);
    return std::any_of(std::begin(kBusinessSchemas), std::end(kBusinessSchemas),
                       [&](std::string_view s) { return equalsNoCase(name.c_str(), s); });
}

bool holds(const Session& session, std::string_view kind, const char* table) {
    const std::string_view schema = schemaOf(table ? table : "");
    if (!isBusinessSchema(schema))
        return false;
    std::string key = std::string(kind) + " " + std::string(schema);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
    return session.privileges.count(key) > 0;
}

int writeAllowed(const Session& session, std::string_view kind, const char* table, const char* database,
                 const char* trigger) {
    // SQLite reports reading its schema table as updates of it when it loads the schema; it refuses
    // every real write to it by itself (DDL is refused above).
    if (equalsNoCase(database, "temp") || trigger || equalsNoCase(table, "sqlite_master") ||
        equalsNoCase(table, "sqlite_temp_master"))
        return SQLITE_OK;
    if (isProtectedTable(table))
        return SQLITE_DENY;
    return holds(session, kind, table) ? SQLITE_OK : SQLITE_DENY;
}

int authorize(void* data, int action, const char* a1, const char* a2, const char* database,
              const char* trigger) {
    const Session& session = *static_cast<const Session*>(data);
    if (session.internalAccess > 0 || session.user == "SYS")
        return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ:
        if ((equalsNoCase(a1, "SYS.DBA_USERS") || equalsNoCase(a1, "SYS.DBA_ROLES")) &&
            (equalsNoCase(a2, "PASSWORD_HASH") || equalsNoCase(a2, "PASSWORD_SALT")))
            return SQLITE_DENY;
        // The failed logins and their count are the administrator's (even a count(*) of them).
        if (equalsNoCase(a1, "SYS.LOGIN_FAILURES") || equalsNoCase(a1, "SYS.LOGIN_BACKOFF"))
            return SQLITE_DENY;
        return SQLITE_OK;
    case SQLITE_INSERT:
        return writeAllowed(session, "INSERT", a1, database, trigger);
    case SQLITE_UPDATE:
        return writeAllowed(session, "UPDATE", a1, database, trigger);
    case SQLITE_DELETE:
        return writeAllowed(session, "DELETE", a1, database, trigger);
    case SQLITE_PRAGMA:
        return pragmaAllowed(a1, a2) ? SQLITE_OK : SQLITE_DENY;
    default: // DDL, ATTACH, DETACH, REINDEX, ANALYZE, virtual tables
        return SQLITE_DENY;
    }
}

} // namespace

void installAccessCheck(sqlite3* db, Session& session) {
    data::check(db, sqlite3_set_authorizer(db, authorize, &session));
}

void loadPrivileges(sqlite3* db, Session& session) {
    InternalAccess internal(session);
    session.privileges.clear();
    data::Statement table(db, "SELECT 1 FROM sqlite_schema WHERE name = 'SYS.DBA_SCHEMA_PRIVS'");
    if (!table.step()) {
        // A database made before write privileges were kept: its users write as they always did,
        // by their application rights alone.
        for (std::string_view schema : kBusinessSchemas)
            for (std::string_view kind : {"INSERT", "UPDATE", "DELETE"})
                session.privileges.insert(std::string(kind) + " " + std::string(schema));
        return;
    }
    data::Statement grants(db, "SELECT PRIVILEGE, SCHEMA FROM \"SYS.DBA_SCHEMA_PRIVS\" WHERE GRANTEE = ?");
    std::vector<std::string> grantees{session.user};
    grantees.insert(grantees.end(), session.enabledRoles.begin(), session.enabledRoles.end());
    for (const std::string& grantee : grantees) {
        grants.reset();
        grants.bind(1, grantee);
        while (grants.step()) {
            const data::SqlValue privilege = grants.column(0);
            const data::SqlValue schema = grants.column(1);
            if (std::holds_alternative<std::string>(privilege) && std::holds_alternative<std::string>(schema))
                session.privileges.insert(std::get<std::string>(privilege) + " " +
                                          std::get<std::string>(schema));
        }
    }
}

void grantBusinessWrites(sqlite3* db, const std::string& grantee, std::string_view privilege) {
    data::Statement grant(
        db, "INSERT OR IGNORE INTO \"SYS.DBA_SCHEMA_PRIVS\" (GRANTEE, PRIVILEGE, SCHEMA) VALUES (?, ?, ?)");
    for (std::string_view schema : kBusinessSchemas) {
        grant.reset();
        grant.bind(1, grantee);
        grant.bind(2, std::string(privilege));
        grant.bind(3, std::string(schema));
        grant.step();
    }
}

} // namespace tavro::hostdb
