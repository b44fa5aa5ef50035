/*
 * Runs two fixed batches of SQL and fills the routine catalog from the program's own list.
 * createSystemSchema makes the lasting objects of the database; createSessionTables makes TEMP
 * tables, which vanish with their connection and so have to be made for each one. Both can run
 * again where the objects already exist. A name such as "SYS.DBA_USERS" is one quoted identifier
 * with a dot inside, not a SQLite schema followed by a table.
 */
#include "system_schema.h"

#include "packages.h"
#include "sqlite_db.h"

namespace tavro::hostdb {

namespace {

// IF NOT EXISTS skips a table that is there, so a column added to this text does not reach an
// existing database. DUAL gets its row only while it is empty, which keeps repeated runs from
// adding a second one. SQLite does not enforce lengths such as VARCHAR2(30); they are only part of
// the declared type. The cascade from USUARIO to USUARIO_EMPRESA works only on a connection that
// has foreign keys switched on.
constexpr const char* kSystemTables = R"SQL(
CREATE TABLE IF NOT EXISTS DUAL (DUMMY VARCHAR2(1));
INSERT INTO DUAL (DUMMY) SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM DUAL);

CREATE TABLE IF NOT EXISTS "SYS.DBA_USERS" (
    USERNAME      VARCHAR2(30) NOT NULL PRIMARY KEY,
    PASSWORD_HASH VARCHAR2(128),
    PASSWORD_SALT VARCHAR2(64),
    CREATED       DATE COLLATE ORADATE
);

CREATE TABLE IF NOT EXISTS "SYS.DBA_ROLES" (
    ROLE          VARCHAR2(30) NOT NULL PRIMARY KEY,
    PASSWORD_HASH VARCHAR2(128),
    PASSWORD_SALT VARCHAR2(64)
);

-- Write privileges on every table of a schema, held by a user directly or by a role.
CREATE TABLE IF NOT EXISTS "SYS.DBA_SCHEMA_PRIVS" (
    GRANTEE   VARCHAR2(30) NOT NULL,
    PRIVILEGE VARCHAR2(10) NOT NULL CHECK (PRIVILEGE IN ('INSERT', 'UPDATE', 'DELETE')),
    SCHEMA    VARCHAR2(30) NOT NULL,
    PRIMARY KEY (GRANTEE, PRIVILEGE, SCHEMA)
);

-- Write privileges on the columns of one table (UPDATE) or on a whole table (INSERT, DELETE, and
-- UPDATE with COLUMN_NAME '*'), held by a user directly or by a role.
CREATE TABLE IF NOT EXISTS "SYS.DBA_TAB_PRIVS" (
    GRANTEE     VARCHAR2(30) NOT NULL,
    PRIVILEGE   VARCHAR2(10) NOT NULL CHECK (PRIVILEGE IN ('INSERT', 'UPDATE', 'DELETE')),
    TABLE_NAME  VARCHAR2(61) NOT NULL,
    COLUMN_NAME VARCHAR2(30) NOT NULL,
    PRIMARY KEY (GRANTEE, PRIVILEGE, TABLE_NAME, COLUMN_NAME)
);

CREATE TABLE IF NOT EXISTS "SYS.ALL_PROCEDURES" (
    OWNER          VARCHAR2(30) NOT NULL,
    OBJECT_NAME    VARCHAR2(30),
    PROCEDURE_NAME VARCHAR2(30) NOT NULL,
    OBJECT_TYPE    VARCHAR2(19) NOT NULL,
    SQL_NAME       VARCHAR2(128) NOT NULL UNIQUE
);

CREATE TABLE IF NOT EXISTS "TAVRO.USUARIO" (
    USUARIO   VARCHAR2(30) NOT NULL PRIMARY KEY,
    NOME      VARCHAR2(60),
    NO_INSERT NUMBER DEFAULT 0,
    NO_UPDATE NUMBER DEFAULT 0,
    NO_DELETE NUMBER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS "TAVRO.USUARIO_EMPRESA" (
    USUARIO        VARCHAR2(30) NOT NULL REFERENCES "TAVRO.USUARIO" (USUARIO) ON DELETE CASCADE,
    CODIGO_EMPRESA NUMBER NOT NULL,
    PRIMARY KEY (USUARIO, CODIGO_EMPRESA)
);

CREATE VIEW IF NOT EXISTS "TAVRO.EMPRESAS_PERMITIDAS" AS
    SELECT CODIGO_EMPRESA FROM "TAVRO.USUARIO_EMPRESA" WHERE USUARIO = ora_user();

-- Every refused login, for the administrator: the name tried, the server's time, the program, the
-- workstation and the system user that tried it.
CREATE TABLE IF NOT EXISTS "SYS.LOGIN_FAILURES" (
    ID          INTEGER PRIMARY KEY,
    USERNAME    VARCHAR2(128) NOT NULL,
    FAILED_AT   DATE COLLATE ORADATE NOT NULL,
    PROGRAM     VARCHAR2(64),
    WORKSTATION VARCHAR2(64),
    OS_USER     VARCHAR2(64)
);

-- The failures in a row of each login name since its last correct login: the login waits longer
-- after five of them.
CREATE TABLE IF NOT EXISTS "SYS.LOGIN_BACKOFF" (
    USERNAME     VARCHAR2(128) NOT NULL PRIMARY KEY,
    FAILURES     NUMBER NOT NULL,
    LAST_FAILURE DATE COLLATE ORADATE NOT NULL
);
)SQL";

// SQLite looks in the temp schema before the main one, so an unqualified use of these names finds
// the connection's own table. Rows written here are seen by no other connection.
constexpr const char* kSessionTables = R"SQL(
CREATE TEMP TABLE IF NOT EXISTS "TAVRO.CLAUSULA_IN" (
    CHAVE     NUMBER,
    NUMERO    NUMBER,
    DATA      DATE COLLATE ORADATE,
    CARACTER  VARCHAR2(4000)
);
CREATE INDEX IF NOT EXISTS temp."TAVRO.IDX_CLAUSULA_IN_CHAVE" ON "TAVRO.CLAUSULA_IN" (CHAVE);

CREATE TEMP TABLE IF NOT EXISTS "TAVRO.TAVRO_SESSION" (
    NAME      VARCHAR2(100),
    C_VALUE   VARCHAR2(4000),
    N_VALUE   NUMBER
);

CREATE TEMP TABLE IF NOT EXISTS "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO" (
    CODIGO_EMPRESA NUMBER,
    DATA           DATE COLLATE ORADATE,
    CHAVE          VARCHAR2(60),
    ESPECIE        VARCHAR2(40),
    DOCUMENTO      VARCHAR2(40),
    DESCRICAO_ERRO VARCHAR2(4000)
);
)SQL";

} // namespace

// The tables come first because the catalog rows go into one of them. The program's list is the
// source, but rows are only added: a routine removed from the list keeps its row.
void createSystemSchema(sqlite3* db) {
    data::Connection connection = data::Connection::borrow(db);
    connection.exec(kSystemTables);
    // OR IGNORE relies on SQL_NAME being unique: a routine already listed is skipped. Its old row
    // stays as it is, even if the owner, the package or the type has changed in the list.
    data::Statement insert(
        db, "INSERT OR IGNORE INTO \"SYS.ALL_PROCEDURES\" "
            "(OWNER, OBJECT_NAME, PROCEDURE_NAME, OBJECT_TYPE, SQL_NAME) VALUES (?, ?, ?, ?, ?)");
    for (const CatalogRoutine& routine : routineCatalog()) {
        // Needed on each round, since SQLite takes no new bindings on a statement that has been
        // stepped and not reset.
        insert.reset();
        insert.bind(1, std::string(routine.owner));
        // A routine outside a package has NULL as its OBJECT_NAME, the one column of the catalog
        // that allows it.
        insert.bind(2, routine.package.empty() ? data::SqlValue{}
                                               : data::SqlValue{std::string(routine.package)});
        insert.bind(3, std::string(routine.name));
        insert.bind(4, std::string(routine.type));
        insert.bind(5, std::string(routine.sqlName));
        insert.step();
    }
}

void createSessionTables(sqlite3* db) {
    data::Connection::borrow(db).exec(kSessionTables);
}

} // namespace tavro::hostdb
