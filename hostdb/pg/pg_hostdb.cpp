#include "pg_hostdb.h"

#include "sql_errors.h"

#include <memory>
#include <string>

namespace tavro::hostdb::pg {

namespace {

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string serverMessage(PGconn* conn, const PGresult* result) {
    std::string message = result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(conn);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

// Runs one or more statements (no parameters); throws DatabaseError on failure.
void run(PGconn* conn, const std::string& sql) {
    Result result(PQexec(conn, sql.c_str()));
    const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        throw data::DatabaseError(serverMessage(conn, result.get()));
}

} // namespace

void createSchema(PGconn* admin) {
    run(admin, "BEGIN");
    try {
        for (const SqlScript& script : schemaScripts()) {
            try {
                run(admin, std::string(script.text));
            } catch (const data::DatabaseError& error) {
                throw data::DatabaseError(std::string(script.name) + ": " + error.what());
            }
        }
        run(admin, "COMMIT");
    } catch (...) {
        Result(PQexec(admin, "ROLLBACK"));
        throw;
    }
}

} // namespace tavro::hostdb::pg
