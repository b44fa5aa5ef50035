/*
 * Gives typed access to one column of the dataset's current record. The field holds no value
 * itself: reads and writes go to the dataset by index_. convert() brings a value into the form of
 * the field's type, which is double for every numeric type, QDateTime, QByteArray or else QString,
 * and the typed getters start from that form. An invalid QVariant stands for null throughout, and
 * each getter decides what null turns into.
 */
#include "TField.h"

#include "TDataSet.h"
#include "db_errors.h"
#include "format_settings.h"
#include "number_format.h"

#include <cmath>
#include <stdexcept>

namespace tavro::data {

// Members are initialised in the order they are declared, and DisplayLabel is declared before
// name_, so it copies name before name is moved from. Declaring name_ first would break the label.
TField::TField(TDataSet& dataSet, int index, QString name, TFieldType type)
    : DisplayLabel(name), dataSet_(dataSet), index_(index), name_(std::move(name)), type_(type) {}

QVariant TField::Value() const {
    return dataSet_.fieldValue(index_);
}

QVariant TField::OldValue() const {
    return dataSet_.fieldOldValue(index_);
}

void TField::SetValue(const QVariant& value) {
    dataSet_.setFieldValue(index_, value);
}

// Clearing the pending mark makes the first call final: the caller asks typePending() before
// resolving, so later values no longer change the type.
void TField::resolveType(TFieldType type) {
    type_ = type;
    typePending_ = false;
}

// Null and, for numbers and dates, blank text both become null. Integer fields are not rounded
// here: 2.7 stays 2.7, and AsInteger later gives 3.
QVariant TField::convert(const QVariant& value) const {
    if (!value.isValid() || value.isNull())
        return {};
    const Variant variant = Variant::fromQVariant(value);
    switch (type_) {
    case TFieldType::ftFloat:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: {
        if (variant.isString()) {
            const QString text = variant.toString().trimmed();
            if (text.isEmpty())
                return {};
            return strToFloat(text);
        }
        if (variant.type() == VarType::Boolean)
            return variant.toBool() ? 1.0 : 0.0;
        return variant.toDouble();
    }
    case TFieldType::ftDateTime:
        // A QDateTime without a valid date raises here instead of being passed on as a value.
        if (value.metaType().id() == QMetaType::QDateTime && !value.toDateTime().date().isValid())
            throw std::invalid_argument("not a valid date");
        if (variant.isString()) {
            const QString text = variant.toString().trimmed();
            if (text.isEmpty())
                return {};
            // The ISO form is tried first, and only text that does not match it is read by the
            // format settings.
            if (auto iso = isoToDateTime(text))
                return *iso;
            return strToDateTime(text);
        }
        return variant.toDateTime();
    case TFieldType::ftBlob:
        if (value.metaType().id() == QMetaType::QByteArray)
            return value;
        // An array of bytes, the form AsVariant gives out, is put back together item by item.
        // Other values are stored as UTF-8 text, unlike SetAsString, which writes Latin-1: "é"
        // takes two bytes here and one there.
        if (variant.type() == VarType::Array) {
            QByteArray bytes;
            for (const Variant& item : variant.items())
                bytes.append(static_cast<char>(item.toInt64()));
            return bytes;
        }
        return value.toString().toUtf8();
    default:
        return variant.toString();
    }
}

QString TField::AsString() const {
    const QVariant value = Value();
    if (!value.isValid())
        return {};
    switch (type_) {
    case TFieldType::ftFloat:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
        return floatToStr(value.toDouble());
    case TFieldType::ftDateTime:
        return dateTimeToStr(value.toDateTime());
    case TFieldType::ftBlob:
        // Latin-1 maps each byte to one character, so SetAsString can turn the text back into the
        // same bytes.
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}

void TField::SetAsString(const QString& value) {
    if (type_ == TFieldType::ftBlob)
        SetValue(value.toLatin1());
    else
        SetValue(value);
}

// Null counts as 0. A date gives its OLE day number, in which 1.5 is noon on 31 December 1899.
double TField::AsFloat() const {
    const QVariant value = Value();
    if (!value.isValid())
        return 0;
    switch (type_) {
    case TFieldType::ftDateTime:
        return Variant::toOleDate(value.toDateTime());
    case TFieldType::ftString:
    case TFieldType::ftUnknown:
        return strToFloat(value.toString());
    default:
        return value.toDouble();
    }
}

// Text holding a whole number is parsed directly; other text goes through strToFloat. Rounding
// follows the current floating-point mode, by default half to even, so 2.5 gives 2 and 3.5 gives
// 4.
int TField::AsInteger() const {
    if (type_ == TFieldType::ftString && !IsNull()) {
        bool ok = false;
        const int number = Value().toString().trimmed().toInt(&ok);
        if (ok)
            return number;
    }
    return static_cast<int>(std::nearbyint(AsFloat()));
}

// Null gives day 0 of the OLE calendar, 30 December 1899, not an invalid QDateTime; callers that
// must tell null apart have to ask IsNull().
QDateTime TField::AsDateTime() const {
    const QVariant value = Value();
    if (!value.isValid())
        return Variant::fromOleDate(0);
    switch (type_) {
    case TFieldType::ftDateTime:
        return value.toDateTime();
    case TFieldType::ftString:
    case TFieldType::ftUnknown:
        if (auto iso = isoToDateTime(value.toString().trimmed()))
            return *iso;
        return strToDateTime(value.toString());
    default:
        return Variant::fromOleDate(value.toDouble());
    }
}

// Null reads as false, so false alone does not prove that a value is stored.
bool TField::AsBoolean() const {
    return AsVariant().isNull() ? false : AsVariant().toBool();
}

// A string field gets the words, every other type gets 1.0 or 0.0 and leaves the conversion to the
// dataset.
void TField::SetAsBoolean(bool value) {
    if (type_ == TFieldType::ftString)
        SetValue(value ? QStringLiteral("True") : QStringLiteral("False"));
    else
        SetValue(value ? 1.0 : 0.0);
}

Variant TField::AsVariant() const {
    const QVariant value = Value();
    if (!value.isValid())
        return Variant::null();
    switch (type_) {
    case TFieldType::ftFloat:
        return Variant(value.toDouble());
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
        return Variant(static_cast<int>(std::nearbyint(value.toDouble())));
    case TFieldType::ftDateTime:
        return Variant(value.toDateTime());
    case TFieldType::ftBlob: {
        // The bytes as they are (an array of bytes), never through a text encoding.
        const QByteArray bytes = value.toByteArray();
        std::vector<Variant> items;
        items.reserve(static_cast<std::size_t>(bytes.size()));
        // char may be signed; the step through unsigned char makes the byte 0xFF the number 255
        // and not -1.
        for (char byte : bytes)
            items.push_back(Variant::integer(VarType::Byte, static_cast<unsigned char>(byte)));
        return Variant::array(std::move(items));
    }
    default:
        return Variant::string8(value.toString());
    }
}

void TField::SetAsVariant(const Variant& value) {
    // A clear variant is turned into an invalid QVariant, which is how the field is set to null.
    SetValue(value.isClear() ? QVariant() : value.toQVariant());
}

QString TField::EditText() const {
    const QVariant value = Value();
    const bool number =
        type_ == TFieldType::ftFloat || type_ == TFieldType::ftSmallint || type_ == TFieldType::ftInteger;
    if (value.isValid() && number && !EditFormat.isEmpty())
        return formatFloat(EditFormat, value.toDouble());
    return value.isValid() ? AsString() : QString();
}

// Null is handled before the type, so a null blob shows as empty text and "(BLOB)" means that a
// value is there.
QString TField::DisplayText() const {
    const QVariant value = Value();
    if (!value.isValid())
        return {};
    switch (type_) {
    case TFieldType::ftFloat:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
        return DisplayFormat.isEmpty() ? AsString() : formatFloat(DisplayFormat, value.toDouble());
    case TFieldType::ftBlob:
        return QStringLiteral("(BLOB)");
    default:
        return AsString();
    }
}

} // namespace tavro::data
