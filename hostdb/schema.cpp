#include "access.h"
#include "hostdb.h"

#include "schema_sql.h"
#include "sqlite_db.h"
#include "system_schema.h"
#include "value_rules.h"

#include <string>

namespace tavro::hostdb {

namespace {

// The triggers with each "{ONLY_ROUNDING table}" replaced by its condition.
std::string withRoundingConditions(sqlite3* db, std::string sql) {
    const std::string marker = "{ONLY_ROUNDING ";
    for (std::size_t at = sql.find(marker); at != std::string::npos; at = sql.find(marker, at)) {
        const std::size_t end = sql.find('}', at);
        const std::string table = sql.substr(at + marker.size(), end - at - marker.size());
        const std::string condition = onlyRoundingCondition(db, table);
        sql.replace(at, end - at + 1, condition);
        at += condition.size();
    }
    return sql;
}

} // namespace

void createSchema(sqlite3* db) {
    data::Savepoint transaction(db, "create_schema");
    createSystemSchema(db);
    data::Connection conn = data::Connection::borrow(db);
    conn.exec(schema_sql::kTables);
    conn.exec(schema_sql::kIndexes);
    conn.exec(withRoundingConditions(db, schema_sql::kTriggers));
    createValueRules(db);
    conn.exec(schema_sql::kInsertRightTriggers);
    // The application role grants every write on the business tables.
    for (std::string_view privilege : {"INSERT", "UPDATE", "DELETE"})
        grantBusinessWrites(db, "TAVRO_USER", privilege);
    transaction.release();
}

} // namespace tavro::hostdb
