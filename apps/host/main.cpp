// tavro-host: the program a plant user starts. It opens the host database (by default the demo
// database in the user's data folder, created on first run; or a database on a PostgreSQL server
// named by a postgresql:// URI), logs the user in, prepares the session the way the real host does,
// loads the production-lot module and opens its screen.

#include "console.h"
#include "credentials.h"
#include "host_export.h"
#include "host_export_history.h"
#include "host_session.h"
#include "hostdb.h"
#include "oracle_connection.h"
#include "secrets.h"
#include "server_login.h"
#include "sqlite_db.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

#include <iostream>
#include <optional>
#include <sstream>

namespace {

using DBSyncFn = void (*)(void*, void*, void*);
using DBSyncPGFn = void (*)(void*);
using ExFn = void (*)(void*, unsigned char);
using LibExitFn = void (*)();

QString defaultDatabase() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("tavro/demo.db"));
}

// Saves a picture of the lot screen once it is shown, then closes it and ends the program's event
// loop; `saved` tells whether the picture was written.
void screenshotWhenShown(const QString& file, bool* saved) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, file, saved] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("F_SeparacaoLotes") || !w->isVisible())
                continue;
            timer->stop();
            QTimer::singleShot(500, w, [w, file, saved] {
                *saved = w->grab().save(file);
                if (*saved)
                    std::cout << "screenshot saved to " << file.toStdString() << std::endl;
                else
                    std::cerr << "tavro-host: cannot save " << file.toStdString() << std::endl;
                w->close();
                QCoreApplication::exit(*saved ? 0 : 1);
            });
            return;
        }
    });
    timer->start(100);
}

// A whole number in [low, high], or nothing.
std::optional<int> wholeNumber(const QString& text, int low, int high) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

// The password given to the program: --password, else --password-file, else TAVRO_PASSWORD.
std::optional<std::string> givenPassword(const QCommandLineParser& parser) {
    if (parser.isSet(QStringLiteral("password")) && !parser.value(QStringLiteral("password")).isEmpty())
        return parser.value(QStringLiteral("password")).toStdString();
    if (parser.isSet(QStringLiteral("password-file")))
        return tavro::console::readPasswordFile(parser.value(QStringLiteral("password-file")).toStdString(),
                                                std::cin);
    if (!qEnvironmentVariableIsEmpty("TAVRO_PASSWORD"))
        return qEnvironmentVariable("TAVRO_PASSWORD").toStdString();
    return std::nullopt;
}

// The arguments without the options Qt's application object takes for itself (-platform NAME, …),
// which it removes once it starts.
QStringList programArguments(int argc, char** argv) {
    static const QStringList withValue{
        "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",     "-qwindowgeometry",
        "-qwindowicon", "-qwindowtitle",       "-style",         "-stylesheet", "-session",
        "-display",     "-geometry",           "-title",         "-name"};
    static const QStringList alone{"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (i > 0 && withValue.contains(arg) && i + 1 < argc) {
            ++i;
            continue;
        }
        if (i > 0 && alone.contains(arg))
            continue;
        arguments << arg;
    }
    return arguments;
}

// The module beside the program: the installed one when the program runs from its installed place,
// else the one it was built with.
QString defaultModule() {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (QFileInfo(program).absolutePath() == QStringLiteral(TAVRO_INSTALL_BINDIR) &&
        QFileInfo::exists(QStringLiteral(TAVRO_INSTALLED_MODULE)))
        return QStringLiteral(TAVRO_INSTALLED_MODULE);
    return QStringLiteral(TAVRO_MODULE_PATH);
}

} // namespace

int main(int argc, char** argv) {
    // Before any password is read: a crash leaves no core file with it.
    tavro::security::keepSecretsOutOfCoreDumps();
    QCoreApplication::setApplicationName(QStringLiteral("tavro-host"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Opens the production-lot module on a host database."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("db"),
                      QStringLiteral("Host database file, or a database on a PostgreSQL server as "
                                     "postgresql://[user@]host[:port]/dbname (default: the demo database)."),
                      QStringLiteral("file"), defaultDatabase()});
    parser.addOption({QStringLiteral("user"), QStringLiteral("Database user."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("password"),
                      QStringLiteral("Password (else --password-file, else TAVRO_PASSWORD, else the demo "
                                     "credentials file; on a server, else PGPASSWORD or ~/.pgpass)."),
                      QStringLiteral("password")});
    parser.addOption({QStringLiteral("password-file"),
                      QStringLiteral("A file whose first line is the password (- for standard input)."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("language"), QStringLiteral("1 Portuguese, 2 Spanish, 3 English."),
                      QStringLiteral("n"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("company"), QStringLiteral("The session's current company."),
                      QStringLiteral("code"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("modeless"), QStringLiteral("Open the screen without waiting for it.")});
    parser.addOption({QStringLiteral("screenshot"),
                      QStringLiteral("Save a PNG of the screen once it is shown, then close it."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("module"), QStringLiteral("The module to load."), QStringLiteral("file"),
                      defaultModule()});
    parser.addOption({QStringLiteral("version"), QStringLiteral("Shows the version and exits.")});
    tavro::hosting::addExportOptions(parser);
    tavro::hosting::addLimitHistoryOptions(parser);
    // The command line is read before anything graphical starts: the help and a refused option need
    // no display.
    const bool parsed = parser.parse(programArguments(argc, argv));
    // The process list shows a password given with --password no longer (the parser keeps its copy).
    tavro::security::wipeArgumentValues(argc, argv, {"--password"});
    if (!parsed) {
        std::cerr << "tavro-host: " << parser.errorText().toStdString() << "\n";
        return 2;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::cout << "tavro-host " << TAVRO_VERSION << "\n";
        return 0;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        // Without the application object Qt cannot name the program in the usage line.
        std::cout << parser.helpText()
                         .replace(QStringLiteral("<executable_name>"), QStringLiteral("tavro-host"))
                         .toStdString();
        return 0;
    }
    const bool history = tavro::hosting::limitHistoryRequested(parser);
    const bool exporting = history || tavro::hosting::exportRequested(parser);
    if (exporting) {
        const QString fault = history ? tavro::hosting::checkLimitHistoryOptions(parser)
                                      : tavro::hosting::checkExportOptions(parser);
        if (!fault.isEmpty()) {
            std::cerr << "tavro-host: " << fault.toStdString() << "\n";
            return 2;
        }
    }

    const auto language = wholeNumber(parser.value(QStringLiteral("language")), 1, 3);
    if (!language) {
        std::cerr << "tavro-host: --language is 1 (Portuguese), 2 (Spanish) or 3 (English)\n";
        return 2;
    }
    const auto company = wholeNumber(parser.value(QStringLiteral("company")), 1, 999999);
    if (!company) {
        std::cerr << "tavro-host: --company is a company code (a whole number from 1)\n";
        return 2;
    }
    const std::string db = parser.value(QStringLiteral("db")).toStdString();
    const bool server = tavro::console::isServerUri(db);
    // Only the default demo database is created on first run: a database named on the command line
    // must exist, so that a misspelt name is an error and not a new demonstration.
    if (!server && parser.isSet(QStringLiteral("db")) && !QFileInfo::exists(QString::fromStdString(db))) {
        std::cerr << "tavro-host: " << db << " does not exist\n";
        return 2;
    }
    try {
        // The connection, as the module's runner of Oracle SQL and as the handle its sync takes.
        tavro::data::Connection file;
        std::optional<tavro::console::ServerConnection> onServer;
        std::unique_ptr<tavro::data::OracleConnection> oracle;
        tavro::hosting::HostHandle handle;
        QString password;
        QString rolePassword = tavro::security::rolePasswordSetting();
        if (server) {
            // The user given is a module user (upper case, as the login roles are named); without
            // one, the URI's.
            tavro::console::ServerLogin login{
                db, parser.value(QStringLiteral("user")).toUpper().toStdString(), givenPassword(parser)};
            const tavro::security::WipeAtExit forget(login.password);
            onServer = tavro::console::openServer(login);
            oracle = onServer->oracle();
            handle = onServer->handle();
            // An empty password tells the module that libpq finds it by itself.
            password = QString::fromStdString(login.password.value_or(std::string()));
        } else {
            if (!QFileInfo::exists(QString::fromStdString(db))) {
                QDir().mkpath(QFileInfo(QString::fromStdString(db)).absolutePath());
                std::istringstream none;
                if (tavro::console::run({"--db", db, "--create"}, none, std::cout, std::cerr) != 0)
                    return 1;
            }
            auto credentials = tavro::console::readCredentials(tavro::console::credentialsPathFor(db));
            QString user = parser.value(QStringLiteral("user"));
            if (user.isEmpty() && credentials && credentials->count("user"))
                user = QString::fromStdString(credentials->at("user"));
            {
                auto given = givenPassword(parser);
                password = QString::fromStdString(given.value_or(std::string()));
                tavro::security::wipe(given);
            }
            if (password.isEmpty() && credentials && credentials->count("password") &&
                QString::fromStdString(credentials->at("user")).compare(user, Qt::CaseInsensitive) == 0)
                password = QString::fromStdString(credentials->at("password"));
            // The demonstration's role password, kept beside its database, unless set otherwise.
            if (rolePassword.isEmpty() && credentials && credentials->count("role_password"))
                rolePassword = QString::fromStdString(credentials->at("role_password"));
            if (credentials)
                for (auto& entry : *credentials)
                    tavro::security::wipe(entry.second);
            if (user.isEmpty() || password.isEmpty()) {
                std::cerr << "tavro-host: give --user and --password (or TAVRO_PASSWORD)\n";
                return 2;
            }
            tavro::hostdb::Credentials login{user.toStdString(), password.toStdString()};
            const tavro::security::WipeAtExit forget(login.password);
            file = tavro::hostdb::open(db, login);
            oracle = std::make_unique<tavro::data::OracleConnection>(file.handle());
            handle = file.handle();
        }
        // The user as the database knows it (upper case).
        const QString user = [&] {
            auto cursor = oracle->open("select user from dual");
            cursor.next();
            return QString::fromStdString(std::get<std::string>(cursor.value(0)));
        }();
        if (!tavro::hosting::companyPermitted(*oracle, *company)) {
            std::cerr << "tavro-host: company " << *company << " does not exist or is not permitted to "
                      << user.toStdString() << "\n";
            return 2;
        }
        const QString serverName =
            QString::fromStdString(server ? tavro::console::uriWithoutPassword(db) : db);
        {
            tavro::hosting::SessionSettings settings{serverName,   user,      password,
                                                     rolePassword, *language, *company};
            tavro::hosting::prepareSession(*oracle, settings);
            tavro::security::wipe(settings.rolePassword);
        }
        tavro::security::wipe(rolePassword);
        // The session holds what the module needs: the program's own copy goes.
        tavro::security::wipe(password);
        // From here on the module works on the connection.
        oracle.reset();
        // An export shows no window: unless told otherwise it runs on the offscreen platform.
        if (exporting && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        if (exporting)
            return history ? tavro::hosting::runLimitHistoryExport(parser, handle)
                           : tavro::hosting::runExport(parser, handle);

        QByteArray modulePath = parser.value(QStringLiteral("module")).toLocal8Bit();
        void* module = dlopen(modulePath.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            std::cerr << "tavro-host: cannot load the module: " << dlerror() << "\n";
            return 1;
        }
        auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(module, "DBSync"));
        auto dbSyncPG = reinterpret_cast<DBSyncPGFn>(dlsym(module, "DBSyncPG"));
        auto openScreen = reinterpret_cast<ExFn>(dlsym(module, "Ex_F_SeparacaoLotes"));
        auto libExit = reinterpret_cast<LibExitFn>(dlsym(module, "LibExit"));
        if ((server ? !dbSyncPG : !dbSync) || !openScreen || !libExit) {
            std::cerr << "tavro-host: the module lacks its exports\n";
            dlclose(module);
            return 1;
        }
        bool screenshotSaved = true;
        if (parser.isSet(QStringLiteral("screenshot")))
            screenshotWhenShown(parser.value(QStringLiteral("screenshot")), &screenshotSaved);

        if (server)
            dbSyncPG(std::get<pg_conn*>(handle));
        else
            dbSync(nullptr, std::get<sqlite3*>(handle), nullptr);
        bool modeless = parser.isSet(QStringLiteral("modeless"));
        openScreen(nullptr, modeless ? 0 : 1);
        if (modeless)
            app.exec();
        libExit();
        dlclose(module);
        return screenshotSaved ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "tavro-host: " << tavro::data::maskSecrets(e.what()) << "\n";
        return 1;
    }
}
