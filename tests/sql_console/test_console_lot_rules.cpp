// The lot rules the host database enforces whatever client writes, here the console of a user who
// holds every write privilege: the weight limit, the automatic samples, the stamps, the companies
// the user may work for; the weight-limit history and its immutability; the upgrade of a database
// made by the previous schema.

#include "console.h"
#include "host_fixture.h"
#include "hostdb.h"
#include "lot_fixture.h"
#include "packages.h"
#include "sqlite_db.h"

#include <QSysInfo>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using tavro::data::Connection;
using tavro::data::Statement;

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

Outcome console(const std::vector<std::string>& args) {
    std::istringstream in;
    std::ostringstream out, err;
    const int code = tavro::console::run(args, in, out, err);
    return {code, out.str(), err.str()};
}

std::string text(sqlite3* db, const std::string& sql) {
    Statement statement(db, sql);
    if (!statement.step())
        return "<no row>";
    const auto value = statement.column(0);
    if (const auto* t = std::get_if<std::string>(&value))
        return *t;
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value))
        return std::to_string(*d);
    return "<null>";
}

constexpr const char* kLimit = "Atenção! o Peso Limite não pode ser menor que o peso produzido!";
constexpr const char* kAutomatic =
    "Atenção! Esta amostra foi gerada automaticamente, não é permitido desmarcar!";
constexpr const char* kCompany = "Atenção! Usuário sem permissão para alterar registros desta empresa!";

class ConsoleLotRules : public ::testing::Test {
protected:
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        // OPERADOR holds every write privilege and works for company 1 only.
        Connection::borrow(host.admin())
            .exec(R"(DELETE FROM "TAVRO.USUARIO_EMPRESA" WHERE USUARIO = 'OPERADOR' AND CODIGO_EMPRESA = 2)");
    }
    Outcome run(const std::vector<std::string>& statements) const {
        std::vector<std::string> args{"--db",     host.path(),  "--user",
                                      "operador", "--password", host.password("OPERADOR")};
        for (const auto& sql : statements)
            args.insert(args.end(), {"-e", sql});
        return console(args);
    }
    std::string history(const std::string& columns, int lot) const {
        return text(host.admin(),
                    "SELECT " + columns +
                        R"( FROM "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO" WHERE ID_LOTE_SEPARACAO = )" +
                        std::to_string(lot));
    }
    tavro::test::HostFixture host;
};

TEST_F(ConsoleLotRules, EachRuleIsRefusedWithItsWordingAndNothingChanges) {
    const struct {
        const char* what;
        const char* statement;
        const char* check; // the value that must stay as it was
        const char* wording;
    } cases[] = {
        {"a limit below the produced weight (500)",
         "update tavro_pcp.lote_separacao set peso_limite_lote = 499.999 where id_lote_separacao = 1001",
         R"(SELECT PESO_LIMITE_LOTE FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE ID_LOTE_SEPARACAO = 1001)", kLimit},
        {"a negative limit",
         "update tavro_pcp.lote_separacao set peso_limite_lote = -5 where id_lote_separacao = 1004",
         R"(SELECT PESO_LIMITE_LOTE FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE ID_LOTE_SEPARACAO = 1004)", kLimit},
        {"an erased limit",
         "update tavro_pcp.lote_separacao set peso_limite_lote = null where id_lote_separacao = 1004",
         R"(SELECT PESO_LIMITE_LOTE FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE ID_LOTE_SEPARACAO = 1004)", kLimit},
        {"every lot at once, one of them below its produced weight",
         "update tavro_pcp.lote_separacao set peso_limite_lote = 600 where codigo_empresa = 1",
         R"(SELECT sum(PESO_LIMITE_LOTE) FROM "TAVRO_PCP.LOTE_SEPARACAO")", kLimit},
        {"an automatic sample unmarked",
         "update tavro_pcp.pre_etiqueta set amostra = 'N' where id_pre_etiqueta = 9001",
         R"(SELECT AMOSTRA FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE ID_PRE_ETIQUETA = 9001)", kAutomatic},
        {"an automatic sample made manual",
         "update tavro_pcp.pre_etiqueta set amostra_automatica = 0 where id_pre_etiqueta = 9001",
         R"(SELECT AMOSTRA_AUTOMATICA FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE ID_PRE_ETIQUETA = 9001)",
         kAutomatic},
        {"a lot of another company",
         "update tavro_pcp.lote_separacao set peso_limite_lote = 800 where id_lote_separacao = 1003",
         R"(SELECT PESO_LIMITE_LOTE FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE ID_LOTE_SEPARACAO = 1003)",
         kCompany},
        {"a lot moved to another company",
         "update tavro_pcp.lote_separacao set codigo_empresa = 2 where id_lote_separacao = 1004",
         R"(SELECT CODIGO_EMPRESA FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE ID_LOTE_SEPARACAO = 1004)", kCompany},
        {"a lot of another company deleted", "delete tavro_pcp.lote_separacao where id_lote_separacao = 1003",
         R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO")", kCompany},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = text(host.admin(), c.check);
        const Outcome r = run({c.statement});
        EXPECT_EQ(r.code, 1);
        // The error translator shows the rule's own sentence.
        EXPECT_EQ(tavro::hostdb::userMessageForError(r.err), c.wording) << r.err;
        EXPECT_EQ(text(host.admin(), c.check), before);
    }
    EXPECT_EQ(text(host.admin(), R"(SELECT count(*) FROM "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO")"), "0");
}

TEST_F(ConsoleLotRules, TheDatabaseStampsEveryChangeAndKeepsItsHistory) {
    // A limit equal to the produced weight is accepted; the forged stamps are replaced.
    Outcome r = run({"update tavro_pcp.lote_separacao set peso_limite_lote = 990.5, usuario_alteracao_peso = "
                     "'CHEFE', data_alteracao_peso = to_date('01/01/2020', 'DD/MM/YYYY'), "
                     "motivo_alteracao_peso = 'Pedido do cliente' where id_lote_separacao = 1000"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string lot = R"( FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE ID_LOTE_SEPARACAO = 1000)";
    EXPECT_EQ(text(host.admin(), "SELECT USUARIO_ALTERACAO_PESO" + lot), "OPERADOR");
    EXPECT_EQ(text(host.admin(), "SELECT DATA_ALTERACAO_PESO >= date('now', '-1 day')" + lot), "1");
    EXPECT_EQ(text(host.admin(), "SELECT MOTIVO_ALTERACAO_PESO IS NULL" + lot), "1"); // cleared once kept
    EXPECT_EQ(history("count(*)", 1000), "1");
    EXPECT_EQ(
        history("PESO_LIMITE_ANTERIOR || ' ' || PESO_LIMITE_NOVO || ' ' || PESO_PRODUZIDO || ' ' || USUARIO "
                "|| ' ' || MOTIVO",
                1000),
        "1000 990.5 990.5 OPERADOR Pedido do cliente");
    EXPECT_EQ(history("ESTACAO", 1000), QSysInfo::machineHostName().left(64).toStdString());
    EXPECT_EQ(history("DATA_ALTERACAO = (SELECT DATA_ALTERACAO_PESO FROM \"TAVRO_PCP.LOTE_SEPARACAO\" WHERE "
                      "ID_LOTE_SEPARACAO = 1000)",
                      1000),
              "1");

    // The same limit (to the third decimal) with forged stamps: no history row, no new stamp.
    r = run(
        {"update tavro_pcp.lote_separacao set peso_limite_lote = 900.0004, usuario_alteracao_peso = 'CHEFE' "
         "where id_lote_separacao = 1004"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        text(
            host.admin(),
            R"(SELECT USUARIO_ALTERACAO_PESO FROM "TAVRO_PCP.LOTE_SEPARACAO" WHERE ID_LOTE_SEPARACAO = 1004)"),
        "<null>");
    EXPECT_EQ(history("count(*)", 1004), "0");

    // A sample marked by hand carries the session's user, whatever the statement wrote; unmarked, none.
    r = run({"update tavro_pcp.pre_etiqueta set amostra = 'S', user_separacao_amostra = 'CHEFE' where "
             "id_pre_etiqueta = 9002"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string label = R"( FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE ID_PRE_ETIQUETA = 9002)";
    EXPECT_EQ(
        text(host.admin(), "SELECT USER_SEPARACAO_AMOSTRA || (DATA_SEPARACAO_AMOSTRA IS NOT NULL)" + label),
        "OPERADOR1");
    r = run({"update tavro_pcp.pre_etiqueta set amostra = 'N' where id_pre_etiqueta = 9002"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(text(host.admin(), "SELECT coalesce(USER_SEPARACAO_AMOSTRA, DATA_SEPARACAO_AMOSTRA)" + label),
              "<null>");
}

TEST_F(ConsoleLotRules, TheHistoryIsWrittenWithItsChangeOrNotAtAllAndOnlyTheAdministratorChangesIt) {
    // The run fails after the change: the change and its history row roll back together.
    Outcome r =
        run({"update tavro_pcp.lote_separacao set peso_limite_lote = 1500 where id_lote_separacao = 1001",
             "update tavro_pcp.lote_separacao set peso_limite_lote = -1 where id_lote_separacao = 1004"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(history("count(*)", 1001), "0");
    r = run({"update tavro_pcp.lote_separacao set peso_limite_lote = 1500 where id_lote_separacao = 1001"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(history("count(*)", 1001), "1");

    for (const char* statement :
         {"update tavro_pcp.lote_separacao_historico set peso_limite_novo = 1",
          "delete tavro_pcp.lote_separacao_historico",
          "insert into tavro_pcp.lote_separacao_historico (id_historico, id_lote_separacao, usuario, "
          "data_alteracao) values (99, 1001, 'OPERADOR', sysdate)"}) {
        SCOPED_TRACE(statement);
        r = run({statement});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("ORA-01031"), std::string::npos) << r.err;
    }
    EXPECT_EQ(history("count(*) || ' ' || PESO_LIMITE_NOVO", 1001), "1 1500");
    Connection::borrow(host.admin()).exec(R"(DELETE FROM "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO")");
    EXPECT_EQ(history("count(*)", 1001), "0");
}

// A database of the previous schema: no history, no reason column, no version, and its triggers
// dropped (the upgrade makes every trigger of the business tables anew).
void makePreviousSchema(sqlite3* db) {
    Connection conn = Connection::borrow(db);
    std::vector<std::string> triggers;
    {
        Statement names(db,
                        "SELECT name FROM sqlite_schema WHERE type = 'trigger' AND tbl_name LIKE 'TAVRO%'");
        while (names.step())
            triggers.push_back(std::get<std::string>(names.column(0)));
    }
    for (const auto& name : triggers)
        conn.exec("DROP TRIGGER \"" + name + "\"");
    conn.exec(R"(DROP TABLE "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO";
                 ALTER TABLE "TAVRO_PCP.LOTE_SEPARACAO" DROP COLUMN MOTIVO_ALTERACAO_PESO;
                 PRAGMA user_version = 0;)");
}

TEST_F(ConsoleLotRules, UpgradeBringsAPreviousDatabaseToTheRulesOnceAndRefusesANewerOne) {
    makePreviousSchema(host.admin());
    ASSERT_EQ(tavro::hostdb::schemaVersion(host.admin()), 1);
    ASSERT_EQ(
        run({"update tavro_pcp.lote_separacao set peso_limite_lote = -5 where id_lote_separacao = 1004"})
            .code,
        0); // the previous schema lets it through
    Connection::borrow(host.admin())
        .exec(
            R"(UPDATE "TAVRO_PCP.LOTE_SEPARACAO" SET PESO_LIMITE_LOTE = 900 WHERE ID_LOTE_SEPARACAO = 1004)");

    Outcome r = console({"--db", host.path(), "--upgrade"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "upgraded from schema version 1 to 2\n");
    r = console({"--db", host.path(), "--upgrade"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "schema version 2: already current\n");

    r = run({"update tavro_pcp.lote_separacao set peso_limite_lote = -5 where id_lote_separacao = 1004"});
    EXPECT_EQ(tavro::hostdb::userMessageForError(r.err), kLimit) << r.err;
    r = run(
        {"update tavro_pcp.lote_separacao set peso_limite_lote = 950, motivo_alteracao_peso = 'Ajuste' where "
         "id_lote_separacao = 1004",
         "select count(*) n from tavro_pcp.lote_separacao_historico where motivo = 'Ajuste'"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "N\n1\n");
    // The value rules cover the new column: a reason longer than 200 characters is refused.
    r = run({"update tavro_pcp.lote_separacao set motivo_alteracao_peso = rpad('x', 201, 'x') where "
             "id_lote_separacao = 1004"});
    EXPECT_NE(r.err.find("ORA-12899"), std::string::npos) << r.err;

    Connection::borrow(host.admin()).exec("PRAGMA user_version = 3");
    r = console({"--db", host.path(), "--upgrade"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("newer than this program"), std::string::npos) << r.err;
}

} // namespace
