// Statements a host database file refuses whoever runs them, the administrator included: the
// full-text tokenizer function that hands out library addresses, and numbers written into DATE
// columns; the failed-login tables, which only the administrator reads or writes; and a database
// of an older program taking these rules with its upgrade.

#include "date_values.h"
#include "host_fixture.h"
#include "hostdb.h"
#include "login_backoff.h"
#include "lot_fixture.h"
#include "oracle_connection.h"
#include "sqlite_db.h"
#include "statement_attempt.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

using tavro::data::Connection;
using tavro::data::DatabaseError;
using tavro::data::Statement;

using tavro::test::attempt;

constexpr const char* kNoSuchFunction = "ORA-00904: \"FTS3_TOKENIZER\": invalid identifier";
constexpr const char* kNotADate = "ORA-00932: inconsistent datatypes: expected DATE got NUMBER";
constexpr const char* kInsufficientPrivileges = "ORA-01031: insufficient privileges";

TEST(RefusedStatements, ByEveryConnection) {
    tavro::test::HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    Connection operador = host.connect("OPERADOR");
    tavro::test::enableRole(operador.handle(), host.rolePassword());
    Connection consulta = host.connect("CONSULTA");
    // A plain connection, as the sqlite3 shell opens the file, with the extension loaded.
    Connection shell = Connection::open(host.path(), false);
    sqlite3_enable_load_extension(shell.handle(), 1);
    char* loadError = nullptr;
    ASSERT_EQ(sqlite3_load_extension(shell.handle(), TAVRO_EXTENSION_PATH, nullptr, &loadError), SQLITE_OK)
        << (loadError ? loadError : "");
    sqlite3* connections[] = {operador.handle(), consulta.handle(), host.admin(), shell.handle()};
    const char* names[] = {"OPERADOR with the role", "CONSULTA", "the administrator",
                           "the shell with the extension"};

    const std::string lot = " WHERE ID_LOTE_SEPARACAO = 1001";
    const struct {
        const char* what;
        std::string sql;
        // One letter per connection above: A allowed, R refused with `refusal`, P refused for
        // want of privileges (ORA-01031), - not tried.
        const char* expected;
        const char* refusal;
    } cases[] = {
        {"the address of a tokenizer", "SELECT fts3_tokenizer('simple')", "RRRR", kNoSuchFunction},
        {"a tokenizer installed from an address", "SELECT fts3_tokenizer('mine', zeroblob(8))", "RRRR",
         kNoSuchFunction},
        {"a number as the date of a weight change",
         R"(UPDATE "TAVRO_PCP.LOTE_SEPARACAO" SET DATA_ALTERACAO_PESO = 46000)" + lot, "RPRR", kNotADate},
        {"a fraction of a day as a lot's date",
         R"(UPDATE "TAVRO_PCP.LOTE_SEPARACAO" SET DATA_LOTE = 46000.5)" + lot, "--RR", kNotADate},
        {"a number as a new row's date",
         R"(INSERT INTO "TAVRO_PCP.LOTE_ENTRADA" (ID_LOTE_ENTRADA, DATA_ENTRADA) VALUES (7001, 46000))",
         "--RR", kNotADate},
        {"a date as the date of a weight change",
         R"(UPDATE "TAVRO_PCP.LOTE_SEPARACAO" SET DATA_ALTERACAO_PESO = '2026-12-17 08:00:00')" + lot, "APAA",
         ""},
        {"count the failed logins", R"(SELECT count(*) FROM "SYS.LOGIN_FAILURES")", "PPAA", ""},
        {"read the failures in a row", R"(SELECT USERNAME, FAILURES FROM "SYS.LOGIN_BACKOFF")", "PPAA", ""},
        {"clear one's failures in a row", R"(DELETE FROM "SYS.LOGIN_BACKOFF")", "PPAA", ""},
        {"forge a failed login",
         R"(INSERT INTO "SYS.LOGIN_FAILURES" (USERNAME, FAILED_AT) VALUES ('CONSULTA', '2026-12-17 08:00:00'))",
         "PPAA", ""},
    };
    for (const auto& c : cases) {
        for (int who = 0; who < 4; ++who) {
            const char expected = c.expected[who];
            if (expected == '-')
                continue;
            const std::string error = attempt(connections[who], c.sql);
            const std::string wanted = expected == 'A'   ? ""
                                       : expected == 'P' ? kInsufficientPrivileges
                                                         : c.refusal;
            EXPECT_EQ(error, wanted) << c.what << " by " << names[who];
        }
    }
    // The console's way, through the translation of Oracle SQL.
    tavro::data::OracleConnection console(operador.handle());
    try {
        console.open("select fts3_tokenizer('simple') from dual").next();
        ADD_FAILURE() << "the tokenizer answered through Oracle SQL";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), kNoSuchFunction);
    }
}

TEST(RefusedStatements, AnOlderDatabaseTakesTheseRulesWithItsUpgrade) {
    tavro::test::HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    // As a database of schema version 2 was: no failed-login tables, DATE columns unchecked.
    Connection::borrow(host.admin()).exec(R"(DROP TABLE "SYS.LOGIN_FAILURES"; DROP TABLE "SYS.LOGIN_BACKOFF";
                 DROP TRIGGER "TAVRO_PCP.TRG_LOTE_SEPARACAO_VALORES_BU"; PRAGMA user_version = 2;)");
    const std::string number =
        R"(UPDATE "TAVRO_PCP.LOTE_SEPARACAO" SET DATA_LOTE = 46000 WHERE ID_LOTE_SEPARACAO = 1001)";
    EXPECT_EQ(attempt(host.admin(), number), "");
    // A wrong password is refused there all the same; it is only not counted.
    EXPECT_THROW(tavro::hostdb::open(host.path(), {"OPERADOR", "Senha-Errada-1"}), DatabaseError);
    EXPECT_EQ(tavro::hostdb::loginWait(host.admin(), "OPERADOR"), std::chrono::milliseconds(0));

    EXPECT_EQ(tavro::hostdb::upgradeSchema(host.admin()).to, tavro::hostdb::kSchemaVersion);
    EXPECT_EQ(attempt(host.admin(), number), kNotADate);
    EXPECT_THROW(tavro::hostdb::open(host.path(), {"OPERADOR", "Senha-Errada-1"}), DatabaseError);
    EXPECT_EQ(tavro::hostdb::failedLogins(host.admin()).size(), 1u);
}

TEST(RefusedStatements, NumbersInDateColumnsThroughOracleSql) {
    tavro::test::HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    tavro::data::OracleConnection admin(host.admin());
    tavro::test::expectDateValueRules(admin);
}

} // namespace
