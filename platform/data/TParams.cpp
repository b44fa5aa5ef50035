/*
 * Finds the parameter names in a statement's text and keeps a typed value for each.
 * parseParameterNames gives the names without their colon, Rebuild turns them into parameter
 * objects, the setters fill these, and bindings() pairs each name with the value that sqlValue()
 * makes from it by data type. Names are compared without regard to case throughout.
 */
#include "TParams.h"

#include "db_errors.h"
#include "format_settings.h"

#include <algorithm>

namespace tavro::data {

namespace {

// Digits count from the first position on, which is what makes ":1" a parameter.
bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

} // namespace

// One pass over the text, in which each branch leaves i on the last character it used, because the
// loop adds one. For example "a = :Id or b = :id -- :x" gives only "Id". A literal or comment that
// is never closed ends the scan.
QStringList parseParameterNames(const QString& sql) {
    QStringList names;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside stays inside: the scan simply re-enters the literal.
            qsizetype end = sql.indexOf(c, i + 1);
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char(':')) {
            // Both characters are skipped together; otherwise the second colon in "x::date" would
            // start a parameter named "date".
            if (i + 1 < n && (sql[i + 1] == QLatin1Char(':') || sql[i + 1] == QLatin1Char('='))) {
                ++i;
                continue;
            }
            qsizetype end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            if (end == i + 1)
                continue;
            const QString name = sql.mid(i + 1, end - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names << name;
            // Back to the last character of the name, so that the loop's step lands on the one
            // after it.
            i = end - 1;
        }
    }
    return names;
}

// A data type that is already known stays: a float parameter given the text "5" remains float, and
// sqlValue() converts it. Null and kinds not listed leave the type unknown.
void TParam::SetValue(const Variant& value) {
    value_ = value;
    if (dataType_ != TFieldType::ftUnknown)
        return;
    switch (value.type()) {
    case VarType::Smallint:
    case VarType::ShortInt:
    case VarType::Byte:
        dataType_ = TFieldType::ftSmallint;
        break;
    case VarType::Integer:
    case VarType::Word:
    case VarType::LongWord:
    case VarType::Int64:
    case VarType::UInt64:
        dataType_ = TFieldType::ftInteger;
        break;
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
        dataType_ = TFieldType::ftFloat;
        break;
    case VarType::Date:
        dataType_ = TFieldType::ftDateTime;
        break;
    case VarType::Boolean:
        dataType_ = TFieldType::ftBoolean;
        break;
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr:
        dataType_ = TFieldType::ftString;
        break;
    default:
        break;
    }
}

// Unlike SetValue, the typed setters replace the data type even when one was set before.
void TParam::SetAsString(const QString& value) {
    dataType_ = TFieldType::ftString;
    value_ = Variant(value);
}

void TParam::SetAsFloat(double value) {
    dataType_ = TFieldType::ftFloat;
    value_ = Variant(value);
}

void TParam::SetAsInteger(int value) {
    dataType_ = TFieldType::ftInteger;
    value_ = Variant(value);
}

void TParam::SetAsDateTime(const QDateTime& value) {
    dataType_ = TFieldType::ftDateTime;
    value_ = Variant(value);
}

void TParam::SetAsBoolean(bool value) {
    dataType_ = TFieldType::ftBoolean;
    value_ = Variant(value);
}

// Null is bound as null whatever the type. A boolean becomes 1 or 0 and a date becomes ISO text;
// an unknown or blob type leaves the choice to the variant.
SqlValue TParam::sqlValue() const {
    if (value_.isClear())
        return std::monostate{};
    switch (dataType_) {
    case TFieldType::ftFloat:
        return value_.toDouble();
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
        return value_.toInt64();
    case TFieldType::ftBoolean:
        return std::int64_t{value_.toBool() ? 1 : 0};
    case TFieldType::ftDateTime:
        return dateTimeToIso(value_.toDateTime()).toStdString();
    case TFieldType::ftString:
        return value_.toString().toStdString();
    default:
        return value_.toSqlValue();
    }
}

TParam* TParams::FindParam(const QString& name) {
    for (auto& param : params_)
        if (param->Name().compare(name, Qt::CaseInsensitive) == 0)
            return param.get();
    return nullptr;
}

// The search changes nothing, so casting const away only lets both versions share one loop.
const TParam* TParams::FindParam(const QString& name) const {
    return const_cast<TParams*>(this)->FindParam(name);
}

TParam& TParams::ParamByName(const QString& name) {
    if (TParam* param = FindParam(name))
        return *param;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TParams::Rebuild(const QStringList& names) {
    std::vector<std::unique_ptr<TParam>> rebuilt;
    for (const QString& name : names) {
        // A parameter that was already moved leaves a null pointer behind, so param is tested
        // first. A name listed twice would therefore get a new object the second time.
        auto found = std::find_if(params_.begin(), params_.end(), [&](const auto& param) {
            return param && param->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found != params_.end())
            rebuilt.push_back(std::move(*found));
        else
            rebuilt.push_back(std::make_unique<TParam>(name));
    }
    // Parameters whose names are gone are destroyed here, and references to them become invalid.
    // Those that remain keep their address, since only the owning pointers moved.
    params_ = std::move(rebuilt);
}

Params TParams::bindings() const {
    Params result;
    for (const auto& param : params_)
        result.emplace_back(param->Name().toStdString(), param->sqlValue());
    return result;
}

} // namespace tavro::data
