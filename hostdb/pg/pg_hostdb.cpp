#include "pg_hostdb.h"

#include "date_time.h"
#include "security.h"
#include "sql_errors.h"

#include <QByteArray>
#include <QSysInfo>
#include <QTimeZone>

#include <chrono>
#include <string>
#include <thread>

namespace tavro::hostdb::pg {

namespace {

constexpr std::string_view kLogonDenied = "ORA-01017: invalid username/password; logon denied";

// The settings of a new session; a setting already made on the connection is kept. The work tables
// are the connection's own (no other session can reach a temporary table); the grant lets the
// session write them after SET ROLE as well.
constexpr const char* kSessionSetup = R"SQL(
SET search_path = tavro_ora;
SET lock_timeout = '5s';
-- The screens' statements are short, and their correlated sub-selects are estimated far above what
-- they cost: compiling them would take longer than running them.
SET jit = off;
SET datestyle = 'ISO, DMY';
SET standard_conforming_strings = on;
SELECT set_config(name, coalesce(current_setting(name, true), value), false)
  FROM (VALUES ('tavro.nls_date_format', 'DD/MM/YYYY'),
               ('tavro.nls_numeric_characters', ',.'),
               ('tavro.nls_language', 'BRAZILIAN PORTUGUESE'),
               ('tavro.clock_offset_seconds', '0'),
               ('tavro.fixed_clock', ''),
               ('tavro.current_company', '')) AS defaults (name, value);
DO $$
BEGIN
    IF to_regclass('pg_temp.clausula_in') IS NULL THEN
        CREATE TEMP TABLE clausula_in (
            chave    numeric,
            numero   numeric,
            data     timestamp(0),
            caracter text
        );
        CREATE INDEX idx_clausula_in_chave ON pg_temp.clausula_in (chave);
        GRANT ALL ON pg_temp.clausula_in TO PUBLIC;
    END IF;
    IF to_regclass('pg_temp.tavro_session') IS NULL THEN
        CREATE TEMP TABLE tavro_session (
            name    text,
            c_value text,
            n_value numeric
        );
        GRANT ALL ON pg_temp.tavro_session TO PUBLIC;
    END IF;
    IF to_regclass('pg_temp.inconsistencia_contabilizacao') IS NULL THEN
        CREATE TEMP TABLE inconsistencia_contabilizacao (
            codigo_empresa numeric,
            data           timestamp(0),
            chave          text,
            especie        text,
            documento      text,
            descricao_erro text
        );
        GRANT ALL ON pg_temp.inconsistencia_contabilizacao TO PUBLIC;
    END IF;
END
$$;
)SQL";

constexpr std::string_view kBusinessSchemas = "tavro, tavro_fis, tavro_pcp, tavro_ven, tavro_pec, tavro_mat";

// What the module writes, and so all the application role grants besides reading (08_access.sql).
constexpr const char* kModuleWrites[] = {
    "GRANT UPDATE (peso_limite_lote, data_alteracao_peso, usuario_alteracao_peso, motivo_alteracao_peso) "
    "ON tavro_pcp.lote_separacao",
    "GRANT UPDATE (amostra, amostra_automatica, data_separacao_amostra, user_separacao_amostra) "
    "ON tavro_pcp.pre_etiqueta"};

std::string serverAddress(PGconn* conn) {
    const char* host = PQhost(conn);
    const char* port = PQport(conn);
    return std::string(host != nullptr && *host != '\0' ? host : "localhost") + ":" +
           (port != nullptr && *port != '\0' ? port : "5432");
}

std::string databaseName(PGconn* conn) {
    const char* name = PQdb(conn);
    return name != nullptr ? name : "";
}

bool roleExists(PGconn* admin, const std::string& role) {
    return scalar(admin, "SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1", {role}).has_value();
}

// Roles are shared by every database of the server: a change to one may meet another database's
// setup changing the same role at the same moment, which the server refuses with "tuple
// concurrently updated" (or a duplicate membership row) instead of waiting. The change, made in a
// transaction of its own, is then made again after a short pause.
template <typename Change> void changeSharedRole(Change&& change) {
    for (int attempt = 1;; ++attempt) {
        try {
            change();
            return;
        } catch (const data::DatabaseError& error) {
            const std::string message = error.what();
            const bool concurrent = message.find("tuple concurrently updated") != std::string::npos ||
                                    message.find("pg_auth_members") != std::string::npos;
            if (!concurrent || attempt == 20)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt));
        }
    }
}

// " PASSWORD '<verifier>'": the server receives only the verifier, made here in the server's
// password encryption.
std::string passwordClause(PGconn* admin, const std::string& role, const std::string& password) {
    char* verifier = PQencryptPasswordConn(admin, password.c_str(), role.c_str(), nullptr);
    if (verifier == nullptr)
        throw data::DatabaseError(errorMessage(admin));
    std::string clause;
    try {
        clause = " PASSWORD " + quoteLiteral(admin, verifier);
    } catch (...) {
        PQfreemem(verifier);
        throw;
    }
    PQfreemem(verifier);
    return clause;
}

// Creates a role when the server has none of that name (roles are shared by every database of the
// server, and another database's setup may create the same one at the same moment).
void ensureRole(PGconn* admin, const std::string& role, const std::string& attributes) {
    if (roleExists(admin, role))
        return;
    try {
        PgTransaction create(admin);
        exec(admin, "CREATE ROLE " + quoteIdentifier(admin, role) + " " + attributes);
        create.commit();
    } catch (const data::DatabaseError&) {
        if (!roleExists(admin, role))
            throw;
    }
}

// libpq's reason of a failed connection, without its "connection to server at ... failed: " and
// its hints.
std::string connectionReason(const std::string& message) {
    std::string reason = message;
    const std::size_t failed = reason.find("failed: ");
    if (failed != std::string::npos)
        reason.erase(0, failed + 8);
    const std::size_t line = reason.find('\n');
    if (line != std::string::npos)
        reason.erase(line);
    return reason;
}

// The error of a connection that failed, naming what is wrong.
data::DatabaseError connectionError(PGconn* conn, const char* const* keywords, const char* const* values) {
    const std::string message = errorMessage(conn);
    const std::string where = serverAddress(conn);
    if (PQpingParams(keywords, values, 1) == PQPING_NO_RESPONSE)
        return data::DatabaseError("cannot reach the database server at " + where + ": " +
                                   connectionReason(message));
    if (PQconnectionNeedsPassword(conn) != 0 ||
        message.find("password authentication failed") != std::string::npos ||
        (message.find("role \"") != std::string::npos &&
         message.find("\" does not exist") != std::string::npos) ||
        message.find("is not permitted to log in") != std::string::npos)
        return data::DatabaseError(std::string(kLogonDenied));
    const std::string database = databaseName(conn);
    if (message.find("database \"" + database + "\" does not exist") != std::string::npos)
        return data::DatabaseError("database \"" + database + "\" does not exist on the database server at " +
                                   where);
    return data::DatabaseError("cannot connect to the database server at " + where + ": " +
                               connectionReason(message));
}

} // namespace

bool hasSchema(PGconn* conn) {
    return scalar(
               conn,
               "SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
               "WHERE n.nspname = 'sys' AND c.relname = 'all_procedures'")
        .has_value();
}

void createSchema(PGconn* admin) {
    if (hasSchema(admin))
        throw data::DatabaseError("database \"" + databaseName(admin) +
                                  "\" already has the host database schema");
    PgTransaction transaction(admin);
    // The scripts' "already exists, skipping" notices say nothing to whoever creates the schema.
    const std::string messages =
        scalar(admin, "SELECT current_setting('client_min_messages')").value_or("notice");
    exec(admin, "SELECT set_config('client_min_messages', 'warning', true)");
    exec(admin, "SET LOCAL client_encoding = 'UTF8'");
    for (const SqlScript& script : schemaScripts()) {
        try {
            exec(admin, std::string(script.text));
        } catch (const data::DatabaseError& error) {
            throw data::DatabaseError(std::string(script.name) + ": " + error.what());
        }
    }
    exec(admin, "SELECT set_config('client_min_messages', $1, true)", {messages});
    transaction.commit();
}

void attach(PGconn* conn) {
    if (conn == nullptr)
        throw data::DatabaseError("no database connection to attach");
    exec(conn, kSessionSetup);
    // The workstation kept with each weight-limit change: this machine's name, unless the
    // connection named one already.
    const QByteArray workstation = QSysInfo::machineHostName().left(64).toUtf8();
    if (PQtransactionStatus(conn) == PQTRANS_IDLE)
        exec(
            conn,
            "SELECT set_config('tavro.estacao', coalesce(nullif(current_setting('tavro.estacao', true), ''), "
            "$1), false)",
            {workstation.toStdString()});
    // Dates are wall clocks: the server's clock (SYSDATE) is read in the workstation's zone, as the
    // workstation compares it with its own. A zone the server does not know leaves the server's.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty() && PQtransactionStatus(conn) == PQTRANS_IDLE) {
        const char* values[] = {zone.constData()};
        PGresult* result = PQexecParams(conn, "SELECT set_config('TimeZone', $1, false)", 1, nullptr, values,
                                        nullptr, nullptr, 0);
        PQclear(result);
    }
}

PgConnection open(const std::string& uri, const Credentials& credentials) {
    // Later keywords replace earlier ones: the URI's connect_timeout replaces ours, the credentials
    // replace the URI's user and password.
    std::vector<const char*> keywords{"connect_timeout", "client_encoding", "fallback_application_name",
                                      "dbname"};
    std::vector<const char*> values{"10", "UTF8", "tavro", uri.c_str()};
    if (!credentials.user.empty()) {
        keywords.push_back("user");
        values.push_back(credentials.user.c_str());
    }
    if (!credentials.password.empty()) {
        keywords.push_back("password");
        values.push_back(credentials.password.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PgConnection conn(PQconnectdbParams(keywords.data(), values.data(), 1));
    if (!conn)
        throw data::DatabaseError("out of memory opening a database connection");
    if (PQstatus(conn.handle()) != CONNECTION_OK)
        throw connectionError(conn.handle(), keywords.data(), values.data());
    if (!hasSchema(conn.handle()))
        throw data::DatabaseError("database \"" + databaseName(conn.handle()) + "\" at " +
                                  serverAddress(conn.handle()) +
                                  " has no host database schema (run tavro-sql --create)");
    attach(conn.handle());
    return conn;
}

int schemaVersion(PGconn* conn) {
    // A database made before versions were kept has no version table: the server refuses a statement
    // naming it, however it would be evaluated, so it is looked for first.
    if (!scalar(conn, "SELECT to_regclass('sys.schema_version')::text"))
        return 1;
    const auto version = scalar(conn, "SELECT max(version) FROM sys.schema_version");
    return version ? std::stoi(*version) : 1;
}

UpgradeResult upgradeSchema(PGconn* admin) {
    UpgradeResult result;
    PgTransaction transaction(admin);
    // One upgrade at a time: a second one waits, then finds the database current.
    exec(admin, "LOCK TABLE sys.all_procedures IN EXCLUSIVE MODE");
    result.from = schemaVersion(admin);
    result.to = result.from;
    if (result.from > kSchemaVersion)
        throw data::DatabaseError("the host database is at schema version " + std::to_string(result.from) +
                                  ", newer than this program's " + std::to_string(kSchemaVersion) +
                                  "; use a newer program");
    if (result.from == kSchemaVersion) {
        // A login guard installed on the server after the database was made.
        declareLoginGuard(admin);
        transaction.commit();
        return result;
    }
    exec(admin, "SELECT set_config('client_min_messages', 'warning', true)");
    exec(admin, "SET LOCAL client_encoding = 'UTF8'");
    // The scripts that replace what they define (the packages, the triggers) and those that add
    // versions 2 to 4 (the last stamps the version); each may run again.
    for (const SqlScript& script : schemaScripts()) {
        if (!(script.name.starts_with("05_") || script.name.starts_with("06_") ||
              script.name.starts_with("07_") || script.name.starts_with("08_")))
            continue;
        try {
            exec(admin, std::string(script.text));
        } catch (const data::DatabaseError& error) {
            throw data::DatabaseError(std::string(script.name) + ": " + error.what());
        }
    }
    transaction.commit();
    result.to = kSchemaVersion;
    return result;
}

void declareLoginGuard(PGconn* admin) {
    for (const SqlScript& script : schemaScripts())
        if (script.name == "08_login_guard.sql")
            exec(admin, std::string(script.text));
}

bool loginGuardDeclared(PGconn* conn) {
    return scalar(conn, "SELECT to_regprocedure('sys.tavro_login_failures()') IS NOT NULL") == "t";
}

std::vector<FailedServerLogin> failedLogins(PGconn* admin) {
    const PgResult rows =
        exec(admin, "SELECT username, to_char(failed_at AT TIME ZONE current_setting('TimeZone'), "
                    "'YYYY-MM-DD HH24:MI:SS'), program, workstation, failures_in_a_row "
                    "FROM sys.tavro_login_failures()");
    std::vector<FailedServerLogin> failures;
    for (int row = 0; row < PQntuples(rows.get()); ++row)
        failures.push_back({PQgetvalue(rows.get(), row, 0), PQgetvalue(rows.get(), row, 1),
                            PQgetvalue(rows.get(), row, 2), PQgetvalue(rows.get(), row, 3),
                            std::stoll(PQgetvalue(rows.get(), row, 4))});
    return failures;
}

std::vector<ServerLoginBackoff> loginBackoff(PGconn* admin) {
    const PgResult rows = exec(admin, "SELECT username, failures, wait_ms FROM sys.tavro_login_backoff() "
                                      "ORDER BY username");
    std::vector<ServerLoginBackoff> counts;
    for (int row = 0; row < PQntuples(rows.get()); ++row)
        counts.push_back({PQgetvalue(rows.get(), row, 0), std::stoll(PQgetvalue(rows.get(), row, 1)),
                          std::stoll(PQgetvalue(rows.get(), row, 2))});
    return counts;
}

void setServerClockOffset(PGconn* conn, std::int64_t seconds) {
    exec(conn, "SELECT set_config('tavro.clock_offset_seconds', $1, false)", {std::to_string(seconds)});
}

void setServerClockFixed(PGconn* conn, const std::optional<std::string>& isoDateTime) {
    std::string value;
    if (isoDateTime) {
        const auto instant = parseIso(*isoDateTime);
        if (!instant)
            throw data::DatabaseError("server clock: \"" + *isoDateTime +
                                      "\" is not a date-time YYYY-MM-DD HH:MM:SS");
        value = toIso(*instant);
    }
    exec(conn, "SELECT set_config('tavro.fixed_clock', $1, false)", {value});
}

void createUser(PGconn* admin, const std::string& user, const std::string& password,
                const std::string& fullName, const UserRights& rights, const std::vector<int>& companies) {
    const std::string name = upperName(user);
    if (name.empty())
        throw data::DatabaseError("ORA-01935: missing user or role name");
    if (scalar(admin, "SELECT 1 FROM sys.dba_users WHERE username = $1", {name}))
        throw data::DatabaseError("ORA-01920: user name '" + name +
                                  "' conflicts with another user or role name");
    const std::string loginPassword = passwordClause(admin, name, password);

    ensureRole(admin, "TAVRO_USER", "NOLOGIN");
    ensureRole(admin, name, "LOGIN NOINHERIT");
    const std::string role = quoteIdentifier(admin, name);
    changeSharedRole([&] {
        PgTransaction transaction(admin);
        exec(admin, "SET LOCAL client_encoding = 'UTF8'");
        exec(admin, "INSERT INTO sys.dba_users (username, created) VALUES ($1, localtimestamp(0))", {name});
        exec(admin,
             "INSERT INTO tavro.usuario (usuario, nome, no_insert, no_update, no_delete) "
             "VALUES ($1, $2, $3, $4, $5)",
             {name, fullName.empty() ? std::nullopt : std::optional<std::string>(fullName),
              rights.noInsert ? "1" : "0", rights.noUpdate ? "1" : "0", rights.noDelete ? "1" : "0"});
        for (int company : companies)
            exec(admin,
                 "INSERT INTO tavro.usuario_empresa (usuario, codigo_empresa) VALUES ($1, $2) "
                 "ON CONFLICT DO NOTHING",
                 {name, std::to_string(company)});
        exec(admin, "GRANT SELECT ON ALL TABLES IN SCHEMA " + std::string(kBusinessSchemas) + " TO " + role);
        // Writes come through the application role, enabled with its password; a user may also
        // hold the module's writes directly. Either way the business triggers refuse a write of a
        // session that did not enable the role.
        if (rights.grantDirectly && !rights.noUpdate)
            for (const char* grant : kModuleWrites)
                exec(admin, std::string(grant) + " TO " + role);
        if (!scalar(admin,
                    "SELECT 1 FROM pg_catalog.pg_auth_members m "
                    "JOIN pg_catalog.pg_roles r ON r.oid = m.roleid JOIN pg_catalog.pg_roles u ON u.oid "
                    "= m.member "
                    "WHERE r.rolname = 'TAVRO_USER' AND u.rolname = $1",
                    {name}))
            exec(admin, "GRANT \"TAVRO_USER\" TO " + role);
        exec(admin, "ALTER ROLE " + role + " LOGIN NOINHERIT" + loginPassword);
        transaction.commit();
    });
}

void setLoginPassword(PGconn* admin, const std::string& user, const std::string& password) {
    const std::string name = upperName(user);
    if (!scalar(admin, "SELECT 1 FROM sys.dba_users WHERE username = $1", {name}))
        throw data::DatabaseError("ORA-01918: user '" + name + "' does not exist");
    const std::string sql =
        "ALTER ROLE " + quoteIdentifier(admin, name) + passwordClause(admin, name, password);
    changeSharedRole([&] { exec(admin, sql); });
}

void setRolePassword(PGconn* admin, const std::string& role, const std::string& password) {
    const std::string name = upperName(role);
    if (name.empty())
        throw data::DatabaseError("ORA-01935: missing user or role name");
    const PasswordDigest digest = digestPassword(password);
    ensureRole(admin, name, "NOLOGIN");
    exec(admin,
         "INSERT INTO sys.role_passwords (role, hash, salt) VALUES ($1, $2, $3) "
         "ON CONFLICT (role) DO UPDATE SET hash = excluded.hash, salt = excluded.salt",
         {name, digest.hash, digest.salt});
}

} // namespace tavro::hostdb::pg
