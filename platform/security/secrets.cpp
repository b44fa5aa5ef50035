#include "secrets.h"

#include <QStandardPaths>

#include <QSettings>

#include <QDir>

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstring>

namespace tavro::security {

bool keepSecretsOutOfCoreDumps() {
    const bool notDumpable = prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    // The soft limit is the one the kernel applies. The hard limit is left as the caller gave it,
    // so that whoever started the program (a test, an administrator debugging) may still raise it
    // for the programs it starts next; being not dumpable already writes no core file.
    rlimit core{};
    bool noCore = getrlimit(RLIMIT_CORE, &core) == 0;
    if (noCore && core.rlim_cur != 0) {
        core.rlim_cur = 0;
        noCore = setrlimit(RLIMIT_CORE, &core) == 0;
    }
    return notDumpable && noCore;
}

void wipe(std::string& secret) {
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

void wipe(std::optional<std::string>& secret) {
    if (secret)
        wipe(*secret);
    secret.reset();
}

void wipe(QByteArray& secret) {
    if (secret.isDetached())
        explicit_bzero(secret.data(), static_cast<std::size_t>(secret.size()));
    secret.clear();
}

void wipe(QString& secret) {
    if (secret.isDetached())
        explicit_bzero(secret.data(), static_cast<std::size_t>(secret.size()) * sizeof(QChar));
    secret.clear();
}

void wipeArgumentValues(int argc, char** argv, std::initializer_list<std::string_view> options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        for (std::string_view option : options) {
            if (argument == option && i + 1 < argc) {
                ++i;
                explicit_bzero(argv[i], std::strlen(argv[i]));
                break;
            }
            if (argument.size() > option.size() && argument.starts_with(option) &&
                argument[option.size()] == '=') {
                explicit_bzero(argv[i] + option.size() + 1, argument.size() - option.size() - 1);
                break;
            }
        }
    }
}

QString rolePasswordSetting() {
    QString fromEnvironment = qEnvironmentVariable("TAVRO_ROLE_PASSWORD");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    QString file = qEnvironmentVariable("TAVRO_MODULE_SETTINGS");
    if (file.isEmpty())
        file = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                   .filePath(QStringLiteral("tavro/lotes-producao.ini"));
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(QStringLiteral("Database/RolePassword")).toString();
}

} // namespace tavro::security
