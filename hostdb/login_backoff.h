#pragma once
// Logins guessed without limit are slowed down: after five failures in a row for one login name,
// each further try waits before its password is checked, 1 s and doubling with every failure up to
// 30 s. The count lives in the host database ("SYS.LOGIN_BACKOFF"), so every program and
// workstation on the file shares it; a correct login clears it. Every failure is logged for the
// administrator ("SYS.LOGIN_FAILURES": the name tried, the server's time, the program, the
// workstation, the system user), which `tavro-sql --db FILE --failed-logins` lists. Users can
// neither read nor write either table; the login writes them with the administrator's rights.
// A database made before these tables (not yet upgraded) keeps no count.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

namespace tavro::hostdb {

class Session;

inline constexpr int kFailedLoginsWithoutWait = 5;
inline constexpr std::chrono::milliseconds kLongestLoginWait = std::chrono::seconds(30);

// The wait before a login is checked after `failures` failures in a row.
std::chrono::milliseconds loginWaitAfter(std::int64_t failures);

// The wait the next login of `user` (any case) faces on this database.
std::chrono::milliseconds loginWait(sqlite3* db, const std::string& user);

// How the login waits: the thread sleeps, unless a test puts something else in its place (nullptr
// puts the sleep back).
void setLoginSleep(std::function<void(std::chrono::milliseconds)> sleep);

// The login's steps (hostdb::logIn): wait as loginWait says, then count and log a failure, or
// clear the count after a correct login. `user` is the name as the login upper-cased it.
void waitBeforeLogin(sqlite3* db, const std::string& user);
void recordLoginFailure(sqlite3* db, const Session& session, const std::string& user);
void clearLoginFailures(sqlite3* db, const std::string& user);

// The failed logins logged, oldest first (for the administrator's connection).
struct FailedLogin {
    std::string user;
    std::string at; // the server's time, ISO
    std::string program;
    std::string workstation;
    std::string systemUser;
};
std::vector<FailedLogin> failedLogins(sqlite3* db);

} // namespace tavro::hostdb
