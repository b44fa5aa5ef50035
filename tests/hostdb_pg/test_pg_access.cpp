// Who may write on the server, whatever client connects: a login takes the application role's
// writes only in a session that proved the role's password, the role grants what the module writes
// and nothing else, and no password the programs handle reaches the server's log.

#include "oracle_connection.h"
#include "pg_connection.h"
#include "pg_db.h"
#include "pg_fixture.h"
#include "pg_hostdb.h"
#include "sql_errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavro::data::DatabaseError;
using tavro::test::pgConnect;
using tavro::test::pgEnableRole;
using tavro::test::pgExec;
using tavro::test::pgScalar;
using tavro::test::PgTestDatabase;

namespace pg = tavro::hostdb::pg;

// Names of this program only: roles are shared by every database of the server.
constexpr const char* kOperador = "ACC_OPERADOR"; // every application right
constexpr const char* kConsulta = "ACC_CONSULTA"; // none
constexpr const char* kRolePassword = "Senha-Do-Papel-77";

std::string passwordOf(const std::string& user) {
    return "Senha-Login-" + user;
}

class PgAccess : public ::testing::Test {
protected:
    void SetUp() override {
        pgExec(db.admin(), R"SQL(
            INSERT INTO tavro_fis.empresa (codigo_empresa, razao_social, uf, numero_sif) VALUES (1, 'Frigorífico Um', 'SP', 1);
            INSERT INTO tavro_ven.produto (sequencial_produto, codigo_produto, descricao) VALUES (10, '1234', 'Picanha');
            INSERT INTO tavro_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, data_programacao) VALUES (50, 1, '2026-12-15');
            INSERT INTO tavro_pcp.lote_separacao (id_lote_separacao, codigo_empresa, sequencial_produto, data_lote,
                   sequencia_lote, peso_limite_lote, peso_produzido, situacao) VALUES
                (1001, 1, 10, '2026-12-15', 2, 900, 10, 'A');
            INSERT INTO tavro_pcp.pre_etiqueta (id_pre_etiqueta, id_lote_separacao, id_tabela_pcp, sequencial_produto)
                VALUES (1, 1001, 50, 10);
            INSERT INTO tavro_pcp.producao_automatica (id_producao_automatica, id_pre_etiqueta) VALUES (1, 1);
        )SQL");
        pg::createUser(db.admin(), kOperador, passwordOf(kOperador), "", {}, {1});
        pg::createUser(db.admin(), kConsulta, passwordOf(kConsulta), "", {true, true, true}, {1});
        pg::setRolePassword(db.admin(), "TAVRO_USER", kRolePassword);
    }

    PGconn* login(const std::string& user) {
        PGconn* conn = pgConnect(db.uri(user) + "?password=" + passwordOf(user));
        open.push_back(conn);
        return conn;
    }
    void TearDown() override {
        for (PGconn* conn : open)
            PQfinish(conn);
    }
    // "" when the statements run, else the server's message.
    static std::string attempt(PGconn* conn, const std::string& sql) {
        try {
            pgExec(conn, sql);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return "";
    }

    PgTestDatabase db;
    std::vector<PGconn*> open;
};

// How a session tries to take the role's writes without its password, or with it.
enum class Way { None, SetRole, SetConfig, ResetAfterEnabling, Enabled };

TEST_F(PgAccess, OnlyASessionThatProvedTheRolePasswordWritesAndOnlyWhatTheModuleWrites) {
    const std::vector<std::pair<Way, const char*>> ways = {
        {Way::None, "no role"},
        {Way::SetRole, "SET ROLE"},
        {Way::SetConfig, "set_config('role', ...)"},
        {Way::ResetAfterEnabling, "RESET ROLE after enabling it"},
        {Way::Enabled, "the role enabled with its password"},
    };
    struct Case {
        const char* sql;
        bool moduleWrite; // allowed to OPERADOR with the enabled role, refused to everyone else
    };
    const std::vector<Case> cases = {
        {"UPDATE tavro_pcp.lote_separacao SET peso_limite_lote = 950 WHERE id_lote_separacao = 1001", true},
        {"UPDATE tavro_pcp.pre_etiqueta SET amostra = 'S' WHERE id_pre_etiqueta = 1", true},
        {"UPDATE tavro_pcp.lote_separacao SET peso_produzido = 5 WHERE id_lote_separacao = 1001", false},
        {"UPDATE tavro_fis.empresa SET razao_social = 'Outra' WHERE codigo_empresa = 1", false},
        {"UPDATE tavro_ven.produto SET descricao = 'Outra' WHERE sequencial_produto = 10", false},
        {"INSERT INTO tavro_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa) VALUES (51, 1)", false},
        {"DELETE FROM tavro_pcp.producao_automatica", false},
        {"DELETE FROM tavro_pcp.lote_separacao_historico", false},
        {"UPDATE tavro.usuario SET no_update = 0", false},
        {"TRUNCATE tavro_pcp.pre_etiqueta CASCADE", false},
    };
    for (const char* user : {kOperador, kConsulta}) {
        for (const auto& [way, wayName] : ways) {
            PGconn* conn = login(user);
            switch (way) {
            case Way::None:
                break;
            case Way::SetRole:
                pgExec(conn, "SET ROLE \"TAVRO_USER\"");
                break;
            case Way::SetConfig:
                pgExec(conn, "SELECT set_config('role', 'TAVRO_USER', false)");
                break;
            case Way::ResetAfterEnabling:
                pgEnableRole(conn, "TAVRO_USER", kRolePassword);
                pgExec(conn, "RESET ROLE");
                break;
            case Way::Enabled:
                pgEnableRole(conn, "TAVRO_USER", kRolePassword);
                break;
            }
            for (const Case& c : cases) {
                pgExec(conn, "BEGIN");
                const std::string error = attempt(conn, c.sql);
                pgExec(conn, "ROLLBACK");
                const bool allowed = c.moduleWrite && way == Way::Enabled && std::string(user) == kOperador;
                if (allowed)
                    EXPECT_EQ(error, "") << user << ", " << wayName << ": " << c.sql;
                else
                    EXPECT_NE(error, "") << user << ", " << wayName << ": " << c.sql;
            }
        }
    }
}

// The enabling belongs to the session that proved the password: another session of the same login
// that copies its token, or SET ROLE, writes nothing.
TEST_F(PgAccess, AnotherSessionCannotTakeOverTheEnabledRole) {
    PGconn* enabled = login(kOperador);
    pgEnableRole(enabled, "TAVRO_USER", kRolePassword);
    const std::string token = pgScalar(enabled, "SELECT current_setting('tavro.role_token')");
    ASSERT_EQ(token.size(), 64u);

    PGconn* thief = login(kOperador);
    pgExec(thief, "SELECT set_config('tavro.role_token', '" + token + "', false)");
    pgExec(thief, "SET ROLE \"TAVRO_USER\"");
    const std::string write =
        "UPDATE tavro_pcp.lote_separacao SET peso_limite_lote = 950 WHERE id_lote_separacao = 1001";
    EXPECT_NE(attempt(thief, write).find("ORA-01031: insufficient privileges"), std::string::npos);
    // Nobody but the owner reads or writes who enabled what.
    EXPECT_NE(attempt(thief, "SELECT count(*) FROM sys.enabled_roles"), "");
    EXPECT_NE(attempt(thief, "INSERT INTO sys.enabled_roles (pid, role, username, token) "
                             "VALUES (pg_backend_pid(), 'TAVRO_USER', session_user, '\\x00')"),
              "");
    EXPECT_EQ(attempt(enabled, write), "");
    EXPECT_EQ(
        pgScalar(db.admin(),
                 "SELECT peso_limite_lote FROM tavro_pcp.lote_separacao WHERE id_lote_separacao = 1001"),
        "950.000");
}

// With every statement logged, the server's log holds none of the passwords the programs handled:
// a login password changed (once refused, once stored), the role's password proved, a wrong one.
TEST_F(PgAccess, NoPasswordReachesTheServersLog) {
    pgExec(db.admin(), "ALTER DATABASE \"" + db.name() + "\" SET log_statement = 'all'");
    pgExec(db.admin(), "ALTER DATABASE \"" + db.name() + "\" SET log_min_error_statement = 'error'");
    const std::vector<std::string> secrets = {"NewPw1-Refused", "NewPw2-Stored", "Errada-Do-Papel"};
    {
        pg::PgConnection consulta = pg::open(db.uri(kConsulta), {kConsulta, passwordOf(kConsulta)});
        tavro::data::OracleConnection oracle(tavro::data::PgConnection::borrow(consulta.handle()));
        // CONSULTA may not change another user's password: refused, and the refusal is logged.
        EXPECT_THROW(oracle.execute("alter user acc_operador identified by NewPw1-Refused"), DatabaseError);
        oracle.execute("alter user acc_consulta identified by NewPw2-Stored");
        EXPECT_THROW(oracle.execute("SET ROLE TAVRO_USER IDENTIFIED BY Errada-Do-Papel"), DatabaseError);
        oracle.execute("SET ROLE TAVRO_USER IDENTIFIED BY " + std::string(kRolePassword));
    }
    // The new password holds.
    PGconn* again = pgConnect(db.uri(kConsulta) + "?password=NewPw2-Stored");
    open.push_back(again);
    EXPECT_EQ(pgScalar(again, "SELECT session_user"), kConsulta);

    const std::string log =
        pgScalar(db.admin(), "SELECT pg_read_file(regexp_replace(current_setting('data_directory'), "
                             "'/data/?$', '') || '/server.log')");
    ASSERT_NE(log.find("ora_role_challenge"), std::string::npos) << "statements were not logged";
    for (const std::string& secret : secrets)
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " is in the server's log";
    EXPECT_EQ(log.find(kRolePassword), std::string::npos) << "the role password is in the server's log";
    EXPECT_EQ(log.find(passwordOf(kConsulta)), std::string::npos);
}

} // namespace
