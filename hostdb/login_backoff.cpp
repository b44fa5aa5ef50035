#include "login_backoff.h"

#include "access.h"
#include "security.h"
#include "session.h"
#include "sqlite_db.h"

#include <QString>

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <thread>

namespace tavro::hostdb {

namespace {

std::mutex sleepMutex;
std::function<void(std::chrono::milliseconds)> sleepInstead;

// The names kept: as long as a user name may be, and then some, so that a name given to fill the
// log cannot make it grow faster than the failures do.
constexpr qsizetype kKeptNameCharacters = 128;

std::string keptName(const std::string& user) {
    return QString::fromStdString(user).left(kKeptNameCharacters).toStdString();
}

// The host database's own statements on the login tables pass the access check of a user's
// connection.
class LoginTablesAccess {
public:
    explicit LoginTablesAccess(sqlite3* db) {
        if (Session* session = findSession(db))
            internal_.emplace(*session);
    }

private:
    std::optional<InternalAccess> internal_;
};

bool keepsCount(sqlite3* db) {
    data::Statement table(db,
                          "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'SYS.LOGIN_BACKOFF'");
    return table.step();
}

std::string programName() {
    return program_invocation_short_name ? program_invocation_short_name : "";
}

std::string systemUser() {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return std::to_string(geteuid());
}

// The failures in a row counted for a kept name; nothing when none are (or the database keeps no
// count).
std::optional<std::int64_t> failuresInARow(sqlite3* db, const std::string& name) {
    if (!keepsCount(db))
        return std::nullopt;
    data::Statement count(db, "SELECT FAILURES FROM \"SYS.LOGIN_BACKOFF\" WHERE USERNAME = ?");
    count.bind(1, name);
    if (!count.step())
        return std::nullopt;
    const data::SqlValue failures = count.column(0);
    if (const auto* whole = std::get_if<std::int64_t>(&failures))
        return *whole;
    if (const auto* real = std::get_if<double>(&failures))
        return static_cast<std::int64_t>(*real);
    return std::nullopt;
}

std::string textOf(const data::SqlValue& value) {
    const auto* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

} // namespace

std::chrono::milliseconds loginWaitAfter(std::int64_t failures) {
    if (failures < kFailedLoginsWithoutWait)
        return std::chrono::milliseconds(0);
    const std::int64_t doublings = failures - kFailedLoginsWithoutWait;
    if (doublings >= 5) // 32 s: past the longest wait
        return kLongestLoginWait;
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(std::int64_t{1} << doublings),
                                               kLongestLoginWait);
}

std::chrono::milliseconds loginWait(sqlite3* db, const std::string& user) {
    const LoginTablesAccess access(db);
    return loginWaitAfter(failuresInARow(db, keptName(upperName(user))).value_or(0));
}

void setLoginSleep(std::function<void(std::chrono::milliseconds)> sleep) {
    const std::lock_guard lock(sleepMutex);
    sleepInstead = std::move(sleep);
}

void waitBeforeLogin(sqlite3* db, const std::string& user) {
    const std::chrono::milliseconds wait = loginWait(db, user);
    std::function<void(std::chrono::milliseconds)> sleep;
    {
        const std::lock_guard lock(sleepMutex);
        sleep = sleepInstead;
    }
    if (sleep)
        sleep(wait);
    else if (wait.count() > 0)
        std::this_thread::sleep_for(wait);
}

void recordLoginFailure(sqlite3* db, const Session& session, const std::string& user) {
    const LoginTablesAccess access(db);
    // The login is refused whatever happens here: a file that cannot be written (read-only, or
    // locked beyond the busy timeout) keeps no count of this failure.
    try {
        if (!keepsCount(db))
            return;
        data::Savepoint transaction(db, "login_failure", data::Savepoint::Mode::Write);
        const std::string name = keptName(user);
        {
            data::Statement log(db, "INSERT INTO \"SYS.LOGIN_FAILURES\" (USERNAME, FAILED_AT, PROGRAM, "
                                    "WORKSTATION, OS_USER) VALUES (?, ora_sysdate(), ?, ?, ?)");
            log.bind(1, name);
            log.bind(2, programName());
            log.bind(3, session.workstation);
            log.bind(4, systemUser());
            log.step();
        }
        data::Statement count(db, "INSERT INTO \"SYS.LOGIN_BACKOFF\" (USERNAME, FAILURES, LAST_FAILURE) "
                                  "VALUES (?, 1, ora_sysdate()) ON CONFLICT (USERNAME) DO UPDATE SET "
                                  "FAILURES = FAILURES + 1, LAST_FAILURE = excluded.LAST_FAILURE");
        count.bind(1, name);
        count.step();
        transaction.release();
    } catch (const data::DatabaseError&) {
    }
}

void clearLoginFailures(sqlite3* db, const std::string& user) {
    const LoginTablesAccess access(db);
    try {
        // Read first: a correct login with nothing to clear writes nothing (and takes no write lock).
        const std::string name = keptName(user);
        if (!failuresInARow(db, name))
            return;
        data::Statement clear(db, "DELETE FROM \"SYS.LOGIN_BACKOFF\" WHERE USERNAME = ?");
        clear.bind(1, name);
        clear.step();
    } catch (const data::DatabaseError&) {
    }
}

std::vector<FailedLogin> failedLogins(sqlite3* db) {
    const LoginTablesAccess access(db);
    std::vector<FailedLogin> failures;
    if (!keepsCount(db))
        return failures;
    data::Statement log(db, "SELECT USERNAME, FAILED_AT, PROGRAM, WORKSTATION, OS_USER FROM "
                            "\"SYS.LOGIN_FAILURES\" ORDER BY ID");
    while (log.step())
        failures.push_back({textOf(log.column(0)), textOf(log.column(1)), textOf(log.column(2)),
                            textOf(log.column(3)), textOf(log.column(4))});
    return failures;
}

} // namespace tavro::hostdb
