#pragma once
// The demo credentials file: the passwords a demo database was created with, kept beside it with
// owner-only permissions (like a password file of a database client). Lines "key=value".

#include <iosfwd>
#include <map>
#include <optional>
#include <string>

namespace tavro::console {

std::string credentialsPathFor(const std::string& databasePath);
// Throws std::runtime_error when the file cannot be written.
void writeCredentials(const std::string& path, const std::map<std::string, std::string>& values);
std::optional<std::map<std::string, std::string>> readCredentials(const std::string& path);
// The password kept in the first line of a file (its line end left out), or the first line of `in`
// for "-". Throws std::runtime_error when there is none.
std::string readPasswordFile(const std::string& path, std::istream& in);
// A random secret of upper-case letters and digits.
std::string randomSecret(int length);

} // namespace tavro::console
