#pragma once
// Numbers of the host database as Oracle writes and reads them: no exponent, no leading zero before
// the decimal character (",5"), integers without decimals, at most 15 significant digits of a
// floating-point value; number masks ('999G990D00', 'FM9990.000'); truncation on the decimal digits.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tavro::hostdb {

// A number as SQLite holds it.
using Number = std::variant<std::int64_t, double>;

std::string formatNumber(const Number& value, char decimalCharacter);

// Reads an optionally signed decimal number with the decimal character or '.', surrounded by
// optional blanks, with an optional exponent ("1,5", "-.5", "1E3"). Integers without decimals come
// back as integers.
std::optional<Number> parseNumber(std::string_view text, char decimalCharacter);

// TO_CHAR(number, mask) for the masks made of 9, 0, D, G, '.', ',' and a leading FM. Throws
// data::DatabaseError "ORA-01481: invalid number format model" for other masks. A value too large
// for the mask prints as '#' characters, as Oracle does.
std::string formatNumberMask(const Number& value, std::string_view mask, char decimalCharacter,
                             char groupCharacter);

// TRUNC(n, digits): cuts the decimal digits (negative digits cut integer places). Integral results
// come back as integers.
Number truncateNumber(const Number& value, int digits);

double toDouble(const Number& value);

} // namespace tavro::hostdb
