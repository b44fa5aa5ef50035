#pragma once
// Errors of the data-access components themselves (a misuse such as editing a closed dataset or
// naming a field that does not exist), as opposed to DatabaseError, which carries the database's
// own message.

#include <stdexcept>
#include <string>

#include <QString>

namespace tavro::data {

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace tavro::data
