#pragma once
// The rows of a dataset (a query) as a report's data source: the report reads them in the
// dataset's own order, moving the dataset's current record (First, MoveBy), so a report prints
// what the query holds and not how a grid happens to sort it. Values come by field name as the
// fields hold them: numbers as double, dates as QDateTime, texts as QString.

#include "data_source.h"

namespace tavro::data {
class TDataSet;
}

namespace tavro::report {

class QueryDataSource : public ReportDataSource {
public:
    explicit QueryDataSource(data::TDataSet& dataSet) : dataSet_(dataSet) {}

    data::TDataSet& dataSet() const { return dataSet_; }

    // A closed dataset reads as empty.
    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString& field) const override;
    QMetaType fieldType(const QString& field) const override;
    qint64 position() const override { return position_; }
    void setPosition(qint64 row) override;

private:
    data::TDataSet& dataSet_;
    qint64 position_ = 0;
    bool atEnd_ = true;
};

} // namespace tavro::report
