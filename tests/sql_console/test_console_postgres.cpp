// tavro-sql on a PostgreSQL server (the throwaway cluster of scripts/test.sh, TAVRO_PG_ADMIN_URI):
// --create on an existing empty database, statements of a demo user, --check, and the faults of a
// connection told in one line that names what is wrong and never shows the password.

#include "console.h"
#include "console_outcome.h"
#include "credentials.h"
#include "pg_fixture.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// An empty database on the test server, dropped at the end.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const std::string& adminUri) : adminUri_(adminUri) {
        static int counter = 0;
        name_ = "console_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        exec("CREATE DATABASE " + name_);
    }
    ~ScratchDatabase() { exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }
    const std::string& name() const { return name_; }
    // The administrator's URI of this database.
    std::string adminUri() const { return tavro::test::pgUri(name_); }
    // The database's URI without a user: the console's --user names the module user.
    std::string uri() const { return tavro::test::pgUriWithoutUser(name_); }

private:
    void exec(const std::string& sql) const {
        std::unique_ptr<PGconn, decltype(&PQfinish)> admin(PQconnectdb(adminUri_.c_str()), &PQfinish);
        ASSERT_EQ(PQstatus(admin.get()), CONNECTION_OK) << PQerrorMessage(admin.get());
        PQclear(PQexec(admin.get(), "SET client_min_messages = warning"));
        std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(admin.get(), sql.c_str()), &PQclear);
        ASSERT_EQ(PQresultStatus(result.get()), PGRES_COMMAND_OK) << PQresultErrorMessage(result.get());
    }
    std::string adminUri_;
    std::string name_;
};

using Outcome = tavro::test::ConsoleOutcome;
using tavro::test::runConsole;

class ConsolePostgres : public ::testing::Test {
protected:
    void SetUp() override {
        adminUri = env("TAVRO_PG_ADMIN_URI");
        if (adminUri.empty())
            FAIL() << "TAVRO_PG_ADMIN_URI is not set: run scripts/test.sh";
        adminPassword = env("PGPASSWORD");
    }
    std::string adminUri, adminPassword;
};

TEST_F(ConsolePostgres, CreateOnAnEmptyDatabaseThenTheDemoUserRunsStatements) {
    ScratchDatabase db(adminUri);
    QTemporaryDir dir;
    const std::string credentials = dir.filePath("demo.credentials").toStdString();
    // The demo user has a name of its own: login roles are shared by the whole server, and other test
    // programs log in as OPERADOR at the same time.
    const Outcome created =
        runConsole({"--db", db.adminUri(), "--create", "--user", "CONSOLE_PG_OPERADOR", "--lots", "4",
                    "--labels-per-lot", "3", "--companies", "2", "--credentials-file", credentials});
    ASSERT_EQ(created.code, 0) << created.err;
    // The generated passwords are kept for the owner alone, and never printed.
    const auto kept = tavro::console::readCredentials(credentials);
    ASSERT_TRUE(kept && kept->count("password") && kept->count("role_password"));
    const auto ownerGroupOther = QFileInfo(QString::fromStdString(credentials)).permissions() & 0x7077;
    EXPECT_EQ(ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(created.out.find(kept->at("password")), std::string::npos);

    const Outcome checked = runConsole({"--db", db.adminUri(), "--check"});
    EXPECT_EQ(checked.code, 0) << checked.err;
    EXPECT_EQ(checked.out, "schema: ok\n");

    const Outcome query = runConsole(
        {"--db", db.uri(), "--user", "console_pg_operador", "--password", kept->at("password"), "-e",
         "select count(*) lotes, count(distinct codigo_empresa) empresas from tavro_pcp.lote_separacao", "-e",
         "select user from dual"});
    ASSERT_EQ(query.code, 0) << query.err;
    EXPECT_EQ(query.out, "LOTES\tEMPRESAS\n4\t2\nUSER\nCONSOLE_PG_OPERADOR\n");

    // The Oracle built-ins users write by hand, by their Oracle names, give what they give on a file.
    const Outcome builtins = runConsole(
        {"--db", db.uri(), "--user", "console_pg_operador", "--password", kept->at("password"), "-e",
         "select mod(5, 0) m, mod(-11, 4) r, nvl2(null, 1, 2) n, greatest(1, 4, 2) g, least(3, null) l "
         "from dual"});
    EXPECT_EQ(builtins.code, 0) << builtins.err;
    EXPECT_EQ(builtins.out, "M\tR\tN\tG\tL\n5\t-3\t2\t4\t\n");
    const Outcome months = runConsole(
        {"--db", db.uri(), "--user", "console_pg_operador", "--password", kept->at("password"), "-e",
         "select add_months(to_date('31/01/2026', 'DD/MM/YYYY'), 1) a, "
         "last_day(to_date('10/02/2028', 'DD/MM/YYYY')) d, "
         "months_between(to_date('15/03/2026', 'DD/MM/YYYY'), to_date('15/01/2026', 'DD/MM/YYYY')) b "
         "from dual"});
    EXPECT_EQ(months.code, 0) << months.err;
    EXPECT_EQ(months.out, "A\tD\tB\n28/02/2026 00:00:00\t29/02/2028 00:00:00\t2\n");

    // ROWNUM in the WHERE takes the first rows; where Oracle would number rows before sorting or
    // grouping it is refused rather than run otherwise.
    const std::string lots =
        "select id_lote_separacao from tavro_pcp.lote_separacao where codigo_empresa = 1";
    struct Rownum {
        std::string condition;
        int code;
        std::size_t lines; // the column name and the rows
    } const rownums[] = {
        {" and rownum <= 2", 0, 3},
        {" and rownum < 2", 0, 2},
        {" and rownum = 1", 0, 2},
        {" and rownum = 2", 0, 1},
        {" and rownum <= 2 order by 1", 1, 0},
    };
    for (const Rownum& r : rownums) {
        const Outcome taken = runConsole({"--db", db.uri(), "--user", "console_pg_operador", "--password",
                                          kept->at("password"), "-e", lots + r.condition});
        EXPECT_EQ(taken.code, r.code) << r.condition << ": " << taken.err;
        if (r.code == 0)
            EXPECT_EQ(std::count(taken.out.begin(), taken.out.end(), '\n'), static_cast<long>(r.lines))
                << r.condition << ": " << taken.out;
        else
            EXPECT_NE(taken.err.find("ROWNUM is supported as"), std::string::npos) << taken.err;
    }

    // A second --create on the same database is refused without --force.
    const Outcome again = runConsole(
        {"--db", db.adminUri(), "--create", "--demo-password", "Xy1-h5", "--role-password", "Zy2-h5"});
    EXPECT_EQ(again.code, 2) << again.err;
    EXPECT_NE(again.err.find("already holds"), std::string::npos) << again.err;
}

TEST_F(ConsolePostgres, GeneratedPasswordsNeedACredentialsFile) {
    ScratchDatabase db(adminUri);
    const Outcome refused = runConsole({"--db", db.adminUri(), "--create", "--lots", "1"});
    EXPECT_EQ(refused.code, 2) << refused.err;
    EXPECT_NE(refused.err.find("--credentials-file"), std::string::npos) << refused.err;
    const Outcome misplaced =
        runConsole({"--db", db.uri(), "--user", "operador", "--credentials-file", "x", "-e", "1"});
    EXPECT_EQ(misplaced.code, 2) << misplaced.err;
}

TEST_F(ConsolePostgres, AConnectionFaultIsOneLineNamingItWithoutThePassword) {
    ScratchDatabase empty(adminUri);
    const std::string wrong = "Wr0ng-h5-Senha";
    struct Fault {
        const char* what;
        std::string db;
        std::string password;
        std::string message;
    };
    const Fault faults[] = {
        {"an unreachable server", "postgresql://postgres@127.0.0.1:1/postgres", adminPassword,
         "cannot reach the database server at 127.0.0.1:1"},
        {"a wrong password", empty.adminUri(), wrong, "ORA-01017: invalid username/password; logon denied"},
        {"a missing database", tavro::test::pgUri("no_such_database"), adminPassword,
         "database \"no_such_database\" does not exist on the database server at"},
        {"a database without the host schema", empty.adminUri(), adminPassword,
         "database \"" + empty.name() + "\" at " + tavro::test::pgServerAddress() +
             " has no host database schema"},
    };
    for (const Fault& f : faults) {
        for (const std::vector<std::string>& action :
             {std::vector<std::string>{"-e", "select 1 from dual"}, std::vector<std::string>{"--check"}}) {
            std::vector<std::string> args{"--db", f.db, "--password", f.password};
            args.insert(args.end(), action.begin(), action.end());
            const Outcome run = runConsole(args);
            EXPECT_EQ(run.code, 1) << f.what << ": " << run.err;
            EXPECT_NE(run.err.find(f.message), std::string::npos) << f.what << ": " << run.err;
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << f.what << ": one line: " << run.err;
            EXPECT_EQ((run.out + run.err).find(f.password), std::string::npos) << f.what;
        }
    }
}

} // namespace
