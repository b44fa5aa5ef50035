#pragma once
// The rows of a dataset as a Qt table model, for the data-aware grids.
//
// The model reads rows only as the view asks for them (canFetchMore/fetchMore): opening a query
// of thousands of rows loads the few the grid shows. Once the records are counted (countRows, which
// the view runs after its first paint) the model has a row for every record, and the rows not read
// yet are read when they are needed (ensureRow). It follows the dataset through its data source:
// opening and closing reset it, a field set while editing and a post refresh the current row, and
// changes to the records as a whole are read again once the current event is over.
//
// Rows may be sorted by a field in memory (every row read first); the order stays in force when the
// dataset is opened again. Row numbers of the model are then no record numbers of the dataset:
// recNoOfRow and rowOfRecNo translate.
//
// A row read holds its record's values as the dataset keeps them (no copy): reading never moves the
// dataset, so business handlers never see the grid's reading.

#include "TDataSource.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace tavro::data {
class TDataSet;
class TField;
} // namespace tavro::data

namespace tavro::ui {

class TGridDataModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // What one model column shows.
    struct Column {
        QString fieldName;
        QString caption;
        Qt::Alignment headerAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        QString displayFormat; // for number fields; empty = the field's own
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        bool checkBox = false;
        QString valueChecked = QStringLiteral("S");
        QString valueUnchecked = QStringLiteral("N");
        // A row whose field lockField holds lockValue shows its check box locked, lockHint its tip.
        QString lockField;
        QVariant lockValue;
        std::function<QString()> lockHint;
    };

    explicit TGridDataModel(QObject* parent = nullptr);
    ~TGridDataModel() override;

    void setDataSource(data::TDataSource* source);
    data::TDataSource* dataSource() const { return source_; }
    data::TDataSet* dataSet() const;

    void setColumns(std::vector<Column> columns);
    const std::vector<Column>& columns() const { return columns_; }

    // Rows per fetchMore.
    int batchSize = 64;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Loads rows until row is loaded (or the dataset ends); false when there is no such row.
    bool ensureRow(int row);
    bool isLoaded(int row) const { return row >= 0 && row < loadedRowCount(); }
    int loadedRowCount() const { return static_cast<int>(rows_.size()); }
    // Loads every row (footer totals need them all).
    void fetchAll();
    bool allLoaded() const { return atEnd_; }
    // Counts the dataset's records, giving the model a row for each (read later, when needed).
    void countRows();
    // Whether the number of rows is known (counted, or every row read).
    bool counted() const { return total_ >= 0; }

    // The dataset's record number (1-based) a row shows, and the row of a record (-1 for none).
    int recNoOfRow(int row) const;
    int rowOfRecNo(int recNo) const;

    // Sorts the rows by a field's value (numbers, dates, texts; nulls first; ties in the dataset's
    // order), reading every row; an empty field name gives the dataset's order back.
    void setSort(const QString& fieldName, Qt::SortOrder order);
    const QString& sortField() const { return sortField_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // Whether a check-box cell is locked for its row (see Column::lockField).
    bool cellLocked(int row, int column) const;

    // A field's value and display text in a loaded row; invalid / empty for an unknown field.
    QVariant value(int row, const QString& fieldName) const;
    QString displayText(int row, const QString& fieldName, const QString& displayFormat = {}) const;
    // The text a column shows in a row (for check-box columns the field's text, "S" or "N").
    QString cellText(int row, int column) const;

    // Reads the loaded rows again from the dataset (after changes to the records as a whole).
    void resync();

signals:
    // The loaded rows or their values changed: footers recalculate.
    void rowsChanged();
    void dataSourceChanged();

private:
    // A value by the field's position (negative: none).
    QVariant valueAt(int row, int field) const;
    // A row read: its record's values are the dataset's own, not a copy.
    struct Row {
        int recNo = 0; // of the dataset, 1-based
        std::shared_ptr<const std::vector<QVariant>> values;
    };
    int fieldIndex(const QString& fieldName) const;
    std::vector<Row> readRows(int from, int count);
    void appendRows(std::vector<Row> more);
    void loadRows(int upTo);
    void sortRows(std::vector<Row>& rows) const;
    void indexSortedRows();
    void readAllSorted();
    void reload();
    void refreshCurrentRow();
    void scheduleResync();
    bool canRead() const;

    data::TDataSource* source_ = nullptr;
    std::vector<Column> columns_;
    QStringList fieldNames_; // of the dataset, upper case
    std::vector<data::TField*> fields_;
    std::vector<Row> rows_; // the rows read, in the grid's order
    int total_ = -1;        // rows in all once counted; the rows after rows_ are not read yet
    bool atEnd_ = true;
    QString sortField_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool sorted_ = false;         // rows_ holds every row in the sort order
    std::vector<int> rowOfRecNo_; // when sorted_
    bool resyncPending_ = false;
    std::vector<QMetaObject::Connection> connections_;
};

// Keeps a table view's current row and its dataset's current record in step: a click moves the
// record, a scroll of the dataset moves the focus (loading rows up to it).
class TGridCursorLink : public QObject {
    Q_OBJECT
public:
    TGridCursorLink(QAbstractItemView* view, TGridDataModel* model);
    // Focuses the dataset's current record.
    void followDataSet();

private:
    void rowClicked(int row);
    void watchDataSource();
    QAbstractItemView* view_;
    QMetaObject::Connection scrolled_;
    TGridDataModel* model_;
    bool moving_ = false;
};

// The text a data-aware control shows for a value of the field: numbers through the display format
// (the given one, else the field's), dates "dd/mm/yyyy[ hh:nn:ss]".
QString fieldDisplayText(const data::TField& field, const QVariant& value, const QString& displayFormat = {});

} // namespace tavro::ui
