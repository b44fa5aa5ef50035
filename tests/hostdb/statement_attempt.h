#pragma once
// Trying statements on a host database file connection without letting one case change the next.

#include "sqlite_db.h"

#include <sqlite3.h>

#include <string>

namespace tavro::test {

// Runs the statement inside a savepoint that is rolled back; gives the error message, "" when it ran.
inline std::string attempt(sqlite3* db, const std::string& sql) {
    data::Connection::borrow(db).exec("SAVEPOINT attempt_case");
    std::string error;
    try {
        data::Statement statement(db, sql);
        while (statement.step()) {
        }
    } catch (const data::DatabaseError& e) {
        error = e.what();
    }
    data::Connection::borrow(db).exec("ROLLBACK TO attempt_case; RELEASE attempt_case");
    return error;
}

// SET ROLE TAVRO_USER IDENTIFIED BY password on the connection.
inline void enableRole(sqlite3* db, const std::string& password) {
    data::Statement setRole(db, "SELECT ora_set_role('TAVRO_USER', ?)");
    setRole.bind(1, password);
    setRole.step();
}

} // namespace tavro::test
