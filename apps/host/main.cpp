// tavro-host: the program a plant user starts. It opens the host database (by default the demo
// database in the user's data folder, created on first run), logs the user in, prepares the session
// the way the real host does, loads the production-lot module and opens its screen.

#include "console.h"
#include "credentials.h"
#include "host_export.h"
#include "host_session.h"
#include "hostdb.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

#include <iostream>
#include <sstream>

namespace {

using DBSyncFn = void (*)(void*, void*, void*);
using ExFn = void (*)(void*, unsigned char);
using LibExitFn = void (*)();

QString defaultDatabase() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("tavro/demo.db"));
}

// Saves a picture of the lot screen once it is shown, then closes it.
void screenshotWhenShown(const QString& file) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, file] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("F_SeparacaoLotes") || !w->isVisible())
                continue;
            timer->stop();
            QTimer::singleShot(500, w, [w, file] {
                if (w->grab().save(file))
                    std::cout << "screenshot saved to " << file.toStdString() << std::endl;
                else
                    std::cerr << "tavro-host: cannot save " << file.toStdString() << std::endl;
                w->close();
            });
            return;
        }
    });
    timer->start(100);
}

} // namespace

int main(int argc, char** argv) {
    // An export shows no window: unless told otherwise it runs on the offscreen platform.
    if (tavro::hosting::exportRequested(argc, argv) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavro-host"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Opens the production-lot module on a host database."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("db"),
                      QStringLiteral("Host database file (default: the demo database)."),
                      QStringLiteral("file"), defaultDatabase()});
    parser.addOption({QStringLiteral("user"), QStringLiteral("Database user."), QStringLiteral("name")});
    parser.addOption({QStringLiteral("password"),
                      QStringLiteral("Password (else TAVRO_PASSWORD, else the demo credentials file)."),
                      QStringLiteral("password")});
    parser.addOption({QStringLiteral("language"), QStringLiteral("1 Portuguese, 2 Spanish, 3 English."),
                      QStringLiteral("n"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("company"), QStringLiteral("The session's current company."),
                      QStringLiteral("code"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("modeless"), QStringLiteral("Open the screen without waiting for it.")});
    parser.addOption({QStringLiteral("screenshot"),
                      QStringLiteral("Save a PNG of the screen once it is shown, then close it."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("module"), QStringLiteral("The module to load."), QStringLiteral("file"),
                      QStringLiteral(TAVRO_MODULE_PATH)});
    tavro::hosting::addExportOptions(parser);
    parser.process(app);
    const bool exporting = tavro::hosting::exportRequested(parser);
    if (exporting) {
        const QString fault = tavro::hosting::checkExportOptions(parser);
        if (!fault.isEmpty()) {
            std::cerr << "tavro-host: " << fault.toStdString() << "\n";
            return 2;
        }
    }

    const std::string db = parser.value(QStringLiteral("db")).toStdString();
    try {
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
        QString password = parser.value(QStringLiteral("password"));
        if (password.isEmpty())
            password = qEnvironmentVariable("TAVRO_PASSWORD");
        if (password.isEmpty() && credentials && credentials->count("password") &&
            QString::fromStdString(credentials->at("user")).compare(user, Qt::CaseInsensitive) == 0)
            password = QString::fromStdString(credentials->at("password"));
        if (user.isEmpty() || password.isEmpty()) {
            std::cerr << "tavro-host: give --user and --password (or TAVRO_PASSWORD)\n";
            return 2;
        }

        auto connection = tavro::hostdb::open(db, {user.toStdString(), password.toStdString()});
        tavro::hosting::SessionSettings settings{QString::fromStdString(db), user.toUpper(), password,
                                                 parser.value(QStringLiteral("language")).toInt(),
                                                 parser.value(QStringLiteral("company")).toInt()};
        tavro::hosting::prepareSession(connection.handle(), settings);
        if (exporting)
            return tavro::hosting::runExport(parser, connection.handle());

        QByteArray modulePath = parser.value(QStringLiteral("module")).toLocal8Bit();
        void* module = dlopen(modulePath.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            std::cerr << "tavro-host: cannot load the module: " << dlerror() << "\n";
            return 1;
        }
        auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(module, "DBSync"));
        auto openScreen = reinterpret_cast<ExFn>(dlsym(module, "Ex_F_SeparacaoLotes"));
        auto libExit = reinterpret_cast<LibExitFn>(dlsym(module, "LibExit"));
        if (!dbSync || !openScreen || !libExit) {
            std::cerr << "tavro-host: the module lacks its exports\n";
            dlclose(module);
            return 1;
        }
        if (parser.isSet(QStringLiteral("screenshot")))
            screenshotWhenShown(parser.value(QStringLiteral("screenshot")));

        dbSync(nullptr, connection.handle(), nullptr);
        bool modeless = parser.isSet(QStringLiteral("modeless"));
        openScreen(nullptr, modeless ? 0 : 1);
        if (modeless)
            app.exec();
        libExit();
        dlclose(module);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tavro-host: " << e.what() << "\n";
        return 1;
    }
}
