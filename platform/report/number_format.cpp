/*
 * Formats a number by a picture such as "#,##0.00;(#,##0.00);-", whose sections serve positive,
 * negative and zero values. The chosen section is parsed into tokens, the value is rounded to as
 * many decimals as that section has placeholders, and the tokens are then walked to lay out the
 * digits. Rounding comes before the zero test, so a tiny negative value prints as zero without a
 * sign. The picture is written with '.' and ',', while the printed separators come from the
 * locale.
 */
#include "number_format.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavro::report {

namespace {

// Splits the format into its sections at ';' outside quotes.
QStringList splitSections(const QString& format) {
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            // The quotes stay in the section text, because parse() needs them to tell literal
            // characters from placeholders.
            current += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // Added even when empty, so there is at least one section; "0;" gives "0" and "".
    sections << current;
    return sections;
}

struct Token {
    enum Kind { Digit, Point, Literal } kind;
    QChar placeholder; // '0' or '#' for Digit
    QString text;      // for Literal
};

struct Picture {
    std::vector<Token> tokens;
    bool thousands = false;
    int intPlaceholders = 0;
    int intMinDigits = 0; // placeholders from the first '0' of the integer part to the point
    int fracPlaceholders = 0;
    int fracMinDigits = 0; // placeholders up to the last '0' of the fraction
};

// Turns one section into tokens and digit counts. "#,##0.0#" has 4 integer placeholders with at
// least 1 digit shown, and 2 fraction placeholders, also with at least 1.
Picture parse(const QString& section) {
    Picture p;
    bool afterPoint = false;
    int firstIntZero = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'\'' || c == u'"') {
            const qsizetype end = section.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the section as literal text.
            const qsizetype stop = end < 0 ? section.size() : end;
            p.tokens.push_back({Token::Literal, QChar(), section.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == u'0' || c == u'#') {
            p.tokens.push_back({Token::Digit, c, {}});
            if (afterPoint) {
                ++p.fracPlaceholders;
                if (c == u'0')
                    p.fracMinDigits = p.fracPlaceholders;
            } else {
                if (c == u'0' && firstIntZero < 0)
                    firstIntZero = p.intPlaceholders;
                ++p.intPlaceholders;
            }
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            p.tokens.push_back({Token::Point, QChar(), {}});
        } else if (c == u',') {
            // A comma anywhere turns on grouping for the whole number; its position is not kept.
            p.thousands = true;
        } else {
            // A second '.' also ends up here and prints as it stands.
            p.tokens.push_back({Token::Literal, QChar(), QString(c)});
        }
    }
    if (firstIntZero >= 0)
        p.intMinDigits = p.intPlaceholders - firstIntZero;
    return p;
}

// |value| rounded half away from zero at `decimals`, from its 15 significant digits (so 2.675
// rounds to 2.68 as it reads, not as it is stored).
struct Digits {
    QString integer;  // no leading zeros; empty for zero
    QString fraction; // exactly `decimals` digits
    bool isZero() const {
        return integer.isEmpty() &&
               std::all_of(fraction.begin(), fraction.end(), [](QChar c) { return c == u'0'; });
    }
};

Digits roundedDigits(double value, int decimals) {
    Digits out;
    const QString e = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde+XX
    QString digits = e.left(1) + e.mid(2, 14);
    // The decimal point stands after this many digits: 1234.5 reads "1.23450000000000e+03", so
    // pointPos is 3 + 1 = 4. It is zero or negative for values below 0.1 or 1.
    int pointPos = e.mid(e.indexOf(u'e') + 1).toInt() + 1;
    if (std::fabs(value) == 0.0)
        digits = QStringLiteral("0"), pointPos = 1;
    // The number of leading digits that survive. When negative, even the first digit lies too far
    // right to round up: 0.0004 at 2 decimals gives -3 + 2 = -1, hence zero.
    const int keep = pointPos + decimals;
    if (keep < 0) {
        digits.clear();
    } else if (keep < digits.size()) {
        const bool up = digits[keep] >= u'5';
        digits.truncate(keep);
        if (up) {
            int i = keep - 1;
            // Carries through nines: 9.995 at 2 decimals keeps "999", which turns to "000", gets a
            // leading 1 and moves the point, giving 10.00.
            while (i >= 0 && digits[i] == u'9') {
                digits[i] = u'0';
                --i;
            }
            if (i >= 0) {
                digits[i] = QChar(digits[i].unicode() + 1);
            } else {
                digits.prepend(u'1');
                ++pointPos;
            }
        }
    }
    // Leading zeros for numbers below 1, trailing zeros up to the requested decimals.
    if (pointPos < 0) {
        digits.prepend(QString(-pointPos, u'0'));
        pointPos = 0;
    }
    // Large values need this as well: 1e20 has 15 digits but its point stands after 21, so six
    // zeros are added.
    if (digits.size() < pointPos + decimals)
        digits.append(QString(pointPos + decimals - digits.size(), u'0'));
    out.integer = digits.left(pointPos);
    out.fraction = digits.mid(pointPos, decimals);
    // Zero must end with an empty integer part, which isZero() relies on and which lets '#' print
    // nothing.
    while (out.integer.startsWith(u'0'))
        out.integer.remove(0, 1);
    return out;
}

QString render(const Picture& p, const Digits& d, const QLocale& locale) {
    QString integer = d.integer;
    if (integer.size() < p.intMinDigits)
        integer.prepend(QString(p.intMinDigits - integer.size(), u'0'));
    QString fraction = d.fraction;
    // Only zeros under trailing '#' placeholders go: 1.5 in "0.0##" comes as "500" and leaves "5".
    while (fraction.size() > p.fracMinDigits && fraction.endsWith(u'0'))
        fraction.chop(1);

    const QString group = locale.groupSeparator();
    QString out;
    qsizetype next = 0; // next integer digit to print
    auto putIntegerDigit = [&](qsizetype index) {
        out += integer[index];
        // Counted from the right after padding, so padded zeros are grouped too: 5 in "0,000"
        // prints "0,005" with a comma separator.
        const qsizetype remaining = integer.size() - index - 1;
        if (p.thousands && remaining > 0 && remaining % 3 == 0)
            out += group;
    };
    int intSeen = 0;
    int fracSeen = 0;
    bool pointDone = false;
    for (const Token& t : p.tokens) {
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Point:
            // A picture such as ".00" has no integer placeholder to print the digits, so they go
            // out before the point.
            if (p.intPlaceholders == 0)
                while (next < integer.size())
                    putIntegerDigit(next++);
            // With no decimals left the point is dropped too: 3 in "0.##" prints "3".
            if (!fraction.isEmpty())
                out += locale.decimalPoint();
            pointDone = true;
            break;
        case Token::Digit:
            if (!pointDone) {
                // The integer digits fill the placeholders from the right; surplus digits go
                // out at the first placeholder.
                const qsizetype slot = intSeen++;
                // For 1234567 in "#,##0" the first placeholder gives 7 - 4 + 1 = 4 and prints four
                // digits; the other three print one each. With fewer digits than placeholders it
                // is zero or less at first, and nothing prints.
                const qsizetype upTo = integer.size() - (p.intPlaceholders - slot) + 1;
                while (next < upTo)
                    putIntegerDigit(next++);
            } else {
                if (fracSeen < fraction.size())
                    out += fraction[fracSeen];
                ++fracSeen;
            }
            break;
        }
    }
    if (!pointDone && p.intPlaceholders == 0)
        while (next < integer.size())
            putIntegerDigit(next++);
    return out;
}

} // namespace

QString formatFloat(const QString& format, double value, const QLocale& locale) {
    if (format.isEmpty()) {
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(value, 'g', 15);
    }
    // These have no digits to round, so the picture is bypassed.
    if (std::isnan(value) || std::isinf(value))
        return locale.toString(value);

    const QStringList sections = splitSections(format);
    const Picture positive = parse(sections[0]);
    const bool negative = value < 0;

    // Zero after rounding takes the zero section, or the positive one without a sign.
    Picture picture = positive;
    bool useNegativeSection = false;
    // An empty negative section counts as absent: the positive one is used with a minus in front.
    if (negative && sections.size() > 1 && !sections[1].isEmpty()) {
        picture = parse(sections[1]);
        useNegativeSection = true;
    }
    // The decimals of the chosen section decide whether the value counts as zero: -0.004 does with
    // two, but not with three.
    Digits digits = roundedDigits(value, picture.fracPlaceholders);
    if (digits.isZero()) {
        if (sections.size() > 2 && !sections[2].isEmpty()) {
            const Picture zero = parse(sections[2]);
            return render(zero, roundedDigits(0.0, zero.fracPlaceholders), locale);
        }
        return render(positive, roundedDigits(0.0, positive.fracPlaceholders), locale);
    }
    const QString text = render(picture, digits, locale);
    // A negative section brings its own marks, such as parentheses, so no minus is added to it.
    if (negative && !useNegativeSection)
        return QStringLiteral("-") + text;
    return text;
}

} // namespace tavro::report
