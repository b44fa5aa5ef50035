// The data layer's server connection when its session ends under it (the backend terminated from
// another connection): what the next statements are told, when the session is made again (only
// for a connection that knows how to set it up), a transaction cut off that must not pass for
// committed, and a statement cancelled at its time limit. A scratch database of its own.

#include "pg_db.h"
#include "postgres_server.h"

#include <libpq-fe.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

using namespace tavro::data;
using tavro::test::adminUri;
using tavro::test::withDatabase;

namespace {

const std::string kDatabase = "h25_reconnect_" + std::to_string(::getpid());

TranslatedStatement statement(std::string sql) {
    return TranslatedStatement{std::move(sql), {}};
}

class PostgresReconnect : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (adminUri().empty())
            return;
        auto admin = PgConnection::connect(adminUri());
        admin->exec("DROP DATABASE IF EXISTS " + kDatabase + " WITH (FORCE)");
        admin->exec("CREATE DATABASE " + kDatabase);
        PgConnection::connect(withDatabase(adminUri(), kDatabase))->exec("CREATE TABLE marca (id int)");
    }
    static void TearDownTestSuite() {
        if (!adminUri().empty())
            PgConnection::connect(adminUri())->exec("DROP DATABASE IF EXISTS " + kDatabase + " WITH (FORCE)");
    }
    void SetUp() override {
        if (adminUri().empty())
            FAIL() << "TAVRO_PG_ADMIN_URI is not set: run scripts/test.sh";
        pg = PgConnection::connect(withDatabase(adminUri(), kDatabase));
        pg->exec("DELETE FROM marca");
    }

    // Ends the connection's server session from another one and waits until it is gone.
    void terminate() {
        auto admin = PgConnection::connect(adminUri());
        admin->exec("SELECT pg_terminate_backend(" + std::to_string(PQbackendPID(pg->handle())) + ", 10000)");
    }
    // The error a statement raises ("" when it runs).
    std::string errorOf(const std::string& sql) {
        try {
            pg->execute(statement(sql), {});
        } catch (const DatabaseError& e) {
            return e.what();
        }
        return {};
    }
    std::string rows() {
        auto reader = PgConnection::connect(withDatabase(adminUri(), kDatabase));
        auto cursor = reader->open(statement("SELECT count(*) FROM marca"), {});
        cursor->next();
        return std::to_string(std::get<std::int64_t>(cursor->value(0)));
    }

    std::unique_ptr<PgConnection> pg;
};

TEST_F(PostgresReconnect, ASessionIsMadeAgainOnlyByAConnectionThatKnowsItsSetup) {
    // Without a setup: lost, then not connected, statement after statement.
    terminate();
    EXPECT_EQ(errorOf("INSERT INTO marca VALUES (1)"), kConnectionLost);
    EXPECT_EQ(errorOf("INSERT INTO marca VALUES (2)").rfind(kServerUnreachable, 0), 0u);
    EXPECT_EQ(rows(), "0");

    // With one: made again at the first statement (the setup and the time limit applied to the new
    // session), which is still reported not done; the next one runs.
    pg = PgConnection::connect(withDatabase(adminUri(), kDatabase));
    int setups = 0;
    pg->setSessionSetup([&] {
        ++setups;
        pg->exec("SET application_name = 'posto'");
    });
    pg->setStatementTimeout(7);
    const int before = PQbackendPID(pg->handle());
    terminate();
    EXPECT_EQ(errorOf("INSERT INTO marca VALUES (3)"), kConnectionLost);
    EXPECT_EQ(setups, 1);
    EXPECT_NE(PQbackendPID(pg->handle()), before);
    EXPECT_EQ(errorOf("INSERT INTO marca VALUES (4)"), "");
    auto settings = pg->open(statement("SELECT current_setting('application_name') || ' ' || "
                                       "current_setting('statement_timeout')"),
                             {});
    settings->next();
    EXPECT_EQ(std::get<std::string>(settings->value(0)), "posto 7s");
    EXPECT_EQ(rows(), "1");
}

TEST_F(PostgresReconnect, ATransactionCutOffIsNeverCommittedAfterwards) {
    pg->setSessionSetup([] {});
    pg->begin();
    EXPECT_EQ(errorOf("INSERT INTO marca VALUES (1)"), "");
    terminate();
    EXPECT_EQ(errorOf("INSERT INTO marca VALUES (2)"), kConnectionLost);
    // Still a transaction to its owner, whose COMMIT fails instead of committing nothing.
    EXPECT_TRUE(pg->inTransaction());
    try {
        pg->commit();
        ADD_FAILURE() << "a transaction cut off was committed";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), kConnectionLost);
    }
    EXPECT_FALSE(pg->inTransaction());
    EXPECT_EQ(rows(), "0");
    // The session carries on.
    pg->begin();
    EXPECT_EQ(errorOf("INSERT INTO marca VALUES (3)"), "");
    pg->commit();
    EXPECT_EQ(rows(), "1");
}

TEST_F(PostgresReconnect, AStatementBeyondItsTimeLimitIsCancelledWithTheLimitNamed) {
    pg->setStatementTimeout(1);
    EXPECT_EQ(errorOf("SELECT pg_sleep(3)"), std::string(kStatementCancelled) + " (statement_timeout: 1 s)");
    EXPECT_EQ(errorOf("SELECT 1"), "");
}

} // namespace
