#include "hostdb.h"

#include "schema_sql.h"
#include "sqlite_db.h"
#include "system_schema.h"

namespace tavro::hostdb {

void createSchema(sqlite3* db) {
    data::Savepoint transaction(db, "create_schema");
    createSystemSchema(db);
    data::Connection conn = data::Connection::borrow(db);
    conn.exec(schema_sql::kTables);
    conn.exec(schema_sql::kIndexes);
    conn.exec(schema_sql::kTriggers);
    conn.exec(schema_sql::kInsertRightTriggers);
    transaction.release();
}

} // namespace tavro::hostdb
