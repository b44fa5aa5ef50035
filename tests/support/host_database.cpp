/*
 * Gives tests one way to log in to a host database and read it back as plain text, whichever
 * backend is behind it. HostDatabase::create picks the host, whose connect() returns a login,
 * while openLogin reaches an existing database by its location alone. Both paths end in a login
 * that owns its connection and offers an OracleConnection on the same handle. The query helpers
 * and runBlock work on such an OracleConnection, the administrator's included, and oracleDate
 * supplies date expressions for their statements.
 */
#include "host_database.h"

#include "TDatabase.h"
#include "host_fixture.h"
#include "hostdb.h"

#include <QString>

#include <regex>
#include <stdexcept>

namespace tavro::test {

namespace {

std::string text(const data::SqlValue& v) {
    if (std::holds_alternative<std::monostate>(v))
        return "~";
    if (auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v))
        return QString::number(*d, 'g', 15).toStdString();
    if (auto* s = std::get_if<std::string>(&v))
        return *s;
    return "<blob>";
}

class SqliteLogin : public HostLogin {
public:
    explicit SqliteLogin(data::Connection connection)
        : connection_(std::move(connection)), oracle_(connection_.handle()) {}
    Backend backend() const override { return Backend::Sqlite; }
    data::OracleConnection& oracle() override { return oracle_; }
    void attach(data::TDatabase& database) override { database.AttachHandle(connection_.handle()); }
    void setServerClockFixed(const std::string& isoDateTime) override {
        hostdb::setServerClockFixed(connection_.handle(), isoDateTime);
    }
    sqlite3* sqliteHandle() const override { return connection_.handle(); }

private:
    // Must stay declared before oracle_: members are initialised in declaration order, and oracle_
    // takes its handle from here.
    data::Connection connection_;
    data::OracleConnection oracle_;
};

class SqliteHost : public HostDatabase {
public:
    SqliteHost() : admin_(fixture_.admin()) {}
    Backend backend() const override { return Backend::Sqlite; }
    data::OracleConnection& admin() override { return admin_; }
    void execNative(const std::string& sql) override { data::Connection::borrow(fixture_.admin()).exec(sql); }
    std::unique_ptr<HostLogin> connect(const std::string& user) override {
        return std::make_unique<SqliteLogin>(fixture_.connect(user));
    }
    std::string location() const override { return fixture_.path(); }
    std::string password(const std::string& user) const override { return fixture_.password(user); }
    std::string rolePassword() const override { return fixture_.rolePassword(); }

private:
    // Declared first because admin_ is built on the handle that the fixture opens; it is also
    // destroyed last.
    HostFixture fixture_;
    data::OracleConnection admin_;
};

} // namespace

// host_database_pg.cpp
std::unique_ptr<HostDatabase> createPostgresHost();
std::unique_ptr<HostLogin> openPostgresLogin(const std::string& uri, const std::string& user,
                                             const std::string& password);

std::unique_ptr<HostDatabase> HostDatabase::create(Backend backend) {
    if (backend == Backend::Sqlite)
        return std::make_unique<SqliteHost>();
    return createPostgresHost();
}

std::unique_ptr<HostLogin> openLogin(const std::string& location, const std::string& user,
                                     const std::string& password, const std::string& rolePassword) {
    const bool server = location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
    std::unique_ptr<HostLogin> login =
        server ? openPostgresLogin(location, user, password)
               : std::make_unique<SqliteLogin>(hostdb::open(location, {user, password}));
    // An empty role password leaves the login as it was opened. A SQLite login keeps the role
    // enabled, since the reset is for the server only.
    if (!rolePassword.empty()) {
        login->oracle().execute("SET ROLE TAVRO_USER IDENTIFIED BY " + rolePassword);
        // On the server the session stays enabled with the login's own grants, as connect() leaves it.
        if (server)
            login->oracle().host().exec("RESET ROLE");
    }
    return login;
}

std::string valueOf(data::OracleConnection& db, const std::string& sql, const data::Params& params) {
    auto cursor = db.open(sql, params);
    if (!cursor.next())
        return "<none>";
    return text(cursor.value(0));
}

// A row (1000, NULL, 'I') becomes "1000|~|I". A '|' inside a value is not escaped.
std::vector<std::string> rowsOf(data::OracleConnection& db, const std::string& sql,
                                const data::Params& params) {
    auto cursor = db.open(sql, params);
    std::vector<std::string> rows;
    while (cursor.next()) {
        std::string row;
        for (int i = 0; i < cursor.columnCount(); ++i)
            row += (i ? "|" : "") + text(cursor.value(i));
        rows.push_back(row);
    }
    return rows;
}

// No rows give an empty string, as does a single row holding an empty text.
std::string listOf(data::OracleConnection& db, const std::string& sql, const data::Params& params) {
    auto cursor = db.open(sql, params);
    std::string list;
    for (bool first = true; cursor.next(); first = false)
        list += (first ? "" : ",") + text(cursor.value(0));
    return list;
}

// Statements come without their semicolon, which is added here: "A" and "B" run as BEGIN A; B;
// END;.
void runBlock(data::OracleConnection& db, const std::vector<std::string>& statements) {
    std::string block = "BEGIN\n";
    for (const std::string& s : statements)
        block += s + ";\n";
    db.execute(block + "END;");
}

std::string oracleDate(const std::string& iso) {
    // The whole text must match, so no quote can end the literal early. Only the digits' places
    // are checked: 2026-13-45 passes and is left to the database.
    static const std::regex form(R"(\d{4}-\d\d-\d\d( \d\d:\d\d:\d\d)?)");
    if (!std::regex_match(iso, form))
        throw std::invalid_argument("not an ISO date: " + iso);
    // A bare date has 10 characters and one with a time 19, so the length picks the mask.
    return "TO_DATE('" + iso + (iso.size() > 10 ? "', 'YYYY-MM-DD HH24:MI:SS')" : "', 'YYYY-MM-DD')");
}

} // namespace tavro::test
