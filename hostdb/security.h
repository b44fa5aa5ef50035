#pragma once
// Users, passwords and the application role of the host database. Passwords are kept only as
// PBKDF2-HMAC-SHA256 digests with a random salt per password; they are compared in constant time
// and never appear in any message.

#include "hostdb.h"
#include "password_digest.h"
#include "session.h"

#include <string>
#include <string_view>

struct sqlite3;

namespace tavro::hostdb {

using data::kPasswordIterations;

struct PasswordDigest {
    std::string hash; // hex
    std::string salt; // hex
};
PasswordDigest digestPassword(std::string_view password);
bool passwordMatches(std::string_view password, const std::string& hashHex, const std::string& saltHex);

// Checks the credentials against "SYS.DBA_USERS" and makes the user the session user. Throws
// DatabaseError "ORA-01017: invalid username/password; logon denied" otherwise.
void logIn(sqlite3* db, const Credentials& credentials);

// ora_set_role(role [, password]): SET ROLE role IDENTIFIED BY password.
void registerSecurityFunctions(sqlite3* db, Session& session);

// Upper case of a user or role name (names are case-insensitive).
std::string upperName(std::string_view name);

} // namespace tavro::hostdb
