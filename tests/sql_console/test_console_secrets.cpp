// The console and the logins: the password read from standard input with the statements after it
// (read past the library's buffers), and the administrator's list of refused logins.

#include "child_process.h"
#include "console.h"
#include "console_outcome.h"
#include "host_fixture.h"

#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using tavro::test::ChildProcess;
using tavro::test::readFile;
using tavro::test::writeFile;

using Outcome = tavro::test::ConsoleOutcome;
using tavro::test::runConsole;

TEST(ConsoleSecrets, ThePasswordOnStandardInputLeavesTheStatementsAfterIt) {
    tavro::test::HostFixture host;
    QTemporaryDir dir;
    const std::string input = dir.filePath("input").toStdString(), output = dir.filePath("out").toStdString();
    writeFile(input, host.password("OPERADOR") + "\nselect user from dual\n/\nselect 1 + 1 from dual\n/\n");
    ChildProcess sql(TAVRO_SQL_PATH, {"--db", host.path(), "--user", "operador", "--password-file", "-"},
                     input, output);
    EXPECT_EQ(sql.wait(), 0) << readFile(output);
    EXPECT_EQ(readFile(output), "USER\nOPERADOR\n1+1\n2\n");
}

TEST(ConsoleSecrets, TheRefusedLoginsAreListedForTheAdministrator) {
    tavro::test::HostFixture host;
    for (const char* user : {"consulta", "Quem\tSabe"}) {
        const Outcome refused = runConsole(
            {"--db", host.path(), "--user", user, "--password", "errada", "-e", "select 1 from dual"});
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.err, "ORA-01017: invalid username/password; logon denied\n");
    }
    const Outcome listed = runConsole({"--db", host.path(), "--failed-logins"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    std::vector<std::string> lines;
    std::istringstream text(listed.out);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u) << listed.out;
    EXPECT_EQ(lines[0], "USERNAME\tFAILED_AT\tPROGRAM\tWORKSTATION\tOS_USER");
    // The name tried cannot make up fields of its own: its tab is shown escaped.
    EXPECT_EQ(lines[1].substr(0, lines[1].find('\t')), "CONSULTA");
    EXPECT_EQ(lines[2].substr(0, lines[2].find('\t')), "QUEM\\x09SABE");
    const std::string program = "\ttest_sql_console\t" + QSysInfo::machineHostName().toStdString() + "\t";
    EXPECT_NE(lines[1].find(program), std::string::npos) << lines[1];
}

} // namespace
