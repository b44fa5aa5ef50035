#include "number_format.h"

#include <gtest/gtest.h>

using tavro::report::formatFloat;

namespace {

struct FormatCase {
    const char* format;
    double value;
    const char* expected;
};

class NumberFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberFormat, FormatsWithBrazilianSeparators) {
    const FormatCase& c = GetParam();
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    EXPECT_EQ(formatFloat(QString::fromUtf8(c.format), c.value, brazil), QString::fromUtf8(c.expected))
        << c.format << " with " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NumberFormat,
    ::testing::Values(
        FormatCase{"#,0.000;(#,0.000)", 1234.5, "1.234,500"},
        FormatCase{"#,0.000;(#,0.000)", -1234.5, "(1.234,500)"},
        FormatCase{"#,0.000;(#,0.000)", 0.0, "0,000"},
        // rounds to zero: the positive section, no parentheses
        FormatCase{"#,0.000;(#,0.000)", -0.0004, "0,000"}, FormatCase{"#,0.000;(#,0.000)", 0.5, "0,500"},
        FormatCase{"##,###,##0.000", 1234567.891, "1.234.567,891"},
        FormatCase{"##,###,##0.000", 12.3456, "12,346"},
        // more digits than placeholders: all of them print
        FormatCase{"##,###,##0", 1234567890.0, "1.234.567.890"}, FormatCase{"##,###,##0", 0.0, "0"},
        FormatCase{"##,###,##0", -42.0, "-42"}, FormatCase{"##,###,##0", 999.5, "1.000"},
        FormatCase{"Total:,0", 12.0, "Total:12"}, FormatCase{"Total:,0", 1234.0, "Total:1.234"},
        FormatCase{"#,0", -1234567.0, "-1.234.567"},
        // rounding as the number reads, half away from zero
        FormatCase{"0.00", 2.675, "2,68"}, FormatCase{"0.000", 0.0005, "0,001"},
        FormatCase{"0.0", 9.96, "10,0"}, FormatCase{"#.##", 1.0, "1"}, FormatCase{"#.##", 1.5, "1,5"},
        FormatCase{"0.0#", 1.5, "1,5"}, FormatCase{"0.0#", 1.456, "1,46"}, FormatCase{"000", 7.0, "007"},
        FormatCase{"00-00", 1234.0, "12-34"}, FormatCase{"'R$ '#,0.00", 1234.5, "R$ 1.234,50"},
        FormatCase{"#,0.00;-#,0.00;'zero'", 0.0, "zero"}, FormatCase{"#,0.00;;'zero'", -3.0, "-3,00"},
        FormatCase{"", 1234.5, "1234,5"}));

TEST(NumberFormatLocale, UsesTheGivenLocalesSeparators) {
    EXPECT_EQ(formatFloat("#,0.000;(#,0.000)", -1234.5, QLocale(QLocale::English, QLocale::UnitedStates)),
              "(1,234.500)");
}

TEST(NumberFormatLocale, DefaultsToTheWorkstationLocale) {
    // The tests run with LANG=pt_BR.UTF-8.
    EXPECT_EQ(formatFloat("#,0.000", 1234.5), "1.234,500");
}

} // namespace
