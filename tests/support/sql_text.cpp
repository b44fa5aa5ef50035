/*
 * Renders a database value as text, chosen by the variant's active alternative.
 */
#include "sql_text.h"

#include <charconv>

namespace tavro::test {

std::string show(const data::SqlValue& value) {
    // Case numbers must match the order of SqlValue's alternatives, or std::get throws.
    switch (value.index()) {
    case 0:
        return "~";
    case 1:
        return std::to_string(std::get<std::int64_t>(value));
    case 2: {
        char buffer[64];
        // Shortest digits that read back exactly, so 1.0 gives "1"; no terminator is written,
        // hence end.
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(value));
        return std::string(buffer, end);
    }
    case 3:
        return std::get<std::string>(value);
    default:
        return "<blob>";
    }
}

} // namespace tavro::test
