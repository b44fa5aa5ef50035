// The packages, the business triggers and SET ROLE's password check of the PostgreSQL host
// database, on a real server: the same answers as the embedded host database.

#include "password_digest.h"
#include "pg_connection.h"
#include "pg_fixture.h"
#include "pg_hostdb.h"
#include "security.h"
#include "sql_errors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using tavro::data::DatabaseError;
using tavro::hostdb::pg::PgConnection;
using tavro::test::PgTestDatabase;

namespace pg = tavro::hostdb::pg;

// User names of this program only: roles are shared by every database of the server.
constexpr const char* kOperador = "PKG_OPERADOR"; // every right, writes after SET ROLE
constexpr const char* kConsulta = "PKG_CONSULTA"; // no right, no write privilege
constexpr const char* kPapel = "PKG_PAPEL";       // every right, writes after SET ROLE
constexpr const char* kRolePassword = "senha do papel";

std::string passwordOf(const std::string& user) {
    return "senha " + user;
}

// "" when the statements run, else the server's message (the primary text).
std::string errorOf(PGconn* conn, const std::string& sql,
                    const std::vector<std::optional<std::string>>& parameters = {}) {
    try {
        if (parameters.empty())
            pg::exec(conn, sql);
        else
            pg::exec(conn, sql, parameters);
    } catch (const DatabaseError& error) {
        return error.what();
    }
    return "";
}

// The first value of the result as text, "~" for NULL.
std::string value(PGconn* conn, const std::string& sql,
                  const std::vector<std::optional<std::string>>& parameters = {}) {
    return pg::scalar(conn, sql, parameters).value_or("~");
}

// A database with two companies (1 posts online when asked), a product, lots open (1001), closed
// (1002, limit 800,5) and inconsistent (1000), two pre-labels, and the three users.
class PgPackagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        pg::exec(db.admin(), R"SQL(
            INSERT INTO tavro_fis.empresa (codigo_empresa, razao_social, uf, numero_sif) VALUES (1, 'Frigorífico Um', 'SP', 1), (2, 'Dois', 'MT', 2);
            INSERT INTO tavro_ven.produto (sequencial_produto, codigo_produto, descricao) VALUES (10, '1234', 'Picanha');
            INSERT INTO tavro_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, data_programacao) VALUES (50, 1, '2026-12-15');
            INSERT INTO tavro_pcp.lote_separacao (id_lote_separacao, codigo_empresa, sequencial_produto, data_lote,
                   sequencia_lote, peso_limite_lote, peso_produzido, situacao) VALUES
                (1000, 1, 10, '2026-12-15', 1, 1000, 1200, 'I'),
                (1001, 1, 10, '2026-12-15', 2, 900, 10, 'A'),
                (1002, 1, 10, '2026-12-15', 3, 800.5, 800.5, 'F');
            INSERT INTO tavro_pcp.pre_etiqueta (id_pre_etiqueta, id_lote_separacao, id_tabela_pcp, sequencial_produto)
                VALUES (1, 1001, 50, 10), (2, 1002, 50, 10);
        )SQL");
        pg::createUser(db.admin(), kOperador, passwordOf(kOperador), "", {}, {1});
        pg::createUser(db.admin(), kConsulta, passwordOf(kConsulta), "", {true, true, true, false}, {1});
        pg::createUser(db.admin(), kPapel, passwordOf(kPapel), "", {false, false, false, false}, {1});
        pg::setRolePassword(db.admin(), "TAVRO_USER", kRolePassword);
        pg::exec(db.admin(), R"SQL(
            GRANT SELECT ON ALL TABLES IN SCHEMA tavro_fis, tavro_pcp, tavro_ven TO "TAVRO_USER";
            GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA tavro_pcp TO "TAVRO_USER";
        )SQL");
    }

    PgConnection connect(const std::string& user) { return pg::open(db.uri(user), {user, passwordOf(user)}); }
    // A session that enabled the application role with its password, as the module's does.
    PgConnection writer(const std::string& user) {
        PgConnection conn = connect(user);
        tavro::test::pgEnableRole(conn.handle(), "TAVRO_USER", kRolePassword);
        return conn;
    }

    PgTestDatabase db;
};

// The routine catalog names the function that runs each routine: every one exists, in its owner's
// schema, and a procedure returns nothing.
TEST_F(PgPackagesTest, EveryRoutineOfTheCatalogIsAFunctionInItsOwnersSchema) {
    EXPECT_EQ(value(db.admin(), "SELECT count(*) FROM sys.all_procedures"), "10");
    EXPECT_EQ(
        value(db.admin(),
              "SELECT string_agg(sql_name, ', ') FROM sys.all_procedures a LEFT JOIN pg_catalog.pg_proc p "
              "ON p.oid = to_regproc(a.sql_name) WHERE p.oid IS NULL "
              "OR p.pronamespace <> to_regnamespace(lower(a.owner)) "
              "OR (p.prorettype = 'void'::regtype) <> (a.object_type = 'PROCEDURE')"),
        "~");
}

// ---- rights -----------------------------------------------------------------------------------

struct RightCase {
    const char* what;
    const char* denied; // NO_INSERT, NO_UPDATE, NO_DELETE of the user's row ("100"), nullptr for no row
    const char* sql;
    bool refused;
};

TEST_F(PgPackagesTest, LotsAndPreLabelsAreWrittenOnlyWithTheRight) {
    const std::vector<RightCase> cases = {
        {"insert a lot", "100",
         "INSERT INTO tavro_pcp.lote_separacao (id_lote_separacao, codigo_empresa, sequencial_produto, "
         "data_lote, sequencia_lote) VALUES (1003, 1, 10, '2026-12-16', 4)",
         true},
        {"insert a pre-label", "100",
         "INSERT INTO tavro_pcp.pre_etiqueta (id_pre_etiqueta, id_tabela_pcp, sequencial_produto) VALUES (3, "
         "50, 10)",
         true},
        {"insert with the other rights denied", "011",
         "INSERT INTO tavro_pcp.pre_etiqueta (id_pre_etiqueta, id_tabela_pcp, sequencial_produto) VALUES (3, "
         "50, 10)",
         false},
        {"update a lot", "010",
         "UPDATE tavro_pcp.lote_separacao SET peso_limite_lote = 950 WHERE id_lote_separacao = 1001", true},
        {"mark a sample", "010", "UPDATE tavro_pcp.pre_etiqueta SET amostra = 'S' WHERE id_pre_etiqueta = 1",
         true},
        {"an update that changes nothing", "010",
         "UPDATE tavro_pcp.lote_separacao SET peso_limite_lote = peso_limite_lote, situacao = situacao",
         false},
        {"a change beyond the third decimal", "010",
         "UPDATE tavro_pcp.lote_separacao SET peso_limite_lote = 900.0004 WHERE id_lote_separacao = 1001",
         false},
        {"delete a pre-label", "001", "DELETE FROM tavro_pcp.pre_etiqueta WHERE id_pre_etiqueta = 1", true},
        {"delete a lot", "001", "DELETE FROM tavro_pcp.lote_separacao WHERE id_lote_separacao = 1000", true},
        {"delete no row", "001", "DELETE FROM tavro_pcp.pre_etiqueta WHERE id_pre_etiqueta = 99", false},
        {"update with the other rights denied", "101",
         "UPDATE tavro_pcp.pre_etiqueta SET amostra = 'S' WHERE id_pre_etiqueta = 1", false},
        {"a user without a row holds every right", nullptr,
         "DELETE FROM tavro_pcp.pre_etiqueta WHERE id_pre_etiqueta = 1", false},
    };
    PgConnection operador = writer(kOperador);
    for (const RightCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.denied)
            pg::exec(db.admin(),
                     "INSERT INTO tavro.usuario (usuario, no_insert, no_update, no_delete) "
                     "VALUES ('PKG_OPERADOR', $1, $2, $3) ON CONFLICT (usuario) DO UPDATE SET "
                     "no_insert = excluded.no_insert, no_update = excluded.no_update, no_delete = "
                     "excluded.no_delete",
                     {std::string(1, c.denied[0]), std::string(1, c.denied[1]), std::string(1, c.denied[2])});
        else
            pg::exec(db.admin(), "DELETE FROM tavro.usuario WHERE usuario = 'PKG_OPERADOR'");
        pg::exec(operador.handle(), "BEGIN");
        EXPECT_EQ(errorOf(operador.handle(), c.sql), c.refused ? "ORA-01031: insufficient privileges" : "");
        pg::exec(operador.handle(), "ROLLBACK");
    }
}

TEST_F(PgPackagesTest, RightsFollowTheUsersRowAndTheCompanyIsTheSessions) {
    const std::string rights =
        "SELECT concat(tavro.tavro_pkg_tavro_get_no_insert(), "
        "tavro.tavro_pkg_tavro_get_no_update(), tavro.tavro_pkg_tavro_get_no_delete())";
    PgConnection operador = writer(kOperador);
    PgConnection consulta = connect(kConsulta);
    EXPECT_EQ(value(operador.handle(), rights), "000");
    EXPECT_EQ(value(consulta.handle(), rights), "111");
    EXPECT_EQ(value(db.admin(), "SELECT tavro.tavro_pkg_tavro_get_no_update()"), "~");
    EXPECT_EQ(errorOf(consulta.handle(), "SELECT tavro.tavro_require_right('INSERT')"),
              "ORA-01031: insufficient privileges");
    EXPECT_EQ(errorOf(operador.handle(), "SELECT tavro.tavro_require_right('UPDATE')"), "");

    pg::exec(operador.handle(), "SELECT tavro.tavro_pkg_tavro_set_empresa(2)");
    EXPECT_EQ(value(operador.handle(), "SELECT tavro.tavro_pkg_tavro_get_empresa()"), "2");
    EXPECT_EQ(value(consulta.handle(), "SELECT tavro.tavro_pkg_tavro_get_empresa()"), "~");
    pg::exec(operador.handle(), "SELECT tavro.tavro_pkg_tavro_set_empresa(NULL)");
    EXPECT_EQ(value(operador.handle(), "SELECT tavro.tavro_pkg_tavro_get_empresa()"), "~");

    pg::exec(operador.handle(), "SELECT set_config('tavro.nls_numeric_characters', '.,', false), "
                                "set_config('tavro.nls_date_format', 'YYYY/MM/DD', false)");
    pg::exec(operador.handle(), "SELECT tavro.tavro_set_nls_parameters()");
    EXPECT_EQ(value(operador.handle(), "SELECT concat_ws(' ', current_setting('tavro.nls_date_format'), "
                                       "current_setting('tavro.nls_numeric_characters'), "
                                       "current_setting('tavro.nls_language'))"),
              "DD/MM/YYYY ,. BRAZILIAN PORTUGUESE");
}

// ---- lot numbers --------------------------------------------------------------------------------

TEST_F(PgPackagesTest, LotLabelFormats) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"'2026-12-15 00:00:00', '1234', 7, 1", "L261215-1234-0007"},
        {"'2026-12-15 00:00:00', '1234', 7, NULL", "L261215-1234-0007"},
        {"'2026-12-15 00:00:00', '1234', 7, 9", "L261215-1234-0007"},
        {"'2026-12-15 00:00:00', '1234', 7, 2", "20263491234007"},
        {"'2026-01-05 08:00:00', '10', 7, 2.0", "202600510007"},
        {"'2026-12-15 00:00:00', '1234', 7, 3", "1234/151226/7"},
        {"'15/12/2026', '1234', 12345, 1", "L261215-1234-12345"},
        {"'2026-12-15 00:00:00', '1234', 1000, 2", "202634912341000"},
        {"'2026-12-15 00:00:00', '1234', 7.9, 3", "1234/151226/7"},
        {"NULL, '1234', 7, 1", "~"},
        {"'2026-12-15 00:00:00', NULL, 7, 1", "~"},
        {"'2026-12-15 00:00:00', '', 7, 1", "~"},
    };
    PgConnection operador = writer(kOperador);
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(value(operador.handle(),
                        "SELECT tavro_pcp.tavro_pcp_pkg_lote_separacao_etiqueta_lote(" + arguments + ")"),
                  expected)
            << arguments;
    EXPECT_EQ(
        errorOf(operador.handle(),
                "SELECT tavro_pcp.tavro_pcp_pkg_lote_separacao_etiqueta_lote('2026-12-15', '12', 1e30, 1)"),
        "ORA-01426: numeric overflow");
    // The lot's own columns, as the lot list passes them.
    EXPECT_EQ(
        value(operador.handle(),
              "SELECT tavro_pcp.tavro_pcp_pkg_lote_separacao_etiqueta_lote(l.data_lote, p.codigo_produto, "
              "l.sequencia_lote, 2) FROM tavro_pcp.lote_separacao l JOIN tavro_ven.produto p "
              "ON p.sequencial_produto = l.sequencial_produto WHERE l.id_lote_separacao = 1002"),
        "20263491234003");
}

// ---- the user's wording of an error ------------------------------------------------------------

const char* const kJaCadastrado =
    "Registro já cadastrado. Verifique os dados informados: já existe um registro com a mesma identificação.";
const char* const kEmUso = "Registro em uso: existem outros registros que dependem dele, por isso não pode "
                           "ser excluído nem alterado.";
const char* const kNaoEncontrada = "Referência não encontrada: o registro informado não está cadastrado.";
const char* const kBloqueado =
    "Registro bloqueado por outro usuário. Aguarde alguns instantes e tente novamente.";
const char* const kValorMaior = "Valor maior que o permitido para o campo. Informe um valor menor.";
const char* const kSemPermissao = "Usuário sem permissão para executar esta operação.";

std::string sentenceFor(PGconn* conn, const std::string& raw) {
    return value(conn, "SELECT tavro.tavro_pkg_erro_mensagem_erro($1)", {raw});
}

TEST_F(PgPackagesTest, ErrorMessagesInThePlantUsersWords) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ORA-00001: unique constraint (TAVRO_PCP.PK_LOTE) violated", kJaCadastrado},
        {"ORA-02292: integrity constraint (TAVRO_PCP.FK_X) violated - child record found", kEmUso},
        {"ORA-02291: integrity constraint (TAVRO_PCP.FK_X) violated - parent key not found", kNaoEncontrada},
        {"ORA-01400: cannot insert NULL into (\"TAVRO_PCP\".\"LOTE_SEPARACAO\".\"DATA_LOTE\")",
         "Campo obrigatório não informado: DATA_LOTE."},
        {"ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired", kBloqueado},
        {"database is locked", kBloqueado},
        {"ORA-12899: value too large for column \"TAVRO\".\"T\".\"C\" (actual: 5, maximum: 1)",
         "Texto maior que o permitido para o campo. Informe um texto menor: C."},
        {"ORA-01438: value larger than specified precision allowed for this column", kValorMaior},
        {"CHECK constraint failed: TAM_FILHO_SITUACAO", kValorMaior},
        {"ORA-01476: divisor is equal to zero", "Divisão por zero: o cálculo tem um divisor igual a zero."},
        {"ORA-01031: insufficient privileges", kSemPermissao},
        {"ORA-01979: missing or invalid password for role 'TAVRO_USER'", kSemPermissao},
        {"ORA-01017: invalid username/password; logon denied", "Acesso negado: usuário ou senha inválidos."},
        {"NOT NULL constraint failed: TAVRO.FILHO.NOME", "Campo obrigatório não informado: NOME."},
        {"FOREIGN KEY constraint failed",
         "Registro em uso ou referência não encontrada: o registro está vinculado a outros registros ou faz "
         "referência a um registro que não está cadastrado."},
        {"ORA-00942: table or view does not exist", "ORA-00942: table or view does not exist"},
        {"", "~"},
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(sentenceFor(db.admin(), raw), expected) << raw;
}

// The server's own messages, as its constraints, locks and privileges raise them, in case one
// reaches the translator untranslated.
TEST_F(PgPackagesTest, ErrorMessagesForTheServersOwnFailures) {
    PgConnection operador = writer(kOperador);
    PgConnection consulta = connect(kConsulta);
    PgConnection other = writer(kOperador);
    pg::exec(other.handle(),
             "BEGIN; SELECT 1 FROM tavro_pcp.lote_separacao WHERE id_lote_separacao = 1001 FOR UPDATE");
    pg::exec(operador.handle(), "SET lock_timeout = '50ms'");
    struct Failure {
        PGconn* conn;
        std::string sql;
        std::string sentence;
    };
    const std::vector<Failure> failures = {
        {operador.handle(),
         "INSERT INTO tavro_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, data_programacao) "
         "VALUES (50, 1, '2026-12-15')",
         kJaCadastrado},
        {db.admin(), "DELETE FROM tavro_fis.empresa WHERE codigo_empresa = 1", kEmUso},
        {operador.handle(),
         "INSERT INTO tavro_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, data_programacao) "
         "VALUES (51, 99, '2026-12-15')",
         kNaoEncontrada},
        {operador.handle(), "INSERT INTO tavro_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa) VALUES (52, 1)",
         "Campo obrigatório não informado: DATA_PROGRAMACAO."},
        {operador.handle(),
         "UPDATE tavro_pcp.lote_separacao SET peso_limite_lote = 1 WHERE id_lote_separacao = 1001",
         kBloqueado},
        {db.admin(), "UPDATE tavro_fis.empresa SET numero_sif = 1234567 WHERE codigo_empresa = 1",
         kValorMaior},
        {db.admin(), "CREATE TEMP TABLE curto (c varchar(2)); INSERT INTO curto VALUES ('abc')",
         "Texto maior que o permitido para o campo. Informe um texto menor."},
        {db.admin(), "SELECT 1 / 0", "Divisão por zero: o cálculo tem um divisor igual a zero."},
        {consulta.handle(), "DELETE FROM tavro_pcp.pre_etiqueta", kSemPermissao},
    };
    for (const Failure& f : failures) {
        const std::string raw = errorOf(f.conn, f.sql);
        EXPECT_EQ(sentenceFor(db.admin(), raw), f.sentence) << f.sql << "\n" << raw;
    }
    pg::exec(other.handle(), "ROLLBACK");
}

// ---- SET ROLE ... IDENTIFIED BY ------------------------------------------------------------------

TEST_F(PgPackagesTest, SetRoleNeedsTheRolePassword) {
    PgConnection papel = connect(kPapel);
    const std::string write =
        "UPDATE tavro_pcp.lote_separacao SET peso_limite_lote = 950 WHERE id_lote_separacao = 1001";
    EXPECT_EQ(errorOf(papel.handle(), write), "permission denied for table lote_separacao");
    auto enable = [&](const std::string& role, const std::string& password) {
        try {
            tavro::test::pgEnableRole(papel.handle(), role, password);
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    const std::string invalid = "ORA-01979: missing or invalid password for role 'TAVRO_USER'";
    EXPECT_EQ(enable("TAVRO_USER", "errada"), invalid);
    // No answer, an answer without a challenge, and a challenge answered twice are refused alike.
    EXPECT_EQ(errorOf(papel.handle(), "SELECT tavro_ora.ora_enable_role('TAVRO_USER')"), invalid);
    EXPECT_EQ(errorOf(papel.handle(), "SELECT tavro_ora.ora_enable_role('TAVRO_USER', repeat('ab', 32))"),
              invalid);
    EXPECT_EQ(enable("OUTRO_PAPEL", "x"), "ORA-01919: role 'OUTRO_PAPEL' does not exist");
    // Only a member may try a role's password: anyone else learns nothing of a guess.
    pg::setRolePassword(db.admin(), "PKG_OPERADOR", "Senha-Do-Papel-9");
    EXPECT_EQ(enable("PKG_OPERADOR", "Senha-Do-Papel-9"),
              "ORA-01924: role 'PKG_OPERADOR' not granted or does not exist");
    EXPECT_EQ(value(papel.handle(), "SELECT current_user"), kPapel);

    const std::string challenge =
        value(papel.handle(), "SELECT tavro_ora.ora_role_challenge(' tavro_user ')");
    const std::size_t colon = challenge.find(':');
    const std::string answer =
        tavro::data::challengeAnswer(kRolePassword, std::string_view(challenge).substr(0, colon),
                                     std::string_view(challenge).substr(colon + 1));
    EXPECT_EQ(value(papel.handle(), "SELECT tavro_ora.ora_enable_role(' tavro_user ', $1)", {answer}), "t");
    EXPECT_EQ(errorOf(papel.handle(), "SELECT tavro_ora.ora_enable_role('TAVRO_USER', $1)", {answer}),
              invalid);
    pg::exec(papel.handle(), "SET ROLE \"TAVRO_USER\"");
    EXPECT_EQ(errorOf(papel.handle(), write), "");

    // The digests are the embedded database's (a digest made there opens the role here), and nobody
    // but their owner reads them, not even through a grant.
    const auto digest = tavro::hostdb::digestPassword("outra senha");
    pg::exec(db.admin(), "UPDATE sys.role_passwords SET hash = $1, salt = $2 WHERE role = 'TAVRO_USER'",
             {digest.hash, digest.salt});
    pg::exec(papel.handle(), "RESET ROLE");
    EXPECT_EQ(enable("TAVRO_USER", "outra senha"), "");
    pg::exec(papel.handle(), "RESET ROLE");
    EXPECT_EQ(enable("TAVRO_USER", kRolePassword), invalid);
    EXPECT_EQ(errorOf(papel.handle(), "SELECT count(*) FROM sys.role_passwords"),
              "permission denied for table role_passwords");
    pg::exec(db.admin(), "GRANT SELECT ON sys.role_passwords TO \"PKG_CONSULTA\"");
    PgConnection consulta = connect(kConsulta);
    EXPECT_EQ(value(consulta.handle(), "SELECT count(*) FROM sys.role_passwords"), "0");
}

// ---- online accounting --------------------------------------------------------------------------

constexpr const char* kGrava =
    "SELECT tavro_fis.tavro_fis_pkg_inconsistencia_contabil_grava_inconsistencia()";
constexpr const char* kZera = "SELECT tavro_fis.tavro_fis_pkg_inconsistencia_contabil_zera_inconsistencia()";
constexpr const char* kRejected = "ORA-20901: CTB_ONLINE: operação rejeitada pela contabilização online; há "
                                  "inconsistências contábeis pendentes.";

struct LimitChange {
    const char* what;
    bool companyOnline;
    int lot;
    const char* set;
    bool rejected;
};

// A closed lot was posted to the accounts: with online accounting its limit may not change. The
// rejected change rolls back with its whole transaction; the inconsistency waits all the same.
TEST_F(PgPackagesTest, OnlineAccountingRejectsANewLimitOnAClosedLot) {
    const std::vector<LimitChange> cases = {
        {"closed lot, online company", true, 1002, "peso_limite_lote = 900", true},
        {"closed lot, limit set to null", true, 1002, "peso_limite_lote = NULL", true},
        {"closed lot, the same limit", true, 1002, "peso_limite_lote = 800.5", false},
        {"closed lot, a change beyond the third decimal", true, 1002, "peso_limite_lote = 800.5004", false},
        {"closed lot, another column", true, 1002, "usuario_alteracao_peso = 'OPERADOR'", false},
        {"closed lot, company without online accounting", false, 1002, "peso_limite_lote = 900", false},
        {"open lot", true, 1001, "peso_limite_lote = 900", false},
        {"inconsistent lot", true, 1000, "peso_limite_lote = 1300", false},
    };
    PgConnection operador = writer(kOperador);
    for (const LimitChange& c : cases) {
        SCOPED_TRACE(c.what);
        pg::exec(db.admin(), std::string("UPDATE tavro_fis.empresa SET contabilizacao_online = ") +
                                 (c.companyOnline ? "1" : "0") + " WHERE codigo_empresa = 1");
        const std::string lot = std::to_string(c.lot);
        pg::exec(operador.handle(), "BEGIN");
        const std::string error =
            errorOf(operador.handle(), "UPDATE tavro_pcp.lote_separacao SET " + std::string(c.set) +
                                           " WHERE id_lote_separacao = " + lot);
        pg::exec(operador.handle(), "ROLLBACK");
        pg::exec(operador.handle(), kGrava);
        EXPECT_EQ(error, c.rejected ? kRejected : "");
        EXPECT_EQ(value(operador.handle(), "SELECT count(*) FROM pg_temp.inconsistencia_contabilizacao "
                                           "WHERE codigo_empresa = 1 AND chave = '" +
                                               lot + "'"),
                  c.rejected ? "1" : "0");
        pg::exec(operador.handle(), "DELETE FROM pg_temp.inconsistencia_contabilizacao");
    }
}

TEST_F(PgPackagesTest, TheInconsistencyWaitsInTheSessionUntilRecordedOrCleared) {
    pg::exec(db.admin(), "UPDATE tavro_fis.empresa SET contabilizacao_online = 1");
    PgConnection operador = writer(kOperador);
    pg::setServerClockFixed(operador.handle(), "2026-12-15 10:30:00");
    const std::string change =
        "UPDATE tavro_pcp.lote_separacao SET peso_limite_lote = 900 WHERE id_lote_separacao = 1002";
    const std::string recorded = "SELECT count(*) FROM pg_temp.inconsistencia_contabilizacao";

    // A statement that fails inside a transaction rolls back only itself (as the data layer runs it).
    pg::exec(operador.handle(), "BEGIN; SAVEPOINT s");
    EXPECT_EQ(errorOf(operador.handle(), change), kRejected);
    pg::exec(operador.handle(), "ROLLBACK TO SAVEPOINT s; COMMIT");
    EXPECT_EQ(value(db.admin(),
                    "SELECT peso_limite_lote FROM tavro_pcp.lote_separacao WHERE id_lote_separacao = 1002"),
              "800.500");
    EXPECT_EQ(value(operador.handle(), recorded), "0");

    // Another connection neither queues nor records this session's inconsistencies.
    PgConnection other = writer(kOperador);
    pg::exec(other.handle(), kGrava);
    EXPECT_EQ(value(other.handle(), recorded), "0");

    pg::exec(operador.handle(), kGrava);
    EXPECT_EQ(
        value(operador.handle(),
              "SELECT concat_ws('|', codigo_empresa, data, chave, especie, documento, descricao_erro) "
              "FROM pg_temp.inconsistencia_contabilizacao"),
        "1|2026-12-15 10:30:00|1002|LOTE PRODUÇÃO|1002|O peso limite do lote 1002 não pode ser alterado "
        "de 800,5 para 900 kg: o lote está fechado e sua produção já foi contabilizada pela "
        "contabilização online.");
    // Recorded once: the pending list is empty afterwards.
    pg::exec(operador.handle(), kGrava);
    EXPECT_EQ(value(operador.handle(), recorded), "1");

    // Cleared: nothing is recorded.
    EXPECT_EQ(errorOf(operador.handle(), change), kRejected);
    EXPECT_EQ(errorOf(operador.handle(), change), kRejected);
    pg::exec(operador.handle(), kZera);
    pg::exec(operador.handle(), kGrava);
    EXPECT_EQ(value(operador.handle(), recorded), "1");
}

TEST_F(PgPackagesTest, AUserWithoutTheRightIsRefusedBeforeTheAccounts) {
    pg::exec(db.admin(), "UPDATE tavro_fis.empresa SET contabilizacao_online = 1");
    pg::exec(db.admin(), "GRANT UPDATE ON tavro_pcp.lote_separacao TO \"PKG_CONSULTA\"");
    PgConnection consulta = connect(kConsulta);
    EXPECT_EQ(
        errorOf(consulta.handle(),
                "UPDATE tavro_pcp.lote_separacao SET peso_limite_lote = 900 WHERE id_lote_separacao = 1002"),
        "ORA-01031: insufficient privileges");
    pg::exec(consulta.handle(), kGrava);
    EXPECT_EQ(value(consulta.handle(), "SELECT count(*) FROM pg_temp.inconsistencia_contabilizacao"), "0");
}

} // namespace
