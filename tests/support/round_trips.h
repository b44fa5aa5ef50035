#pragma once
// What a connection sends its database while a counter lives, for the tests and benchmarks that
// hold a screen's work to a number of round trips.
//
// On a PostgreSQL server, libpq's trace of the messages sent: a simple query is one statement and
// one round trip; an extended query is one statement per Bind and one round trip per Sync (so
// preparing a statement is a round trip without a statement). On a SQLite file, every statement
// started at the top level is a statement and a round trip, but for the triggers' own and for the
// data layer's PRAGMAs.

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct sqlite3;
struct pg_conn;

namespace tavro::test {

class RoundTripCounter {
public:
    explicit RoundTripCounter(pg_conn* conn);
    explicit RoundTripCounter(sqlite3* db);
    RoundTripCounter(const RoundTripCounter&) = delete;
    RoundTripCounter& operator=(const RoundTripCounter&) = delete;
    ~RoundTripCounter();

    std::int64_t statements();
    std::int64_t roundTrips();

private:
    void countTrace();
    pg_conn* conn_ = nullptr;
    sqlite3* db_ = nullptr;
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::size_t read_ = 0; // what the counts have read of the trace
    std::FILE* file_ = nullptr;
    std::int64_t statements_ = 0;
    std::int64_t roundTrips_ = 0;
};

} // namespace tavro::test
