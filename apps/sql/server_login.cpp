#include "server_login.h"

#include <vector>

namespace tavro::console {

namespace {

std::string text(const char* value) {
    return value ? std::string(value) : std::string();
}

// "host:port" as libpq tried it.
std::string where(PGconn* connection) {
    std::string host = text(PQhost(connection));
    if (host.empty())
        host = "localhost";
    const std::string port = text(PQport(connection));
    return port.empty() ? host : host + ":" + port;
}

// libpq's reason in one line: the last attempt's line, without the "connection to server at ...
// failed:" lead and the severity.
std::string reason(const std::string& message) {
    std::string last;
    std::size_t begin = 0;
    while (begin < message.size()) {
        std::size_t end = message.find('\n', begin);
        if (end == std::string::npos)
            end = message.size();
        const std::string line = message.substr(begin, end - begin);
        if (!line.empty() && line[0] != '\t' && line[0] != ' ')
            last = line;
        begin = end + 1;
    }
    if (const auto failed = last.find("failed: "); failed != std::string::npos)
        last = last.substr(failed + 8);
    for (const char* severity : {"FATAL:  ", "ERROR:  "})
        if (last.starts_with(severity))
            last = last.substr(std::string_view(severity).size());
    while (!last.empty() && (last.back() == '\r' || last.back() == ' '))
        last.pop_back();
    return last;
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

} // namespace

bool isServerUri(std::string_view db) {
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

PgConnPtr connectServer(const ServerLogin& login) {
    // Later keywords override what the URI says: the user and password given win over the URI's;
    // the URI may set its own connect_timeout.
    std::vector<const char*> keywords{"connect_timeout", "dbname"};
    std::vector<const char*> values{"10", login.uri.c_str()};
    if (!login.user.empty()) {
        keywords.push_back("user");
        values.push_back(login.user.c_str());
    }
    if (login.password) {
        keywords.push_back("password");
        values.push_back(login.password->c_str());
    }
    keywords.push_back("application_name");
    values.push_back("tavro");
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PgConnPtr connection(PQconnectdbParams(keywords.data(), values.data(), 1));
    if (!connection)
        throw ServerError("cannot connect to the PostgreSQL server: out of memory");
    if (PQstatus(connection.get()) == CONNECTION_OK)
        return connection;

    const std::string message = text(PQerrorMessage(connection.get()));
    const std::string server = "the PostgreSQL server at " + where(connection.get());
    const std::string user = text(PQuser(connection.get()));
    const std::string database = text(PQdb(connection.get()));
    if (contains(message, "password authentication failed") || contains(message, "authentication failed for"))
        throw ServerError(server + " refused the login of user " + user + ": wrong password or no such user");
    if (contains(message, "no password supplied"))
        throw ServerError("no password for user " + user + " on " + server +
                          ": give --password, --password-file, TAVRO_PASSWORD, PGPASSWORD or ~/.pgpass");
    if (contains(message, "database \"") && contains(message, "\" does not exist"))
        throw ServerError("database \"" + database + "\" does not exist on " + server);
    if (contains(message, "role \"") && contains(message, "\" does not exist"))
        throw ServerError("user " + user + " does not exist on " + server);
    if (contains(message, "Connection refused") || contains(message, "could not translate host name") ||
        contains(message, "timeout expired") || contains(message, "No route to host") ||
        contains(message, "Network is unreachable") || contains(message, "No such file or directory"))
        throw ServerError("cannot reach " + server + ": " + reason(message));
    throw ServerError("cannot connect to " + server + ": " + reason(message));
}

std::string describeServer(PGconn* connection) {
    return where(connection) + "/" + text(PQdb(connection));
}

std::string missingSchema(PGconn* connection) {
    static const char* const query =
        "SELECT string_agg(name, ', ' ORDER BY position) FROM ("
        " SELECT name, position FROM unnest(ARRAY['tavro', 'tavro_fis', 'tavro_pcp', 'tavro_ven',"
        "   'tavro_pec', 'tavro_mat', 'sys', 'tavro_ora']) WITH ORDINALITY AS s(name, position)"
        "  WHERE to_regnamespace(name) IS NULL"
        " UNION ALL"
        " SELECT name, 100 + position FROM unnest(ARRAY['tavro_pcp.lote_separacao', 'sys.all_procedures',"
        "   'tavro_ora.dual']) WITH ORDINALITY AS t(name, position)"
        "  WHERE to_regclass(name) IS NULL) AS missing";
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection, query), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        throw ServerError("cannot read the schema of " + describeServer(connection) + ": " +
                          reason(text(PQresultErrorMessage(result.get()))));
    return PQgetisnull(result.get(), 0, 0) ? std::string() : text(PQgetvalue(result.get(), 0, 0));
}

void requireSchema(PGconn* connection) {
    const std::string missing = missingSchema(connection);
    if (missing.empty())
        return;
    const std::string database =
        "database \"" + text(PQdb(connection)) + "\" on the PostgreSQL server at " + where(connection);
    if (missing.starts_with("tavro, tavro_fis, tavro_pcp, tavro_ven, tavro_pec, tavro_mat, sys, tavro_ora"))
        throw ServerError(database + " has no host schema: create it with tavro-sql --db URI --create");
    throw ServerError(database + " has an incomplete host schema (missing " + missing + ")");
}

} // namespace tavro::console
