#include "round_trips.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace tavro::test {

namespace {

int countStatement(unsigned, void* context, void*, void* x) {
    // Trigger programs report themselves as "-- TRIGGER ..." lines; a PRAGMA is the data layer's
    // check that its kept statements still fit the schema, answered in the process.
    const std::string_view sql = x ? static_cast<const char*>(x) : "";
    if (!sql.starts_with("--") && !sql.starts_with("PRAGMA"))
        ++*static_cast<std::int64_t*>(context);
    return 0;
}

} // namespace

RoundTripCounter::RoundTripCounter(pg_conn* conn) : conn_(conn), file_(open_memstream(&buffer_, &size_)) {
    PQtrace(conn_, file_);
    PQsetTraceFlags(conn_, PQTRACE_SUPPRESS_TIMESTAMPS);
}

RoundTripCounter::RoundTripCounter(sqlite3* db) : db_(db) {
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, countStatement, &statements_);
}

RoundTripCounter::~RoundTripCounter() {
    if (conn_) {
        PQuntrace(conn_);
        std::fclose(file_);
        std::free(buffer_);
    }
    if (db_)
        sqlite3_trace_v2(db_, 0, nullptr, nullptr);
}

// The messages sent since the last count: lines "F <length> <message> ..." of the trace.
void RoundTripCounter::countTrace() {
    std::fflush(file_);
    const std::string_view trace(buffer_, size_);
    while (read_ < trace.size()) {
        const std::size_t end = trace.find('\n', read_);
        if (end == std::string_view::npos)
            break;
        std::string_view line = trace.substr(read_, end - read_);
        read_ = end + 1;
        if (line.size() < 2 || line[0] != 'F' || (line[1] != '\t' && line[1] != ' '))
            continue;
        line.remove_prefix(2);
        line.remove_prefix(std::min(line.find_first_of("\t "), line.size())); // the length
        line.remove_prefix(std::min(line.find_first_not_of("\t "), line.size()));
        const std::string_view message = line.substr(0, line.find_first_of("\t "));
        if (message == "Query") {
            ++statements_;
            ++roundTrips_;
        } else if (message == "Bind") {
            ++statements_;
        } else if (message == "Sync") {
            ++roundTrips_;
        }
    }
}

std::int64_t RoundTripCounter::statements() {
    if (conn_)
        countTrace();
    return statements_;
}

std::int64_t RoundTripCounter::roundTrips() {
    if (conn_) {
        countTrace();
        return roundTrips_;
    }
    return statements_;
}

} // namespace tavro::test
