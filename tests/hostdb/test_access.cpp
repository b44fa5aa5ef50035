// Who may do what on a host database connection: the access check of every user connection, the
// write privileges a user holds directly or through the role, and the administrator.

#include "host_fixture.h"
#include "hostdb.h"
#include "lot_fixture.h"
#include "sqlite_db.h"
#include "statement_attempt.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

using tavro::data::Connection;
using tavro::data::DatabaseError;
using tavro::data::Statement;
using tavro::test::HostFixture;

using tavro::test::attempt;
using tavro::test::enableRole;

// Tries statements on connections of different users and compares the outcome with what each user
// may do. AccessCase holds one row of that matrix: a statement and one letter per connection, read
// by index in the loop of the first test. Every try in the matrix goes through attempt(), which
// undoes it, so a row does not depend on the rows before it. The later tests follow single logins:
// one whose password another user tries to replace, and one whose write privilege comes from the
// role alone.
struct AccessCase {
    const char* what;
    const char* sql;
    // One letter per connection: OPERADOR (every application right) after SET ROLE TAVRO_USER,
    // CONSULTA (no right, no privilege), CONSULTA after SET ROLE TAVRO_USER, the administrator. A allowed, R
    // refused with ORA-01031, - not tried.
    const char* expected;
};

TEST(AccessCheck, StatementsByUser) {
    HostFixture host(false);
    tavro::test::insertLotFixture(host.admin());
    Connection operador = host.connect("OPERADOR");
    enableRole(operador.handle(), host.rolePassword());
    Connection consulta = host.connect("CONSULTA");
    // The same user logs in a second time because enableRole acts on the connection it is given,
    // and the first connection has to stay without the role.
    Connection consultaWithRole = host.connect("CONSULTA");
    enableRole(consultaWithRole.handle(), host.rolePassword());
    // The order is the contract of the table: position 0 to 3 here selects the letter in expected
    // and the entry in names, so all of them have to be reordered together.
    sqlite3* connections[] = {operador.handle(), consulta.handle(), consultaWithRole.handle(), host.admin()};

    // Read "ARRA" of the weight limit as: OPERADOR with the role changes it, CONSULTA is refused
    // both without and with the role, and the administrator changes it.
    const AccessCase cases[] = {
        {"give oneself the update right",
         R"(UPDATE "TAVRO.USUARIO" SET NO_UPDATE = 0 WHERE USUARIO = 'CONSULTA')", "RRRA"},
        {"add a company to oneself",
         R"(INSERT INTO "TAVRO.USUARIO_EMPRESA" (USUARIO, CODIGO_EMPRESA) VALUES ('CONSULTA', 2))", "RRRA"},
        {"drop a rights trigger", R"(DROP TRIGGER "TAVRO_PCP.TRG_PRE_ETIQUETA_BU")", "RRRA"},
        {"create a table", R"(CREATE TABLE "TAVRO.COPIA" (A))", "RRRA"},
        {"create a temporary trigger",
         R"(CREATE TEMP TRIGGER t AFTER INSERT ON "TAVRO_PCP.PRE_ETIQUETA" BEGIN SELECT 1; END)", "RRRA"},
        {"alter a table", R"(ALTER TABLE "TAVRO_PCP.LOTE_SEPARACAO" ADD COLUMN X)", "RRRA"},
        {"attach another file", "ATTACH DATABASE ':memory:' AS outro", "RRR-"},
        {"switch off foreign keys", "PRAGMA foreign_keys = OFF", "RRRA"},
        {"write the schema table", "PRAGMA writable_schema = 1", "RRRA"},
        {"take over another user's password",
         R"(UPDATE "SYS.DBA_USERS" SET PASSWORD_HASH = 'x', PASSWORD_SALT = 'y' WHERE USERNAME = 'OPERADOR')",
         "RRRA"},
        {"create a login", R"(INSERT INTO "SYS.DBA_USERS" (USERNAME) VALUES ('INTRUSO'))", "RRRA"},
        {"make the role password-free", R"(UPDATE "SYS.DBA_ROLES" SET PASSWORD_HASH = NULL)", "RRRA"},
        {"grant oneself a column",
         R"(INSERT INTO "SYS.DBA_TAB_PRIVS" (GRANTEE, PRIVILEGE, TABLE_NAME, COLUMN_NAME) VALUES ('CONSULTA', 'UPDATE', 'TAVRO_FIS.EMPRESA', '*'))",
         "RRRA"},
        {"grant oneself a privilege",
         R"(INSERT INTO "SYS.DBA_SCHEMA_PRIVS" (GRANTEE, PRIVILEGE, SCHEMA) VALUES ('CONSULTA', 'UPDATE', 'TAVRO_VEN'))",
         "RRRA"},
        {"read the password hashes", R"(SELECT USERNAME, PASSWORD_HASH FROM "SYS.DBA_USERS")", "RRRA"},
        {"read the role's salt", R"(SELECT PASSWORD_SALT FROM "SYS.DBA_ROLES")", "RRRA"},
        {"list the users", R"(SELECT USERNAME, CREATED FROM "SYS.DBA_USERS")", "AAAA"},
        {"check the file", "PRAGMA integrity_check", "AAAA"},
        {"read a table's columns", R"(PRAGMA table_info("TAVRO_PCP.LOTE_SEPARACAO"))", "AAAA"},
        {"read the lots", R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO")", "AAAA"},
        // The role grants what the module writes and nothing else.
        {"write a product", R"(UPDATE "TAVRO_VEN.PRODUTO" SET DESCRICAO = DESCRICAO)", "RRRA"},
        {"write a company", R"(UPDATE "TAVRO_FIS.EMPRESA" SET RAZAO_SOCIAL = 'X')", "RRRA"},
        {"add a production table",
         R"(INSERT INTO "TAVRO_PCP.TABELA_PCP" (ID_TABELA_PCP, CODIGO_EMPRESA) VALUES (999, 1))", "RRR-"},
        {"delete an automatic production", R"(DELETE FROM "TAVRO_PCP.PRODUCAO_AUTOMATICA")", "RRRA"},
        {"change a lot's produced weight",
         R"(UPDATE "TAVRO_PCP.LOTE_SEPARACAO" SET PESO_PRODUZIDO = 1 WHERE ID_LOTE_SEPARACAO = 1001)",
         "RRRA"},
        {"change a weight limit",
         R"(UPDATE "TAVRO_PCP.LOTE_SEPARACAO" SET PESO_LIMITE_LOTE = 2000 WHERE ID_LOTE_SEPARACAO = 1001)",
         "ARRA"},
        // Through the role the privilege is there; CONSULTA's own application right still refuses.
        {"mark a sample", R"(UPDATE "TAVRO_PCP.PRE_ETIQUETA" SET AMOSTRA = 'S' WHERE ID_PRE_ETIQUETA = 9002)",
         "ARRA"},
        {"fill the connection's work table",
         R"(INSERT INTO "TAVRO.CLAUSULA_IN" (CHAVE, NUMERO) VALUES (1, 2))", "AAAA"},
        {"enable the role with a wrong password", "SELECT ora_set_role('TAVRO_USER', 'errada')", "----"},
    };
    const char* names[] = {"OPERADOR with the role", "CONSULTA", "CONSULTA with the role",
                           "the administrator"};
    for (const AccessCase& c : cases) {
        for (int who = 0; who < 4; ++who) {
            // Every string needs four letters. With three, index 3 would give the terminating
            // zero, which is neither '-' nor 'A', and the administrator would silently be expected
            // to be refused.
            const char expected = c.expected[who];
            if (expected == '-')
                continue;
            // An allowed write is rolled back before the next connection tries the same statement,
            // so OPERADOR's success leaves no changed row behind for the others.
            const std::string error = attempt(connections[who], c.sql);
            // A refusal has to carry exactly this message. A syntax error or a broken constraint
            // gives another text and fails the case instead of passing as a refusal.
            if (expected == 'A')
                EXPECT_EQ(error, "") << c.what << " by " << names[who];
            else
                EXPECT_EQ(error, "ORA-01031: insufficient privileges") << c.what << " by " << names[who];
        }
    }
}

// Copies CONSULTA's hash and salt over OPERADOR's. Had that taken hold, CONSULTA's password would
// open OPERADOR's login, which is what the two logins at the end tell apart.
TEST(AccessCheck, ARefusedWriteChangesNothingAndTheLoginStaysTheOwners) {
    HostFixture host;
    Connection consulta = host.connect("CONSULTA");
    EXPECT_NE(attempt(consulta.handle(),
                      R"(UPDATE "SYS.DBA_USERS" SET (PASSWORD_HASH, PASSWORD_SALT) =
                           (SELECT PASSWORD_HASH, PASSWORD_SALT FROM "SYS.DBA_USERS" WHERE USERNAME = 'CONSULTA')
                         WHERE USERNAME = 'OPERADOR')"),
              "");
    // OPERADOR still logs in with its own password only.
    EXPECT_NO_THROW(host.connect("OPERADOR"));
    // Calls open() itself because this login pairs one user's name with another user's password.
    EXPECT_THROW(tavro::hostdb::open(host.path(), {"OPERADOR", host.password("CONSULTA")}), DatabaseError);
}

// The counterpart of CONSULTA in the matrix, where the role did not help: this user's rights
// differ from the defaults only in grantDirectly, so enabling the role is enough for the write.
TEST(AccessCheck, AUserCreatedWithoutDirectGrantsWritesOnlyThroughTheRole) {
    HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    tavro::hostdb::UserRights rights;
    rights.grantDirectly = false;
    tavro::hostdb::createUser(host.admin(), "PAPEL", "senha-do-papel", "Só pelo papel", rights, {1});
    Connection papel = tavro::hostdb::open(host.path(), {"PAPEL", "senha-do-papel"});
    const std::string mark =
        R"(UPDATE "TAVRO_PCP.PRE_ETIQUETA" SET AMOSTRA = 'S' WHERE ID_PRE_ETIQUETA = 9002)";
    // The same statement runs twice on the same connection, so the role enabled in between is the
    // only difference between refusal and success.
    EXPECT_EQ(attempt(papel.handle(), mark), "ORA-01031: insufficient privileges");
    enableRole(papel.handle(), host.rolePassword());
    EXPECT_EQ(attempt(papel.handle(), mark), "");
}

} // namespace
