// Logins guessed without limit are slowed down: after five failures in a row for one name each
// try waits longer before it is checked, counted in the database so that every process on the
// file shares the count; a correct login clears it; every failure is logged for the
// administrator. The waits are recorded instead of slept.

#include "host_fixture.h"
#include "hostdb.h"
#include "login_backoff.h"
#include "sqlite_db.h"

#include <QDateTime>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using tavro::hostdb::loginWait;

class LoginBackoff : public ::testing::Test {
protected:
    void SetUp() override {
        tavro::hostdb::setLoginSleep([this](milliseconds wait) { waits.push_back(wait); });
    }
    void TearDown() override { tavro::hostdb::setLoginSleep(nullptr); }

    // A login with a wrong password, refused as any other.
    bool refused(const std::string& user) const {
        try {
            tavro::hostdb::open(host.path(), {user, "Senha-Errada-1"});
        } catch (const tavro::data::DatabaseError& e) {
            return std::string(e.what()) == "ORA-01017: invalid username/password; logon denied";
        }
        return false;
    }

    tavro::test::HostFixture host;
    std::vector<milliseconds> waits; // the wait of each login tried, in order
};

TEST_F(LoginBackoff, EachFailurePastTheFifthDoublesTheWaitUpToThirtySeconds) {
    const milliseconds expected[] = {0ms, 0ms, 0ms, 0ms, 0ms, 1s, 2s, 4s, 8s, 16s, 30s, 30s};
    for (std::size_t failures = 0; failures < std::size(expected); ++failures) {
        EXPECT_EQ(loginWait(host.admin(), "OPERADOR"), expected[failures]) << failures << " failures";
        EXPECT_TRUE(refused("operador"));
        ASSERT_EQ(waits.size(), failures + 1);
        EXPECT_EQ(waits.back(), expected[failures]) << "the try after " << failures << " failures";
    }
    EXPECT_EQ(loginWait(host.admin(), "CONSULTA"), 0ms) << "another user's count is apart";
    // An unknown name is counted as a known one, so that the waits tell nothing of who exists.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(refused("NINGUEM"));
    EXPECT_EQ(loginWait(host.admin(), "ninguem"), 2s);
}

TEST_F(LoginBackoff, TheCountIsSharedByProcessesAndClearedByACorrectLogin) {
    // Another program on the same file fails six times.
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        bool allRefused = true;
        for (int i = 0; i < 6; ++i)
            allRefused = refused("Operador") && allRefused;
        _exit(allRefused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the other process's logins were not refused";
    EXPECT_EQ(loginWait(host.admin(), "OPERADOR"), 2s);

    // This process's next try waits for them, and adds its own failure.
    EXPECT_TRUE(refused("OPERADOR"));
    EXPECT_EQ(waits, std::vector<milliseconds>{2s});
    EXPECT_EQ(loginWait(host.admin(), "OPERADOR"), 4s);

    // The correct password waits as well, then clears the count.
    tavro::data::Connection operador = host.connect("OPERADOR");
    EXPECT_EQ(waits.back(), 4s);
    EXPECT_EQ(loginWait(host.admin(), "OPERADOR"), 0ms);
    EXPECT_TRUE(refused("OPERADOR"));
    EXPECT_EQ(waits.back(), 0ms);
}

TEST_F(LoginBackoff, FailuresOfProcessesTryingAtOnceAreAllCounted) {
    constexpr int kProcesses = 3, kTries = 6;
    std::vector<pid_t> others;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t other = fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            bool allRefused = true;
            for (int i = 0; i < kTries; ++i)
                allRefused = refused("OPERADOR") && allRefused;
            _exit(allRefused ? 0 : 1);
        }
        others.push_back(other);
    }
    for (const pid_t other : others) {
        int status = 0;
        ASSERT_EQ(waitpid(other, &status, 0), other);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(tavro::hostdb::failedLogins(host.admin()).size(), std::size_t{kProcesses * kTries});
    EXPECT_EQ(loginWait(host.admin(), "OPERADOR"), tavro::hostdb::loginWaitAfter(kProcesses * kTries));
}

TEST_F(LoginBackoff, FailuresAreLoggedForTheAdministrator) {
    const std::string before =
        QDateTime::currentDateTime().toString(Qt::ISODate).replace('T', ' ').toStdString();
    EXPECT_TRUE(refused("consulta"));
    EXPECT_TRUE(refused("Quem\nSabe"));
    const std::string after =
        QDateTime::currentDateTime().toString(Qt::ISODate).replace('T', ' ').toStdString();
    host.connect("CONSULTA"); // a correct login is not logged

    const auto failures = tavro::hostdb::failedLogins(host.admin());
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].user, "CONSULTA");
    EXPECT_EQ(failures[1].user, "QUEM\nSABE") << "the name as it was tried";
    const passwd* me = getpwuid(geteuid());
    for (const auto& failure : failures) {
        EXPECT_GE(failure.at, before);
        EXPECT_LE(failure.at, after);
        EXPECT_EQ(failure.program, "test_hostdb");
        EXPECT_EQ(failure.workstation, QSysInfo::machineHostName().toStdString());
        EXPECT_EQ(failure.systemUser, me ? me->pw_name : "");
    }
}

} // namespace
