/*
 * Looks up the values and types of in-memory rows by field name, ignoring case; with duplicate
 * names the first column wins.
 */
#include "data_source.h"

namespace tavro::report {

namespace {
qsizetype columnOf(const QStringList& fields, const QString& field) {
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}
} // namespace

QVariant MemoryDataSource::value(const QString& field) const {
    const qsizetype column = columnOf(fields_, field);
    if (eof() || column < 0)
        return {};
    const auto& row = rows_[static_cast<size_t>(row_)];
    // A row may be shorter than the field list; its absent cells read as invalid.
    return column < static_cast<qsizetype>(row.size()) ? row[static_cast<size_t>(column)] : QVariant();
}

QMetaType MemoryDataSource::fieldType(const QString& field) const {
    const qsizetype column = columnOf(fields_, field);
    if (column < 0)
        return {};
    // The type comes from the first row with a non-null value, whatever the current row; string if
    // there is none.
    for (const auto& row : rows_)
        if (column < static_cast<qsizetype>(row.size()) && row[static_cast<size_t>(column)].isValid() &&
            !row[static_cast<size_t>(column)].isNull())
            return row[static_cast<size_t>(column)].metaType();
    return QMetaType(QMetaType::QString);
}

} // namespace tavro::report
