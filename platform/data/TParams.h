#pragma once
// Query parameters: the names found in a statement's text (":name", ":1"), one value per distinct
// name (same-named occurrences share it), typed setters, and the values kept across a change of
// the text for every name that remains.

#include "Variant.h"
#include "oracle_connection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tavro::data {

enum class TFieldType { ftUnknown, ftString, ftSmallint, ftInteger, ftFloat, ftBoolean, ftDateTime, ftBlob };

// The parameter names of a statement in order of first appearance, each once (compared without
// regard to case). Text inside quotes and comments is skipped; "::" and ":=" are no parameters.
QStringList parseParameterNames(const QString& sql);

class TParam {
public:
    explicit TParam(QString name) : name_(std::move(name)) {}

    const QString& Name() const { return name_; }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType type) { dataType_ = type; }

    const Variant& Value() const { return value_; }
    // Takes the value; an unknown data type follows the value's kind.
    void SetValue(const Variant& value);
    bool IsNull() const { return value_.isClear(); }
    void Clear() { value_ = Variant::null(); }

    QString AsString() const { return value_.toString(); }
    double AsFloat() const { return value_.toDouble(); }
    int AsInteger() const { return value_.toInt(); }
    QDateTime AsDateTime() const { return value_.toDateTime(); }
    bool AsBoolean() const { return value_.toBool(); }
    void SetAsString(const QString& value);
    void SetAsFloat(double value);
    void SetAsInteger(int value);
    void SetAsDateTime(const QDateTime& value);
    void SetAsBoolean(bool value);

    // The value as bound: by the data type (a float parameter given a text is read as a number).
    SqlValue sqlValue() const;

private:
    QString name_;
    TFieldType dataType_ = TFieldType::ftUnknown;
    Variant value_ = Variant::null();
};

class TParams {
public:
    int Count() const { return static_cast<int>(params_.size()); }
    TParam& operator[](int index) { return *params_.at(index); }
    const TParam& operator[](int index) const { return *params_.at(index); }
    TParam& Items(int index) { return *params_.at(index); }
    // Case-insensitive; raises "Parameter 'X' not found".
    TParam& ParamByName(const QString& name);
    TParam* FindParam(const QString& name);
    const TParam* FindParam(const QString& name) const;

    // Rebuilds the list for these names, keeping the parameter objects (and so their values and
    // types) of the names that remain.
    void Rebuild(const QStringList& names);
    // The values by name for running a statement.
    Params bindings() const;

private:
    std::vector<std::unique_ptr<TParam>> params_;
};

} // namespace tavro::data
