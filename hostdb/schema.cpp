#include "hostdb.h"

#include "sqlite_db.h"

#include <sqlite3.h>

namespace tavro::hostdb {

// Created by the system part of the host database (users, roles, routine catalog, DUAL).
void createSystemSchema(sqlite3* db);

namespace {

constexpr const char* kBusinessSchema = R"SQL(
CREATE TABLE "TAVRO_FIS.EMPRESA" (
    CODIGO_EMPRESA NUMBER NOT NULL PRIMARY KEY,
    RAZAO_SOCIAL VARCHAR2(60) NOT NULL,
    NOME_FANTASIA VARCHAR2(60),
    CNPJ VARCHAR2(18),
    CIDADE VARCHAR2(60),
    UF CHAR(2),
    LOGOTIPO BLOB,
    CONTABILIZACAO_ONLINE NUMBER(1) NOT NULL DEFAULT 0
);
)SQL";

} // namespace

void createSchema(sqlite3* db) {
    data::Connection conn = data::Connection::borrow(db);
    conn.exec("SAVEPOINT create_schema");
    try {
        createSystemSchema(db);
        conn.exec(kBusinessSchema);
        conn.exec("RELEASE create_schema");
    } catch (...) {
        conn.exec("ROLLBACK TO create_schema");
        conn.exec("RELEASE create_schema");
        throw;
    }
}

} // namespace tavro::hostdb
