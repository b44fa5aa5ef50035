#pragma once
// The errors of running a statement on a host database, whatever the database.

#include <stdexcept>
#include <string>

namespace tavro::data {

// An error reported by the database (or by the statement translation standing in for it).
// what() is the database's own message.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message, int code = 0)
        : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// A statement the translation cannot run faithfully; the message names the construct.
class TranslationError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace tavro::data
