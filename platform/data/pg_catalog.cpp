// What the translation reads of a PostgreSQL host database: its routine catalog and column types.

#include "pg_catalog.h"

#include "oracle_dialect.h"
#include "pg_db.h"

#include <libpq-fe.h>

#include <mutex>
#include <unordered_map>

namespace tavro::data {

namespace {

// Folds ASCII letters only, whatever the locale; other bytes, such as those of an accented UTF-8
// letter, stay as they are.
std::string caseOf(std::string_view text, bool toUpper) {
    std::string out(text);
    for (char& c : out) {
        if (toUpper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!toUpper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Takes the text of format_type(), which carries modifiers ("numeric(10,2)", "timestamp without
// time zone"), so only the beginning is compared. A type not listed, such as boolean, is Unknown.
ColumnKind kindOfType(const std::string& type) {
    auto starts = [&](std::string_view prefix) { return type.compare(0, prefix.size(), prefix) == 0; };
    if (starts("numeric") || starts("integer") || starts("bigint") || starts("smallint") || starts("real") ||
        starts("double"))
        return ColumnKind::Number;
    if (starts("timestamp") || starts("date"))
        return ColumnKind::Date;
    if (starts("character") || starts("text") || starts("\"char\""))
        return ColumnKind::Text;
    if (starts("bytea"))
        return ColumnKind::Blob;
    return ColumnKind::Unknown;
}

std::string text(const PGresult* result, int row, int column) {
    return PQgetisnull(result, row, column) ? std::string() : std::string(PQgetvalue(result, row, column));
}

// A catalog read inside the caller's transaction must not break it when it fails.
PgResult guardedQuery(PGconn* connection, const std::string& sql,
                      const std::vector<std::optional<std::string>>& params) {
    // Outside a transaction a failing read has nothing to break, and in one that has already
    // failed the server would refuse the SAVEPOINT too, so both run directly.
    if (PQtransactionStatus(connection) != PQTRANS_INTRANS)
        return pgQuery(connection, sql, params);
    pgQuery(connection, "SAVEPOINT tavro_catalog");
    try {
        PgResult result = pgQuery(connection, sql, params);
        pgQuery(connection, "RELEASE SAVEPOINT tavro_catalog");
        return result;
    } catch (...) {
        // ROLLBACK TO leaves the savepoint standing, hence the RELEASE after it. The outcome is
        // dropped so that the caller gets the error of the query itself.
        PQclear(PQexec(connection, "ROLLBACK TO SAVEPOINT tavro_catalog; RELEASE SAVEPOINT tavro_catalog"));
        throw;
    }
}

} // namespace

std::pair<std::string, std::string> pgTableOf(std::string_view oneFileName) {
    const std::string name = caseOf(oneFileName, true);
    const std::size_t dot = name.find('.');
    const std::string table = caseOf(dot == std::string::npos ? name : name.substr(dot + 1), false);
    // Work tables are matched on the whole upper-case name, before the schema is split off for the
    // other tables. A name without a dot that is no work table gets an empty schema.
    for (std::string_view work : dialect::kWorkTables)
        if (work == name)
            return {"pg_temp", table};
    return {dot == std::string::npos ? std::string() : caseOf(name.substr(0, dot), false), table};
}

// The mutex guards all the other members. routinesRead tells a catalog without routines from one
// not read yet. The outer key of tables is the name as the caller wrote it, the inner one the
// upper-case column name.
struct PgCatalog::Data {
    std::mutex mutex;
    bool routinesRead = false;
    RoutineIndex routines;
    std::unordered_map<std::string, std::unordered_map<std::string, ColumnKind>> tables;
};

PgCatalog::PgCatalog(PGconn* connection) : connection_(connection), data_(std::make_unique<Data>()) {}

PgCatalog::~PgCatalog() = default;

void PgCatalog::clear() {
    std::lock_guard lock(data_->mutex);
    data_->routinesRead = false;
    data_->routines.clear();
    data_->tables.clear();
}

// The first call loads the whole routine catalog, later ones answer from memory. The lock is held
// during the read, so two threads cannot both load it.
std::optional<RoutineInfo> PgCatalog::routine(std::string_view schema, std::string_view package,
                                              std::string_view name) const {
    std::lock_guard lock(data_->mutex);
    if (!data_->routinesRead) {
        // Without the catalog table the database has no routines.
        PgResult present = pgQuery(connection_, "SELECT to_regclass('sys.all_procedures') IS NOT NULL");
        PgResult result;
        if (text(present.get(), 0, 0) == "t")
            result =
                guardedQuery(connection_,
                             "SELECT upper(owner), upper(coalesce(object_name, '')), upper(procedure_name), "
                             "upper(object_type), sql_name FROM sys.all_procedures ORDER BY owner",
                             {});
        // Set even when the catalog table is absent, so the answer stays "no routines" until
        // clear(). A query that throws never gets here, and the next call reads again.
        data_->routinesRead = true;
        // The result is null when the catalog table is absent, hence the test in the loop
        // condition.
        for (int row = 0; result && row < PQntuples(result.get()); ++row) {
            const std::string owner = text(result.get(), row, 0);
            const std::string objectName = text(result.get(), row, 1);
            const std::string procedure = text(result.get(), row, 2);
            RoutineInfo info{text(result.get(), row, 4), text(result.get(), row, 3) != "PROCEDURE"};
            data_->routines.add(owner, objectName, procedure, info);
        }
    }
    return data_->routines.find(schema, package, name);
}

ColumnKind PgCatalog::columnKind(std::string_view table, std::string_view column) const {
    std::lock_guard lock(data_->mutex);
    auto found = data_->tables.find(std::string(table));
    if (found == data_->tables.end()) {
        const auto [schema, name] = pgTableOf(table);
        // to_regclass gives NULL for a missing table instead of an error, so the query just
        // returns no rows. Numbers from 1 up are the table's own columns; the system columns lie
        // below.
        PgResult result =
            guardedQuery(connection_,
                         "SELECT upper(a.attname), format_type(a.atttypid, a.atttypmod) "
                         "FROM pg_catalog.pg_attribute a "
                         "WHERE a.attrelid = to_regclass(quote_ident($1) || '.' || quote_ident($2)) "
                         "AND a.attnum > 0 AND NOT a.attisdropped",
                         {schema, name});
        std::unordered_map<std::string, ColumnKind> columns;
        for (int row = 0; row < PQntuples(result.get()); ++row)
            columns.emplace(text(result.get(), row, 0), kindOfType(text(result.get(), row, 1)));
        // A table not there yet is looked up again next time.
        if (columns.empty())
            return ColumnKind::Unknown;
        found = data_->tables.emplace(std::string(table), std::move(columns)).first;
    }
    // The stored names are upper case, so the column must come in upper case. One that a known
    // table lacks is Unknown without another query.
    auto kind = found->second.find(std::string(column));
    return kind == found->second.end() ? ColumnKind::Unknown : kind->second;
}

} // namespace tavro::data
