/*
 * Finds the value for a named statement parameter, and ties a savepoint to a C++ scope so that
 * leaving it without release() undoes its work.
 */
#include "host_connection.h"

#include <algorithm>
#include <cctype>

namespace tavro::data {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

} // namespace

// The first entry whose name matches wins when a name is given twice.
SqlValue boundValue(const Params& params, std::string_view name) {
    for (const auto& [key, value] : params) {
        if (!sameName(key, name))
            continue;
        if (const auto* text = std::get_if<std::string>(&value); text && text->empty())
            return std::monostate{};
        return value;
    }
    throw DatabaseError("ORA-01008: not all variables bound (:" + std::string(name) + ")");
}

HostSavepoint::HostSavepoint(HostConnection& connection, std::string name, Mode mode)
    : connection_(connection), name_(std::move(name)) {
    // Remembers whether this savepoint began the transaction; both ways of ending it must pass
    // that back.
    outermost_ = connection_.openSavepoint(name_, mode == Mode::Write);
}

void HostSavepoint::release() {
    if (done_)
        return;
    connection_.releaseSavepoint(name_, outermost_);
    // Set only after the call succeeds, so if releaseSavepoint throws, the destructor still rolls
    // back.
    done_ = true;
}

HostSavepoint::~HostSavepoint() {
    if (!done_)
        connection_.rollbackSavepoint(name_, outermost_);
}

} // namespace tavro::data
