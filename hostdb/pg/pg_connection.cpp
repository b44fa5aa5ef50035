/*
 * Runs SQL over libpq and reports a failed statement as data::DatabaseError, with connections and
 * results owned by C++ objects. Both exec overloads hand their raw result to checked, which takes
 * ownership before it looks at the status, so a throw still frees it. The scalar helper and
 * PgTransaction are built on exec, except that the rollback in the destructor calls libpq
 * directly.
 */
#include "pg_connection.h"

#include "sql_errors.h"

namespace tavro::hostdb::pg {

PgConnection& PgConnection::operator=(PgConnection&& other) noexcept {
    // Without this check a self-move would finish the connection and then keep the dangling
    // pointer.
    if (this != &other) {
        if (handle_ != nullptr)
            PQfinish(handle_);
        handle_ = other.release();
    }
    return *this;
}

PgConnection::~PgConnection() {
    if (handle_ != nullptr)
        PQfinish(handle_);
}

PGconn* PgConnection::release() {
    PGconn* handle = handle_;
    handle_ = nullptr;
    return handle;
}

std::string errorMessage(PGconn* conn, const PGresult* result) {
    if (result != nullptr) {
        if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))
            return primary;
    }
    // A result without a primary field gives its full text instead; if that is empty too, the
    // connection's message is used.
    std::string message = result != nullptr ? PQresultErrorMessage(result) : "";
    if (message.empty() && conn != nullptr)
        message = PQerrorMessage(conn);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    // Both prefixes are eight characters, counting the colon and two spaces.
    if (message.rfind("ERROR:  ", 0) == 0 || message.rfind("FATAL:  ", 0) == 0)
        message.erase(0, 8);
    return message;
}

namespace {

PgResult checked(PGconn* conn, PGresult* raw) {
    PgResult result(raw);
    // A null result means libpq could not produce one, so it counts as a fatal error and the text
    // comes from the connection.
    const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    // COPY_IN passes so that a caller can start COPY FROM STDIN and then send the rows.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY &&
        status != PGRES_COPY_IN)
        throw data::DatabaseError(errorMessage(conn, result.get()));
    return result;
}

} // namespace

PgResult exec(PGconn* conn, const std::string& sql) {
    return checked(conn, PQexec(conn, sql.c_str()));
}

PgResult exec(PGconn* conn, const std::string& sql,
              const std::vector<std::optional<std::string>>& parameters) {
    // These pointers borrow from parameters, which outlives the call; a null pointer is sent as
    // NULL, so an empty string stays distinct from it.
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const auto& parameter : parameters)
        values.push_back(parameter ? parameter->c_str() : nullptr);
    return checked(conn, PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                      values.data(), nullptr, nullptr, 0));
}

std::optional<std::string> scalar(PGconn* conn, const std::string& sql,
                                  const std::vector<std::optional<std::string>>& parameters) {
    const PgResult result = exec(conn, sql, parameters);
    if (PQntuples(result.get()) == 0 || PQnfields(result.get()) == 0 || PQgetisnull(result.get(), 0, 0) != 0)
        return std::nullopt;
    return std::string(PQgetvalue(result.get(), 0, 0));
}

std::string quoteIdentifier(PGconn* conn, const std::string& name) {
    char* quoted = PQescapeIdentifier(conn, name.c_str(), name.size());
    if (quoted == nullptr)
        throw data::DatabaseError(errorMessage(conn));
    std::string out(quoted);
    PQfreemem(quoted);
    return out;
}

std::string quoteLiteral(PGconn* conn, const std::string& text) {
    char* quoted = PQescapeLiteral(conn, text.c_str(), text.size());
    if (quoted == nullptr)
        throw data::DatabaseError(errorMessage(conn));
    std::string out(quoted);
    PQfreemem(quoted);
    return out;
}

PgTransaction::PgTransaction(PGconn* conn) : conn_(conn) {
    savepoint_ = PQtransactionStatus(conn) == PQTRANS_INTRANS;
    exec(conn_, savepoint_ ? "SAVEPOINT tavro_hostdb" : "BEGIN");
}

PgTransaction::~PgTransaction() {
    if (done_)
        return;
    // Rolling back to a savepoint leaves it defined, hence the release after it.
    const char* undo =
        savepoint_ ? "ROLLBACK TO SAVEPOINT tavro_hostdb; RELEASE SAVEPOINT tavro_hostdb" : "ROLLBACK";
    // Not exec, which could throw out of a destructor.
    PQclear(PQexec(conn_, undo));
}

void PgTransaction::commit() {
    exec(conn_, savepoint_ ? "RELEASE SAVEPOINT tavro_hostdb" : "COMMIT");
    // Reached only on success: if the statement throws, the destructor still rolls back.
    done_ = true;
}

} // namespace tavro::hostdb::pg
