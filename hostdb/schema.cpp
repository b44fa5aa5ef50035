#include "hostdb.h"

#include "schema_sql.h"
#include "sqlite_db.h"

namespace tavro::hostdb {

// Created by the system part of the host database (users, roles, routine catalog, DUAL, the
// permitted-companies view) on a connection whose functions and collation are registered.
void createSystemSchema(sqlite3* db);

void createSchema(sqlite3* db) {
    data::Savepoint transaction(db, "create_schema");
    createSystemSchema(db);
    data::Connection conn = data::Connection::borrow(db);
    conn.exec(schema_sql::kTables);
    conn.exec(schema_sql::kIndexes);
    conn.exec(schema_sql::kTriggers);
    transaction.release();
}

} // namespace tavro::hostdb
