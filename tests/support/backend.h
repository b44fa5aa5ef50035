#pragma once
// The two host databases a test runs on: the SQLite file and a PostgreSQL server. Tests that hold
// for both are value-parameterized over Backend and instantiated with TAVRO_ON_BOTH_BACKENDS, so
// each case runs as "Suite.Case/Sqlite" and "Suite.Case/Postgres".

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tavro::test {

enum class Backend { Sqlite, Postgres };

std::string backendName(Backend backend);

inline void PrintTo(Backend backend, std::ostream* out) {
    *out << backendName(backend);
}

struct BackendName {
    std::string operator()(const ::testing::TestParamInfo<Backend>& info) const {
        return backendName(info.param);
    }
};

// The administrator's URI of the PostgreSQL server the tests use (TAVRO_PG_ADMIN_URI); throws
// "TAVRO_PG_ADMIN_URI is not set: run scripts/test.sh" when it is missing. Never skipped: a test
// run without the server fails.
std::string postgresAdminUri();

} // namespace tavro::test

#define TAVRO_ON_BOTH_BACKENDS(Suite)                                                                        \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        , Suite, ::testing::Values(::tavro::test::Backend::Sqlite, ::tavro::test::Backend::Postgres),        \
        ::tavro::test::BackendName())
