// The server's login guard (tavro_login_guard, loaded by the test cluster when scripts/test.sh
// gives it TAVRO_PG_LIBRARY_DIR): password failures counted per login name across every client
// process, the wait after five, a correct login clearing the count, and the log of failures that
// only the administrator reads, through tavro-sql --failed-logins.

#include "console_outcome.h"
#include "pg_fixture.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tavro::test::runConsole;

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

Connection connect(const std::string& uri) {
    return {PQconnectdb(uri.c_str()), &PQfinish};
}

bool guardLoaded(PGconn* admin) {
    return tavro::test::pgScalar(admin, "SELECT current_setting('shared_preload_libraries')")
               .find("tavro_login_guard") != std::string::npos;
}

// The lines of --failed-logins for one user: its columns after the name.
std::vector<std::vector<std::string>> linesOf(const std::string& listing, const std::string& user) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> columns;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t'))
            columns.push_back(field);
        if (!columns.empty() && columns.front() == user)
            lines.push_back(columns);
    }
    return lines;
}

class LoginGuard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!guardLoaded(db.admin())) {
            if (std::getenv("TAVRO_PG_LIBRARY_DIR"))
                FAIL() << "the test cluster was started with TAVRO_PG_LIBRARY_DIR but does not load "
                          "tavro_login_guard";
            GTEST_SKIP() << "the test cluster does not load tavro_login_guard (scripts/test.sh loads it)";
        }
        // Login names belong to the whole server and the count to the server's memory: a name of
        // this process's own.
        user = "GUARD_" + std::to_string(::getpid());
        tavro::test::pgExec(db.admin(), "DROP ROLE IF EXISTS \"" + user + "\"; CREATE ROLE \"" + user +
                                            "\" LOGIN PASSWORD 'Right-1'");
    }
    void TearDown() override {
        if (!user.empty())
            tavro::test::pgExec(db.admin(), "DROP ROLE IF EXISTS \"" + user + "\"");
    }
    std::string loginUri(const std::string& password) const {
        return db.uri(user) + "?password=" + password + "&application_name=guard-test";
    }
    std::string counted() const {
        return tavro::test::pgScalar(db.admin(), "SELECT failures || '/' || wait_ms FROM "
                                                 "sys.tavro_login_backoff() WHERE username = '" +
                                                     user + "'");
    }
    tavro::test::PgTestDatabase db;
    std::string user;
};

TEST_F(LoginGuard, FailuresAreCountedLoggedAndClearedByACorrectLogin) {
    // Every try is a connection of its own: a server process of its own shares the count.
    for (int attempt = 1; attempt <= 6; ++attempt) {
        const Connection refused = connect(loginUri("Wrong-" + std::to_string(attempt)));
        ASSERT_EQ(PQstatus(refused.get()), CONNECTION_BAD);
        EXPECT_NE(std::string(PQerrorMessage(refused.get())).find("password authentication failed"),
                  std::string::npos);
    }
    // Five without a wait; the sixth waited 1 s, the next waits 2 s.
    EXPECT_EQ(counted(), "6/2000");

    const auto listed = runConsole({"--db", db.adminUri(), "--failed-logins"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_EQ(listed.out.substr(0, listed.out.find('\n')),
              "USERNAME\tFAILED_AT\tPROGRAM\tWORKSTATION\tFAILURES_IN_A_ROW");
    const auto lines = linesOf(listed.out, user);
    ASSERT_EQ(lines.size(), 6u) << listed.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), 5u);
        EXPECT_EQ(lines[i][2], "guard-test");
        EXPECT_EQ(lines[i][3], "127.0.0.1");
        EXPECT_EQ(lines[i][4], std::to_string(i + 1)); // oldest first
    }
    // No password reaches the log of failures.
    EXPECT_EQ(listed.out.find("Wrong-"), std::string::npos);

    // The right password is let in (after the wait) and clears the count; the log keeps the failures.
    const Connection accepted = connect(loginUri("Right-1"));
    ASSERT_EQ(PQstatus(accepted.get()), CONNECTION_OK) << PQerrorMessage(accepted.get());
    EXPECT_EQ(counted(), "");
    EXPECT_EQ(linesOf(runConsole({"--db", db.adminUri(), "--failed-logins"}).out, user).size(), 6u);

    // Counting starts again from nothing.
    const Connection again = connect(loginUri("Wrong-7"));
    ASSERT_EQ(PQstatus(again.get()), CONNECTION_BAD);
    EXPECT_EQ(counted(), "1/0");
}

TEST_F(LoginGuard, OnlyTheAdministratorReadsTheGuard) {
    const Connection refused = connect(loginUri("Wrong"));
    ASSERT_EQ(PQstatus(refused.get()), CONNECTION_BAD);
    const Connection session = connect(loginUri("Right-1"));
    ASSERT_EQ(PQstatus(session.get()), CONNECTION_OK) << PQerrorMessage(session.get());
    for (const char* sql :
         {"SELECT * FROM sys.tavro_login_failures()", "SELECT * FROM sys.tavro_login_backoff()"}) {
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(session.get(), sql), &PQclear);
        EXPECT_EQ(PQresultStatus(result.get()), PGRES_FATAL_ERROR) << sql;
        EXPECT_NE(std::string(PQresultErrorMessage(result.get())).find("permission denied"),
                  std::string::npos)
            << sql;
    }
    // The console lists nothing for a login that is not the administrator.
    const auto listed = runConsole({"--db", db.uri(user) + "?password=Right-1", "--failed-logins"});
    EXPECT_EQ(listed.code, 1);
    EXPECT_EQ(listed.out, "");
}

TEST_F(LoginGuard, AnUpgradeDeclaresTheGuardOfADatabaseMadeWithoutIt) {
    tavro::test::pgExec(db.admin(),
                        "DROP FUNCTION sys.tavro_login_failures(); DROP FUNCTION sys.tavro_login_backoff()");
    const auto without = runConsole({"--db", db.adminUri(), "--failed-logins"});
    EXPECT_EQ(without.code, 1);
    EXPECT_NE(without.err.find("shared_preload_libraries = 'tavro_login_guard'"), std::string::npos)
        << without.err;

    const auto upgraded = runConsole({"--db", db.adminUri(), "--upgrade"});
    ASSERT_EQ(upgraded.code, 0) << upgraded.err;
    EXPECT_EQ(upgraded.out, "schema version 4: already current\n");
    EXPECT_EQ(runConsole({"--db", db.adminUri(), "--failed-logins"}).code, 0);
}

} // namespace
