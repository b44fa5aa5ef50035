#pragma once
// A field of a dataset: the value of one column in the dataset's current record, typed by the
// column (float, date-time, string, blob), with the old conversions and the display format.

#include "TParams.h"
#include "Variant.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

namespace tavro::data {

class TDataSet;

class TField {
public:
    TField(TDataSet& dataSet, int index, QString name, TFieldType type);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;

    const QString& FieldName() const { return name_; }
    TFieldType DataType() const { return type_; }
    int Index() const { return index_; }
    TDataSet& DataSet() const { return dataSet_; }

    // The current record's value: double, QDateTime, QString or QByteArray; an invalid QVariant
    // when null or when there is no current record.
    QVariant Value() const;
    // Converts to the field's type; raises "Dataset not in edit or insert mode" outside edit or
    // insert, "Field 'X' cannot be modified" for a read-only field.
    void SetValue(const QVariant& value);
    // The value as read from the database (null for an inserted record), and the current one.
    QVariant OldValue() const;
    QVariant NewValue() const { return Value(); }
    bool IsNull() const { return !Value().isValid(); }
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    void SetAsString(const QString& value);
    double AsFloat() const;
    void SetAsFloat(double value) { SetValue(value); }
    int AsInteger() const;
    void SetAsInteger(int value) { SetValue(static_cast<double>(value)); }
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& value) { SetValue(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    Variant AsVariant() const;
    void SetAsVariant(const Variant& value);

    // Float fields: a picture format for DisplayText (formatFloat).
    QString DisplayFormat;
    QString DisplayLabel;
    bool ReadOnly = false;
    bool Visible = true;
    // The text shown by controls: the display format for floats, dates "dd/mm/yyyy[ hh:nn:ss]".
    QString DisplayText() const;
    // Float fields: a picture format for EditText ("0.000" keeps three decimals while editing).
    QString EditFormat;
    // The text a control edits: the edit format for numbers that have one, else AsString.
    QString EditText() const;

    // Blob fields: set when the content was changed since the record was read or posted.
    bool Modified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // Called after a value was set.
    std::function<void(TField&)> OnChange;

    // Used by the dataset: the type of a column without a declared type is taken from its first
    // non-null value.
    bool typePending() const { return typePending_; }
    void resolveType(TFieldType type);
    void markTypePending() { typePending_ = true; }
    // A value converted to this field's type (raises on a text that is no number or date).
    QVariant convert(const QVariant& value) const;

private:
    TDataSet& dataSet_;
    int index_;
    QString name_;
    TFieldType type_;
    bool modified_ = false;
    bool typePending_ = false;
};

} // namespace tavro::data
