// The PostgreSQL side of the test host databases: a fresh database per fixture (PgTestDatabase, a
// copy of a template made once per program), the users created as login roles, the
// administrator's and the users' connections set up as the host program sets up its own.

#include "host_database.h"

#if __has_include("pg_db.h")

#include "TDatabase.h"
#include "pg_db.h"
#include "pg_fixture.h"
#include "pg_hostdb.h"

#include <libpq-fe.h>

#include <stdexcept>

namespace tavro::test {

namespace {

// Login roles belong to the whole server, which the test programs share: every fixture gives its
// users the same password, and sets it again just before logging in (another program may have
// created the same user meanwhile). The server keeps it as a SCRAM verifier only.
constexpr const char* kUserPassword = "Teste-Lotes-9";
constexpr const char* kRolePassword = "Papel-Teste-Lotes-2026";

void resetPassword(PGconn* admin, const std::string& user) {
    hostdb::pg::setLoginPassword(admin, user, kUserPassword);
}

class PgLogin : public HostLogin {
public:
    explicit PgLogin(hostdb::pg::PgConnection connection)
        : connection_(std::move(connection)), oracle_(data::PgConnection::borrow(connection_.handle())) {}
    Backend backend() const override { return Backend::Postgres; }
    data::OracleConnection& oracle() override { return oracle_; }
    void attach(data::TDatabase& database) override { database.AttachPostgres(connection_.handle()); }
    void setServerClockFixed(const std::string& isoDateTime) override {
        hostdb::pg::setServerClockFixed(connection_.handle(), isoDateTime);
    }

private:
    hostdb::pg::PgConnection connection_;
    data::OracleConnection oracle_;
};

PGconn* attached(PGconn* admin) {
    hostdb::pg::attach(admin);
    return admin;
}

class PgHost : public HostDatabase {
public:
    PgHost() : admin_(data::PgConnection::borrow(attached(database_.admin()))) {
        hostdb::pg::setRolePassword(database_.admin(), "TAVRO_USER", kRolePassword);
        hostdb::pg::createUser(database_.admin(), "OPERADOR", kUserPassword, "Operador de Produção", {},
                               {1, 2});
        hostdb::pg::createUser(database_.admin(), "CONSULTA", kUserPassword, "Consulta", {true, true, true},
                               {1});
        // As on the file: OPERADOR (and, for sessions that SET ROLE, the role) may write every
        // business table in this test's database; the business triggers still apply, and a write
        // still needs a session that enabled the role with its password (connect does).
        hostdb::pg::exec(
            database_.admin(),
            "GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA tavro_fis, tavro_pcp, tavro_ven, "
            "tavro_pec, tavro_mat TO \"OPERADOR\", \"TAVRO_USER\"; "
            "REVOKE INSERT, UPDATE, DELETE ON tavro_pcp.lote_separacao_historico FROM \"OPERADOR\", "
            "\"TAVRO_USER\"");
    }
    Backend backend() const override { return Backend::Postgres; }
    data::OracleConnection& admin() override { return admin_; }
    void execNative(const std::string& sql) override { hostdb::pg::exec(database_.admin(), sql); }
    std::unique_ptr<HostLogin> connect(const std::string& user) override {
        resetPassword(database_.admin(), user);
        auto login = std::make_unique<PgLogin>(hostdb::pg::open(database_.uri(user), {user, kUserPassword}));
        // The role enabled for the session as the module enables it, then the login's own grants.
        login->oracle().execute("SET ROLE TAVRO_USER IDENTIFIED BY " + std::string(kRolePassword));
        hostdb::pg::exec(login->oracle().pgHandle(), "RESET ROLE");
        return login;
    }
    std::string location() const override { return database_.uri("OPERADOR"); }
    std::string password(const std::string&) const override { return kUserPassword; }
    std::string rolePassword() const override { return kRolePassword; }

private:
    PgTestDatabase database_;
    data::OracleConnection admin_;
};

} // namespace

std::unique_ptr<HostDatabase> createPostgresHost() {
    postgresAdminUri();
    return std::make_unique<PgHost>();
}

std::unique_ptr<HostLogin> openPostgresLogin(const std::string& uri, const std::string& user,
                                             const std::string& password) {
    return std::make_unique<PgLogin>(hostdb::pg::open(uri, {user, password}));
}

} // namespace tavro::test

#else

#include <stdexcept>

namespace tavro::test {

// The data layer of this build has no PostgreSQL connection yet.
std::unique_ptr<HostDatabase> createPostgresHost() {
    postgresAdminUri();
    throw std::runtime_error("the data layer of this build has no PostgreSQL connection");
}

std::unique_ptr<HostLogin> openPostgresLogin(const std::string&, const std::string&, const std::string&) {
    throw std::runtime_error("the data layer of this build has no PostgreSQL connection");
}

} // namespace tavro::test

#endif
