/*
 * Opens connections to a PostgreSQL host database from a login made of a URI, a user and an
 * optional password. The ordinary path lets hostdb::pg::open do the work and turns its database
 * errors into one-line ServerErrors. The administrator's path runs the same open first, only to
 * learn whether the schema exists, then connects again through libpq directly. A separate text
 * helper cuts passwords out of a URI without connecting.
 */
#include "server_login.h"

#include "oracle_connection.h"
#include "pg_db.h"
#include "sql_errors.h"

#include <algorithm>
#include <vector>

namespace tavro::console {

namespace {

// The first line of a message: libpq adds hints on lines of their own.
std::string firstLine(const std::string& message) {
    // Without a newline, find gives npos and substr keeps the whole message.
    std::string line = message.substr(0, message.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    return line;
}

// An absent password becomes an empty string here, while openServerAdmin omits the keyword
// altogether.
hostdb::Credentials credentials(const ServerLogin& login) {
    return {login.user, login.password.value_or(std::string())};
}

} // namespace

bool isServerUri(std::string_view db) {
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

std::string uriWithoutPassword(const std::string& uri) {
    const auto scheme = uri.find("://");
    if (scheme == std::string::npos)
        return uri;
    std::string out = uri;
    // user:password@host -> user@host
    const auto authorityEnd = std::min(out.find('/', scheme + 3), out.find('?', scheme + 3));
    const std::string authority = out.substr(
        scheme + 3, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - scheme - 3);
    if (const auto at = authority.rfind('@'); at != std::string::npos) {
        if (const auto colon = authority.find(':'); colon != std::string::npos && colon < at)
            out.erase(scheme + 3 + colon, at - colon);
    }
    // ?password=...&... -> without it
    const auto query = out.find('?');
    if (query == std::string::npos)
        return out;
    std::string kept;
    std::size_t begin = query + 1;
    // Equality lets a trailing '&' give one last empty parameter, which is dropped; begin then
    // passes the size and the loop ends.
    while (begin <= out.size()) {
        auto end = out.find('&', begin);
        if (end == std::string::npos)
            end = out.size();
        const std::string parameter = out.substr(begin, end - begin);
        if (!parameter.starts_with("password=") && !parameter.empty())
            kept += (kept.empty() ? "" : "&") + parameter;
        begin = end + 1;
    }
    return out.substr(0, query) + (kept.empty() ? "" : "?" + kept);
}

ServerConnection openServer(const ServerLogin& login) {
    try {
        return ServerConnection(hostdb::pg::open(login.uri, credentials(login)));
    } catch (const data::DatabaseError& error) {
        throw ServerError(firstLine(error.what()));
    }
}

hostdb::pg::PgConnection openServerAdmin(const ServerLogin& login, bool& hasSchema) {
    // The login as every other (its faults told the same way); a database without the schema is
    // what is wanted here.
    try {
        // The connection returned is discarded at once; only success or the error matters.
        hostdb::pg::open(login.uri, credentials(login));
        hasSchema = true;
    } catch (const data::DatabaseError& error) {
        // The missing schema is recognised by its message text alone, so this wording must stay in
        // step with hostdb::pg::open.
        if (std::string(error.what()).find("has no host database schema") == std::string::npos)
            throw ServerError(firstLine(error.what()));
        hasSchema = false;
    }
    // Order matters: libpq lets later keywords override earlier ones, so the URI can replace the
    // timeout, and the login's user and password replace the URI's.
    std::vector<const char*> keywords{"connect_timeout", "fallback_application_name", "dbname"};
    std::vector<const char*> values{"10", "tavro", login.uri.c_str()};
    if (!login.user.empty()) {
        keywords.push_back("user");
        values.push_back(login.user.c_str());
    }
    if (login.password) {
        keywords.push_back("password");
        values.push_back(login.password->c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // The final 1 makes libpq expand dbname as a URI instead of taking it as a plain name.
    hostdb::pg::PgConnection admin(PQconnectdbParams(keywords.data(), values.data(), 1));
    if (!admin || PQstatus(admin.handle()) != CONNECTION_OK)
        throw ServerError("cannot connect to the database server: " +
                          firstLine(admin ? PQerrorMessage(admin.handle()) : "out of memory"));
    // The server's notices (what a DROP ... CASCADE takes with it) are not the console's output.
    hostdb::pg::exec(admin.handle(), "SET client_min_messages = warning");
    return admin;
}

std::unique_ptr<data::OracleConnection> ServerConnection::oracle() const {
    // The runner must not outlive this object, which keeps the connection.
    return std::make_unique<data::OracleConnection>(data::PgConnection::borrow(handle()));
}

} // namespace tavro::console
