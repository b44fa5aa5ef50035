/*
 * Names a backend for test output and reads the PostgreSQL administrator's URI from the
 * environment, treating an empty variable as unset.
 */
#include "backend.h"

#include <cstdlib>
#include <stdexcept>

namespace tavro::test {

std::string backendName(Backend backend) {
    return backend == Backend::Sqlite ? "Sqlite" : "Postgres";
}

std::string postgresAdminUri() {
    const char* uri = std::getenv("TAVRO_PG_ADMIN_URI");
    if (!uri || !*uri)
        throw std::runtime_error("TAVRO_PG_ADMIN_URI is not set: run scripts/test.sh");
    return uri;
}

} // namespace tavro::test
