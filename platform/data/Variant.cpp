#include "Variant.h"

#include "format_settings.h"

#include <QByteArray>
#include <QVariantList>

#include <cmath>
#include <limits>

namespace tavro::data {

namespace {

// Day 0 of the date count: 31/12/1899 is day 1 and 01/01/1900 is day 2.
const QDate kOleEpoch(1899, 12, 30);
constexpr double kMsecsPerDay = 86400000.0;

// The kinds whose plain value sits in int_. UInt64 is left out because it lives in uint_; Boolean
// and Currency also use int_, but need their own conversion (-1 for true, division by 10000), so
// callers handle them apart.
bool isIntegerKind(VarType type) {
    switch (type) {
    case VarType::Smallint:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
        return true;
    default:
        return false;
    }
}

} // namespace

Variant::Variant(const QDateTime& value) : type_(VarType::Date), real_(toOleDate(value)) {}

Variant Variant::null() {
    Variant v;
    v.type_ = VarType::Null;
    return v;
}

// The value is cut to the width of the kind, so int_ holds only what that kind can represent: 300
// stored as Byte becomes 44. UInt64 is passed on to uint64(), where -1 becomes the largest
// unsigned value. A kind that is not an integer, Boolean included, throws std::invalid_argument.
Variant Variant::integer(VarType type, std::int64_t value) {
    if (type == VarType::UInt64)
        return uint64(static_cast<std::uint64_t>(value));
    if (!isIntegerKind(type))
        throw std::invalid_argument("not an integer kind");
    Variant v;
    v.type_ = type;
    switch (type) {
    case VarType::Smallint:
        v.int_ = static_cast<std::int16_t>(value);
        break;
    case VarType::Integer:
        v.int_ = static_cast<std::int32_t>(value);
        break;
    case VarType::ShortInt:
        v.int_ = static_cast<std::int8_t>(value);
        break;
    case VarType::Byte:
        v.int_ = static_cast<std::uint8_t>(value);
        break;
    case VarType::Word:
        v.int_ = static_cast<std::uint16_t>(value);
        break;
    case VarType::LongWord:
        v.int_ = static_cast<std::uint32_t>(value);
        break;
    default:
        v.int_ = value;
        break;
    }
    return v;
}

Variant Variant::uint64(std::uint64_t value) {
    Variant v;
    v.type_ = VarType::UInt64;
    v.uint_ = value;
    return v;
}

Variant Variant::single(float value) {
    Variant v;
    v.type_ = VarType::Single;
    v.real_ = value;
    return v;
}

Variant Variant::currency(double value) {
    Variant v;
    v.type_ = VarType::Currency;
    // Scaled to ten-thousandths and rounded to the nearest, halves away from zero: 1.5 is held as
    // 15000 and 2.00006 as 20001. Every reader of a Currency must divide by 10000 again.
    v.int_ = std::llround(value * 10000.0);
    return v;
}

Variant Variant::oleDate(double days) {
    Variant v;
    v.type_ = VarType::Date;
    v.real_ = days;
    return v;
}

// The text is held as a QString whatever the string kind; the tag matters in toQVariant(), which
// turns this kind into UTF-8 bytes, and in operator==, which keeps the kinds apart.
Variant Variant::string8(const QString& value) {
    Variant v(value);
    v.type_ = VarType::String;
    return v;
}

Variant Variant::oleStr(const QString& value) {
    Variant v(value);
    v.type_ = VarType::OleStr;
    return v;
}

Variant Variant::array(std::vector<Variant> items) {
    Variant v;
    v.type_ = VarType::Array;
    // Copies of an array variant share this one vector. That works because it is const: no copy
    // can change the items under another.
    v.items_ = std::make_shared<const std::vector<Variant>>(std::move(items));
    return v;
}

bool Variant::isNumeric() const {
    return isIntegerKind(type_) || type_ == VarType::UInt64 || type_ == VarType::Single ||
           type_ == VarType::Double || type_ == VarType::Currency;
}

bool Variant::isString() const {
    return type_ == VarType::String || type_ == VarType::UString || type_ == VarType::OleStr;
}

const std::vector<Variant>& Variant::items() const {
    // Gives the returned reference something lasting to point to when the variant is not an array,
    // so callers can loop without testing the kind.
    static const std::vector<Variant> none;
    return items_ ? *items_ : none;
}

QString Variant::typeName(VarType type) {
    switch (type) {
    case VarType::Empty:
        return QStringLiteral("Empty");
    case VarType::Null:
        return QStringLiteral("Null");
    case VarType::Smallint:
        return QStringLiteral("Smallint");
    case VarType::Integer:
        return QStringLiteral("Integer");
    case VarType::Single:
        return QStringLiteral("Single");
    case VarType::Double:
        return QStringLiteral("Double");
    case VarType::Currency:
        return QStringLiteral("Currency");
    case VarType::Date:
        return QStringLiteral("Date");
    case VarType::OleStr:
        return QStringLiteral("OleStr");
    case VarType::Boolean:
        return QStringLiteral("Boolean");
    case VarType::ShortInt:
        return QStringLiteral("ShortInt");
    case VarType::Byte:
        return QStringLiteral("Byte");
    case VarType::Word:
        return QStringLiteral("Word");
    case VarType::LongWord:
        return QStringLiteral("LongWord");
    case VarType::UInt64:
        return QStringLiteral("UInt64");
    case VarType::Int64:
        return QStringLiteral("Int64");
    case VarType::String:
        return QStringLiteral("String");
    case VarType::UString:
        return QStringLiteral("UnicodeString");
    case VarType::Array:
        return QStringLiteral("Array");
    }
    return {};
}

// Declared noreturn, which is why the conversions can end with this call and no return statement.
// The message names the kind held and the kind asked for.
void Variant::cannotConvert(VarType target) const {
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(typeName(type_), typeName(target))
                            .toStdString());
}

// True counts as -1, not 1. A Date gives its day count, Empty gives 0, and strings must parse as a
// number; Null, Array and other text end in the exception.
double Variant::toDouble() const {
    if (isIntegerKind(type_) || type_ == VarType::Boolean)
        return type_ == VarType::Boolean ? (int_ ? -1.0 : 0.0) : static_cast<double>(int_);
    switch (type_) {
    case VarType::Empty:
        return 0;
    case VarType::UInt64:
        return static_cast<double>(uint_);
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
        return real_;
    case VarType::Currency:
        return static_cast<double>(int_) / 10000.0;
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr:
        if (auto value = tryStrToFloat(text_))
            return *value;
        break;
    default:
        break;
    }
    cannotConvert(VarType::Double);
}

// Integer kinds and whole-number strings never pass through double, so long values keep all their
// digits: the text "9007199254740993" would lose its last digit there. A UInt64 above the signed
// range wraps, its largest value giving -1.
std::int64_t Variant::toInt64() const {
    if (isIntegerKind(type_))
        return int_;
    if (type_ == VarType::Boolean)
        return int_ ? -1 : 0;
    if (type_ == VarType::UInt64)
        return static_cast<std::int64_t>(uint_);
    if (isString()) {
        bool ok = false;
        const qlonglong value = text_.trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    const double real = [&] {
        try {
            return toDouble();
        } catch (const EVariantError&) {
            cannotConvert(VarType::Int64);
        }
    }();
    return static_cast<std::int64_t>(std::nearbyint(real)); // half to even, as the old Round
}

int Variant::toInt() const {
    // Keeps the low 32 bits without a range check: 4294967297 gives 1.
    return static_cast<int>(toInt64());
}

bool Variant::toBool() const {
    switch (type_) {
    case VarType::Empty:
        return false;
    case VarType::Boolean:
        return int_ != 0;
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr: {
        // The words are tried first, in any case and with outer blanks removed; other text must be
        // a number, where nonzero means true. Text that is neither raises the exception.
        const QString text = text_.trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        if (auto value = tryStrToFloat(text))
            return *value != 0;
        break;
    }
    default:
        if (isNumeric() || type_ == VarType::Date)
            return toDouble() != 0;
        break;
    }
    cannotConvert(VarType::Boolean);
}

// A string is read as a date-time and not as a number of days, while a numeric value is taken
// directly as the day count. Empty gives 0, the epoch itself; Boolean, Null and Array are refused.
double Variant::toOleDate() const {
    if (type_ == VarType::Date)
        return real_;
    if (isString()) {
        if (auto value = tryStrToDateTime(text_))
            return toOleDate(*value);
        cannotConvert(VarType::Date);
    }
    if (isNumeric() || type_ == VarType::Empty)
        return toDouble();
    cannotConvert(VarType::Date);
}

QDateTime Variant::toDateTime() const {
    return fromOleDate(toOleDate());
}

QString Variant::toString() const {
    switch (type_) {
    case VarType::Empty:
    case VarType::Null:
        return {};
    case VarType::Boolean:
        return int_ ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::UInt64:
        return QString::number(uint_);
    case VarType::Single: {
        // Seven significant digits are about what a float holds, so 0.1 prints as 0.1 without the
        // noise digits of its widening to double. QString::number writes a point whatever the
        // locale, so the separator is replaced afterwards.
        QString text = QString::number(real_, 'g', 7);
        text.replace(QLatin1Char('.'), formatSettings().decimalSeparator);
        return text;
    }
    case VarType::Double:
        return floatToStr(real_);
    case VarType::Currency:
        return floatToStr(static_cast<double>(int_) / 10000.0);
    case VarType::Date:
        return dateTimeToStr(fromOleDate(real_));
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr:
        return text_;
    case VarType::Array:
        // This throws, so control does not fall into the default case, which would print the
        // unused int_.
        cannotConvert(VarType::UString);
    default:
        return QString::number(int_);
    }
}

// The sign belongs to the day and the fraction is a magnitude: 06:00 on 31/12/1899 is 1.25, and
// 06:00 on 29/12/1899 is -1.25, not -0.75. Such negative values therefore do not sort in time
// order within a day.
double Variant::toOleDate(const QDateTime& value) {
    const qint64 days = kOleEpoch.daysTo(value.date());
    const double fraction = value.time().msecsSinceStartOfDay() / kMsecsPerDay;
    // Before the epoch the day count is negative and the time of day still adds its magnitude.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

QDateTime Variant::fromOleDate(double days) {
    // Truncation toward zero mirrors toOleDate(): -1.25 splits into day -1 and 0.25, giving
    // 29/12/1899 06:00. Flooring would give day -2.
    const double whole = std::trunc(days);
    double fraction = std::fabs(days - whole);
    qint64 msecs = std::llround(fraction * kMsecsPerDay);
    qint64 dayCount = static_cast<qint64>(whole);
    // A fraction such as that of 1.9999999999 rounds to 86400000 ms, which is no valid time of
    // day; it becomes midnight of day 2 instead.
    if (msecs >= static_cast<qint64>(kMsecsPerDay)) { // rounding reached the next day
        msecs -= static_cast<qint64>(kMsecsPerDay);
        dayCount += days >= 0 ? 1 : -1;
    }
    return wallClock(kOleEpoch.addDays(dayCount), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

// Each integer width gets its own QVariant type so that fromQVariant() can restore the kind. Two
// kinds do not survive the round trip: Currency comes back as Double and OleStr as UString.
QVariant Variant::toQVariant() const {
    switch (type_) {
    case VarType::Empty:
        return {};
    case VarType::Null:
        // A valid QVariant holding a null pointer, so that Null stays distinct from Empty, which
        // becomes an invalid QVariant.
        return QVariant::fromValue(nullptr);
    case VarType::Smallint:
        return QVariant::fromValue(static_cast<qint16>(int_));
    case VarType::Integer:
        return QVariant(static_cast<int>(int_));
    case VarType::ShortInt:
        return QVariant::fromValue(static_cast<signed char>(int_));
    case VarType::Byte:
        return QVariant::fromValue(static_cast<uchar>(int_));
    case VarType::Word:
        return QVariant::fromValue(static_cast<quint16>(int_));
    case VarType::LongWord:
        return QVariant(static_cast<uint>(int_));
    case VarType::Int64:
        return QVariant(static_cast<qlonglong>(int_));
    case VarType::UInt64:
        return QVariant(static_cast<qulonglong>(uint_));
    case VarType::Single:
        return QVariant(static_cast<float>(real_));
    case VarType::Double:
        return QVariant(real_);
    case VarType::Currency:
        return QVariant(static_cast<double>(int_) / 10000.0);
    case VarType::Date:
        return QVariant(fromOleDate(real_));
    case VarType::Boolean:
        return QVariant(int_ != 0);
    case VarType::String:
        return QVariant(text_.toUtf8()); // 8-bit, and every character kept
    case VarType::OleStr:
    case VarType::UString:
        return QVariant(text_);
    case VarType::Array: {
        QVariantList list;
        for (const Variant& item : items())
            list << item.toQVariant();
        return list;
    }
    }
    return {};
}

Variant Variant::fromQVariant(const QVariant& value) {
    // Validity has to be tested first: an invalid QVariant also reports isNull(), and Empty would
    // turn into Null.
    if (!value.isValid())
        return {};
    if (value.isNull())
        return null();
    switch (value.metaType().id()) {
    case QMetaType::Short:
        return integer(VarType::Smallint, value.toInt());
    case QMetaType::Int:
        return Variant(value.toInt());
    case QMetaType::SChar:
    case QMetaType::Char:
        return integer(VarType::ShortInt, value.toInt());
    case QMetaType::UChar:
        return integer(VarType::Byte, value.toInt());
    case QMetaType::UShort:
        return integer(VarType::Word, value.toInt());
    case QMetaType::UInt:
        return integer(VarType::LongWord, value.toUInt());
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Variant(static_cast<std::int64_t>(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return uint64(value.toULongLong());
    case QMetaType::Float:
        return single(value.toFloat());
    case QMetaType::Double:
        return Variant(value.toDouble());
    case QMetaType::Bool:
        return Variant(value.toBool());
    case QMetaType::QString:
        return Variant(value.toString());
    case QMetaType::QByteArray:
        // The counterpart of the UTF-8 bytes toQVariant() writes for the String kind.
        return string8(QString::fromUtf8(value.toByteArray()));
    case QMetaType::QDateTime:
        return Variant(value.toDateTime());
    case QMetaType::QDate:
        return Variant(wallClock(value.toDate()));
    case QMetaType::QVariantList: {
        std::vector<Variant> items;
        for (const QVariant& item : value.toList())
            items.push_back(fromQVariant(item));
        return array(std::move(items));
    }
    default:
        break;
    }
    // Types without a case above, such as QTime, are kept as their text if Qt can convert them;
    // the rest raise the exception.
    if (value.canConvert<QString>())
        return Variant(value.toString());
    throw EVariantError("Invalid variant type");
}

// The kind is not kept on this path: a Date goes out as text and a Boolean as an integer, and
// fromSqlValue() brings them back as UString and Integer. True is 1 here, unlike the -1 of
// toInt64().
SqlValue Variant::toSqlValue() const {
    switch (type_) {
    case VarType::Empty:
    case VarType::Null:
        return std::monostate{};
    case VarType::Boolean:
        return std::int64_t{int_ ? 1 : 0};
    case VarType::UInt64:
        // The signed 64-bit integer is used while the value fits; larger ones go out as double,
        // which keeps their size but not every low digit.
        if (uint_ <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return static_cast<std::int64_t>(uint_);
        return static_cast<double>(uint_);
    case VarType::Single:
    case VarType::Double:
        return real_;
    case VarType::Currency:
        return static_cast<double>(int_) / 10000.0;
    case VarType::Date:
        return dateTimeToIso(fromOleDate(real_)).toStdString();
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr:
        return text_.toStdString();
    case VarType::Array: {
        Blob blob;
        // Each item supplies one byte, the low eight bits of its integer value, so 257 is written
        // as 1. An item that toInt64() refuses, such as Null, makes the whole conversion throw.
        for (const Variant& item : items())
            blob.bytes.push_back(static_cast<unsigned char>(item.toInt64()));
        return blob;
    }
    default:
        return int_;
    }
}

Variant Variant::fromSqlValue(const SqlValue& value) {
    // The case numbers are the positions of the alternatives in SqlValue. Reordering that type
    // without changing them would make std::get throw.
    switch (value.index()) {
    case 0:
        return null();
    case 1: {
        const std::int64_t number = std::get<std::int64_t>(value);
        // Numbers that fit 32 bits become Integer and others Int64: 5 is an Integer, 3000000000 an
        // Int64. The kind matters to operator==, which does not equate the two.
        if (number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max())
            return Variant(static_cast<int>(number));
        return Variant(number);
    }
    case 2:
        return Variant(std::get<double>(value));
    case 3:
        return Variant(QString::fromStdString(std::get<std::string>(value)));
    default: {
        std::vector<Variant> bytes;
        for (unsigned char byte : std::get<Blob>(value).bytes)
            bytes.push_back(integer(VarType::Byte, byte));
        return array(std::move(bytes));
    }
    }
}

// No conversion takes place: Integer 5 differs from Int64 5 and from Double 5. Two Nulls are
// equal, unlike in SQL. Currency falls to the default case and compares its scaled integers, so it
// is exact.
bool Variant::operator==(const Variant& other) const {
    if (type_ != other.type_)
        return false;
    switch (type_) {
    case VarType::Empty:
    case VarType::Null:
        return true;
    case VarType::UInt64:
        return uint_ == other.uint_;
    case VarType::Single:
    case VarType::Double:
    case VarType::Date:
        return real_ == other.real_;
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr:
        return text_ == other.text_;
    case VarType::Array:
        return items() == other.items();
    default:
        return int_ == other.int_;
    }
}

} // namespace tavro::data
