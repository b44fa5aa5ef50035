// tavro-host on a PostgreSQL server (the throwaway cluster of scripts/test.sh, TAVRO_PG_ADMIN_URI):
// the export without the screen gives the same file as on the SQLite file generated alike, a
// screenshot of the screen on the server's data, the faults of a connection in one line without the
// password, and the module's DBSyncPG export attaching the host's connection.

#include "U_Datamodule_Library.h"
#include "child_process.h"
#include "demo_data.h"
#include "hostdb.h"
#include "module_entry.h"
#include "pg_fixture.h"
#include "pg_hostdb.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tavro::test::ChildProcess;
using tavro::test::readFile;
using tavro::test::writeFile;
namespace pg = tavro::hostdb::pg;

// The demo user of these tests: a name of its own, since login roles are shared by the whole
// server and other test programs log in as OPERADOR at the same time.
constexpr const char* kUser = "HOST_PG_OPERADOR";
constexpr const char* kPassword = "Senha-Host-7";

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

tavro::hostdb::DemoOptions demoOptions() {
    tavro::hostdb::DemoOptions demo;
    demo.seed = 7;
    demo.today = QDate(2026, 12, 15);
    demo.companies = 2;
    demo.lots = 12;
    demo.labelsPerLot = 4;
    demo.rolePassword = "Papel-Host-7";
    demo.users = {{kUser, kPassword, "Operador de Produção", {}, {}}};
    return demo;
}

// A database on the test server, dropped at the end; with the host schema and the demo data unless
// asked for an empty one.
class ServerDatabase {
public:
    ServerDatabase(const std::string& adminUri, bool demo) : adminUri_(adminUri) {
        static int counter = 0;
        name_ = "host_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        maintenance("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        maintenance("CREATE DATABASE " + name_);
        if (!demo)
            return;
        pg::PgConnection admin(PQconnectdb(this->adminUri().c_str()));
        pg::exec(admin.handle(), "SET client_min_messages = warning");
        pg::createSchema(admin.handle());
        pg::generateDemo(admin.handle(), demoOptions());
    }
    ~ServerDatabase() { maintenance("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }
    const std::string& name() const { return name_; }
    std::string adminUri() const { return tavro::test::pgUri(name_); }
    std::string uri() const { return tavro::test::pgUriWithoutUser(name_); }

private:
    void maintenance(const std::string& sql) const {
        pg::PgConnection admin(PQconnectdb(adminUri_.c_str()));
        ASSERT_EQ(PQstatus(admin.handle()), CONNECTION_OK) << PQerrorMessage(admin.handle());
        pg::exec(admin.handle(), "SET client_min_messages = warning");
        pg::exec(admin.handle(), sql);
    }
    std::string adminUri_;
    std::string name_;
};

class HostPostgres : public ::testing::Test {
protected:
    void SetUp() override {
        adminUri = env("TAVRO_PG_ADMIN_URI");
        if (adminUri.empty())
            FAIL() << "TAVRO_PG_ADMIN_URI is not set: run scripts/test.sh";
        adminPassword = env("PGPASSWORD");
        none = dir.filePath("none").toStdString();
        writeFile(none, "");
    }
    // Runs tavro-host with the arguments; the exit code and the output.
    std::pair<int, std::string> host(const std::vector<std::string>& args, double seconds = 60) {
        const std::string output = dir.filePath("host.out").toStdString();
        ChildProcess process(TAVRO_HOST_PATH, args, none, output);
        const int code = process.wait(seconds);
        return {code, readFile(output)};
    }
    std::string adminUri, adminPassword, none;
    QTemporaryDir dir;
};

TEST_F(HostPostgres, TheExportOnTheServerIsTheExportOnTheFile) {
    ServerDatabase server(adminUri, true);
    const std::string file = dir.filePath("demo.db").toStdString();
    {
        auto admin = tavro::hostdb::openAdmin(file);
        tavro::hostdb::generateDemo(admin.handle(), demoOptions());
    }
    const std::string passwordFile = dir.filePath("senha").toStdString();
    writeFile(passwordFile, std::string(kPassword) + "\n");
    const std::vector<std::string> exportLots{"--user",       "host_pg_operador", "--password-file",
                                              passwordFile,   "--company",        "1",
                                              "--from",       "01/12/2026",       "--to",
                                              "31/12/2026",   "--situations",     "AFI",
                                              "--export-lots"};
    auto onServer = exportLots;
    onServer.insert(onServer.begin(), {"--db", server.uri()});
    onServer.push_back(dir.filePath("server.csv").toStdString());
    auto onFile = exportLots;
    onFile.insert(onFile.begin(), {"--db", file});
    onFile.push_back(dir.filePath("file.csv").toStdString());

    const auto [fileCode, fileOutput] = host(onFile);
    ASSERT_EQ(fileCode, 0) << fileOutput;
    const auto [serverCode, serverOutput] = host(onServer);
    ASSERT_EQ(serverCode, 0) << serverOutput;
    const std::string rows = readFile(dir.filePath("file.csv").toStdString());
    EXPECT_GT(std::count(rows.begin(), rows.end(), '\n'), 2) << rows;
    EXPECT_EQ(readFile(dir.filePath("server.csv").toStdString()), rows);

    // The screen itself on the server's data.
    const std::string picture = dir.filePath("tela.png").toStdString();
    const auto [shot, shotOutput] =
        host({"--db", server.uri(), "--user", "host_pg_operador", "--password-file", passwordFile,
              "--modeless", "--screenshot", picture});
    EXPECT_EQ(shot, 0) << shotOutput;
    EXPECT_GT(QFileInfo(QString::fromStdString(picture)).size(), 0);
}

TEST_F(HostPostgres, AConnectionFaultIsOneLineNamingItWithoutThePassword) {
    ServerDatabase empty(adminUri, false);
    struct Fault {
        const char* what;
        std::string db;
        std::string password;
        std::string message;
    };
    const Fault faults[] = {
        {"an unreachable server", "postgresql://postgres@127.0.0.1:1/postgres", adminPassword,
         "cannot reach the database server at 127.0.0.1:1"},
        {"a wrong password", empty.adminUri(), "Wr0ng-Host-Senha", "ORA-01017: invalid username/password"},
        {"a missing database", tavro::test::pgUri("no_such_database"), adminPassword,
         "database \"no_such_database\" does not exist on the database server at"},
        {"a database without the host schema", empty.adminUri(), adminPassword,
         "database \"" + empty.name() + "\" at " + tavro::test::pgServerAddress() +
             " has no host database schema"},
    };
    for (const Fault& f : faults) {
        const std::string passwordFile = dir.filePath("senha").toStdString();
        writeFile(passwordFile, f.password + "\n");
        const auto [code, output] = host({"--db", f.db, "--password-file", passwordFile, "--screenshot",
                                          dir.filePath("never.png").toStdString()});
        EXPECT_EQ(code, 1) << f.what << ": " << output;
        // One line of the program's own (Qt may say something of its own on another).
        std::vector<std::string> said;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("tavro-host:"))
                said.push_back(line);
        ASSERT_EQ(said.size(), 1u) << f.what << ": " << output;
        EXPECT_NE(said.front().find(f.message), std::string::npos) << f.what << ": " << output;
        EXPECT_EQ(output.find(f.password), std::string::npos) << f.what;
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("never.png")));
}

TEST_F(HostPostgres, DBSyncPGHandsTheModuleTheHostsConnection) {
    ServerDatabase server(adminUri, true);
    const pg::PgConnection connection = pg::open(server.uri(), {kUser, kPassword});
    // The host leaves the parameters in the connection's session table; the module consumes them.
    const auto leaveParameters = [&] {
        pg::exec(connection.handle(), "INSERT INTO pg_temp.tavro_session (name, c_value, n_value) VALUES "
                                      "('*BDE*USER NAME', 'HOST_PG_OPERADOR', 1), ('*BDE*LANGUAGE', '2', 2)");
    };
    const auto sessionRows = [&] {
        return pg::scalar(connection.handle(), "SELECT count(*) FROM pg_temp.tavro_session").value_or("?");
    };

    // In-process: the database component works on the host's connection with the host's parameters.
    leaveParameters();
    tavro::host::ModuleLoad();
    tavro::host::DBSyncPostgres(connection.handle());
    auto& database = tavro::session::DataModule_Library->Database1;
    EXPECT_EQ(database.PgHandle(), connection.handle());
    EXPECT_EQ(database.Params(),
              (QStringList{QStringLiteral("USER NAME=HOST_PG_OPERADOR"), QStringLiteral("LANGUAGE=2")}));
    EXPECT_EQ(tavro::session::DataModule_Library->siLangDispatcher_Main.ActiveLanguage(), 2);
    EXPECT_EQ(sessionRows(), "0");
    tavro::host::LibExit();

    // Through the library's C export, as the host program calls it.
    leaveParameters();
    void* module = dlopen(TAVRO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto dbSyncPG = reinterpret_cast<void (*)(void*)>(dlsym(module, "DBSyncPG"));
    auto libExit = reinterpret_cast<void (*)()>(dlsym(module, "LibExit"));
    ASSERT_TRUE(dbSyncPG && libExit);
    EXPECT_TRUE(dlsym(module, "DBSync") && dlsym(module, "Ex_F_SeparacaoLotes"));
    dbSyncPG(connection.handle());
    EXPECT_EQ(sessionRows(), "0");
    libExit();
    dlclose(module);
    // The connection stays the host's, open.
    EXPECT_EQ(PQstatus(connection.handle()), CONNECTION_OK);
}

} // namespace
