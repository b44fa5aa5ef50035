/*
 * Exercises users and their connections on the PostgreSQL host database: logging in, what each
 * user may read and write, the messages of a failed open, and the state kept per session. The
 * tests create users on the administrator's connection, open connections as those users, and judge
 * the outcome by values read back or by the exact error text. The users are roles of the whole
 * server, so one that an earlier test created may already exist when a fresh database sets it up.
 * They all end with the same password for that reason.
 */
#include "pg_fixture.h"
#include "pg_hostdb.h"
#include "sql_errors.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace pg = tavro::hostdb::pg;
using tavro::data::DatabaseError;
using tavro::hostdb::Credentials;
using tavro::hostdb::UserRights;
using tavro::test::pgConnect;
using tavro::test::pgExec;
using tavro::test::pgScalar;
using tavro::test::PgTestDatabase;

namespace {

// Roles are shared by every database of the server: the names of this program's users are its own.
constexpr const char* kPassword = "Senha-Certa-7";

// Gives "" when the action throws no DatabaseError, so comparing with "" asserts success.
// Exceptions of other types pass through.
template <typename Action> std::string failure(Action action) {
    try {
        action();
    } catch (const DatabaseError& error) {
        return error.what();
    }
    return "";
}

// A missing value becomes "", so it cannot be told from an empty text.
std::string scalar(const pg::PgConnection& conn, const std::string& sql) {
    return pg::scalar(conn.handle(), sql).value_or("");
}

} // namespace

TEST(PgSession, UserLogsInWithTheRightPasswordOnly) {
    PgTestDatabase db;
    // The name is given in lower case, but the logins below use PGS_OPERADOR: user names are held
    // in upper case.
    pg::createUser(db.admin(), "pgs_operador", kPassword, "Operador", UserRights{}, {1, 2});

    // With the user left empty in the credentials, the name in the URI is the one that logs in.
    const pg::PgConnection conn = pg::open(db.uri("PGS_OPERADOR"), Credentials{"", kPassword});
    EXPECT_EQ(scalar(conn, "SELECT upper(session_user::text)"), "PGS_OPERADOR");
    // the user given replaces the URI's
    EXPECT_EQ(
        scalar(pg::open(db.uri("nobody"), Credentials{"PGS_OPERADOR", kPassword}), "SELECT session_user"),
        "PGS_OPERADOR");

    // A wrong password, an empty one and an unknown user must all give the same message, so it
    // does not tell whether the name exists.
    for (const Credentials& wrong :
         {Credentials{"PGS_OPERADOR", "Senha-Errada-9"}, Credentials{"PGS_OPERADOR", ""},
          Credentials{"PGS_NINGUEM", "Senha-Errada-9"}}) {
        SCOPED_TRACE(wrong.user + " / " + wrong.password);
        const std::string message = failure([&] { pg::open(db.uri(wrong.user), wrong); });
        EXPECT_EQ(message, "ORA-01017: invalid username/password; logon denied");
    }
    // A user the database has already is refused; the server's role keeps its password.
    EXPECT_EQ(failure([&] { pg::createUser(db.admin(), "PGS_OPERADOR", "Outra-9", "", UserRights{}, {}); }),
              "ORA-01920: user name 'PGS_OPERADOR' conflicts with another user or role name");
    // The refused call above carried another password; the first one still opening the connection
    // shows that it was not applied.
    EXPECT_NO_THROW(pg::open(db.uri("PGS_OPERADOR"), Credentials{"", kPassword}));
}

TEST(PgSession, SettingUpTheSameUserInTwoDatabasesAtOnceLosesNothing) {
    // Roles belong to the whole server: two databases' setups change the same role at the same
    // moment, as two plants' databases on one server or two test programs do.
    PgTestDatabase first, second;
    // Sized before the thread starts. Each thread writes only its own element and the vector does
    // not grow, so no lock is needed.
    std::vector<std::string> failures(2);
    // Each thread works on its own database's connection, because a libpq connection must not be
    // used by two threads at once. An exception that failure does not catch would end the program
    // if it left the second thread.
    auto setUp = [&](const PgTestDatabase& db, std::string& failed) {
        failed = failure([&] {
            pg::createUser(db.admin(), "pgs_partilhado", kPassword, "", UserRights{}, {1});
            // Even rounds set the other password and odd ones the right one, so the role keeps
            // changing while the other database's setup changes it too.
            for (int i = 0; i < 40; ++i)
                pg::setLoginPassword(db.admin(), "pgs_partilhado", i % 2 ? kPassword : "Outra-Senha-3");
            // Both threads finish with this same password, so whichever writes last leaves the
            // role with it. The upper-case spelling reaches the user created in lower case.
            pg::setLoginPassword(db.admin(), "PGS_PARTILHADO", kPassword);
        });
    };
    std::thread other([&] { setUp(second, failures[1]); });
    // Runs on the test's own thread while the other one is working, which is what makes the two
    // setups overlap.
    setUp(first, failures[0]);
    // The results may be read only after the join; before it the other thread could still be
    // writing its own.
    other.join();
    // Two empty strings: neither setup met a DatabaseError.
    EXPECT_EQ(failures, std::vector<std::string>(2));
    for (const PgTestDatabase* db : {&first, &second})
        EXPECT_NO_THROW(pg::open(db->uri("PGS_PARTILHADO"), Credentials{"", kPassword}));

    EXPECT_EQ(failure([&] { pg::setLoginPassword(first.admin(), "pgs_ninguem", kPassword); }),
              "ORA-01918: user 'PGS_NINGUEM' does not exist");
}

// Creates two users with different rights and checks that neither can write the business or user
// tables, whether as itself or, for the second, after switching to the application role.
TEST(PgSession, RightsBecomeGrants) {
    PgTestDatabase db;
    // These flags read back below as 001 in no_insert, no_update and no_delete, and those of the
    // second user as 000.
    pg::createUser(db.admin(), "pgs_direto", kPassword, "", UserRights{false, false, true, true}, {1});
    pg::createUser(db.admin(), "pgs_papel", kPassword, "", UserRights{false, false, false, false}, {1});
    pgExec(db.admin(),
           "INSERT INTO tavro_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'A'), (2, 'B')");
    EXPECT_EQ(pgScalar(db.admin(),
                       "SELECT string_agg(usuario || no_insert || no_update || no_delete, ',' ORDER BY 1) "
                       "FROM tavro.usuario"),
              "PGS_DIRETO001,PGS_PAPEL000");

    const pg::PgConnection direct = pg::open(db.uri("PGS_DIRETO"), Credentials{"", kPassword});
    const pg::PgConnection role = pg::open(db.uri("PGS_PAPEL"), Credentials{"", kPassword});
    const std::string update = "UPDATE tavro_fis.empresa SET nome_fantasia = 'x' WHERE codigo_empresa = 1";
    const std::string remove = "DELETE FROM tavro_fis.empresa WHERE codigo_empresa = 2";
    const std::string denied = "permission denied for table empresa";

    EXPECT_EQ(scalar(direct, "SELECT count(*) FROM tavro_fis.empresa"), "2");
    // Both companies can be read from the table itself, but this view lists only the one the user
    // was created with.
    EXPECT_EQ(scalar(direct, "SELECT string_agg(codigo_empresa::text, ',') FROM tavro.empresas_permitidas"),
              "1");
    // A user holds no write of its own, and the role grants what the module writes, nothing else.
    EXPECT_EQ(failure([&] { pg::exec(direct.handle(), update); }), denied);
    EXPECT_EQ(failure([&] { pg::exec(direct.handle(), remove); }), denied);
    EXPECT_EQ(failure([&] { pg::exec(direct.handle(), "UPDATE tavro.usuario SET no_delete = 0"); }),
              "permission denied for table usuario");
    EXPECT_EQ(failure([&] { pg::exec(direct.handle(), "SELECT * FROM sys.role_passwords"); }),
              "permission denied for table role_passwords");

    EXPECT_EQ(scalar(role, "SELECT count(*) FROM tavro_fis.empresa"), "2");
    EXPECT_EQ(failure([&] { pg::exec(role.handle(), update); }), denied);
    // From here on the connection's privileges are those of TAVRO_USER, and nothing switches back,
    // so the remaining checks on it test the role's grants. The session user stays PGS_PAPEL.
    pg::exec(role.handle(), "SET ROLE \"TAVRO_USER\"");
    EXPECT_EQ(failure([&] { pg::exec(role.handle(), update); }), denied);
    EXPECT_EQ(failure([&] { pg::exec(role.handle(), remove); }), denied);
    // The session's work table must stay writable after the switch; the empty message expected
    // here means that the insert went through.
    EXPECT_EQ(failure([&] { pg::exec(role.handle(), "INSERT INTO pg_temp.clausula_in (chave) VALUES (1)"); }),
              "");
    EXPECT_EQ(failure([&] { pg::exec(role.handle(), "DELETE FROM tavro.usuario_empresa"); }),
              "permission denied for table usuario_empresa");
    // Nor through the view of the permitted companies, by either kind of user.
    const std::string widen = "UPDATE tavro.empresas_permitidas SET codigo_empresa = 2";
    // A simple view can be updatable in PostgreSQL, and this change would turn the user's company
    // 1 into 2. The error names the view, so the statement is stopped there.
    EXPECT_EQ(failure([&] { pg::exec(role.handle(), widen); }),
              "permission denied for view empresas_permitidas");
    EXPECT_EQ(failure([&] { pg::exec(direct.handle(), widen); }),
              "permission denied for view empresas_permitidas");
}

// Makes open fail in three ways, at the server, at the database and at the schema, and keeps every
// message for the password check at the end.
TEST(PgSession, OpenNamesWhatIsWrong) {
    PgTestDatabase db;
    pg::createUser(db.admin(), "pgs_operador", kPassword, "", UserRights{}, {});
    const Credentials user{"PGS_OPERADOR", kPassword};

    std::vector<std::string> messages;
    // Nothing listens on port 1.
    messages.push_back(
        failure([&] { pg::open("postgresql://PGS_OPERADOR@127.0.0.1:1/" + db.name(), user); }));
    EXPECT_EQ(messages.back(), "cannot reach the database server at 127.0.0.1:1: Connection refused");

    // The process number keeps programs running at the same time from using the same database
    // name.
    const std::string missing = "t_" + std::to_string(::getpid()) + "_missing";
    messages.push_back(failure([&] { pg::open(tavro::test::pgUri(missing, "PGS_OPERADOR"), user); }));
    EXPECT_EQ(messages.back(), "database \"" + missing + "\" does not exist on the database server at " +
                                   tavro::test::pgServerAddress());

    // A database of the server without our schema.
    const std::string empty = "t_" + std::to_string(::getpid()) + "_empty";
    // A connection of its own, because a database is created and dropped from a session connected
    // to another one.
    PGconn* server = pgConnect(tavro::test::pgAdminUri());
    // Clears what an interrupted run with the same process number may have left, since CREATE
    // DATABASE fails if the name is taken.
    pgExec(server, "DROP DATABASE IF EXISTS " + empty + " WITH (FORCE)");
    pgExec(server, "CREATE DATABASE " + empty);
    // The role belongs to the server, so this user can log in to a database that never created it,
    // and open gets as far as noticing the absent schema.
    messages.push_back(failure([&] { pg::open(tavro::test::pgUri(empty, "PGS_OPERADOR"), user); }));
    // Dropped before the message is compared. FORCE ends sessions still connected, which would
    // otherwise make the drop fail.
    pgExec(server, "DROP DATABASE " + empty + " WITH (FORCE)");
    PQfinish(server);
    EXPECT_EQ(messages.back(), "database \"" + empty + "\" at " + tavro::test::pgServerAddress() +
                                   " has no host database schema (run tavro-sql --create)");

    // None of the messages may contain the password, even though each open was given it.
    for (const std::string& message : messages)
        EXPECT_EQ(message.find(kPassword), std::string::npos) << message;
}

TEST(PgSession, SessionSetupAndPrivateWorkTables) {
    PgTestDatabase db;
    pg::createUser(db.admin(), "pgs_operador", kPassword, "", UserRights{}, {});
    // Both connections belong to the same user, so the separation checked below is between
    // sessions and not between users.
    const pg::PgConnection first = pg::open(db.uri("PGS_OPERADOR"), Credentials{"", kPassword});
    const pg::PgConnection second = pg::open(db.uri("PGS_OPERADOR"), Credentials{"", kPassword});

    // current_setting raises an error for a name that was never set, so reading the tavro settings
    // also proves that opening defined them. The brackets make the two empty ones visible: no
    // fixed clock and no current company.
    EXPECT_EQ(
        scalar(first,
               "SELECT current_setting('client_encoding') || ' ' || current_setting('search_path') || ' ' || "
               "current_setting('lock_timeout') || ' ' || "
               "current_setting('DateStyle') || ' ' || current_setting('tavro.nls_date_format') || ' ' || "
               "current_setting('tavro.nls_numeric_characters') || ' ' || "
               "current_setting('tavro.clock_offset_seconds') || '[' || "
               "current_setting('tavro.fixed_clock') || '][' || "
               "current_setting('tavro.current_company') || ']'"),
        "UTF8 tavro_ora 5s ISO, DMY DD/MM/YYYY ,. 0[][]");

    // Each connection writes and sees only its own work rows.
    pg::exec(first.handle(), "INSERT INTO pg_temp.clausula_in (chave, numero, data, caracter) VALUES "
                             "(1, 10, '2026-03-10 08:00:00', 'a'), (1, 11, NULL, NULL)");
    pg::exec(first.handle(),
             "INSERT INTO pg_temp.tavro_session (name, c_value, n_value) VALUES ('x', 'y', 1)");
    pg::exec(first.handle(),
             "INSERT INTO pg_temp.inconsistencia_contabilizacao (codigo_empresa, data, chave, "
             "especie, documento, descricao_erro) VALUES (1, '2026-03-10', 'k', 'e', 'd', 'erro')");
    // Written under the same table name, but pg_temp stands for each session's own temporary
    // schema, so this row lands in another table than the first connection's.
    pg::exec(second.handle(), "INSERT INTO pg_temp.clausula_in (chave, numero) VALUES (2, 20)");
    EXPECT_EQ(
        scalar(first,
               "SELECT string_agg(chave || ':' || numero, ',' ORDER BY numero) FROM pg_temp.clausula_in"),
        "1:10,1:11");
    EXPECT_EQ(scalar(second, "SELECT string_agg(chave || ':' || numero, ',') FROM pg_temp.clausula_in"),
              "2:20");
    EXPECT_EQ(scalar(second, "SELECT count(*) FROM pg_temp.tavro_session"), "0");
    EXPECT_EQ(scalar(second, "SELECT count(*) FROM pg_temp.inconsistencia_contabilizacao"), "0");

    // Attaching again keeps the session's state and rows; the clock settings are the connection's.
    pg::setServerClockFixed(first.handle(), "2026-03-10 08:30:00");
    pg::setServerClockOffset(first.handle(), -3600);
    // The false argument makes the value last for the session and not just for the current
    // transaction.
    pg::exec(first.handle(), "SELECT set_config('tavro.current_company', '2', false)");
    // The values set just before must survive this call. The text expected below ends in "2 2":
    // the company, then the two work rows inserted earlier.
    pg::attach(first.handle());
    EXPECT_EQ(scalar(first, "SELECT current_setting('tavro.fixed_clock') || ' ' || "
                            "current_setting('tavro.clock_offset_seconds') || ' ' || "
                            "current_setting('tavro.current_company') || ' ' || (SELECT count(*) FROM "
                            "pg_temp.clausula_in)"),
              "2026-03-10 08:30:00 -3600 2 2");
    // The second connection still has its initial clock, an empty fixed time and offset 0.
    EXPECT_EQ(scalar(second, "SELECT current_setting('tavro.fixed_clock') || '|' || "
                             "current_setting('tavro.clock_offset_seconds')"),
              "|0");
    EXPECT_EQ(failure([&] { pg::setServerClockFixed(first.handle(), "10/03/2026"); }),
              "server clock: \"10/03/2026\" is not a date-time YYYY-MM-DD HH:MM:SS");
    // Passing no value removes the fixed time: the setting remains defined and reads as an empty
    // text.
    pg::setServerClockFixed(first.handle(), std::nullopt);
    EXPECT_EQ(scalar(first, "SELECT current_setting('tavro.fixed_clock')"), "");
}
