// tavro-host's command line: bad options are refused with a message and a non-zero exit before
// anything is opened or created, and a screenshot ends the program with its outcome.

#include "child_process.h"
#include "host_fixture.h"
#include "lot_fixture.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavro::test::ChildProcess;
using tavro::test::readFile;
using tavro::test::writeFile;

// Each test gets a host database of its own with the lot rows in it, plus a temporary directory
// for the password file, the captured output and the pictures, so no test depends on what another
// left behind.
class HostOptions : public ::testing::Test {
protected:
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        passwordFile = dir.filePath("senha").toStdString();
        writeFile(passwordFile, host.password("OPERADOR") + "\n");
        none = dir.filePath("none").toStdString();
        writeFile(none, "");
    }
    // Runs tavro-host as OPERADOR with the extra options; the exit code and the output.
    std::pair<int, std::string> host_(const std::vector<std::string>& extra, double seconds = 60) {
        std::vector<std::string> args{"--db",     host.path(),       "--user",
                                      "operador", "--password-file", passwordFile};
        // The extra options follow a complete, valid login, so a refusal can only come from the
        // option under test.
        args.insert(args.end(), extra.begin(), extra.end());
        const std::string output = dir.filePath("host.out").toStdString();
        ChildProcess process(TAVRO_HOST_PATH, args, none, output);
        const int code = process.wait(seconds);
        // The output is read after the wait and before returning, because the next call writes to
        // the same host.out.
        return {code, readFile(output)};
    }
    tavro::test::HostFixture host;
    QTemporaryDir dir;
    std::string passwordFile, none;
};

TEST_F(HostOptions, BadOptionsAreRefusedWithAMessage) {
    struct Refused {
        const char* what;
        std::vector<std::string> options;
        const char* message;
    };
    const Refused cases[] = {
        {"a language that does not exist", {"--language", "9"}, "--language"},
        {"a language that is no number", {"--language", "pt"}, "--language"},
        {"a company that does not exist", {"--company", "999"}, "company 999"},
        {"a company that is no number", {"--company", "um"}, "--company"},
    };
    for (const Refused& c : cases) {
        const auto [code, output] = host_(c.options);
        // Exit code 2 marks options refused up front; a run that starts and then fails, as the
        // unsaved screenshot below, ends with 1.
        EXPECT_EQ(code, 2) << c.what << ": " << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.what << ": " << output;
    }
    // A database named on the command line must exist: a typo creates nothing.
    const std::string typo = dir.filePath("dmeo.db").toStdString();
    // Started directly, since host_ would put the valid --db first.
    ChildProcess process(TAVRO_HOST_PATH, {"--db", typo, "--user", "operador", "--password", "x"}, none,
                         dir.filePath("typo.out").toStdString());
    EXPECT_EQ(process.wait(60), 2);
    // SQLite by default creates a missing file when it opens one, so the file's absence shows that
    // the name was checked first.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(typo)));
}

TEST_F(HostOptions, AModelessScreenshotEndsTheProgramWithItsOutcome) {
    const std::string picture = dir.filePath("tela.png").toStdString();
    const auto [saved, savedOutput] = host_({"--modeless", "--screenshot", picture});
    EXPECT_EQ(saved, 0) << savedOutput;
    // QFileInfo gives size 0 for a missing file as well, so this covers both no picture and an
    // empty one.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(picture)).size() > 0);

    // Nothing creates no/such/folder, so the login succeeds and only the saving fails.
    const auto [failed, failedOutput] =
        host_({"--screenshot", dir.filePath("no/such/folder/tela.png").toStdString()});
    EXPECT_EQ(failed, 1) << failedOutput;
    EXPECT_NE(failedOutput.find("cannot save"), std::string::npos) << failedOutput;
}

} // namespace
