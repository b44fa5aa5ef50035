// The data layer on a real PostgreSQL server: values and field kinds, result names, rows changed,
// the server's errors read as the Oracle texts, statement-level rollback inside a transaction,
// lock waits between two connections, SET ROLE, and cursors open side by side. Each run works in
// a scratch database of its own, dropped at the end.

#include "DBTables.h"
#include "oracle_connection.h"
#include "pg_db.h"
#include "pg_hostdb.h"
#include "postgres_server.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tavro::data;
using tavro::test::adminUri;
using tavro::test::withDatabase;

namespace {

// The process id and a clock reading reduced to six digits keep two runs on one server apart.
// Roles belong to the whole server and not to one database, so the role name needs the suffix as
// much as the database name does.
const std::string kSuffix =
    std::to_string(::getpid()) + "_" +
    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
const std::string kDatabase = "h4_data_" + kSuffix;
// Its upper-case letters make the double quotes necessary in the SQL below: unquoted, PostgreSQL
// would fold the name to lower case and look for another role. The database name is all lower case
// and goes unquoted.
const std::string kReader = "H4_LEITOR_" + kSuffix; // a role without write rights

// Beside the host database schema: two tables with named keys.
const char* const kTables = R"SQL(
CREATE TABLE tavro_pcp.lote (
    id numeric(10) CONSTRAINT pk_lote PRIMARY KEY,
    nome varchar(10) NOT NULL CONSTRAINT uk_lote_nome UNIQUE,
    peso numeric(12, 3),
    data timestamp(0) without time zone,
    foto bytea);
CREATE TABLE tavro_pcp.item (
    id numeric(10) CONSTRAINT pk_item PRIMARY KEY,
    id_lote numeric(10) CONSTRAINT fk_item_lote REFERENCES tavro_pcp.lote,
    quantidade numeric(5, 2));
INSERT INTO tavro_pcp.lote VALUES (1, 'A', 10.5, '2024-05-01 10:20:30', NULL),
                                  (2, 'B', 3, NULL, '\x0102ff'),
                                  (3, 'C', NULL, '2024-05-03 00:00:00', NULL);
INSERT INTO tavro_pcp.item VALUES (10, 1, 1.5);
)SQL";

// Creates the scratch database once for the program and drops it (with the role) at the end.
class ScratchServer : public ::testing::Environment {
public:
    // Works over two connections, because a PostgreSQL session stays in one database: the first
    // creates the database and the role, the second fills the new database. With no admin address
    // it does nothing and leaves the failure to the SetUp of each fixture.
    void SetUp() override {
        if (adminUri().empty())
            return;
        auto admin = PgConnection::connect(adminUri());
        admin->exec("SET client_min_messages = warning");
        admin->exec("CREATE DATABASE " + kDatabase);
        admin->exec("DROP ROLE IF EXISTS \"" + kReader + "\"");
        admin->exec("CREATE ROLE \"" + kReader + "\" NOLOGIN");
        // Set before the scratch database is filled, so that a failure in the steps below still
        // lets TearDown drop the database and the role.
        created_ = true;
        auto scratch = PgConnection::connect(withDatabase(adminUri(), kDatabase));
        scratch->exec("SET client_min_messages = warning");
        // The order matters from here on: the tables of kTables go into schema tavro_pcp, which
        // must exist first, and the role must exist before it is given a password.
        tavro::hostdb::pg::createSchema(scratch->handle());
        tavro::hostdb::pg::setRolePassword(scratch->handle(), kReader, "segredo");
        scratch->exec(kTables);
        // GRANT ... ON ALL TABLES covers only the tables that exist when it runs, so it has to
        // follow kTables. A table created later would not be readable by the role.
        scratch->exec("GRANT USAGE ON SCHEMA tavro_pcp TO \"" + kReader +
                      "\"; GRANT SELECT ON ALL TABLES IN SCHEMA tavro_pcp TO \"" + kReader + "\"");
    }
    void TearDown() override {
        if (!created_)
            return;
        auto admin = PgConnection::connect(adminUri());
        // FORCE ends sessions still connected to the database, which would otherwise make the drop
        // fail. The database goes before the role, since PostgreSQL refuses to drop a role that
        // still holds privileges on objects somewhere.
        admin->exec("DROP DATABASE IF EXISTS " + kDatabase + " WITH (FORCE)");
        admin->exec("DROP ROLE IF EXISTS \"" + kReader + "\"");
    }

private:
    bool created_ = false;
};

// GoogleTest takes ownership of the environment and deletes it, hence the bare new. The variable
// exists only so that the registration runs during static initialization, before the tests start.
[[maybe_unused]] const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ScratchServer);

// A connection set up as the host sets one up.
std::unique_ptr<PgConnection> connect() {
    auto connection = PgConnection::connect(withDatabase(adminUri(), kDatabase));
    tavro::hostdb::pg::attach(connection->handle());
    return connection;
}

// Runs each test inside a transaction opened by SetUp and rolled back by TearDown. A test that
// begins or commits its own transaction, or works on another connection, first ends this one with
// ROLLBACK; whatever it then commits it has to remove itself, because the tests share the rows of
// one database.
class PostgresConnection : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body but still call TearDown,
        // which is why TearDown checks pg for null.
        if (adminUri().empty())
            FAIL() << "TAVRO_PG_ADMIN_URI is not set: run scripts/test.sh";
        pg = connect();
        pg->exec("BEGIN");
    }
    // Every test leaves the rows as it found them.
    void TearDown() override {
        if (pg && pg->inTransaction())
            pg->exec("ROLLBACK");
    }

    // One hand-written server statement with its parameters, as the translation hands them over.
    static TranslatedStatement statement(std::string sql, std::vector<std::string> parameters = {}) {
        return TranslatedStatement{std::move(sql), std::move(parameters)};
    }
    std::string scalar(const std::string& sql) {
        auto rows = pg->open(statement(sql), {});
        if (!rows->next())
            return "<none>";
        // Kept in a local variable because get_if returns pointers into it.
        const SqlValue value = rows->value(0);
        if (const auto* text = std::get_if<std::string>(&value))
            return *text;
        if (const auto* number = std::get_if<std::int64_t>(&value))
            return std::to_string(*number);
        return "<other>";
    }

    std::unique_ptr<PgConnection> pg;
};

TEST_F(PostgresConnection, ValuesArriveAsTheModuleReadsThem) {
    // The second list names the parameters in the order of $1, $2, $3, and the bindings are found
    // by name whatever the case. $2 is used twice with one value: ATE = 2 limits the rows to ids 1
    // and 2, so TOTAL is 2, and makes DOBRO 4.
    auto rows = pg->open(statement("SELECT id, nome, peso, data, foto, count(*) OVER () AS total, "
                                   "peso / 7 AS fracao, $1 AS eco, $2::numeric * 2 AS dobro, "
                                   "$3::text IS NULL AS vazio, 'x' AS \"Misto\", 'y' AS \"baixo\", "
                                   "date '2024-02-29' AS dia "
                                   "FROM tavro_pcp.lote WHERE id <= $2 ORDER BY id",
                                   {"ECO", "ATE", "VAZIO"}),
                         {{"eco", std::string("olá")}, {"ate", 2.0}, {"vazio", std::string()}});
    ASSERT_EQ(rows->columnCount(), 13);
    // The server reports lower-case names for unquoted columns, and these are expected in upper
    // case as Oracle gives them. A quoted alias keeps its spelling, even "baixo", which by its
    // letters alone looks like an unquoted name.
    const std::vector<std::string> names = {"ID",  "NOME",  "PESO",  "DATA",  "FOTO",  "TOTAL", "FRACAO",
                                            "ECO", "DOBRO", "VAZIO", "Misto", "baixo", "DIA"};
    // VAZIO is a boolean, which has no Oracle column type, so its declared type is empty; its
    // value is still read below as the integer 1.
    const std::vector<std::optional<std::string>> types = {
        "NUMBER",   "VARCHAR2", "NUMBER",     "DATE",     "BLOB",     "NUMBER", "NUMBER",
        "VARCHAR2", "NUMBER",   std::nullopt, "VARCHAR2", "VARCHAR2", "DATE"};
    for (int i = 0; i < rows->columnCount(); ++i) {
        EXPECT_EQ(rows->columnName(i), names[static_cast<std::size_t>(i)]);
        EXPECT_EQ(rows->columnDeclType(i), types[static_cast<std::size_t>(i)])
            << names[static_cast<std::size_t>(i)];
    }
    ASSERT_TRUE(rows->next());
    // Comparing two SqlValue objects also compares the kind they hold: an integral numeric must
    // arrive as a 64-bit integer, and a double 1.0 would not be equal. Hence 10.5 is expected as a
    // double but 1 and 4 as integers.
    EXPECT_EQ(rows->value(0), SqlValue(std::int64_t{1}));
    EXPECT_EQ(rows->value(1), SqlValue(std::string("A")));
    EXPECT_EQ(rows->value(2), SqlValue(10.5));
    EXPECT_EQ(rows->value(3), SqlValue(std::string("2024-05-01 10:20:30")));
    EXPECT_EQ(rows->value(4), SqlValue());
    EXPECT_EQ(rows->value(5), SqlValue(std::int64_t{2}));
    // PESO of the first row is 10.5, and 10.5 / 7 = 1.5. The quotient comes with many decimals and
    // is read as a double, so it is compared within a tolerance.
    EXPECT_NEAR(std::get<double>(rows->value(6)), 1.5, 1e-9);
    EXPECT_EQ(rows->value(7), SqlValue(std::string("olá")));
    EXPECT_EQ(rows->value(8), SqlValue(std::int64_t{4}));
    EXPECT_EQ(rows->value(9), SqlValue(std::int64_t{1})); // an empty text is NULL
    // A plain date gains a midnight time, since an Oracle DATE carries a time of day too.
    EXPECT_EQ(rows->value(12), SqlValue(std::string("2024-02-29 00:00:00")));
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->value(2), SqlValue(std::int64_t{3})); // 3.000 is integral
    EXPECT_EQ(rows->value(3), SqlValue());
    EXPECT_EQ(rows->value(4), SqlValue(Blob{{0x01, 0x02, 0xff}}));
    EXPECT_FALSE(rows->next());

    // SELECT *: the server's lower-case names read as Oracle names them.
    auto all = pg->open(statement("SELECT * FROM tavro_pcp.item"), {});
    ASSERT_EQ(all->columnCount(), 3);
    EXPECT_EQ(all->columnName(1), "ID_LOTE");
    EXPECT_EQ(all->columnDeclType(2), std::optional<std::string>("NUMBER"));

    // A parameter named by the statement but given no value is an error; it is not sent as NULL.
    EXPECT_THROW(pg->open(statement("SELECT $1::numeric", {"FALTA"}), {}), DatabaseError);
}

// Each translated text is prepared once per kind of its parameters and run again from there; a
// connection borrowed from the host takes what it prepared with it.
TEST_F(PostgresConnection, StatementsArePreparedOncePerParameterKinds) {
    pg->exec("ROLLBACK");
    auto host = connect();
    {
        // The borrowed connection uses the host's handle without owning it. The inner block ends
        // its life before the last checks, which look at what it left behind in the host's
        // session.
        auto borrowed = PgConnection::borrow(host->handle());
        const auto byId = statement("SELECT nome FROM tavro_pcp.lote WHERE id = $1", {"ID"});
        // Three runs with a double for the id share one prepared statement, so the count stays at
        // 1. The text "2" further down has another kind and adds a second one for the same SQL.
        for (double id : {1.0, 2.0, 3.0}) {
            auto rows = borrowed->open(byId, {{"id", id}});
            ASSERT_TRUE(rows->next());
        }
        EXPECT_EQ(borrowed->preparedCount(), 1u);
        auto rows = borrowed->open(byId, {{"id", std::string("2")}}); // a text: another signature
        ASSERT_TRUE(rows->next());
        EXPECT_EQ(rows->value(0), SqlValue(std::string("B")));
        EXPECT_EQ(borrowed->preparedCount(), 2u);
        // pg_prepared_statements lists only the statements of the session that asks, so the
        // question has to go through the host's own handle.
        PgResult onServer = pgQuery(host->handle(), "SELECT count(*) FROM pg_prepared_statements");
        EXPECT_STREQ(PQgetvalue(onServer.get(), 0, 0), "2");
    }
    PgResult left = pgQuery(host->handle(), "SELECT count(*) FROM pg_prepared_statements");
    EXPECT_STREQ(PQgetvalue(left.get(), 0, 0), "0");
    EXPECT_EQ(PQstatus(host->handle()), CONNECTION_OK); // the host's connection stays open
}

struct ErrorCase {
    const char* sql;
    const char* message;
};

// Runs each failing statement in the one transaction opened by SetUp and compares the whole
// message, so extra server detail would fail the test too. PostgreSQL itself refuses further work
// in a transaction after an error; the later cases can run only because each failure is undone on
// its own.
TEST_F(PostgresConnection, ServerErrorsReadAsTheOracleTexts) {
    // The messages follow from the rows in kTables. Item 10 refers to lote 1, so deleting or
    // renumbering that lote finds a child, while lote 99 is a missing parent. The name ABCDEFGHIJK
    // has 11 characters for a varchar(10), and numeric(12, 3) leaves nine digits before the point,
    // too few for 1e12. The last two cases show texts passed on unchanged: one that already is an
    // ORA message, and one with no Oracle form here.
    const ErrorCase cases[] = {
        {"INSERT INTO tavro_pcp.lote (id, nome) VALUES (1, 'Z')",
         "ORA-00001: unique constraint (TAVRO_PCP.PK_LOTE) violated"},
        {"INSERT INTO tavro_pcp.lote (id, nome) VALUES (9, 'A')",
         "ORA-00001: unique constraint (TAVRO_PCP.UK_LOTE_NOME) violated"},
        {"DELETE FROM tavro_pcp.lote WHERE id = 1",
         "ORA-02292: integrity constraint (TAVRO_PCP.FK_ITEM_LOTE) violated - child record found"},
        {"UPDATE tavro_pcp.lote SET id = 7 WHERE id = 1",
         "ORA-02292: integrity constraint (TAVRO_PCP.FK_ITEM_LOTE) violated - child record found"},
        {"INSERT INTO tavro_pcp.item (id, id_lote) VALUES (11, 99)",
         "ORA-02291: integrity constraint (TAVRO_PCP.FK_ITEM_LOTE) violated - parent key not found"},
        {"UPDATE tavro_pcp.item SET id_lote = 99",
         "ORA-02291: integrity constraint (TAVRO_PCP.FK_ITEM_LOTE) violated - parent key not found"},
        {"INSERT INTO tavro_pcp.lote (id) VALUES (9)",
         "ORA-01400: cannot insert NULL into (\"TAVRO_PCP\".\"LOTE\".\"NOME\")"},
        {"UPDATE tavro_pcp.lote SET nome = NULL WHERE id = 2",
         "ORA-01400: cannot insert NULL into (\"TAVRO_PCP\".\"LOTE\".\"NOME\")"},
        {"INSERT INTO tavro_pcp.lote (id, nome) VALUES (9, 'ABCDEFGHIJK')",
         "ORA-12899: value too large for column (maximum: 10)"},
        {"UPDATE tavro_pcp.lote SET peso = 1e12 WHERE id = 1",
         "ORA-01438: value larger than specified precision allowed for this column"},
        {"SELECT 1 / (id - 1) FROM tavro_pcp.lote", "ORA-01476: divisor is equal to zero"},
        {"DO $$BEGIN RAISE EXCEPTION 'ORA-01722: invalid number'; END$$", "ORA-01722: invalid number"},
        {"SELECT * FROM tavro_pcp.nenhuma", "relation \"tavro_pcp.nenhuma\" does not exist"},
    };
    for (const auto& c : cases) {
        try {
            pg->execute(statement(c.sql), {});
            ADD_FAILURE() << c.sql << " did not fail";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.sql;
        }
        EXPECT_TRUE(pg->inTransaction()) << c.sql; // the transaction goes on
    }
    // None of the failed inserts and deletes left a trace: the three rows of kTables are still
    // counted.
    EXPECT_EQ(scalar("SELECT count(*) FROM tavro_pcp.lote"), "3");

    // A role without the write right.
    pg->exec("SET ROLE \"" + kReader + "\"");
    try {
        pg->execute(statement("UPDATE tavro_pcp.lote SET peso = 1"), {});
        ADD_FAILURE() << "a reader wrote";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "ORA-01031: insufficient privileges");
    }
    // The role was taken before the failing UPDATE, so undoing that statement must not undo the
    // role.
    EXPECT_EQ(scalar("SELECT current_user"), kReader);
}

// A row another transaction holds is waited for up to the lock timeout, then refused as Oracle
// refuses a row locked elsewhere.
TEST_F(PostgresConnection, ALockedRowIsRefusedAfterTheLockTimeout) {
    // The fixture's transaction stays open, so this connection keeps the lock on row 1 until
    // TearDown.
    pg->execute(statement("UPDATE tavro_pcp.lote SET peso = 1 WHERE id = 1"), {});
    auto other = connect();
    // A short timeout keeps the test quick. Without any lock timeout the UPDATE below would wait
    // for as long as the first connection holds the row, which is in this same thread, and so
    // would never end.
    other->exec("SET lock_timeout = '150ms'");
    OracleConnection oracle(std::move(other));
    try {
        oracle.host().execute(statement("UPDATE tavro_pcp.lote SET peso = 2 WHERE id = $1", {"ID"}),
                              {{"id", 1.0}});
        ADD_FAILURE() << "the locked row was written";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(),
                     "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    }
    // Another row is free.
    EXPECT_EQ(oracle.host().execute(statement("UPDATE tavro_pcp.lote SET peso = peso WHERE id = 2"), {}), 1);
}

// In a transaction a failing statement undoes only itself; a block undoes all of its own.
TEST_F(PostgresConnection, AFailingStatementRollsBackOnlyItself) {
    // Ends the fixture's transaction so that the savepoint object below opens one of its own,
    // which its release() then commits.
    pg->exec("ROLLBACK");
    auto insert = statement("INSERT INTO tavro_pcp.lote (id, nome) VALUES ($1, $2)", {"ID", "NOME"});
    HostSavepoint transaction(*pg, "teste", HostSavepoint::Mode::Write);
    EXPECT_TRUE(pg->inTransaction());
    EXPECT_EQ(pg->execute(insert, {{"id", 4.0}, {"nome", std::string("D")}}), 1);
    // The name D is already taken by row 4, so the unique key refuses row 5. Row 4 must survive
    // this and row 6 must still go in.
    EXPECT_THROW(pg->execute(insert, {{"id", 5.0}, {"nome", std::string("D")}}), DatabaseError);
    EXPECT_EQ(pg->execute(insert, {{"id", 6.0}, {"nome", std::string("F")}}), 1);
    {
        // Nested in the open transaction. Leaving the block without release() undoes row 7 only,
        // which is why G is missing from the names read afterwards.
        HostSavepoint block(*pg, "bloco");
        pg->execute(insert, {{"id", 7.0}, {"nome", std::string("G")}});
        // not released: rolled back with what it did
    }
    transaction.release();
    EXPECT_FALSE(pg->inTransaction());
    EXPECT_EQ(scalar("SELECT string_agg(nome, ',' ORDER BY id) FROM tavro_pcp.lote"), "A,B,C,D,F");
    // The statement prepared inside the transaction is still there after it.
    EXPECT_EQ(pg->execute(statement("DELETE FROM tavro_pcp.lote WHERE id >= $1", {"ID"}), {{"id", 4.0}}), 2);
    EXPECT_EQ(pg->execute(insert, {{"id", 8.0}, {"nome", std::string("H")}}), 1);
    EXPECT_EQ(pg->execute(statement("DELETE FROM tavro_pcp.lote WHERE id >= $1", {"ID"}), {{"id", 4.0}}), 1);
    EXPECT_EQ(pg->preparedCount(), 3u); // the insert, the delete and the check
}

// The session's own savepoints, and its COMMIT, run as they are inside a transaction: the
// statement's savepoint never releases or outlives them.
TEST_F(PostgresConnection, TheSessionsOwnSavepointsHoldInsideATransaction) {
    // The test sends its own BEGIN, SAVEPOINT and COMMIT through execute(), the same way as
    // ordinary statements, so it must start with no transaction open.
    pg->exec("ROLLBACK");
    auto insert = statement("INSERT INTO tavro_pcp.lote (id, nome) VALUES ($1, $2)", {"ID", "NOME"});
    pg->execute(statement("BEGIN"), {});
    EXPECT_EQ(pg->execute(insert, {{"id", 4.0}, {"nome", std::string("D")}}), 1);
    pg->execute(statement("SAVEPOINT antes_do_e"), {});
    // If the savepoint wrapped around this insert were mishandled and took antes_do_e with it, the
    // ROLLBACK TO below would fail. As it is, E is undone and D, written before the savepoint,
    // stays.
    EXPECT_EQ(pg->execute(insert, {{"id", 5.0}, {"nome", std::string("E")}}), 1);
    pg->execute(statement("ROLLBACK TO SAVEPOINT antes_do_e"), {});
    EXPECT_EQ(pg->execute(insert, {{"id", 6.0}, {"nome", std::string("F")}}), 1);
    pg->execute(statement("COMMIT"), {});
    EXPECT_FALSE(pg->inTransaction());
    EXPECT_EQ(scalar("SELECT string_agg(nome, ',' ORDER BY id) FROM tavro_pcp.lote"), "A,B,C,D,F");
    // The COMMIT above made rows 4 and 6 permanent, so they are deleted by hand for the tests that
    // follow.
    EXPECT_EQ(pg->execute(statement("DELETE FROM tavro_pcp.lote WHERE id >= $1", {"ID"}), {{"id", 4.0}}), 2);
}

// Two queries read side by side while a change is written between them: each keeps the rows it
// was opened on.
TEST_F(PostgresConnection, TwoCursorsOpenWithAnUpdateBetweenThem) {
    auto byOrder = statement("SELECT id, peso FROM tavro_pcp.lote ORDER BY id");
    // Opened before the update, this cursor must go on showing row 3 with an empty peso, though it
    // has read only row 1 when the change is made. The second cursor, opened from the same
    // statement afterwards, shows 99: a session sees its own uncommitted changes.
    auto first = pg->open(byOrder, {});
    ASSERT_TRUE(first->next());
    EXPECT_EQ(pg->execute(statement("UPDATE tavro_pcp.lote SET peso = 99 WHERE id = 3"), {}), 1);
    auto second = pg->open(byOrder, {});
    ASSERT_TRUE(first->next());
    ASSERT_TRUE(first->next());
    EXPECT_EQ(first->value(1), SqlValue());
    ASSERT_TRUE(second->next());
    ASSERT_TRUE(second->next());
    ASSERT_TRUE(second->next());
    EXPECT_EQ(second->value(1), SqlValue(std::int64_t{99}));
    EXPECT_FALSE(first->next());
    EXPECT_FALSE(second->next());
}

// SET ROLE … IDENTIFIED BY: the server checks the answer to its challenge, the session takes the
// role; the password itself never reaches the server.
TEST_F(PostgresConnection, SetRoleTakesTheRoleOnlyWithItsPassword) {
    pg->exec("ROLLBACK");
    OracleConnection oracle(connect());
    // The reference points into the connection that oracle now owns and is valid only while oracle
    // lives. It gives access to the handle and the count of prepared statements.
    auto& host = static_cast<PgConnection&>(oracle.host());
    const std::string admin = [&] {
        PgResult user = pgQuery(host.handle(), "SELECT current_user");
        return std::string(PQgetvalue(user.get(), 0, 0));
    }();
    try {
        oracle.execute("SET ROLE " + kReader + " IDENTIFIED BY errada");
        ADD_FAILURE() << "a wrong password was taken";
    } catch (const DatabaseError& error) {
        // Only the code, nine characters long, is compared; the rest of the message is searched to
        // make sure it does not repeat the password.
        EXPECT_EQ(std::string(error.what()).substr(0, 9), "ORA-01979");
        EXPECT_EQ(std::string(error.what()).find("errada"), std::string::npos);
    }
    // What the server shows of the session (and would log of the failed statement) does not hold
    // the password.
    PgResult shown = pgQuery(pg->handle(), "SELECT query FROM pg_stat_activity WHERE pid = " +
                                               std::to_string(PQbackendPID(host.handle())));
    ASSERT_EQ(PQntuples(shown.get()), 1);
    EXPECT_EQ(std::string(PQgetvalue(shown.get(), 0, 0)).find("errada"), std::string::npos);
    PgResult still = pgQuery(host.handle(), "SELECT current_user");
    // After the wrong password the session still has the user it started with.
    EXPECT_EQ(std::string(PQgetvalue(still.get(), 0, 0)), admin);
    EXPECT_EQ(host.preparedCount(), 0u); // a text with a password is never kept

    // Same command with lower-case keywords and the password set in ScratchServer. The role name
    // goes unquoted, as Oracle text writes it, and must still reach the role whose name is in
    // upper case.
    oracle.execute("set role " + kReader + " identified by segredo");
    PgResult now = pgQuery(host.handle(), "SELECT current_user");
    EXPECT_EQ(std::string(PQgetvalue(now.get(), 0, 0)), kReader);
    EXPECT_EQ(host.preparedCount(), 0u);
}

TEST_F(PostgresConnection, TheCatalogReadsTheServerTables) {
    // Rolled back with the test.
    pg->exec("INSERT INTO sys.all_procedures VALUES "
             "('TAVRO', 'PKG_TESTE', 'ORIGEM', 'FUNCTION', 'tavro.tavro_pkg_teste_origem'), "
             "('TAVRO', NULL, 'PROC_TESTE', 'PROCEDURE', 'tavro.tavro_proc_teste')");
    const Catalog& catalog = pg->catalog();
    EXPECT_EQ(catalog.columnKind("TAVRO_PCP.LOTE", "PESO"), ColumnKind::Number);
    EXPECT_EQ(catalog.columnKind("TAVRO_PCP.LOTE", "DATA"), ColumnKind::Date);
    EXPECT_EQ(catalog.columnKind("TAVRO_PCP.LOTE", "NOME"), ColumnKind::Text);
    EXPECT_EQ(catalog.columnKind("TAVRO_PCP.LOTE", "FOTO"), ColumnKind::Blob);
    // A column or a table that does not exist gives Unknown and raises no error.
    EXPECT_EQ(catalog.columnKind("TAVRO_PCP.LOTE", "NADA"), ColumnKind::Unknown);
    EXPECT_EQ(catalog.columnKind("TAVRO.CLAUSULA_IN", "NUMERO"), ColumnKind::Number);
    EXPECT_EQ(catalog.columnKind("TAVRO_PCP.NENHUMA", "X"), ColumnKind::Unknown);
    const auto packaged = catalog.routine("TAVRO", "PKG_TESTE", "ORIGEM");
    ASSERT_TRUE(packaged);
    EXPECT_EQ(packaged->sqlName, "tavro.tavro_pkg_teste_origem");
    EXPECT_TRUE(packaged->isFunction);
    // An empty owner still finds the routine by package and name. For a stand-alone routine it is
    // the package that is passed empty, matching the NULL in its row.
    ASSERT_TRUE(catalog.routine("", "PKG_TESTE", "ORIGEM"));
    const auto standAlone = catalog.routine("TAVRO", "", "PROC_TESTE");
    ASSERT_TRUE(standAlone);
    EXPECT_FALSE(standAlone->isFunction);
    EXPECT_FALSE(catalog.routine("TAVRO", "PKG_TESTE", "NENHUMA"));
    // The catalog's lookups must not end the caller's transaction, not even after a search that
    // found nothing.
    EXPECT_TRUE(pg->inTransaction());
    // This table maps to pg_temp, PostgreSQL's alias for the session's own temporary schema,
    // instead of a schema named after its owner.
    EXPECT_EQ(pgTableOf("TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO"),
              std::make_pair(std::string("pg_temp"), std::string("inconsistencia_contabilizacao")));
}

// ---------------------------------------------------------------- the components on the server

class PostgresQuery : public ::testing::Test {
protected:
    void SetUp() override {
        if (adminUri().empty())
            FAIL() << "TAVRO_PG_ADMIN_URI is not set: run scripts/test.sh";
        host = connect();
        database = std::make_unique<TDatabase>();
        database->DatabaseName = "Data_Base";
        database->AttachPostgres(host->handle());
    }
    void TearDown() override {
        // An open transaction is rolled back while the component still exists; the component then
        // goes before the connection whose handle it uses.
        if (database && database->InTransaction())
            database->Rollback();
        database.reset();
    }
    static std::unique_ptr<TQuery> query(const QString& sql) {
        auto q = std::make_unique<TQuery>();
        q->DatabaseName = "Data_Base";
        q->SQL.SetText(sql);
        return q;
    }
    std::unique_ptr<PgConnection> host;
    std::unique_ptr<TDatabase> database;
};

TEST_F(PostgresQuery, AQueryWithParametersMakesTheFieldsOfItsColumns) {
    ASSERT_TRUE(database->Connected());
    EXPECT_EQ(database->PgHandle(), host->handle());
    // Handle() is null while a PostgreSQL connection is attached; PgHandle() gives the host's own
    // handle.
    EXPECT_EQ(database->Handle(), nullptr);
    // Each of the first three conditions picks one row: id 1, name B, and the date of row 3. The
    // cleared parameter is sent as NULL, and a comparison with NULL is never true, so the fourth
    // adds nothing and the count is 3.
    auto q = query("select l.id, l.nome, l.peso, l.data, l.foto from tavro_pcp.lote l\n"
                   "where l.id = :id or l.nome = :nome or l.data = :data or l.peso = :nada\n"
                   "order by l.id");
    q->ParamByName("id").SetAsFloat(1);
    q->ParamByName("nome").SetAsString("B");
    q->ParamByName("data").SetAsDateTime(QDateTime(QDate(2024, 5, 3), QTime(0, 0)));
    q->ParamByName("nada").Clear();
    q->Open();
    EXPECT_EQ(q->FieldNames(), QStringList({"ID", "NOME", "PESO", "DATA", "FOTO"}));
    EXPECT_EQ(q->FieldByName("ID").DataType(), TFieldType::ftFloat);
    EXPECT_EQ(q->FieldByName("NOME").DataType(), TFieldType::ftString);
    EXPECT_EQ(q->FieldByName("PESO").DataType(), TFieldType::ftFloat);
    EXPECT_EQ(q->FieldByName("DATA").DataType(), TFieldType::ftDateTime);
    EXPECT_EQ(q->FieldByName("FOTO").DataType(), TFieldType::ftBlob);
    EXPECT_EQ(q->RecordCount(), 3);
    q->First();
    EXPECT_DOUBLE_EQ(q->FieldByName("PESO").AsFloat(), 10.5);
    EXPECT_EQ(q->FieldByName("DATA").AsDateTime().toString("dd/MM/yyyy HH:mm:ss"), "01/05/2024 10:20:30");
    q->Next();
    EXPECT_EQ(q->FieldByName("NOME").AsString(), "B");
    EXPECT_TRUE(q->FieldByName("DATA").IsNull());
    // The length is given because the bytes are binary data, not a text to be measured up to a
    // zero byte.
    EXPECT_EQ(q->FieldByName("FOTO").Value().toByteArray(), QByteArray("\x01\x02\xff", 3));
    q->Next();
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 3);

    auto all = query("select * from tavro_pcp.item");
    all->Open();
    EXPECT_EQ(all->FieldNames(), QStringList({"ID", "ID_LOTE", "QUANTIDADE"}));
    EXPECT_DOUBLE_EQ(all->FieldByName("QUANTIDADE").AsFloat(), 1.5);
}

TEST_F(PostgresQuery, ExecSqlCountsTheRowsAndTransactionsGoThroughTheConnection) {
    database->StartTransaction();
    EXPECT_TRUE(database->InTransaction());
    auto update = query("update tavro_pcp.lote set peso = :peso where id <= :ate");
    update->ParamByName("peso").SetAsFloat(4);
    update->ParamByName("ate").SetAsInteger(2);
    update->ExecSQL();
    // Ids 1 and 2 satisfy the condition, so two rows are counted.
    EXPECT_EQ(update->RowsAffected(), 2);
    // A failing statement leaves the transaction and its earlier work in place.
    auto duplicate = query("insert into tavro_pcp.lote (id, nome) values (:id, 'A')");
    duplicate->ParamByName("id").SetAsInteger(9);
    EXPECT_THROW(duplicate->ExecSQL(), DatabaseError);
    EXPECT_TRUE(database->InTransaction());
    auto peso = query("select peso from tavro_pcp.lote where id = 2");
    peso->Open();
    EXPECT_DOUBLE_EQ(peso->FieldByName("PESO").AsFloat(), 4);
    peso->Close();
    database->Rollback();
    EXPECT_FALSE(database->InTransaction());
    // Opening the query again runs it again. After the rollback it reads 3, the value from
    // kTables, where the first opening inside the transaction read 4.
    peso->Open();
    EXPECT_DOUBLE_EQ(peso->FieldByName("PESO").AsFloat(), 3);

    // Two queries open at once, a change written between them.
    auto first = query("select id, peso from tavro_pcp.lote order by id");
    first->Open();
    auto change = query("update tavro_pcp.lote set peso = 7 where id = 3");
    // No transaction is open by now, so this change is committed at once.
    change->ExecSQL();
    auto second = query("select id, peso from tavro_pcp.lote order by id");
    second->Open();
    second->Last();
    EXPECT_DOUBLE_EQ(second->FieldByName("PESO").AsFloat(), 7);
    first->Last();
    EXPECT_EQ(first->FieldByName("ID").AsInteger(), 3);
    // Puts back the NULL that row 3 has in kTables. The change above was permanent, and other
    // tests, such as the one with two cursors, count on that NULL.
    change->SQL.SetText("update tavro_pcp.lote set peso = null where id = 3");
    change->ExecSQL();
    EXPECT_EQ(change->RowsAffected(), 1);
}

} // namespace
