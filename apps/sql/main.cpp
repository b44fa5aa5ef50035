#include "console.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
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
    return tavro::console::run(args, std::cin, std::cout, std::cerr);
}
