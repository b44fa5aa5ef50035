#include "console.h"

#include "credentials.h"
#include "demo_data.h"
#include "hostdb.h"
#include "oracle_connection.h"

#include <QDate>
#include <QFileInfo>

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>

namespace tavro::console {

namespace {

const char* const kUsage =
    "usage:\n"
    "  tavro-sql --db FILE --user NAME [--password PW] [-e STATEMENT]...\n"
    "      Runs each STATEMENT (Oracle SQL or a BEGIN ... END; block) in order; without -e, reads\n"
    "      statements from standard input, each ended by a line holding only '/'.\n"
    "      The password comes from --password, else TAVRO_PASSWORD, else FILE.credentials.\n"
    "      With --translate, prints the SQLite statements each one translates to instead of running it.\n"
    "  tavro-sql --db FILE --create [--force] [--plant] [--lots N] [--labels-per-lot N]\n"
    "            [--companies N] [--seed N] [--today YYYY-MM-DD]\n"
    "      Creates a demo database. Passwords come from TAVRO_ROLE_PASSWORD and TAVRO_DEMO_PASSWORD\n"
    "      (or --role-password / --demo-password); missing ones are generated. They are written to\n"
    "      FILE.credentials (readable by the owner only).\n";

struct Options {
    std::string db;
    std::string user;
    std::optional<std::string> password;
    std::vector<std::string> statements;
    bool create = false;
    bool translate = false;
    bool force = false;
    bool plant = false;
    std::optional<int> lots, labelsPerLot, companies;
    std::optional<unsigned> seed;
    std::optional<std::string> today, rolePassword, demoPassword;
};

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

Options parse(const std::vector<std::string>& args) {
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
        if (a == "--db")
            o.db = value();
        else if (a == "--user")
            o.user = value();
        else if (a == "--password")
            o.password = value();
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
            o.labelsPerLot = number();
        else if (a == "--companies")
            o.companies = number();
        else if (a == "--seed")
            o.seed = static_cast<unsigned>(number());
        else if (a == "--today")
            o.today = value();
        else if (a == "--role-password")
            o.rolePassword = value();
        else if (a == "--demo-password")
            o.demoPassword = value();
        else
            throw std::invalid_argument("unknown option " + a);
    }
    if (o.db.empty())
        throw std::invalid_argument("--db FILE is required");
    if (!o.create && o.user.empty())
        throw std::invalid_argument("--user NAME is required");
    return o;
}

bool isIsoDateTime(const std::string& text) {
    static const std::regex pattern(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    return text.size() == 19 && std::regex_match(text, pattern);
}

std::string formatNumber(double d) {
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
    if (ec != std::errc())
        return std::to_string(d);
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

void runStatement(data::OracleConnection& connection, const std::string& sql, std::ostream& out) {
    if (!isQuery(connection, sql)) {
        connection.execute(sql);
        return;
    }
    data::Cursor cursor = connection.open(sql);
    for (int i = 0; i < cursor.columnCount(); ++i)
        out << (i ? "\t" : "") << cursor.columnName(i);
    out << '\n';
    while (cursor.next()) {
        for (int i = 0; i < cursor.columnCount(); ++i)
            out << (i ? "\t" : "") << formatValue(cursor.value(i));
        out << '\n';
    }
}

int create(const Options& o, std::ostream& out, std::ostream& err) {
    if (QFileInfo::exists(QString::fromStdString(o.db))) {
        if (!o.force) {
            err << "tavro-sql: " << o.db << " already exists; use --force to replace it\n";
            return 2;
        }
        QFile::remove(QString::fromStdString(o.db));
    }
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
    std::string rolePassword = o.rolePassword.value_or(env("TAVRO_ROLE_PASSWORD").value_or(randomSecret(29)));
    std::string demoPassword = o.demoPassword.value_or(env("TAVRO_DEMO_PASSWORD").value_or(randomSecret(12)));
    std::string demoUser = o.user.empty() ? "OPERADOR" : o.user;
    demo.rolePassword = rolePassword;
    demo.users = {{demoUser, demoPassword, "Operador de Produção", {}, {}},
                  {"CONSULTA", demoPassword, "Consulta da Qualidade", {true, true, true}, {}}};

    auto admin = hostdb::openAdmin(o.db);
    hostdb::DemoSummary summary = hostdb::generateDemo(admin.handle(), demo);
    std::string credentials = credentialsPathFor(o.db);
    writeCredentials(credentials,
                     {{"user", demoUser}, {"password", demoPassword}, {"role_password", rolePassword}});
    out << "created " << o.db << ": " << summary.lots << " lots, " << summary.preLabels << " pre-labels, "
        << summary.companies << " companies\n"
        << "credentials in " << credentials << " (owner only)\n";
    return 0;
}

std::string resolvePassword(const Options& o) {
    if (o.password)
        return *o.password;
    if (auto fromEnv = env("TAVRO_PASSWORD"))
        return *fromEnv;
    if (auto file = readCredentials(credentialsPathFor(o.db))) {
        auto user = file->find("user");
        auto password = file->find("password");
        if (password != file->end() &&
            (user == file->end() ||
             QString::fromStdString(user->second).toUpper() == QString::fromStdString(o.user).toUpper()))
            return password->second;
    }
    throw std::invalid_argument("no password: use --password or TAVRO_PASSWORD");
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

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    Options options;
    try {
        options = parse(args);
    } catch (const std::exception& e) {
        err << "tavro-sql: " << e.what() << "\n" << kUsage;
        return 2;
    }
    try {
        if (options.create)
            return create(options, out, err);
        std::string password = resolvePassword(options);
        auto connection = hostdb::open(options.db, {options.user, password});
        data::OracleConnection oracle(connection.handle());
        std::vector<std::string> statements =
            options.statements.empty() ? splitStatements(in) : options.statements;
        for (const auto& sql : statements) {
            if (options.translate) {
                auto translation = oracle.translator().translateUncached(sql);
                if (translation.kind == data::Translation::Kind::SetRole) {
                    out << "-- SET ROLE: the password is not shown\n/\n";
                    continue;
                }
                for (const auto& translated : translation.statements)
                    out << translated.sql << "\n/\n";
            } else {
                runStatement(oracle, sql, out);
            }
        }
        return 0;
    } catch (const std::exception& e) {
        err << e.what() << "\n";
        return 1;
    }
}

} // namespace tavro::console
