// The demonstration data on PostgreSQL: the SQLite generator fills a scratch host database file with
// the same options, and every business table's rows are copied to the server (COPY FROM STDIN),
// so that both host databases hold the same rows for the same seed.

#include "access.h"
#include "demo_data.h"
#include "pg_hostdb.h"
#include "sql_errors.h"
#include "sqlite_db.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tavro::hostdb::pg {

namespace {

// The tables the users of the application are kept in: createUser fills them on the server.
constexpr std::string_view kUserTables[] = {"TAVRO.USUARIO", "TAVRO.USUARIO_EMPRESA"};

constexpr std::size_t kCopyChunkBytes = 1 << 20;

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

struct CopiedTable {
    std::string source;               // "SCHEMA.TABLE" in the SQLite file
    std::string target;               // schema.table on the server, quoted
    std::vector<std::string> columns; // the server table's columns, in order
};

// The business tables of the SQLite file, parents first (the order they were created in).
std::vector<CopiedTable> tablesToCopy(sqlite3* lite, PGconn* pg) {
    std::vector<CopiedTable> tables;
    data::Statement names(lite, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY rowid");
    while (names.step()) {
        const std::string name = std::get<std::string>(names.column(0));
        const std::size_t dot = name.find('.');
        if (dot == std::string::npos)
            continue;
        const std::string schema = name.substr(0, dot);
        const bool business = std::find(std::begin(kBusinessSchemas), std::end(kBusinessSchemas), schema) !=
                              std::end(kBusinessSchemas);
        if (!business ||
            std::find(std::begin(kUserTables), std::end(kUserTables), name) != std::end(kUserTables))
            continue;
        CopiedTable table{name,
                          quoteIdentifier(pg, lowerCase(schema)) + "." +
                              quoteIdentifier(pg, lowerCase(name.substr(dot + 1))),
                          {}};
        const PgResult columns =
            exec(pg,
                 "SELECT attname FROM pg_catalog.pg_attribute WHERE attrelid = $1::regclass "
                 "AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
                 {table.target});
        for (int row = 0; row < PQntuples(columns.get()); ++row)
            table.columns.emplace_back(PQgetvalue(columns.get(), row, 0));
        tables.push_back(std::move(table));
    }
    return tables;
}

// One value in COPY's text format.
void appendValue(std::string& out, sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        out += "\\N";
        return;
    case SQLITE_INTEGER:
        out += std::to_string(sqlite3_column_int64(statement, column));
        return;
    case SQLITE_BLOB: {
        static const char* const hex = "0123456789abcdef";
        const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        out += "\\\\x";
        for (int i = 0; i < size; ++i) {
            out += hex[bytes[i] >> 4];
            out += hex[bytes[i] & 15];
        }
        return;
    }
    default: {
        // Texts (dates are "YYYY-MM-DD HH:MM:SS"), and reals in SQLite's shortest exact text.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        for (int i = 0; i < size; ++i) {
            switch (text[i]) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += text[i];
            }
        }
    }
    }
}

void putCopyData(PGconn* pg, const std::string& buffer) {
    if (PQputCopyData(pg, buffer.data(), static_cast<int>(buffer.size())) != 1)
        throw data::DatabaseError(errorMessage(pg));
}

void finishCopy(PGconn* pg, const char* failure) {
    if (PQputCopyEnd(pg, failure) != 1)
        throw data::DatabaseError(errorMessage(pg));
    std::string error;
    while (PGresult* raw = PQgetResult(pg)) {
        const PgResult result(raw);
        if (PQresultStatus(raw) != PGRES_COMMAND_OK && error.empty())
            error = errorMessage(pg, raw);
    }
    if (!error.empty() && failure == nullptr)
        throw data::DatabaseError(error);
}

void copyTable(sqlite3* lite, PGconn* pg, const CopiedTable& table) {
    std::string columns;
    for (const std::string& column : table.columns)
        columns += (columns.empty() ? "" : ", ") + quoteIdentifier(pg, column);
    data::Statement rows(lite, "SELECT " + columns + " FROM \"" + table.source + "\"");
    exec(pg, "COPY " + table.target + " (" + columns + ") FROM STDIN");
    try {
        std::string buffer;
        buffer.reserve(kCopyChunkBytes + 4096);
        const int count = static_cast<int>(table.columns.size());
        while (rows.step()) {
            for (int i = 0; i < count; ++i) {
                if (i > 0)
                    buffer += '\t';
                appendValue(buffer, rows.handle(), i);
            }
            buffer += '\n';
            if (buffer.size() >= kCopyChunkBytes) {
                putCopyData(pg, buffer);
                buffer.clear();
            }
        }
        if (!buffer.empty())
            putCopyData(pg, buffer);
    } catch (const std::exception& error) {
        finishCopy(pg, error.what());
        throw;
    }
    finishCopy(pg, nullptr);
}

// The indexes of a table that are no constraint's, as (name, definition): built once after the
// load instead of row by row.
std::vector<std::pair<std::string, std::string>> plainIndexes(PGconn* pg, const std::string& table) {
    const PgResult result =
        exec(pg,
             "SELECT i.indexrelid::regclass::text, pg_catalog.pg_get_indexdef(i.indexrelid) "
             "FROM pg_catalog.pg_index i WHERE i.indrelid = $1::regclass AND NOT EXISTS "
             "(SELECT 1 FROM pg_catalog.pg_constraint c WHERE c.conindid = i.indexrelid)",
             {table});
    std::vector<std::pair<std::string, std::string>> indexes;
    for (int row = 0; row < PQntuples(result.get()); ++row)
        indexes.emplace_back(PQgetvalue(result.get(), row, 0), PQgetvalue(result.get(), row, 1));
    return indexes;
}

} // namespace

DemoSummary generateDemo(PGconn* admin, const DemoOptions& options) {
    validateDemoOptions(options);
    if (scalar(admin, "SELECT 1 FROM tavro_fis.empresa LIMIT 1"))
        throw std::runtime_error(
            "demonstration data goes into a new database: this one already has companies");

    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("demonstration data: no scratch folder: " +
                                 scratch.errorString().toStdString());
    const data::Connection lite = openAdmin(scratch.filePath("demo.db").toStdString());
    const DemoSummary summary = hostdb::generateDemo(lite.handle(), options);

    std::vector<CopiedTable> tables = tablesToCopy(lite.handle(), admin);
    {
        PgTransaction transaction(admin);
        // The rows come from a database that checked them and are written parents first: the
        // administrator loads them without the per-row triggers (the rights checks; the
        // administrator holds every right) and, as a superuser, without checking each reference
        // again. Back on before anyone else can see the rows.
        exec(admin, "SET LOCAL maintenance_work_mem = '256MB'");
        exec(admin, "SET LOCAL client_encoding = 'UTF8'");
        const char* superuser = PQparameterStatus(admin, "is_superuser");
        const bool replica = superuser != nullptr && std::string(superuser) == "on";
        if (replica)
            exec(admin, "SET LOCAL session_replication_role = replica");
        for (const CopiedTable& table : tables) {
            const auto indexes = plainIndexes(admin, table.target);
            for (const auto& index : indexes)
                exec(admin, "DROP INDEX " + index.first);
            if (!replica)
                exec(admin, "ALTER TABLE " + table.target + " DISABLE TRIGGER USER");
            copyTable(lite.handle(), admin, table);
            if (!replica)
                exec(admin, "ALTER TABLE " + table.target + " ENABLE TRIGGER USER");
            for (const auto& index : indexes)
                exec(admin, index.second);
        }
        // The weight-limit history came with its numbers: the trigger's next one follows them.
        exec(admin,
             "SELECT setval('tavro_pcp.seq_lote_separacao_historico', "
             "coalesce(max(id_historico), 0)::bigint + 1, false) FROM tavro_pcp.lote_separacao_historico");
        transaction.commit();
    }
    std::string analyzed;
    for (const CopiedTable& table : tables)
        analyzed += (analyzed.empty() ? "" : ", ") + table.target;
    if (!analyzed.empty())
        exec(admin, "ANALYZE " + analyzed);

    if (!options.rolePassword.empty())
        setRolePassword(admin, "TAVRO_USER", options.rolePassword);
    std::vector<int> everyCompany;
    for (int c = 1; c <= options.companies; ++c)
        everyCompany.push_back(c);
    for (const DemoUser& user : options.users)
        createUser(admin, user.user, user.password, user.fullName, user.rights,
                   user.companies.empty() ? everyCompany : user.companies);
    return summary;
}

} // namespace tavro::hostdb::pg
