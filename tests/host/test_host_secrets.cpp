// Passwords stay out of core files and other processes' reach: the routine that marks a process not
// dumpable with a zero core-file size, the module calling it when the host hands it its connection,
// tavro-host and tavro-sql as another process sees them, and the wiping of password buffers.

#include "child_process.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "secrets.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The process dumpable with a core-file size above zero for the duration of a test, so that what
// the code under test sets is seen; put back as it was afterwards.
class DumpableProcess {
public:
    DumpableProcess() {
        getrlimit(RLIMIT_CORE, &old_);
        wasDumpable_ = prctl(PR_GET_DUMPABLE);
        prctl(PR_SET_DUMPABLE, 1);
        rlimit raised{RLIM_INFINITY, RLIM_INFINITY}; // as root
        if (setrlimit(RLIMIT_CORE, &raised) != 0) {
            raised = {old_.rlim_max, old_.rlim_max};
            setrlimit(RLIMIT_CORE, &raised);
        }
    }
    ~DumpableProcess() {
        setrlimit(RLIMIT_CORE, &old_);
        prctl(PR_SET_DUMPABLE, wasDumpable_);
    }
    DumpableProcess(const DumpableProcess&) = delete;
    DumpableProcess& operator=(const DumpableProcess&) = delete;

    // Whether the starting state differs from what the code under test must set.
    static bool canShow() {
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        return prctl(PR_GET_DUMPABLE) == 1 && core.rlim_cur > 0;
    }
    static rlim_t coreLimit() {
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        return core.rlim_cur;
    }

private:
    rlimit old_{};
    int wasDumpable_ = 1;
};

TEST(Secrets, TheRoutineMakesTheProcessNotDumpableWithoutCoreFiles) {
    const DumpableProcess dumpable;
    if (!DumpableProcess::canShow())
        GTEST_SKIP() << "the core-file size cannot be raised above 0 here";
    EXPECT_TRUE(tavro::security::keepSecretsOutOfCoreDumps());
    EXPECT_EQ(prctl(PR_GET_DUMPABLE), 0);
    EXPECT_EQ(DumpableProcess::coreLimit(), 0u);
}

TEST(Secrets, TheModuleGuardsTheProcessWhenTheHostHandsItsConnection) {
    tavro::test::HostFixture host;
    tavro::data::Connection connection = host.connect();
    const DumpableProcess dumpable;
    if (!DumpableProcess::canShow())
        GTEST_SKIP() << "the core-file size cannot be raised above 0 here";
    // The module's exports as another host would call them.
    void* module = dlopen(TAVRO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto dbSync = reinterpret_cast<void (*)(void*, void*, void*)>(dlsym(module, "DBSync"));
    auto libExit = reinterpret_cast<void (*)()>(dlsym(module, "LibExit"));
    ASSERT_TRUE(dbSync && libExit);
    dbSync(nullptr, connection.handle(), nullptr);
    EXPECT_EQ(prctl(PR_GET_DUMPABLE), 0);
    EXPECT_EQ(DumpableProcess::coreLimit(), 0u);
    libExit();
    dlclose(module);
}

TEST(Secrets, PasswordBuffersAndArgumentsAreOverwritten) {
    std::string password(40, 'S'); // on the heap, beyond the short-string buffer
    const char* bytes = password.data();
    const std::size_t capacity = password.capacity();
    tavro::security::wipe(password);
    EXPECT_TRUE(password.empty());
    ASSERT_EQ(password.data(), bytes) << "the buffer is still the string's";
    EXPECT_EQ(std::string(bytes, 40), std::string(40, '\0'));
    EXPECT_EQ(password.capacity(), capacity);

    char program[] = "tavro-sql", option[] = "--password", value[] = "Segredo-1", other[] = "--user",
         user[] = "operador", joined[] = "--password=Segredo-2";
    char* argv[] = {program, option, value, other, user, joined, nullptr};
    tavro::security::wipeArgumentValues(6, argv, {"--password"});
    EXPECT_EQ(std::string(value, sizeof value - 1), std::string(sizeof value - 1, '\0'));
    EXPECT_STREQ(joined, "--password=");
    EXPECT_EQ(std::string(joined + 11, sizeof joined - 12), std::string(sizeof joined - 12, '\0'));
    EXPECT_STREQ(user, "operador");
    EXPECT_STREQ(option, "--password");
}

// ---- the running programs, seen from another process ------------------------------------------

// What the watcher found out about the program it started.
struct Evidence {
    int running = 0;             // the program was running when it was looked at
    long long coreLimit = -2;    // its core-file size (soft limit): -1 unlimited, -2 not read
    int memoryError = -1;        // errno of opening /proc/PID/environ, 0 when it opened
    int controlMemoryError = -1; // the same for a dumpable process of the same user and rights
};

// The soft core-file size of /proc/PID/limits: -1 unlimited, -2 when it cannot be read.
long long coreLimitOf(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/limits", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -2;
    char text[4096];
    const ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return -2;
    text[n] = '\0';
    const char* line = std::strstr(text, "Max core file size");
    if (!line)
        return -2;
    line += std::strlen("Max core file size");
    while (*line == ' ')
        ++line;
    if (std::strncmp(line, "unlimited", 9) == 0)
        return -1;
    return std::strtoll(line, nullptr, 10);
}

int memoryOpenError(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/environ", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

// Runs in a child of the test: starts the program with its standard input on a pipe that stays
// empty (so that it waits for its password there) and a dumpable control process, waits for the
// program to lower its core-file size, then tries to open both processes' memory. Run as root,
// this process and the program first lose every capability (a root process without them is
// refused another's memory only by that process's dumpable flag, as an ordinary user is). Writes
// what it found to `report`; uses no heap after the fork.
[[noreturn]] void watchProgram(int report, const char* program, char* const* argv, const char* output) {
    Evidence evidence;
    rlimit core{RLIM_INFINITY, RLIM_INFINITY};
    if (setrlimit(RLIMIT_CORE, &core) != 0) {
        getrlimit(RLIMIT_CORE, &core);
        core.rlim_cur = core.rlim_max;
        setrlimit(RLIMIT_CORE, &core);
    }
    if (geteuid() == 0) {
        prctl(PR_SET_SECUREBITS, SECBIT_NOROOT | SECBIT_NOROOT_LOCKED);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct none[2] = {};
        syscall(SYS_capset, &header, none);
    }
    prctl(PR_SET_DUMPABLE, 1);
    const pid_t control = fork();
    if (control == 0)
        for (;;)
            pause();
    int input[2];
    if (pipe(input) != 0)
        _exit(1);
    const pid_t watched = fork();
    if (watched == 0) {
        const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(input[0], 0);
        dup2(out, 1);
        dup2(out, 2);
        close(input[1]);
        execv(program, argv);
        _exit(127);
    }
    close(input[0]);
    int status = 0;
    for (int tries = 0; tries < 600; ++tries) { // up to 60 s for the program to start
        if (waitpid(watched, &status, WNOHANG) == watched)
            break;
        evidence.coreLimit = coreLimitOf(watched);
        if (evidence.coreLimit == 0) {
            evidence.memoryError = memoryOpenError(watched);
            evidence.controlMemoryError = memoryOpenError(control);
            evidence.running = waitpid(watched, &status, WNOHANG) == 0;
            break;
        }
        usleep(100 * 1000);
    }
    close(input[1]);
    kill(watched, SIGKILL);
    kill(control, SIGKILL);
    waitpid(watched, &status, 0);
    waitpid(control, &status, 0);
    const ssize_t written = write(report, &evidence, sizeof evidence);
    _exit(written == sizeof evidence ? 0 : 1);
}

// Both programs guard themselves before they read a password: each is seen while it waits for
// the password on its standard input, before any database is opened or the module loaded.
TEST(Secrets, RunningProgramsWriteNoCoreFileAndHideTheirMemory) {
    tavro::test::HostFixture host;
    tavro::test::insertLotFixture(host.admin());
    QTemporaryDir dir;
    const std::string output = dir.filePath("program.out").toStdString();
    const std::vector<std::string> programs[] = {
        {TAVRO_HOST_PATH, "--db", host.path(), "--user", "operador", "--password-file", "-", "--modeless"},
        {TAVRO_SQL_PATH, "--db", host.path(), "--user", "operador", "--password-file", "-"},
    };
    for (std::vector<std::string> args : programs) {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t watcher = fork();
        ASSERT_GE(watcher, 0);
        if (watcher == 0) {
            close(pipeEnds[0]);
            watchProgram(pipeEnds[1], argv[0], argv.data(), output.c_str());
        }
        close(pipeEnds[1]);
        Evidence evidence;
        const ssize_t n = read(pipeEnds[0], &evidence, sizeof evidence);
        close(pipeEnds[0]);
        int status = 0;
        waitpid(watcher, &status, 0);
        ASSERT_EQ(n, static_cast<ssize_t>(sizeof evidence)) << "the watcher ended without a report";

        EXPECT_EQ(evidence.coreLimit, 0) << args[0] << ": " << tavro::test::readFile(output);
        EXPECT_TRUE(evidence.running) << args[0] << ": " << tavro::test::readFile(output);
        if (!evidence.running)
            continue;
        if (evidence.controlMemoryError != 0)
            GTEST_SKIP() << "another process's memory cannot be read here even when it is dumpable ("
                         << std::strerror(evidence.controlMemoryError) << "): the flag cannot be seen";
        EXPECT_EQ(evidence.memoryError, EACCES) << args[0] << "'s memory opened: it is dumpable";
    }
}

} // namespace
