/*
 * Converts numbers to and from text in Oracle's manner, plain or through a format mask, and
 * truncates them. Formatting and truncation go through a private decimal form, a digit string with
 * a point position, so rounding and cutting work on decimal digits instead of on binary fractions.
 * Parsing skips that form: it checks the text character by character, rewrites it with a '.' as
 * decimal point and lets std::from_chars read the value. Whole numbers stay 64-bit integers where
 * they fit, and other values become doubles. The functions share no state, and the decimal and
 * group characters come from the caller.
 */
#include "number_text.h"

#include "sqlite_db.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tavro::hostdb {

namespace {

// A decimal number: 0.d1d2d3... x 10^pointPosition, digits without leading or trailing zeros
// (empty for zero).
struct Decimal {
    bool negative = false;
    std::string digits;
    // May be negative or larger than the digit count: 0.0012 is "12" with -2, and 1200 is "12"
    // with 4.
    int pointPosition = 0; // digits before the decimal point

    bool isZero() const { return digits.empty(); }
};

// Restores the form the other helpers rely on. Each leading zero dropped moves the point one place
// left, while trailing zeros go without touching it, as the value does not depend on them. A value
// left without digits loses its sign too, so a negative number rounded to nothing never prints as
// "-0".
void normalize(Decimal& d) {
    std::size_t lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0')
        ++lead;
    d.digits.erase(0, lead);
    d.pointPosition -= static_cast<int>(lead);
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty()) {
        d.negative = false;
        d.pointPosition = 0;
    }
}

Decimal toDecimal(const Number& value) {
    Decimal d;
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        d.negative = *i < 0;
        // Negating in unsigned arithmetic also covers the smallest 64-bit integer, whose magnitude
        // does not fit in the signed type.
        const std::uint64_t magnitude =
            d.negative ? std::uint64_t(0) - static_cast<std::uint64_t>(*i) : static_cast<std::uint64_t>(*i);
        d.digits = std::to_string(magnitude);
        d.pointPosition = static_cast<int>(d.digits.size());
        normalize(d);
        return d;
    }
    const double v = std::get<double>(value);
    // Infinities and NaN come out as zero here, so formatNumber and truncateNumber deal with them
    // before calling.
    if (v == 0.0 || !std::isfinite(v))
        return d;
    // 15 significant digits: what a double holds faithfully, and no binary noise (0.1 + 0.2 = 0.3).
    char buffer[64];
    // Precision 14 counts the digits after the point, which with the one before it makes 15.
    // 1234.5 gives "1.23450000000000e+03".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific, 14);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    if (text.front() == '-') {
        d.negative = true;
        text.remove_prefix(1);
    }
    const std::size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.')
            d.digits += c;
    int exponent = 0;
    std::string_view exponentText = text.substr(e + 1);
    // std::from_chars does not accept a leading '+', which the exponent has whenever it is not
    // negative.
    if (!exponentText.empty() && exponentText.front() == '+')
        exponentText.remove_prefix(1);
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    // Scientific notation has one digit before its point, hence the one added: exponent 3 for
    // 1234.5 means four integer digits.
    d.pointPosition = exponent + 1;
    normalize(d);
    return d;
}

// Keeps `decimals` digits after the point, cutting or rounding half away from zero.
void cut(Decimal& d, int decimals, bool round) {
    // Number of leading digits that survive. `decimals` may be negative to cut left of the point:
    // 1299 with -2 keeps 4 - 2 = 2 digits, "12", and the unchanged point position makes it 1200.
    const int keep = d.pointPosition + decimals;
    if (keep >= static_cast<int>(d.digits.size()))
        return;
    // The first digit lies beyond the place after the last one kept, so even rounding gives zero:
    // 0.004 to one decimal has keep = -2 + 1 = -1. With keep = 0 the first digit still decides, so
    // 0.5 to no decimals becomes 1.
    if (keep < 0) {
        d = {};
        return;
    }
    const bool up = round && d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        // Carries the one leftwards through the nines.
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
            d.digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        // Every kept digit was a nine, or none was kept, so the number gains a place: 99.96 to one
        // decimal goes from "999" to "1000" with the point moved from 2 to 3, which is 100.
        if (i < 0) {
            d.digits.insert(0, "1");
            ++d.pointPosition;
        } else {
            ++d.digits[static_cast<std::size_t>(i)];
        }
    }
    normalize(d);
}

// Empty below 1, with no "0" standing in for it; zeros dropped by normalize are put back up to the
// point, so "12" at position 4 gives "1200".
std::string integerDigits(const Decimal& d) {
    if (d.pointPosition <= 0)
        return "";
    std::string text = d.digits.substr(0, std::min<std::size_t>(d.digits.size(), d.pointPosition));
    if (static_cast<int>(text.size()) < d.pointPosition)
        text.append(static_cast<std::size_t>(d.pointPosition) - text.size(), '0');
    return text;
}

// Zeros between the point and the first digit are written back: "12" at position -2 gives "0012".
std::string fractionDigits(const Decimal& d) {
    if (static_cast<int>(d.digits.size()) <= d.pointPosition)
        return "";
    if (d.pointPosition >= 0)
        return d.digits.substr(static_cast<std::size_t>(d.pointPosition));
    return std::string(static_cast<std::size_t>(-d.pointPosition), '0') + d.digits;
}

Number fromDecimal(const Decimal& d) {
    if (d.isZero())
        return std::int64_t{0};
    const std::string fraction = fractionDigits(d);
    const std::string integer = integerDigits(d);
    // Any 18-digit number fits in a signed 64-bit integer, but not every 19-digit one, so longer
    // ones become doubles.
    if (fraction.empty() && integer.size() <= 18) {
        std::int64_t value = 0;
        std::from_chars(integer.data(), integer.data() + integer.size(), value);
        return d.negative ? -value : value;
    }
    std::string text = (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.pointPosition);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

[[noreturn]] void throwInvalidModel() {
    throw data::DatabaseError("ORA-01481: invalid number format model");
}

} // namespace

// Integers beyond 2^53 in magnitude may be rounded to the nearest double.
double toDouble(const Number& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value))
        return static_cast<double>(*i);
    return std::get<double>(value);
}

// Never uses an exponent, and writes no zero before the decimal character: 0.5 gives ".5", and
// 1e20 a 1 with twenty zeros. Infinity is "~" with its sign, as Oracle shows it.
std::string formatNumber(const Number& value, char decimalCharacter) {
    if (const auto* d = std::get_if<double>(&value); d && !std::isfinite(*d))
        return std::isnan(*d) ? "NaN" : (*d > 0 ? "~" : "-~");
    const Decimal d = toDecimal(value);
    if (d.isZero())
        return "0";
    std::string text = d.negative ? "-" : "";
    text += integerDigits(d);
    const std::string fraction = fractionDigits(d);
    if (!fraction.empty())
        text += decimalCharacter + fraction;
    return text;
}

// Returns nothing for text that is blank, has no digit, carries anything after the number, or lies
// outside a double's range. Group separators are not accepted. The type follows the spelling: "5"
// gives an integer, while "5.0" and "5e0" give doubles.
std::optional<Number> parseNumber(std::string_view text, char decimalCharacter) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;

    std::string normalized;
    std::size_t i = 0;
    if (text[i] == '+' || text[i] == '-') {
        if (text[i] == '-')
            normalized += '-';
        // A '+' is skipped but not copied, because std::from_chars would refuse it at the start.
        ++i;
    }
    std::size_t integerDigitCount = 0;
    std::size_t fractionDigitCount = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        normalized += text[i++];
        ++integerDigitCount;
    }
    bool hasPoint = false;
    // A '.' is accepted whatever the decimal character, so with ',' both "1,5" and "1.5" are read
    // as 1.5.
    if (i < text.size() && (text[i] == decimalCharacter || text[i] == '.')) {
        hasPoint = true;
        normalized += '.';
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            normalized += text[i++];
            ++fractionDigitCount;
        }
    }
    if (integerDigitCount + fractionDigitCount == 0)
        return std::nullopt;
    bool hasExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        hasExponent = true;
        normalized += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            normalized += text[i++];
        std::size_t exponentDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            normalized += text[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;

    const char* begin = normalized.data();
    const char* end = normalized.data() + normalized.size();
    // A whole number too large for 64 bits fails here and is read as a double below.
    if (!hasPoint && !hasExponent) {
        std::int64_t integer = 0;
        const auto result = std::from_chars(begin, end, integer);
        if (result.ec == std::errc() && result.ptr == end)
            return integer;
    }
    if (normalized.front() == '.' || normalized.starts_with("-."))
        normalized.insert(normalized.find('.'), "0");
    double real = 0;
    const auto result = std::from_chars(normalized.data(), normalized.data() + normalized.size(), real);
    if (result.ec != std::errc() || !std::isfinite(real))
        return std::nullopt;
    return real;
}

// Without FM the result is one character wider than the mask, for the sign: 1234.5 under
// "9G999D00" with ',' and '.' gives " 1.234,50". A model that is empty or has a character out of
// place throws ORA-01481.
std::string formatNumberMask(const Number& value, std::string_view mask, char decimalCharacter,
                             char groupCharacter) {
    bool fillMode = false;
    if (mask.size() >= 2 && (mask[0] == 'F' || mask[0] == 'f') && (mask[1] == 'M' || mask[1] == 'm')) {
        fillMode = true;
        mask.remove_prefix(2);
    }
    if (mask.empty())
        throwInvalidModel();

    // Split the model at its decimal marker; check every character.
    std::size_t decimalAt = std::string_view::npos;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(mask[i])));
        if (c == 'D' || c == '.') {
            if (decimalAt != std::string_view::npos)
                throwInvalidModel();
            decimalAt = i;
        } else if (c == 'G' || c == ',') {
            if (decimalAt != std::string_view::npos)
                throwInvalidModel();
        } else if (c != '9' && c != '0') {
            throwInvalidModel();
        }
    }
    const std::string_view integerModel = mask.substr(0, decimalAt);
    const std::string_view fractionModel =
        decimalAt == std::string_view::npos ? std::string_view{} : mask.substr(decimalAt + 1);

    Decimal d = toDecimal(value);
    // Rounding comes before the width check because it can add a digit: 99.96 under "99.9" becomes
    // 100, which needs three positions where the model has two, and the result is "#####".
    cut(d, static_cast<int>(fractionModel.size()), true);

    const std::string integer = integerDigits(d);
    std::size_t integerPositions = 0;
    for (char c : integerModel)
        if (c == '9' || c == '0')
            ++integerPositions;
    if (integer.size() > integerPositions)
        return std::string(mask.size() + 1, '#');

    // Integer part, right to left. Zeros are written from the leftmost '0' of the model on; a zero
    // value still shows its last digit.
    const std::size_t firstZero = integerModel.find('0');
    std::size_t remaining = integer.size();
    bool wroteLastDigit = false;
    std::string reversed;
    // Goes right to left so that the last digit of the number lands on the last position of the
    // model; the text is built backwards and reversed afterwards.
    for (std::size_t i = integerModel.size(); i-- > 0;) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(integerModel[i])));
        if (c == '9' || c == '0') {
            if (remaining > 0) {
                reversed += integer[--remaining];
            } else if ((firstZero != std::string_view::npos && i >= firstZero) ||
                       (!wroteLastDigit && d.isZero() && fractionModel.empty())) {
                reversed += '0';
            } else {
                reversed += ' ';
            }
            wroteLastDigit = true;
        } else {
            // A group separator shows only when a digit stands to its left.
            bool digitLeft = remaining > 0 || (firstZero != std::string_view::npos && i > firstZero);
            reversed += digitLeft ? (c == 'G' ? groupCharacter : ',') : ' ';
        }
    }
    std::string body(reversed.rbegin(), reversed.rend());

    if (decimalAt != std::string_view::npos) {
        const char marker = static_cast<char>(std::toupper(static_cast<unsigned char>(mask[decimalAt])));
        body += marker == 'D' ? decimalCharacter : '.';
        std::string fraction = fractionDigits(d);
        // The rounding above left no more digits than the model has, so this only pads with zeros.
        fraction.resize(fractionModel.size(), '0');
        if (fillMode) {
            // FM drops the trailing zeros that stand on '9' positions.
            std::size_t keep = fraction.size();
            // Stops at the first '0' of the model: 1.5 gives "1.5" under "FM9.999" but "1.500"
            // under "FM9.990". The marker is already written and stays even when no fraction digit
            // does, so 1 under "FM9.9" gives "1.".
            while (keep > 0 && fraction[keep - 1] == '0' && fractionModel[keep - 1] == '9')
                --keep;
            fraction.resize(keep);
        }
        body += fraction;
    }

    // The sign goes directly before the first printed character, after the padding: -5 under "999"
    // gives "  -5".
    const std::size_t firstPrinted = body.find_first_not_of(' ');
    const std::size_t leading = firstPrinted == std::string::npos ? body.size() : firstPrinted;
    if (fillMode)
        return (d.negative ? "-" : "") + body.substr(leading);
    return body.substr(0, leading) + (d.negative ? '-' : ' ') + body.substr(leading);
}

// Cuts towards zero, so -12.99 to one digit is -12.9. Negative `digits` clear places left of the
// point, which is why integers take the early return only from 0 up; infinities and NaN are
// returned unchanged.
Number truncateNumber(const Number& value, int digits) {
    if (const auto* i = std::get_if<std::int64_t>(&value); i && digits >= 0)
        return *i;
    if (const auto* real = std::get_if<double>(&value); real && !std::isfinite(*real))
        return value;
    Decimal d = toDecimal(value);
    cut(d, digits, false);
    return fromDecimal(d);
}

} // namespace tavro::hostdb
