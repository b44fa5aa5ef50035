#include "console.h"

#include "credentials.h"
#include "demo_data.h"
#include "hostdb.h"
#include "login_backoff.h"
#include "oracle_connection.h"
#include "pg_hostdb.h"
#include "safe_file.h"
#include "secrets.h"
#include "server_login.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>

namespace tavro::console {

namespace {

const char* const kUsage =
    "usage:\n"
    "  tavro-sql --db FILE --user NAME [--password PW | --password-file FILE|-] [-e STATEMENT]...\n"
    "      Runs each STATEMENT (Oracle SQL or a BEGIN ... END; block) in order; without -e, reads\n"
    "      statements from standard input, each ended by a line holding only '/'.\n"
    "      Statements run in one transaction until COMMIT or ROLLBACK; an error rolls back what was\n"
    "      done since the last COMMIT and stops with exit code 1; the normal end commits.\n"
    "      The password comes from --password, else --password-file (its first line; - for standard\n"
    "      input), else TAVRO_PASSWORD, else FILE.credentials.\n"
    "      With --translate, prints the SQLite (or, on a server, PostgreSQL) statements each one\n"
    "      translates to instead of running it\n"
    "      (secrets after IDENTIFIED BY masked).\n"
    "  tavro-sql --db FILE --check\n"
    "      Checks the file's integrity and foreign keys; exit code 1 on a fault.\n"
    "  tavro-sql --db FILE --failed-logins\n"
    "      Lists the refused logins, oldest first: the user name tried, the time, the program, the\n"
    "      workstation and the system user. After five in a row for a user, each further login\n"
    "      waits longer (1 s, doubling, up to 30 s) until one succeeds.\n"
    "  tavro-sql --db FILE --upgrade\n"
    "      Brings a host database made by an older program to this program's schema (the\n"
    "      weight-limit history and the lot rules), in one transaction, as the file's owner; a\n"
    "      current database is left as it is, a newer one refused (exit code 1).\n"
    "  tavro-sql --db FILE --create [--force] [--plant] [--lots N] [--labels-per-lot N]\n"
    "            [--companies N] [--seed N] [--today YYYY-MM-DD]\n"
    "      Creates a demo database. Passwords come from TAVRO_ROLE_PASSWORD and TAVRO_DEMO_PASSWORD\n"
    "      (or --role-password / --demo-password); missing ones are generated. They are written to\n"
    "      FILE.credentials (readable by the owner only).\n"
    "\n"
    "  In place of FILE, --db takes a PostgreSQL server's database as a libpq URI,\n"
    "  postgresql://[user@]host[:port]/dbname (or postgres://...). The user comes from --user (a\n"
    "  module user, upper-cased as on a file) or else from the URI; the password from --password,\n"
    "  --password-file or TAVRO_PASSWORD, else from libpq's own PGPASSWORD or ~/.pgpass.\n"
    "  tavro-sql --db URI --check\n"
    "      Checks that the database holds the host schema; exit code 1 when it does not.\n"
    "  tavro-sql --db URI --upgrade\n"
    "      The same on a server, connected as the URI's user (the administrator).\n"
    "  tavro-sql --db URI --failed-logins\n"
    "      The refused logins the server's login guard keeps since the server started, oldest first\n"
    "      (user name, time, program, client address, failures in a row), connected as the URI's\n"
    "      user (a superuser). The guard is the library tavro_login_guard, loaded by the server\n"
    "      (shared_preload_libraries); it slows logins down as on a file.\n"
    "  tavro-sql --db URI --create [--force] [--credentials-file FILE] [scale options as above]\n"
    "      Creates the host schema, the login roles of the demo users and the demo data in an\n"
    "      existing database, connected as an administrator. The demo users' passwords come from\n"
    "      TAVRO_DEMO_PASSWORD / TAVRO_ROLE_PASSWORD or the options; generated ones are written to\n"
    "      --credentials-file FILE (owner only), which is then required. Nothing is printed.\n";

struct Options {
    std::string db;
    std::string user;
    std::optional<std::string> password;
    std::optional<std::string> passwordFile;
    std::vector<std::string> statements;
    bool create = false;
    bool check = false;
    bool upgrade = false;
    bool failedLogins = false;
    bool translate = false;
    bool force = false;
    bool plant = false;
    std::optional<int> lots, labelsPerLot, companies;
    std::optional<unsigned> seed;
    std::optional<std::string> today, rolePassword, demoPassword;
    std::optional<std::string> credentialsFile;
};

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// Reads the options; a password given with --password is taken out of `args` (wiped there).
Options parse(std::vector<std::string>& args) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size())
                throw std::invalid_argument("missing value after " + a);
            return args[++i];
        };
        auto number = [&]() {
            std::string v = value();
            int n = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || end != v.data() + v.size() || n < 0)
                throw std::invalid_argument("not a number after " + a + ": " + v);
            return n;
        };
        auto positive = [&]() {
            const int n = number();
            if (n < 1)
                throw std::invalid_argument(a + " must be at least 1");
            return n;
        };
        if (a == "--db")
            o.db = value();
        else if (a == "--user")
            o.user = value();
        else if (a == "--password") {
            o.password = value();
            security::wipe(args[i]);
        } else if (a == "--password-file")
            o.passwordFile = value();
        else if (a == "--check")
            o.check = true;
        else if (a == "--upgrade")
            o.upgrade = true;
        else if (a == "--failed-logins")
            o.failedLogins = true;
        else if (a == "-e")
            o.statements.push_back(value());
        else if (a == "--translate")
            o.translate = true;
        else if (a == "--create")
            o.create = true;
        else if (a == "--force")
            o.force = true;
        else if (a == "--plant")
            o.plant = true;
        else if (a == "--lots")
            o.lots = number();
        else if (a == "--labels-per-lot")
            o.labelsPerLot = positive();
        else if (a == "--companies")
            o.companies = positive();
        else if (a == "--seed")
            o.seed = static_cast<unsigned>(number());
        else if (a == "--today")
            o.today = value();
        else if (a == "--role-password")
            o.rolePassword = value();
        else if (a == "--demo-password")
            o.demoPassword = value();
        else if (a == "--credentials-file")
            o.credentialsFile = value();
        else
            throw std::invalid_argument("unknown option " + a);
    }
    if (o.db.empty())
        throw std::invalid_argument("--db FILE is required");
    const bool server = isServerUri(o.db);
    // On a server the user may come from the URI instead.
    if (!o.create && !o.check && !o.upgrade && !o.failedLogins && o.user.empty() && !server)
        throw std::invalid_argument("--user NAME is required");
    if (o.credentialsFile && !(server && o.create))
        throw std::invalid_argument(
            "--credentials-file belongs to --create on a server (a file's credentials "
            "go beside it)");
    if (int(o.create) + int(o.check) + int(o.upgrade) + int(o.failedLogins) > 1)
        throw std::invalid_argument("--create, --check, --upgrade and --failed-logins exclude each other");
    return o;
}

bool isIsoDateTime(const std::string& text) {
    static const std::regex pattern(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    return text.size() == 19 && std::regex_match(text, pattern);
}

// At most 15 significant digits, as Oracle's clients print a number: the sum 301031.409 computed in
// binary floating point (301031.40899999988) prints as 301031.409.
std::string formatNumber(double d) {
    char digits[64];
    const auto general = std::to_chars(digits, digits + sizeof digits, d, std::chars_format::general, 15);
    double rounded = d;
    std::from_chars(digits, general.ptr, rounded);
    if (rounded == 0.0)
        return "0";
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
    if (ec != std::errc())
        return std::string(digits, general.ptr);
    return std::string(buffer, end);
}

// NULL as an empty field; numbers with '.' and no exponent; dates as DD/MM/YYYY HH24:MI:SS.
std::string formatValue(const data::SqlValue& value) {
    switch (value.index()) {
    case 1:
        return std::to_string(std::get<std::int64_t>(value));
    case 2:
        return formatNumber(std::get<double>(value));
    case 3: {
        const auto& text = std::get<std::string>(value);
        if (isIsoDateTime(text))
            return text.substr(8, 2) + "/" + text.substr(5, 2) + "/" + text.substr(0, 4) + text.substr(10);
        return text;
    }
    case 4:
        return "<BLOB " + std::to_string(std::get<data::Blob>(value).bytes.size()) + " bytes>";
    default:
        return "";
    }
}

bool isQuery(data::OracleConnection& connection, const std::string& sql) {
    return connection.translator().translate(sql)->kind == data::Translation::Kind::Query;
}

// The column names, then the rows; a statement that fails on its first row prints nothing.
template <typename Rows> void printRows(Rows& rows, std::ostream& out) {
    bool more = rows.next();
    for (int i = 0; i < rows.columnCount(); ++i)
        out << (i ? "\t" : "") << rows.columnName(i);
    out << '\n';
    for (; more; more = rows.next()) {
        for (int i = 0; i < rows.columnCount(); ++i)
            out << (i ? "\t" : "") << formatValue(rows.value(i));
        out << '\n';
    }
}

// The rows of a statement run as SQLite text (a PRAGMA and the checks).
struct SqliteRows {
    data::Statement statement;
    int columnCount() const { return statement.columnCount(); }
    std::string columnName(int i) const { return statement.columnName(i); }
    bool next() { return statement.step(); }
    data::SqlValue value(int i) const { return statement.column(i); }
};

std::string firstWord(const std::string& sql) {
    std::size_t begin = sql.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    std::size_t end = begin;
    while (end < sql.size() && std::isalpha(static_cast<unsigned char>(sql[end])))
        ++end;
    return QString::fromStdString(sql.substr(begin, end - begin)).toUpper().toStdString();
}

// COMMIT or ROLLBACK of the whole transaction (not ROLLBACK TO a savepoint).
std::optional<std::string> transactionEnd(const std::string& sql) {
    static const std::regex pattern(R"(^\s*(COMMIT|ROLLBACK)(\s+WORK)?\s*;?\s*$)", std::regex::icase);
    std::smatch match;
    if (!std::regex_match(sql, match, pattern))
        return std::nullopt;
    return QString::fromStdString(match[1].str()).toUpper().toStdString();
}

void runStatement(data::OracleConnection& connection, const std::string& sql, std::ostream& out) {
    if (firstWord(sql) == "PRAGMA") {
        if (connection.target() != data::SqlTarget::Sqlite)
            throw data::DatabaseError("a PRAGMA is SQLite's: this host database is on a PostgreSQL server");
        const auto translation = connection.translator().translateUncached(sql);
        for (const auto& translated : translation.statements) {
            SqliteRows rows{data::Statement(connection.handle(), translated.sql)};
            if (rows.columnCount() > 0)
                printRows(rows, out);
            else
                while (rows.next()) {
                }
        }
        return;
    }
    if (!isQuery(connection, sql)) {
        connection.execute(sql);
        return;
    }
    data::Cursor cursor = connection.open(sql);
    printRows(cursor, out);
}

// Whether a statement may write: it then runs inside the run's transaction.
bool writes(data::OracleConnection& connection, const std::string& sql) {
    if (firstWord(sql) == "PRAGMA")
        return false;
    const auto kind = connection.translator().translate(sql)->kind;
    return kind == data::Translation::Kind::Dml || kind == data::Translation::Kind::Block ||
           kind == data::Translation::Kind::Other;
}

// The statements of one run, as the Oracle client runs them: one transaction until COMMIT or
// ROLLBACK; an error rolls back everything since the last COMMIT and ends the run; the normal end
// commits. The transaction starts at the first statement that writes, as a write (on a file it
// takes the write lock then, waiting for another writer up to the busy timeout): queries before it
// read the latest committed data and hold nothing.
void runInTransaction(data::OracleConnection& connection, const std::vector<std::string>& statements,
                      std::ostream& out) {
    data::HostConnection& host = connection.host();
    bool open = false;
    try {
        for (const auto& sql : statements) {
            if (const auto end = transactionEnd(sql)) {
                if (open && *end == "COMMIT")
                    host.commit();
                else if (open)
                    host.rollback();
                open = false;
                continue;
            }
            if (!open && writes(connection, sql)) {
                host.begin();
                open = true;
            }
            runStatement(connection, sql, out);
        }
        if (open)
            host.commit();
    } catch (...) {
        // The first fault is the one told: a rollback that fails as well (the database already
        // rolled back, as SQLite does on a full disk) says nothing more.
        if (open && host.inTransaction()) {
            try {
                host.rollback();
            } catch (const std::exception&) {
            }
        }
        throw;
    }
}

// PRAGMA integrity_check and foreign_key_check on a file opened as its owner: 0 when both find
// nothing, 1 otherwise.
int checkFile(const std::string& path, std::ostream& out, std::ostream& err) {
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        err << "tavro-sql: " << path << " does not exist\n";
        return 1;
    }
    data::Connection connection = data::Connection::open(path, false);
    hostdb::attach(connection.handle(), "SYS");
    bool sound = true;
    {
        data::Statement integrity(connection.handle(), "PRAGMA integrity_check");
        while (integrity.step()) {
            const std::string line = formatValue(integrity.column(0));
            out << "integrity: " << line << '\n';
            sound = sound && line == "ok";
        }
    }
    data::Statement foreignKeys(connection.handle(), "PRAGMA foreign_key_check");
    int orphans = 0;
    while (foreignKeys.step()) {
        ++orphans;
        out << "foreign key: " << formatValue(foreignKeys.column(0)) << " row "
            << formatValue(foreignKeys.column(1)) << " refers to a missing row of "
            << formatValue(foreignKeys.column(2)) << '\n';
    }
    out << "foreign keys: " << (orphans ? std::to_string(orphans) + " broken references" : "ok") << '\n';
    return sound && orphans == 0 ? 0 : 1;
}

// A text given by whoever tried to log in, on one line of the listing: control characters are
// shown as \xNN, so that no name can make up lines or fields of its own.
std::string printable(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// A host database file opened as its owner (the administrator); nothing, with the reason on err,
// when there is no such file.
std::optional<data::Connection> openAsOwner(const std::string& path, std::ostream& err) {
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        err << "tavro-sql: " << path << " does not exist\n";
        return std::nullopt;
    }
    data::Connection connection = data::Connection::open(path, false);
    hostdb::configureConnection(connection.handle());
    hostdb::attach(connection.handle(), "SYS");
    return connection;
}

// --failed-logins on a file, opened as its owner: the refused logins, oldest first.
int listFailedLogins(const std::string& path, std::ostream& out, std::ostream& err) {
    auto connection = openAsOwner(path, err);
    if (!connection)
        return 1;
    out << "USERNAME\tFAILED_AT\tPROGRAM\tWORKSTATION\tOS_USER\n";
    for (const hostdb::FailedLogin& failure : hostdb::failedLogins(connection->handle()))
        out << printable(failure.user) << '\t' << formatValue(failure.at) << '\t'
            << printable(failure.program) << '\t' << printable(failure.workstation) << '\t'
            << printable(failure.systemUser) << '\n';
    return 0;
}

void reportUpgrade(const hostdb::UpgradeResult& result, std::ostream& out) {
    if (result.from == result.to)
        out << "schema version " << result.to << ": already current\n";
    else
        out << "upgraded from schema version " << result.from << " to " << result.to << "\n";
}

// --upgrade on a file, opened as its owner (the administrator).
int upgradeFile(const std::string& path, std::ostream& out, std::ostream& err) {
    auto connection = openAsOwner(path, err);
    if (!connection)
        return 1;
    reportUpgrade(hostdb::upgradeSchema(connection->handle()), out);
    return 0;
}

// The role's and the demo users' passwords: given (options, else environment) or generated.
std::string rolePasswordOf(const Options& o) {
    return o.rolePassword.value_or(env("TAVRO_ROLE_PASSWORD").value_or(randomSecret(29)));
}
std::string demoPasswordOf(const Options& o) {
    return o.demoPassword.value_or(env("TAVRO_DEMO_PASSWORD").value_or(randomSecret(12)));
}

// What --create generates: the scale options, the demo users and the role password. Throws
// std::invalid_argument for options out of range.
hostdb::DemoOptions demoOptions(const Options& o) {
    hostdb::DemoOptions demo = o.plant ? hostdb::DemoOptions::plantScale() : hostdb::DemoOptions{};
    if (o.lots)
        demo.lots = *o.lots;
    if (o.labelsPerLot)
        demo.labelsPerLot = *o.labelsPerLot;
    if (o.companies)
        demo.companies = *o.companies;
    if (o.seed)
        demo.seed = *o.seed;
    if (o.today) {
        demo.today = QDate::fromString(QString::fromStdString(*o.today), Qt::ISODate);
        if (!demo.today.isValid())
            throw std::invalid_argument("--today must be YYYY-MM-DD");
    }
    const std::string demoPassword = demoPasswordOf(o);
    demo.rolePassword = rolePasswordOf(o);
    demo.users = {{o.user.empty() ? "OPERADOR" : o.user, demoPassword, "Operador de Produção", {}, {}},
                  {"CONSULTA", demoPassword, "Consulta da Qualidade", {true, true, true}, {}}};
    hostdb::validateDemoOptions(demo);
    return demo;
}

int create(const Options& o, std::ostream& out, std::ostream& err) {
    // A database is a file here: a URI (file:x?mode=memory) would build something nobody can open.
    if (o.db.starts_with("file:") || o.db == ":memory:" || o.db.empty()) {
        err << "tavro-sql: --create needs a plain file name, not " << o.db << "\n";
        return 2;
    }
    if (QFileInfo::exists(QString::fromStdString(o.db)) && !o.force) {
        err << "tavro-sql: " << o.db << " already exists; use --force to replace it\n";
        return 2;
    }
    const hostdb::DemoOptions demo = demoOptions(o);
    const std::string& demoUser = demo.users.front().user;
    const std::string& demoPassword = demo.users.front().password;
    const std::string& rolePassword = demo.rolePassword;

    // Built into a temporary file (owner-only from its first byte); the credentials are written;
    // only then does the file, flushed to disk, take its name. A failure or a kill before that
    // leaves the old state (the next --create removes what a killed one left).
    data::SafeFile building(QString::fromStdString(o.db),
                            {QFileDevice::ReadOwner | QFileDevice::WriteOwner, false});
    hostdb::DemoSummary summary;
    {
        auto admin = hostdb::openAdmin(building.temporaryPath().toStdString());
        summary = hostdb::generateDemo(admin.handle(), demo);
    } // closing the last connection folds the write-ahead log into the file
    writeCredentials(credentialsPathFor(o.db),
                     {{"user", demoUser}, {"password", demoPassword}, {"role_password", rolePassword}});
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(QString::fromStdString(o.db + suffix));
    building.commit();
    const std::string credentials = credentialsPathFor(o.db);
    out << "created " << o.db << ": " << summary.lots << " lots, " << summary.preLabels << " pre-labels, "
        << summary.companies << " companies\n"
        << "credentials in " << credentials << " (owner only)\n";
    return 0;
}

std::string resolvePassword(const Options& o, std::istream& in) {
    if (o.password)
        return *o.password;
    if (o.passwordFile)
        return readPasswordFile(*o.passwordFile, in);
    if (auto fromEnv = env("TAVRO_PASSWORD"))
        return *fromEnv;
    if (auto file = readCredentials(credentialsPathFor(o.db))) {
        auto user = file->find("user");
        auto password = file->find("password");
        std::optional<std::string> found;
        if (password != file->end() &&
            (user == file->end() ||
             QString::fromStdString(user->second).toUpper() == QString::fromStdString(o.user).toUpper()))
            found = password->second;
        for (auto& entry : *file)
            security::wipe(entry.second);
        if (found)
            return std::move(*found);
    }
    throw std::invalid_argument("no password: use --password or TAVRO_PASSWORD");
}

// The password given for a server login; none leaves it to libpq (PGPASSWORD, ~/.pgpass).
std::optional<std::string> serverPassword(const Options& o, std::istream& in) {
    if (o.password)
        return o.password;
    if (o.passwordFile)
        return readPasswordFile(*o.passwordFile, in);
    return env("TAVRO_PASSWORD");
}

// Module users are named in upper case, as on a file: their login roles are.
std::string moduleUser(const std::string& user) {
    return QString::fromStdString(user).toUpper().toStdString();
}

// The statements of the run (-e, else standard input), run or, with --translate, shown as they
// translate for the connection's database.
int runStatements(data::OracleConnection& oracle, const Options& options, std::istream& in,
                  std::ostream& out) {
    std::vector<std::string> statements =
        options.statements.empty() ? splitStatements(in) : options.statements;
    if (!options.translate) {
        runInTransaction(oracle, statements, out);
        return 0;
    }
    for (const auto& sql : statements) {
        auto translation = oracle.translator().translateUncached(sql);
        if (translation.kind == data::Translation::Kind::SetRole) {
            out << "-- SET ROLE: the password is not shown\n/\n";
            continue;
        }
        for (const auto& translated : translation.statements)
            out << data::maskSecrets(translated.sql) << "\n/\n";
    }
    return 0;
}

// The login on a server: --user (a module user, upper case) or the URI's; the password given, else
// libpq's own sources.
ServerLogin serverLogin(const Options& o, std::istream& in) {
    return {o.db, moduleUser(o.user), serverPassword(o, in)};
}

// --check on a server: whether the database holds the host schema (opening it checks).
int checkServer(const Options& o, std::istream& in, std::ostream& out) {
    openServer(serverLogin(o, in));
    out << "schema: ok\n";
    return 0;
}

// --create on a server, connected as the URI's user (an administrator): the schema, the demo users'
// login roles and the demo data, in one transaction. The passwords are the server's to keep;
// generated ones are written to --credentials-file (owner only), without which they would be known
// to nobody. --user names the demo user, as for a file.
int createOnServer(const Options& o, std::istream& in, std::ostream& out, std::ostream& err) {
    const bool givenRole = o.rolePassword || env("TAVRO_ROLE_PASSWORD");
    const bool givenDemo = o.demoPassword || env("TAVRO_DEMO_PASSWORD");
    if ((!givenRole || !givenDemo) && !o.credentialsFile) {
        err << "tavro-sql: --create on a server generates the missing passwords only into --credentials-file "
               "FILE; give it, or TAVRO_DEMO_PASSWORD and TAVRO_ROLE_PASSWORD (or --demo-password and "
               "--role-password)\n";
        return 2;
    }
    const hostdb::DemoOptions demo = demoOptions(o);
    bool hasSchema = false;
    auto admin = openServerAdmin({o.db, {}, serverPassword(o, in)}, hasSchema);
    const std::string database = PQdb(admin.handle());
    if (hasSchema && !o.force) {
        err << "tavro-sql: database \"" << database
            << "\" already holds the host database schema; use --force to replace it\n";
        return 2;
    }
    if (o.credentialsFile)
        writeCredentials(*o.credentialsFile, {{"user", demo.users.front().user},
                                              {"password", demo.users.front().password},
                                              {"role_password", demo.rolePassword}});
    hostdb::DemoSummary summary;
    try {
        // All or nothing: a failure or a kill leaves the database as it was.
        hostdb::pg::exec(admin.handle(), "BEGIN");
        if (hasSchema)
            hostdb::pg::exec(admin.handle(), "DROP SCHEMA IF EXISTS tavro, tavro_fis, tavro_pcp, tavro_ven, "
                                             "tavro_pec, tavro_mat, sys, tavro_ora CASCADE");
        hostdb::pg::createSchema(admin.handle());
        summary = hostdb::pg::generateDemo(admin.handle(), demo);
        hostdb::pg::exec(admin.handle(), "COMMIT");
    } catch (...) {
        PQclear(PQexec(admin.handle(), "ROLLBACK"));
        if (o.credentialsFile)
            QFile::remove(QString::fromStdString(*o.credentialsFile));
        throw;
    }
    out << "created database \"" << database << "\": " << summary.lots << " lots, " << summary.preLabels
        << " pre-labels, " << summary.companies << " companies\n";
    if (o.credentialsFile)
        out << "credentials in " << *o.credentialsFile << " (owner only)\n";
    return 0;
}

// --failed-logins on a server, connected as the URI's user (the administrator).
int listServerFailedLogins(const Options& o, std::istream& in, std::ostream& out, std::ostream& err) {
    bool hasSchema = false;
    auto admin = openServerAdmin({o.db, {}, serverPassword(o, in)}, hasSchema);
    if (!hostdb::pg::loginGuardDeclared(admin.handle())) {
        err << "tavro-sql: the server keeps no count of refused logins: load the login guard "
               "(shared_preload_libraries = 'tavro_login_guard', then restart the server) and run "
               "tavro-sql --upgrade as a superuser\n";
        return 1;
    }
    const std::vector<hostdb::pg::FailedServerLogin> failures = hostdb::pg::failedLogins(admin.handle());
    out << "USERNAME\tFAILED_AT\tPROGRAM\tWORKSTATION\tFAILURES_IN_A_ROW\n";
    for (const hostdb::pg::FailedServerLogin& failure : failures)
        out << printable(failure.user) << '\t' << failure.at << '\t' << printable(failure.program) << '\t'
            << printable(failure.workstation) << '\t' << failure.failuresInARow << '\n';
    return 0;
}

int runServer(Options& o, std::istream& in, std::ostream& out, std::ostream& err) {
    if (o.create)
        return createOnServer(o, in, out, err);
    if (o.failedLogins)
        return listServerFailedLogins(o, in, out, err);
    if (o.check)
        return checkServer(o, in, out);
    if (o.upgrade) {
        bool hasSchema = false;
        auto admin = openServerAdmin({o.db, {}, serverPassword(o, in)}, hasSchema);
        if (!hasSchema) {
            err << "tavro-sql: database \"" << PQdb(admin.handle())
                << "\" holds no host database schema to upgrade (run tavro-sql --create)\n";
            return 1;
        }
        reportUpgrade(hostdb::pg::upgradeSchema(admin.handle()), out);
        return 0;
    }
    // The password may come from standard input: the statements follow it there. It is wiped
    // once the connection is made (libpq keeps its own copy for the connection's life).
    std::optional<ServerConnection> connection;
    {
        ServerLogin login = serverLogin(o, in);
        const security::WipeAtExit forget(login.password);
        connection.emplace(openServer(login));
    }
    security::wipe(o.password);
    return runStatements(*connection->oracle(), o, in, out);
}

} // namespace

std::vector<std::string> splitStatements(std::istream& in) {
    std::vector<std::string> statements;
    std::string current, line;
    auto flush = [&] {
        if (current.find_first_not_of(" \t\r\n") != std::string::npos)
            statements.push_back(current);
        current.clear();
    };
    while (std::getline(in, line)) {
        std::string trimmed = line;
        trimmed.erase(0, trimmed.find_first_not_of(" \t\r"));
        trimmed.erase(trimmed.find_last_not_of(" \t\r") + 1);
        if (trimmed == "/")
            flush();
        else
            current += line + "\n";
    }
    flush();
    return statements;
}

const char* usageText() {
    return kUsage;
}

int run(std::vector<std::string> args, std::istream& in, std::ostream& out, std::ostream& err) {
    Options options;
    const security::WipeAtExit forgetGiven(options.password);
    try {
        options = parse(args);
    } catch (const std::exception& e) {
        err << "tavro-sql: " << e.what() << "\n" << kUsage;
        return 2;
    }
    try {
        if (isServerUri(options.db))
            return runServer(options, in, out, err);
        if (options.create)
            return create(options, out, err);
        if (options.check)
            return checkFile(options.db, out, err);
        if (options.upgrade)
            return upgradeFile(options.db, out, err);
        if (options.failedLogins)
            return listFailedLogins(options.db, out, err);
        data::Connection connection;
        {
            hostdb::Credentials login{options.user, resolvePassword(options, in)};
            const security::WipeAtExit forget(login.password);
            connection = hostdb::open(options.db, login);
        }
        security::wipe(options.password);
        data::OracleConnection oracle(connection.handle());
        return runStatements(oracle, options, in, out);
    } catch (const ServerError& e) {
        err << "tavro-sql: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << data::maskSecrets(e.what()) << "\n";
        return 1;
    }
}

} // namespace tavro::console
