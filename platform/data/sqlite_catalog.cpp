// What the translation reads of a SQLite host database: its routine catalog and column types.

#include "sqlite_catalog.h"
#include "oracle_dialect.h"
#include "translate_tokens.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace tavro::data {

// Answers two questions from memory: which routine a name refers to and what kind of value a
// column holds. Both lookups are const yet fill this shared state, so each holds the mutex for its
// whole run, the SQLite reads included. The first routine lookup loads the entire routine catalog,
// while column kinds load one table at a time, when a table is first asked about. Nothing loaded
// is dropped or read again while the object lives.
struct SqliteCatalog::Data {
    std::mutex mutex;
    bool routinesRead = false;
    RoutineIndex routines;
    std::unordered_map<std::string, std::unordered_map<std::string, ColumnKind>> tables;
};

namespace {

// NULL becomes an empty string. The copy matters because SQLite's pointer dies at the next step or
// finalize.
std::string text(sqlite3_stmt* statement, int column) {
    const unsigned char* value = sqlite3_column_text(statement, column);
    return value ? translate::upperCase(reinterpret_cast<const char*>(value)) : std::string();
}

// Matches by substring, first group wins: "varchar2(30)" is upper-cased, misses the number and
// date words, and is Text through CHAR. An empty type is Unknown.
ColumnKind kindOfDeclaredType(const std::string& declared) {
    const std::string type = translate::upperCase(declared);
    auto has = [&](std::string_view word) { return type.find(word) != std::string::npos; };
    if (has("NUMBER") || has("INT") || has("FLOAT") || has("DEC") || has("REAL"))
        return ColumnKind::Number;
    if (has("DATE") || has("TIMESTAMP"))
        return ColumnKind::Date;
    if (has("CHAR") || has("CLOB") || has("TEXT"))
        return ColumnKind::Text;
    if (has("BLOB"))
        return ColumnKind::Blob;
    return ColumnKind::Unknown;
}

} // namespace

SqliteCatalog::SqliteCatalog(sqlite3* db) : db_(db), data_(std::make_unique<Data>()) {}

// Defined here because unique_ptr needs the complete Data to destroy it; the database handle is
// not closed.
SqliteCatalog::~SqliteCatalog() = default;

std::optional<RoutineInfo> SqliteCatalog::routine(std::string_view schema, std::string_view package,
                                                  std::string_view name) const {
    std::lock_guard lock(data_->mutex);
    if (!data_->routinesRead) {
        // Set before the read, so a failed prepare also counts as read and is not retried.
        data_->routinesRead = true;
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "SELECT OWNER, OBJECT_NAME, PROCEDURE_NAME, OBJECT_TYPE, SQL_NAME FROM \"" +
                                std::string(dialect::kRoutineCatalog) + "\" ORDER BY OWNER";
        // Without the catalog table the database has no routines.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const std::string owner = text(statement, 0);
                const std::string objectName = text(statement, 1);
                const std::string procedure = text(statement, 2);
                const unsigned char* sqlName = sqlite3_column_text(statement, 4);
                // The SQL name keeps its stored case, unlike the upper-cased keys. The flag is
                // true for any type but PROCEDURE, NULL included.
                RoutineInfo info{sqlName ? reinterpret_cast<const char*>(sqlName) : "",
                                 text(statement, 3) != "PROCEDURE"};
                data_->routines.add(owner, objectName, procedure, info);
            }
        }
        sqlite3_finalize(statement);
    }
    return data_->routines.find(schema, package, name);
}

ColumnKind SqliteCatalog::columnKind(std::string_view table, std::string_view column) const {
    std::lock_guard lock(data_->mutex);
    auto found = data_->tables.find(std::string(table));
    if (found == data_->tables.end()) {
        std::unordered_map<std::string, ColumnKind> columns;
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "PRAGMA table_info(" + translate::quoteIdentifier(table) + ")";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                const unsigned char* type = sqlite3_column_text(statement, 2);
                columns.emplace(text(statement, 1),
                                kindOfDeclaredType(type ? reinterpret_cast<const char*>(type) : ""));
            }
        }
        sqlite3_finalize(statement);
        // An unknown table yields no rows; its empty map is kept too, so later lookups skip the
        // database.
        found = data_->tables.emplace(std::string(table), std::move(columns)).first;
    }
    // Column names were stored in upper case and the match is exact, so "id" misses "ID" and gives
    // Unknown.
    auto kind = found->second.find(std::string(column));
    return kind == found->second.end() ? ColumnKind::Unknown : kind->second;
}

} // namespace tavro::data
