// main() of the test programs that need widgets: one QApplication for the whole run.

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The screens' per-user settings of this run (and of the programs it starts) go to a file of
    // its own, never to the settings of the user running the tests.
    QTemporaryDir settings;
    if (qEnvironmentVariableIsEmpty("TAVRO_USER_SETTINGS"))
        qputenv("TAVRO_USER_SETTINGS", settings.filePath(QStringLiteral("usuarios.ini")).toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
