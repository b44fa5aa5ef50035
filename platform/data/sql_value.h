#pragma once
// One value as it crosses the boundary of a host database: NULL, integer, real, text or blob.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tavro::data {

struct Blob {
    std::vector<unsigned char> bytes;
    bool operator==(const Blob&) const = default;
};
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

} // namespace tavro::data
