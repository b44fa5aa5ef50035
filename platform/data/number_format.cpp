/*
 * Prints a number through a picture by working on decimal digit strings, not on the binary value.
 * formatFloat splits the picture at ';', parses the section it needs into tokens and counts, and
 * hands that to render. roundedDigits supplies the digits both for choosing the section and for
 * printing it, so a value that rounds to zero is treated as zero throughout. render then walks the
 * tokens from left to right, handing out digits to the placeholders.
 */
#include "number_format.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace tavro::data {

namespace {

struct Token {
    enum Kind { Literal, Digit, Point } kind;
    QString text; // literal text, or "0" / "#"
};

// What a picture section asks for. "#,0.00#" gives thousands, two integer placeholders with at
// least one digit printed, and between two and three decimals.
struct Section {
    std::vector<Token> tokens;
    bool thousands = false;
    int intPlaceholders = 0;
    int minIntDigits = 0;
    int maxDecimals = 0;
    int minDecimals = 0;
    bool hasDigits = false;
};

// Quotes stay in the pieces because parseSection reads them again; here they only stop a quoted
// ';' from splitting. There is always at least one piece, so texts[0] exists even for the picture
// ";".
QStringList splitSections(const QString& format) {
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

Section parseSection(const QString& text) {
    Section section;
    bool afterPoint = false;
    int firstZero = -1;
    int decimalIndex = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = text.indexOf(c, i + 1);
            // An unclosed quote makes the rest of the section literal.
            if (end < 0)
                end = text.size();
            section.tokens.push_back({Token::Literal, text.mid(i + 1, end - i - 1)});
            i = end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            section.hasDigits = true;
            section.tokens.push_back({Token::Digit, QString(c)});
            if (afterPoint) {
                ++decimalIndex;
                section.maxDecimals = decimalIndex;
                // The last '0' sets the minimum, so a '#' before it prints as well: ".0#0" always
                // shows three decimals.
                if (c == QLatin1Char('0'))
                    section.minDecimals = decimalIndex;
            } else {
                // Every place from the first '0' up to the point is forced, whatever follows it:
                // "#0##" has four places and a minimum of 4 - 1 = 3 digits.
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = section.intPlaceholders;
                ++section.intPlaceholders;
            }
        } else if (c == QLatin1Char('.') && !afterPoint) {
            // Only the first '.' gets here; later ones fall through to literal text.
            afterPoint = true;
            section.tokens.push_back({Token::Point, {}});
        } else if (c == QLatin1Char(',')) {
            section.thousands = true;
        } else {
            section.tokens.push_back({Token::Literal, QString(c)});
        }
    }
    if (firstZero >= 0)
        section.minIntDigits = section.intPlaceholders - firstZero;
    return section;
}

// |value| rounded half away from zero to `decimals` places, as its integer and decimal digits.
// The value is first read to 15 significant digits, as it is shown everywhere else.
void roundedDigits(double value, int decimals, QString& intDigits, QString& decimalDigits) {
    // Written with '.' whatever the C library's locale (see floatToStr).
    QString mantissa = QString::asprintf("%.14e", std::fabs(value));
    const qsizetype e = mantissa.indexOf(QLatin1Char('e'));
    const int exponent = mantissa.mid(e + 1).toInt();
    QString digits = mantissa.left(e).remove(QLatin1Char('.')); // 15 digits, point after the first
    // Place the point: integer part has exponent + 1 digits.
    int pointPos = exponent + 1;
    // For 0.05 the exponent is -2 and pointPos is -1, so one zero goes in front and the digits
    // after the point start "05".
    if (pointPos <= 0) {
        digits = QString(-pointPos, QLatin1Char('0')) + digits;
        pointPos = 0;
    } else if (pointPos > digits.size()) {
        digits += QString(pointPos - digits.size(), QLatin1Char('0'));
    }
    const qsizetype keep = pointPos + decimals;
    if (keep < digits.size()) {
        // Rounding looks at the decimal digits, so 1.005 to two places sees "1005...", finds the 5
        // and gives 1.01, although the nearest double lies slightly below 1.005.
        const bool up = keep >= 0 && digits[keep] >= QLatin1Char('5');
        digits.truncate(std::max<qsizetype>(keep, 0));
        if (up) {
            qsizetype i = digits.size() - 1;
            while (i >= 0 && digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            }
            if (i >= 0) {
                digits[i] = QChar(digits[i].unicode() + 1);
            } else {
                // The carry ran past the first digit, so the integer part grows by one: 9.996 to
                // two places goes from "999" to "1000" and reads 10.00. With no digits kept, as
                // for 0.6 to zero places, this also supplies the "1".
                digits.prepend(QLatin1Char('1'));
                ++pointPos;
            }
        }
    } else {
        digits += QString(keep - digits.size(), QLatin1Char('0'));
    }
    intDigits = digits.left(pointPos);
    decimalDigits = digits.mid(pointPos);
    // Zero is left with no integer digits at all; that is why "#" prints nothing for it and "0"
    // relies on the padding in render.
    while (intDigits.startsWith(QLatin1Char('0')))
        intDigits.remove(0, 1);
}

bool allZero(const QString& a, const QString& b) {
    for (const QChar c : a + b)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

QString render(const Section& section, double value, bool withSign, const QLocale& locale) {
    QString intDigits, decimals;
    roundedDigits(value, section.maxDecimals, intDigits, decimals);
    if (intDigits.size() < section.minIntDigits)
        intDigits = intDigits.rightJustified(section.minIntDigits, QLatin1Char('0'));
    while (decimals.size() > section.minDecimals && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    // The digits as printed decide the sign, so -0.001 under "0.00" gives no "-0.00".
    const bool negative = withSign && !allZero(intDigits, decimals);
    const QString groupSeparator = locale.groupSeparator();
    const QString decimalPoint = locale.decimalPoint();

    QString out;
    bool signWritten = !negative;
    // The sign waits for the first digit or the point, which puts it after leading text: -5 under
    // "Total:,0" becomes "Total:-5".
    auto writeSign = [&] {
        if (!signWritten) {
            out += QLatin1Char('-');
            signWritten = true;
        }
    };
    // A section made only of text replaces the number altogether.
    if (!section.hasDigits) {
        writeSign();
        for (const Token& token : section.tokens)
            if (token.kind == Token::Literal)
                out += token.text;
        return out;
    }
    const int extra = static_cast<int>(intDigits.size()) - section.intPlaceholders;
    int placeholder = 0;  // integer placeholders seen
    int digitIndex = 0;   // next integer digit to write
    int decimalIndex = 0; // next decimal digit to write
    bool afterPoint = false;
    auto writeIntDigit = [&] {
        // Counts the integer digits still to come; a separator follows when that is a nonzero
        // multiple of three, so in 1234567 after the 1 and after the 4.
        const int position = static_cast<int>(intDigits.size()) - digitIndex - 1; // from the right
        out += intDigits[digitIndex++];
        if (section.thousands && position > 0 && position % 3 == 0)
            out += groupSeparator;
    };
    for (const Token& token : section.tokens) {
        switch (token.kind) {
        case Token::Literal:
            out += token.text;
            break;
        case Token::Point:
            afterPoint = true;
            writeSign();
            // With all decimals trimmed the point goes too: 5 under "0.##" is "5".
            if (!decimals.isEmpty())
                out += decimalPoint;
            break;
        case Token::Digit:
            if (afterPoint) {
                if (decimalIndex < decimals.size())
                    out += decimals[decimalIndex++];
                break;
            }
            // The first placeholder also takes the digits the picture has no room for.
            const int slot = placeholder - section.intPlaceholders + static_cast<int>(intDigits.size());
            // Ten digits under the eight places of "##,###,##0" leave extra at 2, so the first
            // place writes three digits and the other seven one each. With only two digits, slot
            // stays negative for the first six places and they print nothing.
            if (placeholder == 0 && extra > 0) {
                writeSign();
                for (int i = 0; i <= extra; ++i)
                    writeIntDigit();
            } else if (slot >= 0 && digitIndex < intDigits.size()) {
                writeSign();
                writeIntDigit();
            }
            ++placeholder;
            break;
        }
    }
    writeSign();
    return out;
}

QString generalFormat(double value, const QLocale& locale) {
    QString text = QString::asprintf("%.15G", value);
    if (!text.contains(QLatin1Char('E')))
        text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

} // namespace

QString formatFloat(const QString& format, double value, const QLocale& locale) {
    if (format.isEmpty() || std::isnan(value) || std::isinf(value))
        return generalFormat(value, locale);
    const QStringList texts = splitSections(format);
    const Section positive = parseSection(texts[0]);
    if (value < 0 && texts.size() > 1 && !texts[1].isEmpty()) {
        const Section negative = parseSection(texts[1]);
        QString i, d;
        roundedDigits(value, negative.maxDecimals, i, d);
        // A negative value that rounds to zero leaves for the zero section when there is one:
        // -0.04 under "0.0;(0.0);-" prints "-". Otherwise the negative section prints it without a
        // minus sign, since its own text marks it.
        if (!allZero(i, d) || texts.size() < 3 || texts[2].isEmpty())
            return render(negative, value, false, locale);
    }
    QString i, d;
    roundedDigits(value, positive.maxDecimals, i, d);
    if (allZero(i, d) && texts.size() > 2 && !texts[2].isEmpty())
        return render(parseSection(texts[2]), 0.0, false, locale);
    return render(positive, value, value < 0, locale);
}

} // namespace tavro::data
