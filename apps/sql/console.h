#pragma once
// tavro-sql: the administrator's SQL console on a host database file. Statements are Oracle text
// and go through the same translation as the module's.

#include <iosfwd>
#include <string>
#include <vector>

namespace tavro::console {

// Runs the console with the given arguments (without the program name); returns the exit code.
// A password given with --password is wiped from the arguments once read, and from the console's
// own buffers once the connection is made.
int run(std::vector<std::string> args, std::istream& in, std::ostream& out, std::ostream& err);
// The console's usage text, as --help prints it.
const char* usageText();

// Splits console input into statements: each ends at a line holding only "/".
std::vector<std::string> splitStatements(std::istream& in);

} // namespace tavro::console
