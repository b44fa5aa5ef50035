#pragma once
// The console run in-process, as tavro-sql runs it: its exit code and what it printed.

#include "console.h"

#include <sstream>
#include <string>
#include <vector>

namespace tavro::test {

struct ConsoleOutcome {
    int code;
    std::string out;
    std::string err;
};

inline ConsoleOutcome runConsole(const std::vector<std::string>& args, const std::string& input = {}) {
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = tavro::console::run(args, in, out, err);
    return {code, out.str(), err.str()};
}

} // namespace tavro::test
