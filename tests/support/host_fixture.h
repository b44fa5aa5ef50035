#pragma once
// A real host database for one test: a temporary file with the full schema, a role password and
// two users, removed when the fixture ends. Tests add the few rows that show their case.

#include "hostdb.h"
#include "oracle_connection.h"
#include "sqlite_db.h"

#include <QTemporaryDir>

#include <string>

namespace tavro::test {

class HostFixture {
public:
    // Users created: OPERADOR (all rights, companies 1 and 2) and CONSULTA (no insert, update or
    // delete right, company 1). Their passwords and the role password are made per fixture.
    // OPERADOR also holds every write on the business schemas directly, unless told otherwise (the
    // access tests see the privileges as a new database gives them).
    explicit HostFixture(bool operadorWritesEverything = true);

    const std::string& path() const { return path_; }
    sqlite3* admin() const { return admin_.handle(); }
    // A new connection logged in as the user (OPERADOR by default).
    data::Connection connect(const std::string& user = "OPERADOR") const;
    std::string password(const std::string& user) const;
    const std::string& rolePassword() const { return rolePassword_; }

private:
    QTemporaryDir dir_;
    std::string path_;
    std::string rolePassword_;
    std::string operadorPassword_;
    std::string consultaPassword_;
    data::Connection admin_;
};

// Stores a plain PNG picture of the given size as a company's logo (through Oracle SQL on the
// administrator's connection).
void storeCompanyLogo(data::OracleConnection& admin, int company, int width, int height);
void storeCompanyLogo(sqlite3* admin, int company, int width, int height);

} // namespace tavro::test
