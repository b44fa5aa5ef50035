// tavro-sql as separate processes: two writers at once, and a --create killed half-way.

#include "credentials.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "sqlite_db.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// A tavro-sql process reading its standard input from a file and writing its output to another.
class ConsoleProcess {
public:
    ConsoleProcess(const std::vector<std::string>& args, const std::string& input,
                   const std::string& output) {
        std::vector<char*> argv;
        std::vector<std::string> all{TAVRO_SQL_PATH};
        all.insert(all.end(), args.begin(), args.end());
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    int wait() {
        int status = 0;
        if (pid_ < 0 || waitpid(pid_, &status, 0) != pid_)
            return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    void kill() const {
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
    }
    ~ConsoleProcess() {
        kill();
        wait();
    }

private:
    pid_t pid_ = -1;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

TEST(ConsoleProcesses, TwoWritersWaitTheirTurnAndLoseNothing) {
    tavro::test::HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    QTemporaryDir dir;
    const std::string passwordFile = dir.filePath("senha").toStdString();
    writeFile(passwordFile, host.password("OPERADOR") + "\n");
    // Each writer commits every update, so that the two interleave.
    constexpr int kUpdates = 300;
    std::string script;
    for (int i = 0; i < kUpdates; ++i)
        script += "update tavro_pcp.pre_etiqueta set pecas = pecas + 1 where id_pre_etiqueta = "
                  "9002\n/\ncommit\n/\n";
    const std::string scriptFile = dir.filePath("updates.sql").toStdString();
    writeFile(scriptFile, script);
    auto pecas = [&] {
        tavro::data::Statement query(
            host.admin(), R"(SELECT PECAS FROM "TAVRO_PCP.PRE_ETIQUETA" WHERE ID_PRE_ETIQUETA = 9002)");
        query.step();
        return std::get<std::int64_t>(query.column(0));
    };
    const std::int64_t before = pecas();

    const std::vector<std::string> args{"--db",     host.path(),       "--user",
                                        "operador", "--password-file", passwordFile};
    const std::string out1 = dir.filePath("out1").toStdString(), out2 = dir.filePath("out2").toStdString();
    ConsoleProcess first(args, scriptFile, out1);
    ConsoleProcess second(args, scriptFile, out2);
    EXPECT_EQ(first.wait(), 0) << readFile(out1);
    EXPECT_EQ(second.wait(), 0) << readFile(out2);
    EXPECT_EQ(pecas(), before + 2 * kUpdates) << "no update failed or was lost";
}

TEST(ConsoleProcesses, AKilledCreateLeavesNoDatabaseAndTheNextOneNeedsNoForce) {
    QTemporaryDir dir;
    const std::string db = dir.filePath("demo.db").toStdString();
    const std::string none = dir.filePath("none").toStdString();
    writeFile(none, "");
    {
        ConsoleProcess create({"--db", db, "--create", "--lots", "3000", "--labels-per-lot", "40"}, none,
                              dir.filePath("create.out").toStdString());
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        create.kill();
        EXPECT_NE(create.wait(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(db))) << "no half-built database under its name";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(tavro::console::credentialsPathFor(db))));

    ConsoleProcess again({"--db", db, "--create", "--lots", "5", "--labels-per-lot", "3"}, none,
                         dir.filePath("again.out").toStdString());
    EXPECT_EQ(again.wait(), 0) << readFile(dir.filePath("again.out").toStdString());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(db)));
}

} // namespace
