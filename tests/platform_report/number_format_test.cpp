// Report values go through the data layer's picture formats; these are the cases reports lean on
// that the data layer's own table does not show: carries, literal digits and an empty section.

#include "number_format.h"

#include <gtest/gtest.h>

using tavro::data::formatFloat;

namespace {

TEST(ReportNumberFormat, CarriesLiteralsAndEmptySections) {
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    struct Case {
        const char* format;
        double value;
        const char* expected;
    } const cases[] = {
        {"0.00", 2.675, "2,68"},        // half away from zero as the number reads
        {"0.0", 9.96, "10,0"},          // the carry reaches a new digit
        {"##,###,##0", 999.5, "1.000"}, // and a new thousands group
        {"00-00", 1234.0, "12-34"},     // text between digit places
        {"#,0.00;;'zero'", -3.0, "-3,00"},
        {"#,0.000;(#,0.000)", 0.0, "0,000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.format), c.value, brazil), QString::fromUtf8(c.expected))
            << c.format << " with " << c.value;
}

} // namespace
