#include "console.h"
#include "secrets.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv) {
    // Before any password is read: a crash leaves no core file with it.
    tavro::security::keepSecretsOutOfCoreDumps();
    std::vector<std::string> args(argv + 1, argv + argc);
    // The password given with --password lives on in `args` alone (run wipes it there once read).
    tavro::security::wipeArgumentValues(argc, argv, {"--password"});
    // The version and the usage need no database and no application object.
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "tavro-sql " << TAVRO_VERSION << "\n";
        return 0;
    }
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << tavro::console::usageText();
        return 0;
    }
    QCoreApplication app(argc, argv);
    return tavro::console::run(std::move(args), std::cin, std::cout, std::cerr);
}
