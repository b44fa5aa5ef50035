/*
 * Walks a dataset row by row for a report by moving the dataset's own current record, and keeps a
 * zero-based position and an end mark beside it. Values can be read only after first() or
 * setPosition() has found a row; a closed or empty dataset is at its end at once. At the end the
 * position equals the row count, while the dataset itself still stands on its last row.
 */
#include "query_data_source.h"

#include "TDataSet.h"
#include "TField.h"

#include <limits>

namespace tavro::report {

using data::TFieldType;

void QueryDataSource::first() {
    position_ = 0;
    atEnd_ = true;
    if (!dataSet_.Active())
        return;
    dataSet_.First();
    atEnd_ = dataSet_.IsEmpty();
}

void QueryDataSource::next() {
    if (eof())
        return;
    ++position_;
    if (dataSet_.MoveBy(1) == 0)
        atEnd_ = true;
}

bool QueryDataSource::eof() const {
    return atEnd_ || !dataSet_.Active();
}

QVariant QueryDataSource::value(const QString& field) const {
    if (eof())
        return {};
    const data::TField* f = dataSet_.FindField(field);
    return f ? f->Value() : QVariant();
}

QMetaType QueryDataSource::fieldType(const QString& field) const {
    const data::TField* f = dataSet_.Active() ? dataSet_.FindField(field) : nullptr;
    if (!f)
        return {};
    switch (f->DataType()) {
    case TFieldType::ftFloat:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
        return QMetaType(QMetaType::Double); // the fields hold every number as a double
    case TFieldType::ftDateTime:
        return QMetaType(QMetaType::QDateTime);
    case TFieldType::ftBoolean:
        return QMetaType(QMetaType::Bool);
    case TFieldType::ftBlob:
        return QMetaType(QMetaType::QByteArray);
    case TFieldType::ftString:
        return QMetaType(QMetaType::QString);
    default:
        return {};
    }
}

void QueryDataSource::setPosition(qint64 row) {
    if (!dataSet_.Active() || dataSet_.IsEmpty()) {
        position_ = 0;
        atEnd_ = true;
        return;
    }
    row = std::max<qint64>(row, 0);
    // RecNo counts from one, so a lower value means there is no current row to measure the
    // distance from.
    if (dataSet_.RecNo() < 1)
        dataSet_.First();
    const qint64 current = dataSet_.RecNo() - 1;
    // The distance is taken from the dataset and not from position_, so stepping back from the end
    // works: with five rows, position 5 and RecNo 5, asking for row 4 gives a distance of 0 and
    // clears the end mark.
    const qint64 wanted = row - current;
    const int step = static_cast<int>(
        std::clamp<qint64>(wanted, std::numeric_limits<int>::min() + 1, std::numeric_limits<int>::max() - 1));
    const int moved = dataSet_.MoveBy(step);
    if (wanted > 0 && moved < wanted) {
        // Past the last row: the end, whose position is the row count.
        atEnd_ = true;
        position_ = current + moved + 1;
    } else {
        atEnd_ = false;
        position_ = current + moved;
    }
}

} // namespace tavro::report
