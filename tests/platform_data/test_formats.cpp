// Number picture formats and the module's date and number text forms.

#include "format_settings.h"
#include "number_format.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <string>

using namespace tavro::data;

namespace {

// One value under one picture, with the text wanted from each locale. The expected texts are UTF-8
// and pass through QString::fromUtf8 before the comparison.
struct FormatCase {
    const char* format;
    double value;
    const char* brazil;   // pt_BR: ',' decimal, '.' thousands
    const char* american; // en_US
};

// The picture is written with ',' for grouping and '.' for the decimal point whatever the locale;
// only the output takes the locale's separators. So each row runs twice with the same picture and
// differs only in the expected text.
TEST(FormatFloat, PictureFormatsInBothLocales) {
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const QLocale american(QLocale::English, QLocale::UnitedStates);
    // Up to three sections split by ';' serve positive, negative and zero values. The section
    // follows the rounded value: 0.001 under two decimals becomes 0.00 and takes the third
    // section, "nada". A negative section writes its own sign, so -1234.5 gives parentheses and no
    // minus. Rounding works on the decimal value, not the binary one: the double nearest 1.005
    // lies slightly below it, yet the row wants 1.01.
    const FormatCase cases[] = {
        {"##,###,##0.000", 1234.5, "1.234,500", "1,234.500"},
        {"##,###,##0.000", 0, "0,000", "0.000"},
        {"##,###,##0.000", 1234567890.1234, "1.234.567.890,123", "1,234,567,890.123"},
        {"##,###,##0.000", -990.5, "-990,500", "-990.500"},
        {"##,###,##0.000", 0.0005, "0,001", "0.001"},  // half away from zero
        {"##,###,##0.000", -0.0004, "0,000", "0.000"}, // rounds to zero: no sign
        {"##,###,##0", 3, "3", "3"},
        {"##,###,##0", 1234567, "1.234.567", "1,234,567"},
        {"##,###,##0", 2.5, "3", "3"},
        {"#,0.000;(#,0.000)", 1234.5, "1.234,500", "1,234.500"},
        {"#,0.000;(#,0.000)", -1234.5, "(1.234,500)", "(1,234.500)"},
        {"Total:,0", 1234.5, "Total:1.235", "Total:1,235"},
        {"Total:,0", -7, "Total:-7", "Total:-7"},
        {"0.00;-0.00;'zero'", 0, "zero", "zero"},
        {"0.00;;\"nada\"", 0.001, "nada", "nada"},
        {"#.##", 0.5, ",5", ".5"},
        {"#.##", 2, "2", "2"},
        {"0.0#", 1.25, "1,25", "1.25"},
        {"0.0#", 1.2, "1,2", "1.2"},
        {"000", 7, "007", "007"},
        {"0", 1.005e6, "1005000", "1005000"},
        {"\"R$ \"#,##0.00", 1000, "R$ 1.000,00", "R$ 1,000.00"},
        {"0 kg", 15, "15 kg", "15 kg"},
        {"#,##0.00", 1.005, "1,01", "1.01"},
        {"", 1234.5, "1234,5", "1234.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatFloat(c.format, c.value, brazil), QString::fromUtf8(c.brazil))
            << c.format << " " << c.value;
        EXPECT_EQ(formatFloat(c.format, c.value, american), QString::fromUtf8(c.american))
            << c.format << " " << c.value;
    }
}

// A program with a QApplication runs under the workstation's C library locale (Qt sets it at start):
// the formats must not take its decimal comma for their own.
TEST(FormatFloat, IndependentOfTheCLibraryLocale) {
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // A null result means the locale is missing and nothing was changed, so the skip has nothing
    // to restore.
    if (!std::setlocale(LC_NUMERIC, "pt_BR.UTF-8"))
        GTEST_SKIP() << "the pt_BR.UTF-8 locale is not generated on this machine";
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    // The texts are collected while the locale is switched and compared only after it is put back,
    // because LC_NUMERIC belongs to the whole process and would reach the tests that follow.
    const QString limit = formatFloat(QStringLiteral("##,###,##0.000"), 1000, brazil);
    const QString produced = formatFloat(QStringLiteral("##,###,##0.000"), 990.5, brazil);
    // An empty picture selects the general form: no grouping and only the digits needed.
    const QString general = formatFloat(QString(), 1234.5, brazil);
    // This small value would turn into an exponent in the usual shortest notation; the module's
    // form must stay positional. No locale is passed, so the comma comes from the module-wide
    // settings.
    const QString plain = floatToStr(0.000012345);
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(limit, QStringLiteral("1.000,000"));
    EXPECT_EQ(produced, QStringLiteral("990,500"));
    EXPECT_EQ(general, QStringLiteral("1234,5"));
    EXPECT_EQ(plain, QStringLiteral("0,000012345"));
}

TEST(FormatSettingsTest, WorkstationLocaleGivesBrazilianSeparators) {
    // Built from an explicit locale, so these checks do not depend on the machine;
    // formatSettings() below is the shared instance that the functions without a locale argument
    // use.
    const FormatSettings settings = FormatSettings::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(settings.decimalSeparator, QLatin1Char(','));
    EXPECT_EQ(settings.thousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(settings.shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    // The test programs run in pt_BR: the module-wide settings follow it.
    EXPECT_EQ(formatSettings().decimalSeparator, QLatin1Char(','));
}

// These functions take no locale and therefore rely on the test program running in pt_BR.
TEST(FormatSettingsTest, DateAndNumberTextForms) {
    EXPECT_EQ(dateToStr(QDate(2026, 12, 5)), "05/12/2026");
    // A time of exactly midnight is left out of the text, so a pure date does not gain 00:00:00.
    EXPECT_EQ(dateTimeToStr(QDateTime(QDate(2026, 12, 15), QTime(0, 0))), "15/12/2026");
    EXPECT_EQ(dateTimeToStr(QDateTime(QDate(2026, 12, 15), QTime(14, 5, 37))), "15/12/2026 14:05:37");
    // Minutes are "nn" because "m" is the month. Single letters do not pad: 3 February gives 3/2,
    // while "hh" gives 04.
    EXPECT_EQ(formatDateTime("d/m/yy hh:nn", QDateTime(QDate(2026, 2, 3), QTime(4, 5))), "3/2/26 04:05");
    EXPECT_EQ(floatToStr(1234.5), "1234,5");
    EXPECT_EQ(floatToStr(-0.25), "-0,25");
    EXPECT_EQ(floatToStr(1000), "1000");
    // Negative zero must lose its sign.
    EXPECT_EQ(floatToStr(-0.0), "0");
    EXPECT_EQ(floatToStr(0.1 + 0.2), "0,3"); // 15 significant digits
    EXPECT_EQ(dateTimeToIso(QDateTime(QDate(2026, 12, 15), QTime(14, 5, 37))), "2026-12-15 14:05:37");
}

TEST(FormatSettingsTest, ReadingDatesAndNumbers) {
    // A default QDateTime is invalid and marks a text that the reader must refuse.
    struct DateCase {
        const char* text;
        QDateTime expected; // invalid: not a date
    };
    // Day comes before month, and two-digit years fall in either century: 26 is 2026, 75 is 1975.
    // Impossible dates are refused, not rolled over into March, and so is the ISO layout, which
    // has its own reader.
    const DateCase dates[] = {
        {"15/12/2026", wallClock(QDate(2026, 12, 15), QTime(0, 0))},
        {"1/2/2026", wallClock(QDate(2026, 2, 1), QTime(0, 0))},
        {"15/12/26", wallClock(QDate(2026, 12, 15), QTime(0, 0))},
        {"15/12/75", wallClock(QDate(1975, 12, 15), QTime(0, 0))},
        {"15/12/2026 14:05:37", wallClock(QDate(2026, 12, 15), QTime(14, 5, 37))},
        {"15/12/2026 14:05", wallClock(QDate(2026, 12, 15), QTime(14, 5))},
        {"31/02/2026", QDateTime()},
        {"2026-12-15", QDateTime()},
        {"15/12/2026 25:00", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto& c : dates) {
        const auto value = tryStrToDateTime(c.text);
        EXPECT_EQ(value.has_value(), c.expected.isValid()) << c.text;
        // The check above does not stop the test, so this guard keeps an empty optional from being
        // dereferenced.
        if (value && c.expected.isValid()) {
            EXPECT_EQ(*value, c.expected) << c.text;
        }
    }
    // The throwing reader must reject what the optional one answers with an empty value.
    EXPECT_THROW(strToDateTime("31/02/2026"), std::invalid_argument);

    struct NumberCase {
        const char* text;
        std::optional<double> expected;
    };
    // An empty optional means refused. This strict reader takes ',' as the decimal mark and no
    // thousands separator at all, so "1.5" is not read as 1.5 or 15 but rejected. Surrounding
    // blanks, a leading sign and an exponent are accepted.
    const NumberCase numbers[] = {
        {"1234,5", 1234.5}, {"-0,25", -0.25}, {" 7 ", 7.0},    {",5", 0.5}, {"1.234,5", {}}, {"1.5", {}},
        {"abc", {}},        {"", {}},         {"1e3", 1000.0}, {"+3", 3.0}, {"1,2,3", {}},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(tryStrToFloat(c.text), c.expected) << c.text;
    // As a control shows a number (pt_BR): thousands separators only between groups of three, never
    // read as a decimal point.
    const NumberCase shown[] = {
        {"1.053,768", 1053.768},
        {"1053,768", 1053.768},
        {"1.053", 1053.0},
        {"-12.345.678,5", -12345678.5},
        {"110.600,000", 110600.0},
        {"1053.768", {}},
        {"1.05,3", {}},
        {"10.53", {}},
        {"1.0530", {}},
        {".053", {}},
        {"1.053,7.6", {}},
        {"1..053", {}},
    };
    // The grouped reader accepts "1.053" as 1053, whereas "10.53" fails because its last group has
    // two digits and "1053.768" because its first has four.
    for (const auto& c : shown)
        EXPECT_EQ(tryStrToFloatGrouped(c.text), c.expected) << c.text;
    EXPECT_THROW(strToFloat("x"), std::invalid_argument);

    // The ISO reader ignores the display settings; a missing time means midnight.
    EXPECT_EQ(isoToDateTime("2026-12-15 14:05:37"), wallClock(QDate(2026, 12, 15), QTime(14, 5, 37)));
    EXPECT_EQ(isoToDateTime("2026-12-15"), wallClock(QDate(2026, 12, 15), QTime(0, 0)));
    EXPECT_FALSE(isoToDateTime("15/12/2026"));

    // Every layout the database keeps, and the near misses around them.
    const struct {
        // The accepted variants are a 'T' separator, absent seconds, a fraction (.250 is dropped)
        // and a trailing newline. A leading blank, a bare dot, one-digit fields, hour 24 and year
        // 0, which QDate does not have, are refused.
        const char* text;
        std::optional<QDateTime> expected;
    } iso[] = {
        {"2026-12-15T14:05", wallClock(QDate(2026, 12, 15), QTime(14, 5))},
        {"2026-12-15 14:05:37.250", wallClock(QDate(2026, 12, 15), QTime(14, 5, 37))},
        {"2026-12-15 14:05:37\n", wallClock(QDate(2026, 12, 15), QTime(14, 5, 37))},
        {"2026-02-30", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"2026-12-15 24:00:00", std::nullopt},
        {"2026-12-15 14:05:37.", std::nullopt},
        {"2026-12-15 14:05:3", std::nullopt},
        {"2026-12-15 14", std::nullopt},
        {"2026-1-15", std::nullopt},
        {"2026/12/15", std::nullopt},
        {" 2026-12-15", std::nullopt},
    };
    for (const auto& c : iso)
        EXPECT_EQ(isoToDateTime(QString::fromUtf8(c.text)), c.expected) << c.text;
}

} // namespace
