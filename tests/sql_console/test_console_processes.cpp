// tavro-sql as separate processes: two writers at once, and a --create killed half-way.

#include "child_process.h"
#include "credentials.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "sqlite_db.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using tavro::test::ChildProcess;
using tavro::test::readFile;
using tavro::test::writeFile;

// A tavro-sql process.
struct ConsoleProcess : ChildProcess {
    ConsoleProcess(const std::vector<std::string>& args, const std::string& input, const std::string& output)
        : ChildProcess(TAVRO_SQL_PATH, args, input, output) {}
};

// Both processes run the same script against one row. Since each update reads PECAS and adds 1 to
// it, an increment overwritten by the other writer shows as a total that is too low.
TEST(ConsoleProcesses, TwoWritersWaitTheirTurnAndLoseNothing) {
    tavro::test::HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    QTemporaryDir dir;
    const std::string passwordFile = dir.filePath("senha").toStdString();
    writeFile(passwordFile, host.password("OPERADOR") + "\n");
    // Each writer commits every update, so that the two interleave.
    constexpr int kUpdates = 300;
    std::string script;
    // Each round adds two statements, the update and its commit, each ended by a slash on its own
    // line, so one process runs 600 statements.
    for (int i = 0; i < kUpdates; ++i)
        script += "update tavro_pcp.pre_etiqueta set pecas = pecas + 1 where id_pre_etiqueta = "
                  "9002\n/\ncommit\n/\n";
    const std::string scriptFile = dir.filePath("updates.sql").toStdString();
    writeFile(scriptFile, script);
    // Reads through the fixture's own connection, not a writer's, so the count holds what the
    // processes committed. std::get throws if PECAS does not come back as an integer.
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
    // Started before the first is waited for, so that both run at once. Each has its own output
    // file because ChildProcess truncates the file it opens.
    ConsoleProcess second(args, scriptFile, out2);
    EXPECT_EQ(first.wait(), 0) << readFile(out1);
    EXPECT_EQ(second.wait(), 0) << readFile(out2);
    // From 10 pieces, for example, two writers of 300 updates must reach 610.
    EXPECT_EQ(pecas(), before + 2 * kUpdates) << "no update failed or was lost";
}

TEST(ConsoleProcesses, AKilledCreateLeavesNoDatabaseAndTheNextOneNeedsNoForce) {
    QTemporaryDir dir;
    const std::string db = dir.filePath("demo.db").toStdString();
    const std::string none = dir.filePath("none").toStdString();
    // The input file must exist even though it is empty: ChildProcess opens it read-only without
    // creating it, and the process would not start.
    writeFile(none, "");
    {
        // 3000 lots of 40 labels make 120000 labels, enough work for the kill to land midway. A
        // run that had already finished would exit with 0 and fail the check on wait().
        ConsoleProcess create({"--db", db, "--create", "--lots", "3000", "--labels-per-lot", "40"}, none,
                              dir.filePath("create.out").toStdString());
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        // SIGKILL cannot be caught, so no cleanup in the process can remove a partial file.
        create.kill();
        EXPECT_NE(create.wait(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(db))) << "no half-built database under its name";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(tavro::console::credentialsPathFor(db))));

    // Same path and no --force: an exit code of 0 shows that nothing left by the killed run stands
    // in the way.
    ConsoleProcess again({"--db", db, "--create", "--lots", "5", "--labels-per-lot", "3"}, none,
                         dir.filePath("again.out").toStdString());
    EXPECT_EQ(again.wait(), 0) << readFile(dir.filePath("again.out").toStdString());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(db)));
}

} // namespace
