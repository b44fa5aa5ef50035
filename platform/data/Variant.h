#pragma once
// The tagged value the shared routines pass around (look-ups, IN-lists, IIf, field values): empty,
// null, numbers of several widths, date-time, strings, boolean and arrays. A date-time is held as
// an OLE date: days since 30/12/1899 with the time of day as the fraction.

#include "sqlite_db.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tavro::data {

enum class VarType {
    Empty,
    Null,
    Smallint, // 16-bit integer
    Integer,  // 32-bit integer
    Single,
    Double,
    Currency, // fixed point, four decimals
    Date,
    OleStr,
    Boolean,
    ShortInt, // signed byte
    Byte,     // unsigned byte
    Word,     // unsigned 16-bit
    LongWord, // unsigned 32-bit
    UInt64,
    Int64,
    String,  // 8-bit string
    UString, // Unicode string
    Array,
};

// A conversion the variant rules do not allow ("Could not convert variant of type (Null) into
// type (Boolean)").
class EVariantError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Variant {
public:
    Variant() = default; // Empty
    Variant(int value) : type_(VarType::Integer), int_(value) {}
    Variant(long value) : type_(VarType::Int64), int_(value) {}
    Variant(long long value) : type_(VarType::Int64), int_(value) {}
    Variant(double value) : type_(VarType::Double), real_(value) {}
    Variant(bool value) : type_(VarType::Boolean), int_(value ? 1 : 0) {}
    Variant(const QString& value) : type_(VarType::UString), text_(value) {}
    Variant(const char* value) : type_(VarType::UString), text_(QString::fromUtf8(value)) {}
    Variant(const QDateTime& value);

    static Variant null();
    // A value of an integer kind (Smallint, Integer, ShortInt, Byte, Word, LongWord, Int64, UInt64).
    static Variant integer(VarType type, std::int64_t value);
    static Variant uint64(std::uint64_t value);
    static Variant single(float value);
    static Variant currency(double value);
    static Variant oleDate(double days);
    static Variant string8(const QString& value); // String kind
    static Variant oleStr(const QString& value);
    static Variant array(std::vector<Variant> items);

    VarType type() const { return type_; }
    bool isEmpty() const { return type_ == VarType::Empty; }
    bool isNull() const { return type_ == VarType::Null; }
    // Null or empty.
    bool isClear() const { return type_ == VarType::Empty || type_ == VarType::Null; }
    bool isNumeric() const;
    bool isString() const;
    const std::vector<Variant>& items() const;

    // Conversions by the variant rules; each raises EVariantError when the kind cannot be converted
    // (null converts to nothing; empty gives 0, false or the empty text).
    double toDouble() const;
    std::int64_t toInt64() const;
    int toInt() const;
    bool toBool() const;
    double toOleDate() const;
    QDateTime toDateTime() const;
    // The module's text form: numbers with the locale's decimal separator, dates "dd/mm/yyyy" plus
    // the time when it is not midnight, booleans "True"/"False", null and empty as "".
    QString toString() const;

    QVariant toQVariant() const;
    static Variant fromQVariant(const QVariant& value);
    // Dates become ISO text, booleans 1 or 0, empty and null NULL.
    SqlValue toSqlValue() const;
    static Variant fromSqlValue(const SqlValue& value);

    // Same kind and same value (arrays item by item).
    bool operator==(const Variant& other) const;

    static QString typeName(VarType type);
    static double toOleDate(const QDateTime& value);
    static QDateTime fromOleDate(double days);

private:
    [[noreturn]] void cannotConvert(VarType target) const;
    VarType type_ = VarType::Empty;
    std::int64_t int_ = 0; // integer kinds, boolean, currency (scaled by 10000)
    std::uint64_t uint_ = 0;
    double real_ = 0; // Single, Double, Date
    QString text_;
    std::shared_ptr<const std::vector<Variant>> items_;
};

} // namespace tavro::data
