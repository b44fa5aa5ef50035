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

std::string upperKey(std::string key) {
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
    return key;
}

// The privilege on the table's schema, on the whole table, or (for an update) on the column set.
bool holds(const Session& session, std::string_view kind, const char* table, const char* column) {
    const std::string_view name(table ? table : "");
    const std::string_view schema = schemaOf(name);
    if (!isBusinessSchema(schema))
        return false;
    const std::string prefix = std::string(kind) + " ";
    return session.privileges.count(upperKey(prefix + std::string(schema))) > 0 ||
           session.privileges.count(upperKey(prefix + std::string(name) + " *")) > 0 ||
           (column && session.privileges.count(upperKey(prefix + std::string(name) + " " + column)) > 0);
}

int writeAllowed(const Session& session, std::string_view kind, const char* table, const char* column,
                 const char* database, const char* trigger) {
    // SQLite reports reading its schema table as updates of it when it loads the schema; it refuses
    // every real write to it by itself (DDL is refused above).
    if (equalsNoCase(database, "temp") || trigger || equalsNoCase(table, "sqlite_master") ||
        equalsNoCase(table, "sqlite_temp_master"))
        return SQLITE_OK;
    if (isProtectedTable(table))
        return SQLITE_DENY;
    return holds(session, kind, table, column) ? SQLITE_OK : SQLITE_DENY;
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
        return writeAllowed(session, "INSERT", a1, nullptr, database, trigger);
    case SQLITE_UPDATE:
        return writeAllowed(session, "UPDATE", a1, a2, database, trigger);
    case SQLITE_DELETE:
        return writeAllowed(session, "DELETE", a1, nullptr, database, trigger);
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
    std::vector<std::string> grantees{session.user};
    grantees.insert(grantees.end(), session.enabledRoles.begin(), session.enabledRoles.end());
    // Schema privileges as "KIND SCHEMA", table and column ones as "KIND TABLE COLUMN" ('*': all).
    auto load = [&](const char* sql) {
        data::Statement grants(db, sql);
        for (const std::string& grantee : grantees) {
            grants.reset();
            grants.bind(1, grantee);
            while (grants.step()) {
                const data::SqlValue key = grants.column(0);
                if (const auto* text = std::get_if<std::string>(&key))
                    session.privileges.insert(upperKey(*text));
            }
        }
    };
    load("SELECT PRIVILEGE || ' ' || SCHEMA FROM \"SYS.DBA_SCHEMA_PRIVS\" WHERE GRANTEE = ?");
    data::Statement columns(db, "SELECT 1 FROM sqlite_schema WHERE name = 'SYS.DBA_TAB_PRIVS'");
    if (columns.step())
        load("SELECT PRIVILEGE || ' ' || TABLE_NAME || ' ' || COLUMN_NAME FROM \"SYS.DBA_TAB_PRIVS\" "
             "WHERE GRANTEE = ?");
}

void grantModuleWrites(sqlite3* db, const std::string& grantee) {
    static constexpr std::pair<std::string_view, std::string_view> kColumns[] = {
        {"TAVRO_PCP.LOTE_SEPARACAO", "PESO_LIMITE_LOTE"},
        {"TAVRO_PCP.LOTE_SEPARACAO", "DATA_ALTERACAO_PESO"},
        {"TAVRO_PCP.LOTE_SEPARACAO", "USUARIO_ALTERACAO_PESO"},
        {"TAVRO_PCP.LOTE_SEPARACAO", "MOTIVO_ALTERACAO_PESO"},
        {"TAVRO_PCP.PRE_ETIQUETA", "AMOSTRA"},
        {"TAVRO_PCP.PRE_ETIQUETA", "AMOSTRA_AUTOMATICA"},
        {"TAVRO_PCP.PRE_ETIQUETA", "DATA_SEPARACAO_AMOSTRA"},
        {"TAVRO_PCP.PRE_ETIQUETA", "USER_SEPARACAO_AMOSTRA"}};
    data::Statement grant(db, "INSERT OR IGNORE INTO \"SYS.DBA_TAB_PRIVS\" (GRANTEE, PRIVILEGE, TABLE_NAME, "
                              "COLUMN_NAME) VALUES (?, 'UPDATE', ?, ?)");
    for (const auto& [table, column] : kColumns) {
        grant.reset();
        grant.bind(1, grantee);
        grant.bind(2, std::string(table));
        grant.bind(3, std::string(column));
        grant.step();
    }
}

} // namespace tavro::hostdb
