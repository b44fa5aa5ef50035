// Sessions of the host database: login, role, rights, the private work tables and state of each
// connection, the accounting integration's pending inconsistencies and the server clock.

#include "host_fixture.h"
#include "hostdb.h"
#include "session.h"
#include "sqlite_db.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <string>

namespace {

using tavro::data::Connection;
using tavro::data::DatabaseError;
using tavro::data::SqlValue;
using tavro::data::Statement;
using tavro::test::HostFixture;

// Runs the SQL and returns the first column of its first row. No row gives an empty SqlValue, the
// same value the tests expect for SQL NULL, so callers cannot tell the two apart.
SqlValue scalar(sqlite3* db, const std::string& sql, const SqlValue& bound = {}) {
    Statement statement(db, sql);
    // Only parameter 1 is ever bound. Any further placeholder would stay unbound, which SQLite
    // reads as NULL.
    if (statement.parameterCount() > 0)
        statement.bind(1, bound);
    if (!statement.step())
        return {};
    return statement.column(0);
}

// The whole name goes inside one pair of double quotes because the dot is part of the table name:
// "TAVRO.NOTA" is a single identifier, not a schema and a table.
std::int64_t count(sqlite3* db, const std::string& table) {
    return std::get<std::int64_t>(scalar(db, "SELECT count(*) FROM \"" + table + "\""));
}

// The message of the error the statement raises ("" when it succeeds).
std::string errorOf(sqlite3* db, const std::string& sql) {
    // The handle must outlive the borrowed Connection, as the tests go on using it after this
    // call.
    try {
        Connection::borrow(db).exec(sql);
    } catch (const DatabaseError& error) {
        return error.what();
    }
    return "";
}

// Same result for calls made through the C++ interface. Only DatabaseError becomes text; another
// exception type escapes and fails the test.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const DatabaseError& error) {
        return error.what();
    }
    return "";
}

class SessionTest : public ::testing::Test {
protected:
    // googletest builds a new fixture object for each test, so this is constructed anew every
    // time. As a base class member it also outlives the connection held by AccountingTest.
    HostFixture host;
};

TEST_F(SessionTest, LogInChecksThePasswordAndNamesAreCaseInsensitive) {
    // The name is given in lower case, yet both the session and ora_user() report it in upper
    // case.
    Connection operador = tavro::hostdb::open(host.path(), {"operador", host.password("OPERADOR")});
    EXPECT_EQ(tavro::hostdb::sessionUser(operador.handle()), "OPERADOR");
    EXPECT_EQ(scalar(operador.handle(), "SELECT ora_user()"), SqlValue{std::string("OPERADOR")});

    // Appending a character guarantees a mismatch whatever password the fixture chose.
    const std::string wrong = host.password("OPERADOR") + "x";
    const std::string denied = "ORA-01017: invalid username/password; logon denied";
    EXPECT_EQ(errorOf([&] { tavro::hostdb::open(host.path(), {"OPERADOR", wrong}); }), denied);
    // A password that is valid for another user must still fail, which requires the fixture to
    // give the two users different passwords.
    EXPECT_EQ(errorOf([&] {
                  tavro::hostdb::open(host.path(), {"OPERADOR", host.password("CONSULTA")});
              }),
              denied);
    // An unknown user and empty credentials get the same message as a wrong password, so the error
    // does not reveal which names exist.
    EXPECT_EQ(errorOf([&] { tavro::hostdb::open(host.path(), {"NINGUEM", wrong}); }), denied);
    EXPECT_EQ(errorOf([&] { tavro::hostdb::open(host.path(), {"", ""}); }), denied);
    // For a missing database only the presence of an error is checked, not its wording.
    EXPECT_NE(errorOf([&] { tavro::hostdb::open(host.path() + ".nao-existe", {"OPERADOR", wrong}); }), "");

    // Only salted digests are kept: the same password gives different digests.
    tavro::hostdb::createUser(host.admin(), "GEMEO", host.password("OPERADOR"), "", {}, {});
    // Expecting 2 covers both users: a missing row or two equal digests would bring the distinct
    // count down to 1.
    const std::string digests = R"(SELECT count(DISTINCT PASSWORD_HASH) FROM "SYS.DBA_USERS"
                                    WHERE USERNAME IN ('OPERADOR', 'GEMEO'))";
    EXPECT_EQ(scalar(host.admin(), digests), SqlValue{std::int64_t{2}});
    // Looks for the plain password in the digest column, where it must not be found.
    EXPECT_EQ(scalar(host.admin(), R"(SELECT count(*) FROM "SYS.DBA_USERS" WHERE PASSWORD_HASH = ?)",
                     host.password("OPERADOR")),
              SqlValue{std::int64_t{0}});
    // The new name is folded to upper case before the conflict check, as the name in the message
    // shows.
    EXPECT_EQ(errorOf([&] { tavro::hostdb::createUser(host.admin(), "gemeo", "x", "", {}, {}); }),
              "ORA-01920: user name 'GEMEO' conflicts with another user or role name");
}

TEST_F(SessionTest, SetRoleNeedsTheRolePassword) {
    Connection db = host.connect();
    const auto* session = tavro::hostdb::findSession(db.handle());
    // ASSERT stops the test here, since the pointer is dereferenced below.
    ASSERT_NE(session, nullptr);

    EXPECT_EQ(errorOf(db.handle(), "SELECT ora_set_role('TAVRO_USER', 'errada')"),
              "ORA-01979: missing or invalid password for role 'TAVRO_USER'");
    EXPECT_EQ(errorOf(db.handle(), "SELECT ora_set_role('TAVRO_USER')"),
              "ORA-01979: missing or invalid password for role 'TAVRO_USER'");
    EXPECT_EQ(errorOf(db.handle(), "SELECT ora_set_role('OUTRO_PAPEL', 'x')"),
              "ORA-01919: role 'OUTRO_PAPEL' does not exist");
    // None of the three refused calls may leave a role enabled.
    EXPECT_TRUE(session->enabledRoles.empty());

    Statement setRole(db.handle(), "SELECT ora_set_role('TAVRO_USER', ?)");
    setRole.bind(1, host.rolePassword());
    // Preparing and binding do not call the function; it runs only when the statement is stepped.
    setRole.step();
    // The pointer was obtained before the role was set, so it must refer to the live session and
    // not to a snapshot.
    EXPECT_EQ(session->enabledRoles, std::set<std::string>{"TAVRO_USER"});
}

TEST_F(SessionTest, RightsFollowTheUsersRow) {
    Connection operador = host.connect("OPERADOR");
    Connection consulta = host.connect("CONSULTA");
    // Joins the three flags in the order insert, update, delete, where 1 means forbidden: "001"
    // refuses only deletes.
    const std::string rights =
        "SELECT ora_concat(tavro_pkg_tavro_get_no_insert(), tavro_pkg_tavro_get_no_update(), "
        "tavro_pkg_tavro_get_no_delete())";
    EXPECT_EQ(scalar(operador.handle(), rights), SqlValue{std::string("000")});
    EXPECT_EQ(scalar(consulta.handle(), rights), SqlValue{std::string("111")});
    // A SELECT without FROM always yields one row, so the empty value here is a NULL flag and not
    // a missing row.
    EXPECT_EQ(scalar(host.admin(), "SELECT tavro_pkg_tavro_get_no_update()"), SqlValue{});

    // The trigger runs once per row to be deleted, so the table needs rows for the right to be
    // checked at all. NO_DELETE changes while OPERADOR is already connected.
    Connection::borrow(host.admin())
        .exec(R"(UPDATE "TAVRO.USUARIO" SET NO_DELETE = 1 WHERE USUARIO = 'OPERADOR';
                 CREATE TABLE "TAVRO.NOTA" (ID NUMBER PRIMARY KEY);
                 CREATE TRIGGER "TAVRO.TRG_NOTA_BD" BEFORE DELETE ON "TAVRO.NOTA"
                 BEGIN SELECT tavro_require_right('DELETE'); END;
                 INSERT INTO "TAVRO.NOTA" VALUES (1), (2);)");
    // The open connection sees the new flag without logging in again.
    EXPECT_EQ(scalar(operador.handle(), rights), SqlValue{std::string("001")});
    EXPECT_EQ(errorOf(operador.handle(), R"(DELETE FROM "TAVRO.NOTA" WHERE ID = 1)"),
              "ORA-01031: insufficient privileges");
    // The refused delete must leave both rows in place.
    EXPECT_EQ(count(operador.handle(), "TAVRO.NOTA"), 2);
    EXPECT_EQ(errorOf(consulta.handle(), "SELECT tavro_require_right('INSERT')"),
              "ORA-01031: insufficient privileges");
    // Each action is judged by its own flag: with "001", UPDATE still passes.
    EXPECT_EQ(errorOf(operador.handle(), "SELECT tavro_require_right('UPDATE')"), "");
    // Removes row 1 only; row 2 stays for the deletes that CONSULTA tries below.
    EXPECT_EQ(errorOf(host.admin(), R"(DELETE FROM "TAVRO.NOTA" WHERE ID = 1)"), "");

    // A user without a row in TAVRO.USUARIO has every application right; the write privilege still
    // comes from the role (CONSULTA holds none directly).
    Connection::borrow(host.admin()).exec(R"(DELETE FROM "TAVRO.USUARIO" WHERE USUARIO = 'CONSULTA')");
    EXPECT_EQ(scalar(consulta.handle(), rights), SqlValue{});
    // The message is the same as before but the cause differs: the flags no longer forbid
    // anything, so the missing table privilege is what stops the delete.
    EXPECT_EQ(errorOf(consulta.handle(), R"(DELETE FROM "TAVRO.NOTA")"),
              "ORA-01031: insufficient privileges");
    // (The role grants the module's writes only; here the administrator grants it this table's too.)
    Connection::borrow(host.admin())
        .exec(R"(INSERT INTO "SYS.DBA_TAB_PRIVS" (GRANTEE, PRIVILEGE, TABLE_NAME, COLUMN_NAME)
                 VALUES ('TAVRO_USER', 'DELETE', 'TAVRO.NOTA', '*'))");
    Statement setRole(consulta.handle(), "SELECT ora_set_role('TAVRO_USER', ?)");
    setRole.bind(1, host.rolePassword());
    setRole.step();
    EXPECT_EQ(errorOf(consulta.handle(), R"(DELETE FROM "TAVRO.NOTA")"), "");
}

TEST_F(SessionTest, WorkTablesCompanyAndPermittedCompaniesArePrivateToEachConnection) {
    // Two connections of the same user show that the separation is by connection and not by user.
    Connection a = host.connect("OPERADOR");
    Connection b = host.connect("OPERADOR");
    Connection c = host.connect("CONSULTA");

    Connection::borrow(a.handle())
        .exec(R"(INSERT INTO "TAVRO.CLAUSULA_IN" (CHAVE, CARACTER) VALUES (1, 'A'), (1, 'F');
                 INSERT INTO "TAVRO.TAVRO_SESSION" (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*LANGUAGE', '1', 1);
                 INSERT INTO "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO" (CHAVE) VALUES ('1');
                 SELECT tavro_pkg_tavro_set_empresa('2');)");
    // If the table were shared, this delete would remove the row just inserted through the first
    // connection.
    Connection::borrow(b.handle()).exec(R"(DELETE FROM "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO")");

    EXPECT_EQ(count(a.handle(), "TAVRO.CLAUSULA_IN"), 2);
    EXPECT_EQ(count(a.handle(), "TAVRO.TAVRO_SESSION"), 1);
    EXPECT_EQ(count(a.handle(), "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 1);
    // The company was set as the text '2' and comes back as an integer.
    EXPECT_EQ(scalar(a.handle(), "SELECT tavro_pkg_tavro_get_empresa()"), SqlValue{std::int64_t{2}});
    EXPECT_EQ(count(b.handle(), "TAVRO.CLAUSULA_IN"), 0);
    EXPECT_EQ(count(b.handle(), "TAVRO.TAVRO_SESSION"), 0);
    EXPECT_EQ(scalar(b.handle(), "SELECT tavro_pkg_tavro_get_empresa()"), SqlValue{});

    // The inner ORDER BY is there to give group_concat its rows in code order, so the text can be
    // compared directly.
    auto permitted = [](sqlite3* db) {
        return scalar(db, R"(SELECT group_concat(CODIGO_EMPRESA, ',') FROM
                             (SELECT CODIGO_EMPRESA FROM "TAVRO.EMPRESAS_PERMITIDAS" ORDER BY 1))");
    };
    // Choosing company 2 does not narrow the list: it still holds both companies permitted to the
    // user.
    EXPECT_EQ(permitted(a.handle()), SqlValue{std::string("1,2")});
    EXPECT_EQ(permitted(c.handle()), SqlValue{std::string("1")});

    // Attaching again changes the user and keeps the connection's work rows.
    tavro::hostdb::attach(a.handle(), "consulta");
    EXPECT_EQ(tavro::hostdb::sessionUser(a.handle()), "CONSULTA");
    EXPECT_EQ(count(a.handle(), "TAVRO.CLAUSULA_IN"), 2);
    // The permitted companies follow the new user, although the work rows stayed.
    EXPECT_EQ(permitted(a.handle()), SqlValue{std::string("1")});
}

TEST_F(SessionTest, NlsParametersAreRestoredBySetNlsParameters) {
    Connection db = host.connect();
    // Session fields are written directly, and the next statement on this connection must already
    // use them.
    auto* session = tavro::hostdb::findSession(db.handle());
    session->dateFormat = "YYYY/MM/DD";
    session->numericCharacters = ".,";
    // Converting 1.5 to text takes the first of the numericCharacters as the decimal sign, here a
    // point.
    EXPECT_EQ(scalar(db.handle(), "SELECT ora_concat(ora_to_char('2026-12-15 00:00:00'), ' ', 1.5)"),
              SqlValue{std::string("2026/12/15 1.5")});

    Connection::borrow(db.handle()).exec("SELECT tavro_set_nls_parameters()");
    // The same query now gives day/month/year and a decimal comma.
    EXPECT_EQ(scalar(db.handle(), "SELECT ora_concat(ora_to_char('2026-12-15 00:00:00'), ' ', 1.5)"),
              SqlValue{std::string("15/12/2026 1,5")});
    EXPECT_EQ(session->language, "BRAZILIAN PORTUGUESE");
}

// The accounting integration as the business triggers use it, on a small lot table of its own.
class AccountingTest : public SessionTest {
protected:
    // Builds a table whose trigger reports each change of LIMITE, with the old and new values, to
    // the online accounting. The trigger fires only when an UPDATE names that column. The clock is
    // then fixed so that the recorded date is known in advance.
    void SetUp() override {
        Connection::borrow(host.admin())
            .exec(
                R"(CREATE TABLE "TAVRO_PCP.LOTE_TESTE" (ID NUMBER PRIMARY KEY, EMPRESA NUMBER, LIMITE NUMBER);
                     CREATE TRIGGER "TAVRO_PCP.TRG_LOTE_TESTE_CTB" BEFORE UPDATE OF LIMITE ON "TAVRO_PCP.LOTE_TESTE"
                     BEGIN
                         SELECT tavro_fis_ctb_online_lote(NEW.ID, NEW.EMPRESA, OLD.LIMITE, NEW.LIMITE);
                     END;
                     INSERT INTO "TAVRO_PCP.LOTE_TESTE" VALUES (123, 2, 1000.5), (124, 2, 50);)");
        db = host.connect();
        tavro::hostdb::setServerClockFixed(db.handle(), "2026-12-15 10:30:00");
    }

    // The limit is pasted into the SQL as text, so it must be a valid numeric literal such as
    // "900". Returns the error text, or "" if the update went through.
    std::string changeLimit(int lot, const std::string& limit) {
        return errorOf(db.handle(), "UPDATE \"TAVRO_PCP.LOTE_TESTE\" SET LIMITE = " + limit +
                                        " WHERE ID = " + std::to_string(lot));
    }
    // Must read through db itself, because every connection has its own copy of this table.
    std::int64_t recorded() { return count(db.handle(), "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO"); }
    void run(const char* routine) {
        Connection::borrow(db.handle()).exec(std::string("SELECT ") + routine + "()");
    }

    // kGrava writes the pending inconsistencies to the table and empties the list; kZera empties
    // the list without writing anything.
    static constexpr const char* kGrava = "tavro_fis_pkg_inconsistencia_contabil_grava_inconsistencia";
    static constexpr const char* kZera = "tavro_fis_pkg_inconsistencia_contabil_zera_inconsistencia";
    // Assigned in SetUp; it holds no opened connection before that.
    Connection db;
};

TEST_F(AccountingTest, ChangeIsRejectedAndTheInconsistencyWaitsUntilRecorded) {
    // The pending inconsistency outlives the rollback of the failing statement and transaction.
    Connection::borrow(db.handle()).exec("BEGIN");
    EXPECT_EQ(changeLimit(123, "900"),
              "ORA-20901: CTB_ONLINE: operação rejeitada pela contabilização online; há "
              "inconsistências contábeis pendentes.");
    Connection::borrow(db.handle()).exec("ROLLBACK");
    // The limit keeps its original value, since the error aborted the update.
    EXPECT_EQ(scalar(db.handle(), R"(SELECT LIMITE FROM "TAVRO_PCP.LOTE_TESTE" WHERE ID = 123)"),
              SqlValue{1000.5});
    // A rejection only queues the inconsistency; no row appears until kGrava runs.
    EXPECT_EQ(recorded(), 0);

    run(kGrava);
    Statement row(db.handle(), R"(SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO
                                  FROM "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO")");
    // The column checks below need a current row, so the test stops if there is none.
    ASSERT_TRUE(row.step());
    EXPECT_EQ(row.column(0), SqlValue{std::int64_t{2}});
    // Matches the instant fixed in SetUp.
    EXPECT_EQ(row.column(1), SqlValue{std::string("2026-12-15 10:30:00")});
    EXPECT_EQ(row.column(2), SqlValue{std::string("123")});
    EXPECT_EQ(row.column(3), SqlValue{std::string("LOTE PRODUÇÃO")});
    EXPECT_EQ(row.column(4), SqlValue{std::string("123")});
    const std::string description = std::get<std::string>(row.column(5));
    // The old limit 1000.5 is written with a decimal comma. Searching for fragments leaves the
    // rest of the wording free to change.
    EXPECT_NE(description.find("1000,5"), std::string::npos) << description;
    EXPECT_NE(description.find("900"), std::string::npos) << description;
    // One rejected update gives exactly one row.
    EXPECT_FALSE(row.step());

    // Recorded once: the pending list is empty afterwards.
    run(kGrava);
    // A list that was not emptied by the first call would make this 2.
    EXPECT_EQ(recorded(), 1);

    // Another connection neither queues nor sees this session's inconsistencies.
    Connection other = host.connect();
    Connection::borrow(other.handle()).exec(std::string("SELECT ") + kGrava + "()");
    EXPECT_EQ(count(other.handle(), "TAVRO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0);
}

TEST_F(AccountingTest, ZeraDropsThePendingInconsistencies) {
    // Both directions are rejected: 123 goes down from 1000.5 to 900, and 124 goes up from 50 to
    // 60.
    EXPECT_NE(changeLimit(123, "900"), "");
    EXPECT_NE(changeLimit(124, "60"), "");
    run(kZera);
    run(kGrava);
    EXPECT_EQ(recorded(), 0);

    // Repeats the same two changes without kZera. The 2 rows that follow show that the earlier 0
    // came from dropping the list, and that several inconsistencies can wait together.
    EXPECT_NE(changeLimit(123, "900"), "");
    EXPECT_NE(changeLimit(124, "60"), "");
    run(kGrava);
    EXPECT_EQ(recorded(), 2);
}

TEST_F(SessionTest, ServerClockOffsetAndFixedInstantArePerConnection) {
    Connection a = host.connect();
    Connection b = host.connect();
    auto sysdate = [](sqlite3* db) { return std::get<std::string>(scalar(db, "SELECT ora_sysdate()")); };

    tavro::hostdb::setServerClockFixed(a.handle(), "2026-12-31 23:30:00");
    EXPECT_EQ(sysdate(a.handle()), "2026-12-31 23:30:00");
    // The offset also applies to a fixed instant: 23:30 plus 3600 seconds crosses into the next
    // year.
    tavro::hostdb::setServerClockOffset(a.handle(), 3600);
    EXPECT_EQ(sysdate(a.handle()), "2027-01-01 00:30:00");
    // A new offset replaces the old one. 23:30 minus 4 hours is 19:30; added to the earlier hour
    // it would have been 20:30.
    tavro::hostdb::setServerClockOffset(a.handle(), -4 * 3600);
    EXPECT_EQ(sysdate(a.handle()), "2026-12-31 19:30:00");
    // The fixed instant must be in the ISO form used above; a day-first date is refused.
    EXPECT_NE(errorOf([&] { tavro::hostdb::setServerClockFixed(a.handle(), "31/12/2026"); }), "");

    // Back on the real clock, shifted by a day; the other connection keeps the real clock.
    tavro::hostdb::setServerClockFixed(a.handle(), std::nullopt);
    tavro::hostdb::setServerClockOffset(a.handle(), -86400);
    // Negative when the given time lies in the past. The text is parsed as local time, so
    // ora_sysdate() has to return local time as well.
    auto secondsFromNow = [](const std::string& iso) {
        return QDateTime::currentDateTime().secsTo(
            QDateTime::fromString(QString::fromStdString(iso), "yyyy-MM-dd HH:mm:ss"));
    };
    // Five seconds of tolerance absorb the time between reading the two clocks.
    EXPECT_NEAR(static_cast<double>(secondsFromNow(sysdate(a.handle()))), -86400.0, 5.0);
    EXPECT_NEAR(static_cast<double>(secondsFromNow(sysdate(b.handle()))), 0.0, 5.0);
}

TEST_F(SessionTest, EveryCatalogRoutineIsAFunctionOfTheConnection) {
    Connection db = host.connect();
    Statement catalog(db.handle(),
                      R"(SELECT P.SQL_NAME, P.OWNER, coalesce(P.OBJECT_NAME, ''), P.PROCEDURE_NAME,
                                             (SELECT count(*) FROM pragma_function_list F WHERE F.name = P.SQL_NAME)
                                      FROM "SYS.ALL_PROCEDURES" P ORDER BY 1)");
    // std::get throws on a NULL column, which is why the query turns a missing OBJECT_NAME into
    // ''.
    auto textAt = [&](int i) {
        const SqlValue value = catalog.column(i);
        return std::get<std::string>(value);
    };
    int routines = 0;
    while (catalog.step()) {
        ++routines;
        const std::string sqlName = textAt(0);
        const std::string package = textAt(2);
        // Owner A, package B and procedure C give A_B_C; without a package the name is A_C.
        const std::string expectedName = textAt(1) + "_" + (package.empty() ? "" : package + "_") + textAt(3);
        EXPECT_EQ(QString::fromStdString(sqlName).toUpper().toStdString(), expectedName);
        EXPECT_EQ(catalog.column(4), SqlValue{std::int64_t{1}}) << sqlName;
    }
    // Guards against an empty or shortened catalog, for which the loop would pass without checking
    // enough. Adding a routine to the catalog means changing this number.
    EXPECT_EQ(routines, 10);
}

// Needs no host fixture: attach gives a session to a plain in-memory connection, and closing that
// connection must remove it.
TEST(SessionLifetime, TheSessionEndsWithItsConnection) {
    sqlite3* handle = nullptr;
    {
        Connection db = Connection::open(":memory:", true);
        handle = db.handle();
        tavro::hostdb::attach(handle, "sys");
        EXPECT_EQ(tavro::hostdb::sessionUser(handle), "SYS");
    }
    // The connection is already closed, so these lookups may use the handle only as a key and must
    // not pass it to SQLite.
    EXPECT_EQ(tavro::hostdb::findSession(handle), nullptr);
    EXPECT_EQ(tavro::hostdb::sessionUser(handle), "");
}

} // namespace
