#pragma once
// A fresh PostgreSQL host database per test, on the server named by TAVRO_PG_ADMIN_URI (the
// throwaway cluster scripts/test.sh starts). The schema is created once per test program in a
// template database; every test's database is a file copy of it, dropped at the end.

#include <libpq-fe.h>

#include <string>

namespace tavro::test {

class PgTestDatabase {
public:
    // Creates the database (and, the first time, the template). Throws std::runtime_error
    // "TAVRO_PG_ADMIN_URI is not set: run scripts/test.sh" when the variable is missing.
    PgTestDatabase();
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    // A superuser connection to this database (no session setup run on it).
    PGconn* admin() const { return admin_; }
    const std::string& name() const { return name_; }
    // A libpq URI logging `user` into this database (no password in it).
    std::string uri(const std::string& user) const;
    // The superuser's URI of this database.
    std::string adminUri() const;

private:
    std::string name_;
    PGconn* admin_ = nullptr;
};

// The server's superuser URI (TAVRO_PG_ADMIN_URI); throws when it is not set.
std::string pgAdminUri();
// The server's "HOST:PORT".
std::string pgServerAddress();
// The URI of another database (and optionally another user) on the same server.
std::string pgUri(const std::string& database, const std::string& user = {});
// The URI of a database on the same server naming no user (the program's --user names it).
std::string pgUriWithoutUser(const std::string& database);
// Opens a connection to `uri`; throws std::runtime_error with libpq's message on failure.
PGconn* pgConnect(const std::string& uri);
// Runs statements on a connection; throws std::runtime_error with the server's message.
void pgExec(PGconn* conn, const std::string& sql);
// The first column of the first row as text ("" for NULL or no row).
std::string pgScalar(PGconn* conn, const std::string& sql);
// SET ROLE role IDENTIFIED BY password as the data layer does it from a plain libpq client: the
// server's challenge answered here, the role enabled for the session, then SET ROLE. Throws
// std::runtime_error with the server's message when the server refuses.
void pgEnableRole(PGconn* conn, const std::string& role, const std::string& password);

} // namespace tavro::test
