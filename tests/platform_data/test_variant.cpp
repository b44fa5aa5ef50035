// Variant kinds: text forms in the module's formats, boolean conversion, OLE dates and the
// conversions to QVariant and to database values.

#include "Variant.h"
#include "format_settings.h"

#include <gtest/gtest.h>

using namespace tavro::data;

namespace {

// One row of the table below: a value, the kind it must report and its text in UTF-8.
struct TextCase {
    Variant value;
    VarType type;
    const char* text;
};

TEST(VariantTest, KindsAndTextForms) {
    const QDateTime midnight(QDate(2026, 12, 15), QTime(0, 0));
    const QDateTime afternoon(QDate(2026, 12, 15), QTime(14, 5, 37));
    // The texts use the decimal comma and day/month/year. 70000 in 16 bits is 70000 - 65536 =
    // 4464. Currency is rounded to four decimals, so 10.12346 gives 10,1235, and a date at
    // midnight is written without its time. Empty and Null both give an empty text, which is why
    // the kind is checked as well.
    const TextCase cases[] = {
        {Variant(), VarType::Empty, ""},
        {Variant::null(), VarType::Null, ""},
        {Variant::integer(VarType::Smallint, -12), VarType::Smallint, "-12"},
        {Variant::integer(VarType::Smallint, 70000), VarType::Smallint, "4464"}, // kept to 16 bits
        {Variant(42), VarType::Integer, "42"},
        {Variant::single(1.5f), VarType::Single, "1,5"},
        {Variant(1234.5), VarType::Double, "1234,5"},
        {Variant(-0.125), VarType::Double, "-0,125"},
        {Variant::currency(10.12346), VarType::Currency, "10,1235"},
        {Variant(midnight), VarType::Date, "15/12/2026"},
        {Variant(afternoon), VarType::Date, "15/12/2026 14:05:37"},
        {Variant::oleStr("ole"), VarType::OleStr, "ole"},
        {Variant(true), VarType::Boolean, "True"},
        {Variant(false), VarType::Boolean, "False"},
        {Variant::integer(VarType::ShortInt, -5), VarType::ShortInt, "-5"},
        {Variant::integer(VarType::Byte, 255), VarType::Byte, "255"},
        {Variant::integer(VarType::Word, 65535), VarType::Word, "65535"},
        {Variant::integer(VarType::LongWord, 4000000000LL), VarType::LongWord, "4000000000"},
        {Variant::uint64(18446744073709551615ULL), VarType::UInt64, "18446744073709551615"},
        {Variant(9000000000LL), VarType::Int64, "9000000000"},
        {Variant::string8("Picanha"), VarType::String, "Picanha"},
        {Variant(QStringLiteral("Ação")), VarType::UString, "Ação"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.type(), c.type) << c.text;
        EXPECT_EQ(c.value.toString(), QString::fromUtf8(c.text)) << Variant::typeName(c.type).toStdString();
    }
    // An array has no text form, so asking for one throws and does not give an empty string.
    EXPECT_THROW(Variant::array({Variant(1)}).toString(), EVariantError);
}

TEST(VariantTest, BooleanConversionFollowsTheVariantRules) {
    struct Case {
        Variant value;
        bool expected;
    };
    // Numbers are true when they differ from zero, without being cut to an integer first: -0.5
    // would otherwise become 0 and turn false. Text is tried as a boolean word in either case or
    // as a number with a decimal comma.
    const Case cases[] = {
        {Variant(), false},        {Variant(0), false},        {Variant(2), true},
        {Variant(-0.5), true},     {Variant(0.0), false},      {Variant("TRUE"), true},
        {Variant("false"), false}, {Variant("0"), false},      {Variant("1,5"), true},
        {Variant(true), true},     {Variant::uint64(1), true}, {Variant::currency(0), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.toBool(), c.expected) << c.value.toString().toStdString();
    // Empty converts to false but Null does not convert at all, so callers have to test for Null
    // first. The full message is checked, including the names of both kinds.
    try {
        (void)Variant::null().toBool();
        FAIL() << "null converted to boolean";
    } catch (const EVariantError& error) {
        EXPECT_STREQ(error.what(), "Could not convert variant of type (Null) into type (Boolean)");
    }
    EXPECT_THROW((void)Variant("talvez").toBool(), EVariantError);
    EXPECT_THROW((void)Variant::array({}).toBool(), EVariantError);
}

// Text is read with the same comma that toString writes, so the two directions agree. Empty counts
// as 0 while Null throws, as in the boolean conversion.
TEST(VariantTest, NumbersFromTextAndBooleans) {
    EXPECT_DOUBLE_EQ(Variant("1234,5").toDouble(), 1234.5);
    EXPECT_THROW((void)Variant("1234.5").toDouble(), EVariantError); // not the locale's separator
    EXPECT_THROW((void)Variant::null().toDouble(), EVariantError);
    EXPECT_EQ(Variant().toDouble(), 0);
    EXPECT_EQ(Variant(true).toInt(), -1); // the old boolean is all bits set
    // A half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; rounding halves up would
    // give 3 for the first.
    EXPECT_EQ(Variant(2.5).toInt(), 2);   // half to even
    EXPECT_EQ(Variant(3.5).toInt(), 4);
    EXPECT_EQ(Variant("17").toInt(), 17);
}

TEST(VariantTest, OleDates) {
    struct Case {
        QDateTime when;
        double days;
    };
    // The whole part counts days from 30/12/1899 and the fraction is the time, so six hours on the
    // next day is 1 + 6/24 = 1.25. Below zero the fraction is read without its sign: noon on
    // 29/12/1899 is day -1 and half a day, written -1.5, where a plain count of elapsed time would
    // give -0.5.
    const Case cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1899, 12, 31), QTime(6, 0)), 1.25},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2.0},
        {QDateTime(QDate(2026, 12, 15), QTime(12, 0)), 46371.5},
        {QDateTime(QDate(1899, 12, 29), QTime(12, 0)), -1.5}, // before the epoch the time still adds
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Variant::toOleDate(c.when), c.days) << c.when.toString().toStdString();
        EXPECT_EQ(Variant::fromOleDate(c.days), wallClock(c.when)) << c.days;
    }
    // A time one millisecond short of midnight survives the round trip.
    const QDateTime late(QDate(2026, 12, 15), QTime(23, 59, 59, 999));
    EXPECT_EQ(Variant(late).toDateTime(), wallClock(late));
    EXPECT_EQ(Variant("15/12/2026 14:05:37").toDateTime(), wallClock(QDate(2026, 12, 15), QTime(14, 5, 37)));
}

TEST(VariantTest, ConversionsToQtAndDatabaseValues) {
    const QDateTime when(QDate(2026, 12, 15), QTime(14, 5, 37));
    const Variant values[] = {
        Variant(),
        Variant::null(),
        Variant::integer(VarType::Smallint, 7),
        Variant(42),
        Variant(9000000000LL),
        Variant(2.5),
        Variant(true),
        Variant(QStringLiteral("Ação")),
        Variant::string8(QStringLiteral("Frigorífico “Modelo” – 10€")), // beyond Latin-1
        Variant(when),
        Variant::uint64(5),
        Variant::array({Variant(1), Variant("a")}),
    };
    // Equality has to hold after the trip through QVariant, and for strings the characters are
    // compared separately as well.
    for (const Variant& value : values) {
        EXPECT_EQ(Variant::fromQVariant(value.toQVariant()), value)
            << Variant::typeName(value.type()).toStdString();
        if (value.isString()) {
            EXPECT_EQ(Variant::fromQVariant(value.toQVariant()).toString(), value.toString());
        }
    }

    EXPECT_EQ(Variant(when).toSqlValue(), SqlValue(std::string("2026-12-15 14:05:37")));
    EXPECT_EQ(Variant::null().toSqlValue(), SqlValue(std::monostate{}));
    // A boolean is stored as 1, unlike toInt above, which gives -1 for the same value.
    EXPECT_EQ(Variant(true).toSqlValue(), SqlValue(std::int64_t{1}));
    EXPECT_EQ(Variant(2.5).toSqlValue(), SqlValue(2.5));
    // A database integer is always 64 bits wide; 7 comes back equal to a plain int variant, while
    // 9000000000 does not fit 32 bits and must keep its full value.
    EXPECT_EQ(Variant::fromSqlValue(std::int64_t{7}), Variant(7));
    EXPECT_EQ(Variant::fromSqlValue(std::int64_t{9000000000LL}), Variant(9000000000LL));
    EXPECT_EQ(Variant::fromSqlValue(std::string("x")), Variant("x"));
    EXPECT_TRUE(Variant::fromSqlValue(std::monostate{}).isNull());
    // A blob comes back as an array with one item for each byte.
    EXPECT_EQ(Variant::fromSqlValue(Blob{{1, 2}}).items().size(), 2u);
}

} // namespace
