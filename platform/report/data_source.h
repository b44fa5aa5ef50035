#pragma once
// The rows a report prints, read in the source's own order. The report engine moves through them
// with first/next and comes back to a row it has seen by its position, so a source never has to
// hold more than the row it is on.

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <vector>

namespace tavro::report {

class ReportDataSource {
public:
    virtual ~ReportDataSource() = default;

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // The value of a field of the current row; an invalid QVariant at the end or for an unknown field.
    virtual QVariant value(const QString& field) const = 0;
    virtual QMetaType fieldType(const QString& field) const = 0;
    // Row number of the current row (0 = first); position() at the end equals the row count.
    virtual qint64 position() const = 0;
    virtual void setPosition(qint64 row) = 0;
};

// Rows held in memory, for tests and small generated reports.
class MemoryDataSource : public ReportDataSource {
public:
    MemoryDataSource() = default;
    explicit MemoryDataSource(QStringList fields) : fields_(std::move(fields)) {}

    void setFields(QStringList fields) { fields_ = std::move(fields); }
    const QStringList& fields() const { return fields_; }
    void addRow(std::vector<QVariant> row) { rows_.push_back(std::move(row)); }
    qint64 rowCount() const { return static_cast<qint64>(rows_.size()); }
    void clear() {
        rows_.clear();
        row_ = 0;
    }

    void first() override { row_ = 0; }
    void next() override {
        if (row_ < rowCount())
            ++row_;
    }
    bool eof() const override { return row_ >= rowCount(); }
    QVariant value(const QString& field) const override;
    QMetaType fieldType(const QString& field) const override;
    qint64 position() const override { return row_; }
    void setPosition(qint64 row) override { row_ = std::clamp<qint64>(row, 0, rowCount()); }

private:
    QStringList fields_;
    std::vector<std::vector<QVariant>> rows_;
    qint64 row_ = 0;
};

} // namespace tavro::report
