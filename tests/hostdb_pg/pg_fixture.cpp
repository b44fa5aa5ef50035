/*
 * Gives each test its own database by copying a template, and holds the libpq helpers the tests
 * share. The PgTestDatabase constructor asks the one Server object for the template, which is
 * built at the first request, then for a fresh name, and has the server copy the template under
 * it. Connection strings for these databases start from the admin URI, which is parsed anew on
 * each call and contributes its host, port and user. Failures surface as std::runtime_error,
 * except in the destructors, where the results of the drops are ignored.
 */
#include "pg_fixture.h"

#include "password_digest.h"

#include "pg_hostdb.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace tavro::test {

namespace {

std::string trimmed(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

// Keeps letters, digits and - _ . ~ and writes each other byte as % and two hex digits, so UTF-8
// "ã" (bytes C3 A3) becomes "%C3%A3". The unsigned char matters: a negative char would index
// outside hex.
std::string percentEncoded(const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

struct ConninfoDeleter {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

// The server's maintenance connection (database of the admin URI) and the template database,
// dropped when the program ends.
class Server {
public:
    static Server& instance() {
        static Server server;
        return server;
    }

    // A restart of the server (which some tests make) ends the connection: it is made again.
    PGconn* maintenance() {
        // PQstatus only reports what libpq last saw, so an empty query goes to the server first
        // and makes a dead connection show. PQreset then reconnects with the same parameters.
        PQclear(PQexec(maintenance_, ""));
        if (PQstatus(maintenance_) != CONNECTION_OK)
            PQreset(maintenance_);
        return maintenance_;
    }

    const std::string& templateName() {
        // An exception leaves the once_flag unset, so the next call tries again and the DROP
        // clears what the failed attempt left. templateName_ is set before the schema is loaded so
        // that ~Server drops a half-made template too.
        std::call_once(templateOnce_, [this] {
            const std::string name = "t_tmpl_" + std::to_string(::getpid());
            pgExec(maintenance_, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
            pgExec(maintenance_, "CREATE DATABASE " + name);
            templateName_ = name;
            PGconn* conn = pgConnect(pgUri(name));
            try {
                hostdb::pg::createSchema(conn);
            } catch (...) {
                PQfinish(conn);
                throw;
            }
            // PostgreSQL refuses to copy a template that has other sessions connected, so this
            // connection must be closed before the first CREATE DATABASE ... TEMPLATE.
            PQfinish(conn);
        });
        return templateName_;
    }

    std::string nextDatabaseName() {
        // The process id keeps programs running side by side apart and the counter keeps this
        // program's tests apart: process 4242 gets t_4242_1, then t_4242_2.
        return "t_" + std::to_string(::getpid()) + "_" + std::to_string(++counter_);
    }

    ~Server() {
        if (!templateName_.empty())
            PQclear(
                PQexec(maintenance_, ("DROP DATABASE IF EXISTS " + templateName_ + " WITH (FORCE)").c_str()));
        PQfinish(maintenance_);
    }

private:
    Server() : maintenance_(pgConnect(pgAdminUri())) {}

    PGconn* maintenance_;
    std::once_flag templateOnce_;
    std::string templateName_;
    int counter_ = 0;
};

} // namespace

std::string pgAdminUri() {
    const char* uri = std::getenv("TAVRO_PG_ADMIN_URI");
    if (uri == nullptr || *uri == '\0')
        throw std::runtime_error("TAVRO_PG_ADMIN_URI is not set: run scripts/test.sh");
    return uri;
}

namespace {

struct ServerParts {
    std::string host;
    std::string port;
    std::string user;
};

ServerParts serverParts() {
    const std::string admin = pgAdminUri();
    char* error = nullptr;
    std::unique_ptr<PQconninfoOption, ConninfoDeleter> options(PQconninfoParse(admin.c_str(), &error));
    // A null array means the URI did not parse. The message is copied before PQfreemem releases
    // it, and error itself may be null when libpq ran out of memory.
    if (!options) {
        std::string message = error != nullptr ? trimmed(error) : "invalid URI";
        PQfreemem(error);
        throw std::runtime_error("TAVRO_PG_ADMIN_URI: " + message);
    }
    std::string host = "127.0.0.1";
    std::string port = "5432";
    std::string adminUser = "postgres";
    for (PQconninfoOption* option = options.get(); option->keyword != nullptr; ++option) {
        // PQconninfoParse lists every keyword it knows, with a null val for those the URI leaves
        // out; these keep the defaults above.
        if (option->val == nullptr)
            continue;
        const std::string keyword = option->keyword;
        if (keyword == "host")
            host = option->val;
        else if (keyword == "port")
            port = option->val;
        else if (keyword == "user")
            adminUser = option->val;
    }
    return ServerParts{host, port, adminUser};
}

} // namespace

std::string pgServerAddress() {
    const ServerParts parts = serverParts();
    return parts.host + ":" + parts.port;
}

std::string pgUri(const std::string& database, const std::string& user) {
    const ServerParts parts = serverParts();
    return "postgresql://" + percentEncoded(user.empty() ? parts.user : user) + "@" + parts.host + ":" +
           parts.port + "/" + percentEncoded(database);
}

std::string pgUriWithoutUser(const std::string& database) {
    const ServerParts parts = serverParts();
    return "postgresql://" + parts.host + ":" + parts.port + "/" + percentEncoded(database);
}

PGconn* pgConnect(const std::string& uri) {
    // With expand_dbname set to 1, the URI passed as dbname is split into its parts. Later entries
    // win, so a client_encoding inside the URI would replace the UTF8 given before it.
    const char* const keywords[] = {"client_encoding", "dbname", nullptr};
    const char* const values[] = {"UTF8", uri.c_str(), nullptr};
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        throw std::runtime_error("cannot connect to " + uri + ": " + message);
    }
    PQclear(PQexec(conn, "SET client_min_messages = warning"));
    return conn;
}

void pgExec(PGconn* conn, const std::string& sql) {
    PGresult* result = PQexec(conn, sql.c_str());
    const auto status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
        const std::string message = trimmed(PQresultErrorMessage(result));
        PQclear(result);
        throw std::runtime_error(message);
    }
    PQclear(result);
}

std::string pgScalar(PGconn* conn, const std::string& sql) {
    PGresult* result = PQexec(conn, sql.c_str());
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        const std::string message = trimmed(PQresultErrorMessage(result));
        PQclear(result);
        throw std::runtime_error(message);
    }
    std::string value = PQntuples(result) > 0 && PQnfields(result) > 0 ? PQgetvalue(result, 0, 0) : "";
    PQclear(result);
    return value;
}

PgTestDatabase::PgTestDatabase() {
    Server& server = Server::instance();
    const std::string& templ = server.templateName();
    name_ = server.nextDatabaseName();
    // CREATE and DROP DATABASE cannot run inside a transaction block, which two statements in one
    // PQexec would form, so each has its own call.
    pgExec(server.maintenance(), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    pgExec(server.maintenance(), "CREATE DATABASE " + name_ + " TEMPLATE " + templ + " STRATEGY FILE_COPY");
    admin_ = pgConnect(adminUri());
}

PgTestDatabase::~PgTestDatabase() {
    PQfinish(admin_);
    PQclear(PQexec(Server::instance().maintenance(),
                   ("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)").c_str()));
}

std::string PgTestDatabase::uri(const std::string& user) const {
    return pgUri(name_, user);
}

std::string PgTestDatabase::adminUri() const {
    return pgUri(name_);
}

void pgEnableRole(PGconn* conn, const std::string& role, const std::string& password) {
    auto run = [conn](const char* sql, const std::vector<const char*>& values) {
        PGresult* result = PQexecParams(conn, sql, static_cast<int>(values.size()), nullptr, values.data(),
                                        nullptr, nullptr, 0);
        const bool ok =
            PQresultStatus(result) == PGRES_TUPLES_OK || PQresultStatus(result) == PGRES_COMMAND_OK;
        std::string text = ok && PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        const std::string error = ok ? "" : PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
        PQclear(result);
        if (!ok)
            throw std::runtime_error(error);
        return text;
    };
    const std::string challenge = run("SELECT tavro_ora.ora_role_challenge($1)", {role.c_str()});
    const std::size_t colon = challenge.find(':');
    // The challenge is split at its first colon and the password goes only into challengeAnswer,
    // not into any SQL or parameter. An empty challenge gives an empty answer, which nullif turns
    // into NULL for ora_enable_role.
    const std::string answer =
        challenge.empty()
            ? std::string()
            : tavro::data::challengeAnswer(password, std::string_view(challenge).substr(0, colon),
                                           std::string_view(challenge).substr(colon + 1));
    run("SELECT tavro_ora.ora_enable_role($1, nullif($2, ''))", {role.c_str(), answer.c_str()});
    pgExec(conn, "SET ROLE \"" + role + "\"");
}

} // namespace tavro::test
