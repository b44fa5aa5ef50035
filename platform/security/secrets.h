#pragma once
// Keeping passwords out of what a process leaves behind.
//
// A program that holds a password marks itself not dumpable and sets its core-file size to zero
// before it reads one, so that a crash writes no core file with the password in it, and other
// processes of the same user (a debugger, /proc/PID/mem or environ) cannot read its memory. The
// password buffers the programs own are overwritten once the connection is made. Copies made
// inside Qt (a QString that shares its data, QCommandLineParser's values, an HMAC key) and the
// process environment are out of reach: the first guard is that no core file is written at all.

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::security {

// prctl(PR_SET_DUMPABLE, 0) and a core-file size (soft limit) of 0. Idempotent; true when both
// took effect.
bool keepSecretsOutOfCoreDumps();

// Overwrites the characters with zeros (a write the compiler keeps) and empties the value.
void wipe(std::string& secret);
void wipe(std::optional<std::string>& secret);
void wipe(QByteArray& secret);
// A QString is overwritten only when it holds its data alone; shared data is left to its other
// holders (Qt gives no way to reach them) and the value is emptied.
void wipe(QString& secret);

// Wipes a secret when the scope ends, however it ends (a refused login throws).
template <class Secret> class WipeAtExit {
public:
    explicit WipeAtExit(Secret& secret) : secret_(secret) {}
    ~WipeAtExit() { wipe(secret_); }
    WipeAtExit(const WipeAtExit&) = delete;
    WipeAtExit& operator=(const WipeAtExit&) = delete;

private:
    Secret& secret_;
};

// Overwrites the values of the named options in the program's own argument vector (`--password
// VALUE` and `--password=VALUE`), so that the process list and the process's memory no longer show
// them once the program has read its options.
void wipeArgumentValues(int argc, char** argv, std::initializer_list<std::string_view> options);

// The password of the application role TAVRO_USER on this workstation: TAVRO_ROLE_PASSWORD, else
// Database/RolePassword of the module's settings file (TAVRO_MODULE_SETTINGS, by default
// ~/.config/tavro/lotes-producao.ini); empty when neither gives one.
QString rolePasswordSetting();

} // namespace tavro::security
