// The lot rules the host database enforces whatever client writes, here the console of a user who
// holds every write privilege: the weight limit, the automatic samples, the stamps, the companies
// the user may work for; the weight-limit history and its immutability; the upgrade of a database
// made by the previous schema. Each case runs on the SQLite file and on the PostgreSQL server.

#include "backend.h"
#include "console.h"
#include "console_outcome.h"
#include "host_database.h"
#include "hostdb.h"
#include "lot_fixture.h"
#include "packages.h"
#include "pg_fixture.h"
#include "sqlite_db.h"

#include <QString>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using tavro::data::Connection;
using tavro::data::Statement;
using tavro::test::Backend;
using tavro::test::valueOf;

using Outcome = tavro::test::ConsoleOutcome;
using tavro::test::runConsole;

constexpr const char* kLimit = "Atenção! o Peso Limite não pode ser menor que o peso produzido!";
// The wordings are compared for equality with the translated error, so a change of one accent or
// punctuation mark in the database's rule has to be made here too.
constexpr const char* kAutomatic =
    "Atenção! Esta amostra foi gerada automaticamente, não é permitido desmarcar!";
constexpr const char* kCompany = "Atenção! Usuário sem permissão para alterar registros desta empresa!";

// The lots, labels and history as the administrator reads them (Oracle SQL on either backend).
const std::string kLot = " FROM TAVRO_PCP.LOTE_SEPARACAO WHERE ID_LOTE_SEPARACAO = ";
// The tail of a query: a test puts "SELECT column" before it and the label's number, as text,
// after it, as in "SELECT AMOSTRA" + kLabel + "9001".
const std::string kLabel = " FROM TAVRO_PCP.PRE_ETIQUETA WHERE ID_PRE_ETIQUETA = ";

// The parameter is the backend. Cases use the same Oracle statements on both and branch on
// GetParam() only where the schema itself has to be altered or inspected.
class ConsoleLotRules : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        host = tavro::test::HostDatabase::create(GetParam());
        tavro::test::insertLotFixture(host->admin());
        // OPERADOR holds every write privilege and works for company 1 only.
        host->admin().execute(
            "DELETE FROM TAVRO.USUARIO_EMPRESA WHERE USUARIO = 'OPERADOR' AND CODIGO_EMPRESA = 2");
    }
    // Runs the statements in one console call, as one session that stands or falls together: a
    // failing statement also undoes those before it. Statements meant to succeed or fail
    // independently need separate calls.
    Outcome run(const std::vector<std::string>& statements) const {
        // The options that choose the database and the login come first, then one -e per statement
        // in the order given.
        std::vector<std::string> args{"--db",     host->location(), "--user",
                                      "operador", "--password",     host->password("OPERADOR")};
        // The role enabled with its password, as the module enables it.
        args.insert(args.end(), {"-e", "SET ROLE TAVRO_USER IDENTIFIED BY " + host->rolePassword()});
        // These follow the SET ROLE because the role is enabled for the session only; each call to
        // run starts a new session and has to enable it again.
        for (const auto& sql : statements)
            args.insert(args.end(), {"-e", sql});
        return runConsole(args);
    }
    // A null comes back as "~", which the checks use to tell a cleared column from a filled one.
    std::string value(const std::string& sql) const { return valueOf(host->admin(), sql); }
    // `columns` may be a column or an aggregate such as count(*). A plain column is meaningful
    // only while the lot has a single history row.
    std::string history(const std::string& columns, int lot) const {
        return value(
            "SELECT " + columns +
            " FROM TAVRO_PCP.LOTE_SEPARACAO_HISTORICO WHERE ID_LOTE_SEPARACAO = " + std::to_string(lot));
    }
    // What tavro-sql takes as --db for the administrator: the file, or the database's superuser URI.
    std::string adminLocation() const {
        if (GetParam() == Backend::Sqlite)
            return host->location();
        // Takes the database's name out of the user's URI: everything from '?' on is cut first,
        // then what follows the last '/' is kept, so ".../lots?option=/tmp" gives "lots". In the
        // other order, a slash among the options would be taken for the one before the name.
        // Without a '?', find gives npos and substr keeps the whole text.
        std::string name = host->location();
        name = name.substr(0, name.find('?'));
        return tavro::test::pgUri(name.substr(name.rfind('/') + 1));
    }
    // A pointer because the backend is known only once SetUp can ask for the parameter.
    std::unique_ptr<tavro::test::HostDatabase> host;
};

TEST_P(ConsoleLotRules, EachRuleIsRefusedWithItsWordingAndNothingChanges) {
    // The values sit at the edges of the rules. 499.999 is one step of the third decimal below the
    // 500 produced, and a null limit counts as too low instead of as no limit. In the update of
    // every lot, 600 is enough for lot 1001 but not for lot 1000, which produced 990.5; the sum
    // over the lots shows that the refusal undid the whole statement.
    const struct {
        const char* what;
        const char* statement;
        std::string check; // the value that must stay as it was
        const char* wording;
    } cases[] = {
        {"a limit below the produced weight (500)",
         "update tavro_pcp.lote_separacao set peso_limite_lote = 499.999 where id_lote_separacao = 1001",
         "SELECT PESO_LIMITE_LOTE" + kLot + "1001", kLimit},
        {"a negative limit",
         "update tavro_pcp.lote_separacao set peso_limite_lote = -5 where id_lote_separacao = 1004",
         "SELECT PESO_LIMITE_LOTE" + kLot + "1004", kLimit},
        {"an erased limit",
         "update tavro_pcp.lote_separacao set peso_limite_lote = null where id_lote_separacao = 1004",
         "SELECT PESO_LIMITE_LOTE" + kLot + "1004", kLimit},
        {"every lot at once, one of them below its produced weight",
         "update tavro_pcp.lote_separacao set peso_limite_lote = 600 where codigo_empresa = 1",
         "SELECT sum(PESO_LIMITE_LOTE) FROM TAVRO_PCP.LOTE_SEPARACAO", kLimit},
        {"an automatic sample unmarked",
         "update tavro_pcp.pre_etiqueta set amostra = 'N' where id_pre_etiqueta = 9001",
         "SELECT AMOSTRA" + kLabel + "9001", kAutomatic},
        {"an automatic sample made manual",
         "update tavro_pcp.pre_etiqueta set amostra_automatica = 0 where id_pre_etiqueta = 9001",
         "SELECT AMOSTRA_AUTOMATICA" + kLabel + "9001", kAutomatic},
        {"a lot of another company",
         "update tavro_pcp.lote_separacao set peso_limite_lote = 800 where id_lote_separacao = 1003",
         "SELECT PESO_LIMITE_LOTE" + kLot + "1003", kCompany},
        {"a lot moved to another company",
         "update tavro_pcp.lote_separacao set codigo_empresa = 2 where id_lote_separacao = 1004",
         "SELECT CODIGO_EMPRESA" + kLot + "1004", kCompany},
        {"a pre-label moved to a lot of another company",
         "update tavro_pcp.pre_etiqueta set id_lote_separacao = 1003 where id_pre_etiqueta = 9002",
         "SELECT ID_LOTE_SEPARACAO" + kLabel + "9002", kCompany},
        {"a lot of another company deleted", "delete tavro_pcp.lote_separacao where id_lote_separacao = 1003",
         "SELECT count(*) FROM TAVRO_PCP.LOTE_SEPARACAO", kCompany},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Read anew for each case, so the table need not repeat the fixture's values.
        const std::string before = value(c.check);
        const Outcome r = run({c.statement});
        EXPECT_EQ(r.code, 1);
        // The error translator shows the rule's own sentence.
        EXPECT_EQ(tavro::hostdb::userMessageForError(r.err), c.wording) << r.err;
        EXPECT_EQ(value(c.check), before);
    }
    // Counted after the whole table of cases: a refused change must leave no history row either,
    // even when its trigger had already started.
    EXPECT_EQ(value("SELECT count(*) FROM TAVRO_PCP.LOTE_SEPARACAO_HISTORICO"), "0");
}

TEST_P(ConsoleLotRules, TheDatabaseStampsEveryChangeAndKeepsItsHistory) {
    // A limit equal to the produced weight is accepted; the forged stamps are replaced.
    Outcome r = run({"update tavro_pcp.lote_separacao set peso_limite_lote = 990.5, usuario_alteracao_peso = "
                     "'CHEFE', data_alteracao_peso = to_date('01/01/2020', 'DD/MM/YYYY'), "
                     "motivo_alteracao_peso = 'Pedido do cliente' where id_lote_separacao = 1000"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The statement wrote CHEFE; the database puts the name of the logged-in user in its place.
    EXPECT_EQ(value("SELECT USUARIO_ALTERACAO_PESO" + kLot + "1000"), "OPERADOR");
    // The forged date lies years back, so a margin of one day is enough to tell it from the
    // database's own and leaves room for small clock differences.
    EXPECT_EQ(value("SELECT CASE WHEN DATA_ALTERACAO_PESO >= SYSDATE - 1 THEN 1 ELSE 0 END" + kLot + "1000"),
              "1");
    EXPECT_EQ(value("SELECT MOTIVO_ALTERACAO_PESO" + kLot + "1000"), "~"); // cleared once kept
    EXPECT_EQ(history("count(*)", 1000), "1");
    // One row holds the old limit, the new one, the weight produced at that moment, the user and
    // the reason. The reason survives here although the lot's own column has just been found
    // empty.
    EXPECT_EQ(
        tavro::test::rowsOf(host->admin(),
                            "SELECT PESO_LIMITE_ANTERIOR, PESO_LIMITE_NOVO, PESO_PRODUZIDO, USUARIO, MOTIVO "
                            "FROM TAVRO_PCP.LOTE_SEPARACAO_HISTORICO WHERE ID_LOTE_SEPARACAO = 1000"),
        std::vector<std::string>{"1000|990.5|990.5|OPERADOR|Pedido do cliente"});
    // The station is this machine's name cut to 64 characters, the width of the ESTACAO column, so
    // a longer host name still compares equal.
    EXPECT_EQ(history("ESTACAO", 1000), QSysInfo::machineHostName().left(64).toStdString());
    // The join on the two dates finds a row only if the lot's stamp and the history row carry the
    // same instant.
    EXPECT_EQ(
        value("SELECT count(*) FROM TAVRO_PCP.LOTE_SEPARACAO_HISTORICO H, TAVRO_PCP.LOTE_SEPARACAO L "
              "WHERE L.ID_LOTE_SEPARACAO = H.ID_LOTE_SEPARACAO AND H.DATA_ALTERACAO = L.DATA_ALTERACAO_PESO "
              "AND L.ID_LOTE_SEPARACAO = 1000"),
        "1");

    // The same limit (to the third decimal) with forged stamps: no history row, no new stamp.
    r = run(
        {"update tavro_pcp.lote_separacao set peso_limite_lote = 900.0004, usuario_alteracao_peso = 'CHEFE' "
         "where id_lote_separacao = 1004"});
    ASSERT_EQ(r.code, 0) << r.err;
    // 900.0004 rounds to 900.000, the limit the lot already had, so the forged name is dropped as
    // well and the stamp stays empty.
    EXPECT_EQ(value("SELECT USUARIO_ALTERACAO_PESO" + kLot + "1004"), "~");
    EXPECT_EQ(history("count(*)", 1004), "0");

    // A sample marked by hand carries the session's user, whatever the statement wrote; unmarked, none.
    r = run({"update tavro_pcp.pre_etiqueta set amostra = 'S', user_separacao_amostra = 'CHEFE' where "
             "id_pre_etiqueta = 9002"});
    ASSERT_EQ(r.code, 0) << r.err;
    // NVL2 turns the date into '1' when it is set and '0' when it is null, so "OPERADOR1" proves
    // both the name and the presence of a date without naming the date.
    EXPECT_EQ(
        value("SELECT USER_SEPARACAO_AMOSTRA || NVL2(DATA_SEPARACAO_AMOSTRA, '1', '0')" + kLabel + "9002"),
        "OPERADOR1");
    r = run({"update tavro_pcp.pre_etiqueta set amostra = 'N' where id_pre_etiqueta = 9002"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Concatenating two nulls gives null under Oracle's rules, so a single "~" shows that both the
    // user and the date were cleared.
    EXPECT_EQ(value("SELECT USER_SEPARACAO_AMOSTRA || TO_CHAR(DATA_SEPARACAO_AMOSTRA, 'DD/MM/YYYY')" +
                    kLabel + "9002"),
              "~");
}

TEST_P(ConsoleLotRules, TheHistoryIsWrittenWithItsChangeOrNotAtAllAndOnlyTheAdministratorChangesIt) {
    // The run fails after the change: the change and its history row roll back together.
    Outcome r =
        run({"update tavro_pcp.lote_separacao set peso_limite_lote = 1500 where id_lote_separacao = 1001",
             "update tavro_pcp.lote_separacao set peso_limite_lote = -1 where id_lote_separacao = 1004"});
    // The refused statement concerns lot 1004, while the change that has to vanish with it was
    // made to lot 1001.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(history("count(*)", 1001), "0");
    EXPECT_EQ(value("SELECT PESO_LIMITE_LOTE" + kLot + "1001"), "500");
    // The first statement again, now alone: it succeeds, so it was the other statement that undid
    // it before. Its history row is what the attempts below try to alter.
    r = run({"update tavro_pcp.lote_separacao set peso_limite_lote = 1500 where id_lote_separacao = 1001"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(history("count(*)", 1001), "1");

    // OPERADOR's own change has just put a row into this table, yet direct statements on it are
    // refused. ORA-01031 is Oracle's error for insufficient privileges, so it is the privilege
    // that stops them and not one of the lot rules.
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
    // One look covers the three attempts: the count rules out the delete and the insert, the limit
    // of 1500 rules out the update.
    EXPECT_EQ(history("count(*)", 1001) + " " + history("PESO_LIMITE_NOVO", 1001), "1 1500");
    host->admin().execute("DELETE FROM TAVRO_PCP.LOTE_SEPARACAO_HISTORICO");
    EXPECT_EQ(history("count(*)", 1001), "0");
}

// The pre-labels' index by lot and production order (schema version 3): dropped, or looked for.
void dropLotOrderIndex(tavro::test::HostDatabase& host) {
    // On the file the owner is part of the object's name, so the dot stands inside one quoted
    // identifier; on the server it separates a schema from a lower-case name.
    host.execNative(host.backend() == Backend::Postgres
                        ? "DROP INDEX tavro_pcp.idx_pre_etiqueta_lote_tabela"
                        : "DROP INDEX \"TAVRO_PCP.IDX_PRE_ETIQUETA_LOTE_TABELA\"");
}
// Asks the backend's own catalogue, since the index makes no difference to the results of a query.
bool hasLotOrderIndex(tavro::test::HostDatabase& host) {
    if (host.backend() == Backend::Postgres)
        return tavro::test::pgScalar(
                   host.admin().host().pgHandle(),
                   "SELECT count(*) FROM pg_catalog.pg_indexes WHERE schemaname = 'tavro_pcp' "
                   "AND indexname = 'idx_pre_etiqueta_lote_tabela'") == "1";
    // A connection of its own, closed on return, so it holds nothing open on the file when an
    // upgrade follows.
    Connection admin = tavro::hostdb::openAdmin(host.location());
    Statement index(admin.handle(), "SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = "
                                    "'TAVRO_PCP.IDX_PRE_ETIQUETA_LOTE_TABELA'");
    // A row found means the index exists; no row gives false.
    return index.step();
}

// A database of the first schema: no history, no reason column, no version, no lot-rule triggers
// (on the file, the upgrade makes every trigger of the business tables anew), no index of the
// pre-labels by lot and production order.
void makePreviousSchema(tavro::test::HostDatabase& host) {
    dropLotOrderIndex(host);
    // On the server the parts that later versions added are named one by one. Dropping
    // sys.schema_version leaves a database that does not state its version.
    if (host.backend() == Backend::Postgres) {
        host.execNative(R"(DROP TRIGGER trg_lote_separacao_peso ON tavro_pcp.lote_separacao;
            DROP TRIGGER trg_pre_etiqueta_amostra ON tavro_pcp.pre_etiqueta;
            DROP TABLE tavro_pcp.lote_separacao_historico;
            DROP SEQUENCE tavro_pcp.seq_lote_separacao_historico;
            ALTER TABLE tavro_pcp.lote_separacao DROP COLUMN motivo_alteracao_peso;
            DROP TABLE sys.schema_version;)");
        return;
    }
    Connection admin = tavro::hostdb::openAdmin(host.location());
    // The names are collected first and the reading statement is closed by the inner scope, so
    // that no trigger is dropped while the schema table is still being read.
    std::vector<std::string> triggers;
    {
        // The owner is part of the table's name on the file, so the prefix covers the tables of
        // both TAVRO and TAVRO_PCP.
        Statement names(admin.handle(),
                        "SELECT name FROM sqlite_schema WHERE type = 'trigger' AND tbl_name LIKE 'TAVRO%'");
        while (names.step())
            triggers.push_back(std::get<std::string>(names.column(0)));
    }
    for (const auto& name : triggers)
        admin.exec("DROP TRIGGER \"" + name + "\"");
    // The triggers have to be gone by now: SQLite refuses to drop a column that a trigger still
    // uses. A user_version of 0 is what the upgrade reports as schema version 1.
    admin.exec(R"(DROP TABLE "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO";
                 ALTER TABLE "TAVRO_PCP.LOTE_SEPARACAO" DROP COLUMN MOTIVO_ALTERACAO_PESO;
                 PRAGMA user_version = 0;)");
}

TEST_P(ConsoleLotRules, UpgradeBringsAPreviousDatabaseToTheRulesOnceAndRefusesANewerOne) {
    makePreviousSchema(*host);
    // Shows that the rules are really absent. Without this, the refusal of the same statement
    // after the upgrade would prove nothing about the upgrade.
    ASSERT_EQ(
        run({"update tavro_pcp.lote_separacao set peso_limite_lote = -5 where id_lote_separacao = 1004"})
            .code,
        0); // the previous schema lets it through
    // Puts the limit back to 900, so that the upgrade and the later change to 950 start from a lot
    // that keeps the rule.
    host->admin().execute(
        "UPDATE TAVRO_PCP.LOTE_SEPARACAO SET PESO_LIMITE_LOTE = 900 WHERE ID_LOTE_SEPARACAO = 1004");

    Outcome r = runConsole({"--db", adminLocation(), "--upgrade"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "upgraded from schema version 1 to 4\n");
    EXPECT_TRUE(hasLotOrderIndex(*host));
    // A second upgrade must find nothing to do and still end with code 0, so it may be run again
    // without harm to a current database.
    r = runConsole({"--db", adminLocation(), "--upgrade"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "schema version 4: already current\n");

    // The statement that went through before the upgrade is now refused with the rule's wording.
    r = run({"update tavro_pcp.lote_separacao set peso_limite_lote = -5 where id_lote_separacao = 1004"});
    EXPECT_EQ(tavro::hostdb::userMessageForError(r.err), kLimit) << r.err;
    // The select runs in the same session as the update and already sees its history row. The
    // expected output holds the select's lines alone, because the update prints nothing there.
    r = run(
        {"update tavro_pcp.lote_separacao set peso_limite_lote = 950, motivo_alteracao_peso = 'Ajuste' where "
         "id_lote_separacao = 1004",
         "select count(*) n from tavro_pcp.lote_separacao_historico where motivo = 'Ajuste'"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "N\n1\n");
    // The value rules cover the new column: a reason longer than 200 characters is refused.
    r = run({"update tavro_pcp.lote_separacao set motivo_alteracao_peso = rpad('x', 201, 'x') where "
             "id_lote_separacao = 1004"});
    // 201 characters is one past the limit. ORA-12899 is Oracle's error for a value too large for
    // its column, so the refusal comes from the width and not from a lot rule.
    EXPECT_NE(r.err.find("ORA-12899"), std::string::npos) << r.err;

    // 5 is one past the version this program upgrades to, the nearest case of a database made by a
    // later program.
    host->execNative(GetParam() == Backend::Sqlite ? "PRAGMA user_version = 5"
                                                   : "UPDATE sys.schema_version SET version = 5");
    r = runConsole({"--db", adminLocation(), "--upgrade"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("newer than this program"), std::string::npos) << r.err;
}

TEST_P(ConsoleLotRules, UpgradeFromVersion2AddsTheIndexOfThePreLabelsByLotAndOrder) {
    // Only the index and the version number are taken back. The history table keeps its present
    // form, so the steps after version 2 must also cope with a table that is already as they would
    // leave it.
    dropLotOrderIndex(*host);
    host->execNative(GetParam() == Backend::Sqlite ? "PRAGMA user_version = 2"
                                                   : "UPDATE sys.schema_version SET version = 2");
    // If the index were still there, finding it after the upgrade would say nothing.
    ASSERT_FALSE(hasLotOrderIndex(*host));
    const Outcome r = runConsole({"--db", adminLocation(), "--upgrade"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "upgraded from schema version 2 to 4\n");
    EXPECT_TRUE(hasLotOrderIndex(*host));
    if (GetParam() == Backend::Sqlite) {
        // Analyzed, as a generated database's indexes are: the lot list relies on its statistics.
        Connection admin = tavro::hostdb::openAdmin(host->location());
        // ANALYZE writes a row to sqlite_stat1 for an index of a table with rows; creating the
        // index alone does not. A row here therefore shows that the upgrade ran the analysis too.
        Statement stat(admin.handle(),
                       "SELECT 1 FROM sqlite_stat1 WHERE idx = 'TAVRO_PCP.IDX_PRE_ETIQUETA_LOTE_TABELA'");
        EXPECT_TRUE(stat.step());
    }
}

TEST_P(ConsoleLotRules, UpgradeFromVersion3KeepsTheHistoryWithTheLotsIndexAlone) {
    // Leaves one history row, numbered 1, for the upgrade to carry over.
    ASSERT_EQ(run({"update tavro_pcp.lote_separacao set peso_limite_lote = 1500, motivo_alteracao_peso = "
                   "'Ajuste' where id_lote_separacao = 1001"})
                  .code,
              0);
    const std::vector<std::string> kept = {"1|1001|1500|OPERADOR|Ajuste"};
    const std::string rows = "SELECT ID_HISTORICO, ID_LOTE_SEPARACAO, PESO_LIMITE_NOVO, USUARIO, MOTIVO "
                             "FROM TAVRO_PCP.LOTE_SEPARACAO_HISTORICO ORDER BY 1";
    // Taken before the table is rebuilt, so that a difference after the upgrade can be blamed on
    // the rebuild or the upgrade and not on the change itself.
    ASSERT_EQ(tavro::test::rowsOf(host->admin(), rows), kept);
    // As version 3 made it: on the file, the history keyed by a number column of its own, and on
    // both, an index by date.
    if (GetParam() == Backend::Sqlite) {
        // SQLite cannot change a table's primary key in place, so the rows wait in a temporary
        // table while the history is dropped and made again. `SELECT *` copies by position, so the
        // columns listed here must keep the order of the current table. Dropping the table takes
        // its indexes along, hence both are created anew. A NUMBER primary key is not SQLite's row
        // id, which only INTEGER PRIMARY KEY becomes, so SQLite adds an automatic index for it.
        Connection admin = tavro::hostdb::openAdmin(host->location());
        admin.exec(R"(CREATE TEMP TABLE H AS SELECT * FROM "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO";
            DROP TABLE "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO";
            CREATE TABLE "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO" (
                ID_HISTORICO NUMBER NOT NULL PRIMARY KEY, ID_LOTE_SEPARACAO NUMBER NOT NULL,
                PESO_LIMITE_ANTERIOR NUMBER(12,3), PESO_LIMITE_NOVO NUMBER(12,3), PESO_PRODUZIDO NUMBER(12,3),
                USUARIO VARCHAR2(30) NOT NULL, ESTACAO VARCHAR2(64), DATA_ALTERACAO DATE COLLATE ORADATE NOT NULL,
                MOTIVO VARCHAR2(200));
            INSERT INTO "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO" SELECT * FROM temp.H;
            CREATE INDEX "TAVRO_PCP.IDX_LOTE_SEPARACAO_HISTORICO_LOTE"
                ON "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO" (ID_LOTE_SEPARACAO, DATA_ALTERACAO);
            CREATE INDEX "TAVRO_PCP.IDX_LOTE_SEPARACAO_HISTORICO_DATA"
                ON "TAVRO_PCP.LOTE_SEPARACAO_HISTORICO" (DATA_ALTERACAO);
            PRAGMA user_version = 3;)");
    } else {
        // On the server the key is left alone; the index by date and the version number are the
        // only differences to restore.
        host->execNative(R"(CREATE INDEX idx_lote_separacao_historico_data
                                ON tavro_pcp.lote_separacao_historico (data_alteracao);
                            UPDATE sys.schema_version SET version = 3;)");
    }
    // The history's indexes, by name.
    const auto indexes = [&]() -> std::string {
        if (GetParam() == Backend::Postgres)
            return tavro::test::pgScalar(host->admin().host().pgHandle(),
                                         "SELECT string_agg(indexname, ',' ORDER BY indexname) FROM "
                                         "pg_catalog.pg_indexes WHERE schemaname = 'tavro_pcp' AND "
                                         "tablename = 'lote_separacao_historico'");
        Connection admin = tavro::hostdb::openAdmin(host->location());
        // The inner query sorts the names before they are joined, so that the text can be compared
        // whole. An automatic index made for a key would be listed here too.
        Statement names(admin.handle(), "SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_schema "
                                        "WHERE type = 'index' AND tbl_name = "
                                        "'TAVRO_PCP.LOTE_SEPARACAO_HISTORICO' ORDER BY 1)");
        // An aggregate without GROUP BY yields one row, so the result needs no check.
        names.step();
        return std::get<std::string>(names.column(0));
    };
    // Confirms that the index by date is there to be removed. Case is ignored because the names
    // are in capitals on the file and in small letters on the server.
    ASSERT_TRUE(QString::fromStdString(indexes()).contains(QStringLiteral("_data"), Qt::CaseInsensitive))
        << indexes();

    const Outcome r = runConsole({"--db", adminLocation(), "--upgrade"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "upgraded from schema version 3 to 4\n");
    // The row must come through with its number, values and reason unchanged, although on the file
    // the table gets another key.
    EXPECT_EQ(tavro::test::rowsOf(host->admin(), rows), kept);
    // On the file, the row's own key needs no index.
    EXPECT_EQ(indexes(), GetParam() == Backend::Sqlite
                             ? "TAVRO_PCP.IDX_LOTE_SEPARACAO_HISTORICO_LOTE"
                             : "idx_lote_separacao_historico_lote,pk_lote_separacao_historico");
    // The rules and the history work on: the next change is the next row, stamped by the database.
    ASSERT_EQ(
        run({"update tavro_pcp.lote_separacao set peso_limite_lote = 1400 where id_lote_separacao = 1001"})
            .code,
        0);
    // The numbering goes on at 2 after the kept row and does not start again at 1. No reason was
    // given, so it reads "~".
    EXPECT_EQ(tavro::test::rowsOf(host->admin(), rows),
              (std::vector<std::string>{kept[0], "2|1001|1400|OPERADOR|~"}));
    EXPECT_EQ(value("SELECT USUARIO_ALTERACAO_PESO" + kLot + "1001"), "OPERADOR");
    // The limit rule still refuses a bad value after the history table has been replaced, so the
    // lot's triggers still work with the new one.
    EXPECT_EQ(
        run({"update tavro_pcp.lote_separacao set peso_limite_lote = -5 where id_lote_separacao = 1001"})
            .code,
        1);
}

// Cases written with TEST_P do not run until the suite is instantiated; this gives it the two
// backends as parameters.
TAVRO_ON_BOTH_BACKENDS(ConsoleLotRules);

} // namespace
