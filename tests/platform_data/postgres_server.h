#pragma once
// The test command's PostgreSQL server, as the data layer's server tests reach it: the
// administrator's URI (empty when no server was started: the tests skip) and the same server and
// login on another (scratch) database.

#include <algorithm>
#include <cstdlib>
#include <string>

namespace tavro::test {

inline std::string adminUri() {
    const char* uri = std::getenv("TAVRO_PG_ADMIN_URI");
    return uri ? uri : "";
}

inline std::string withDatabase(const std::string& uri, const std::string& database) {
    const std::size_t scheme = uri.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t query = uri.find('?', start);
    const std::size_t slash = uri.find('/', start);
    const std::size_t end = std::min(slash, query == std::string::npos ? uri.size() : query);
    return uri.substr(0, std::min(end, uri.size())) + "/" + database +
           (query == std::string::npos ? "" : uri.substr(query));
}

} // namespace tavro::test
