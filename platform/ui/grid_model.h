#pragma once
// The rows of a dataset as a Qt table model, for the data-aware grids.
//
// The model reads rows only as the view asks for them (canFetchMore/fetchMore): opening a query
// of thousands of rows loads the few the grid shows. It follows the dataset through its data
// source: opening and closing reset it, a field set while editing and a post refresh the current
// row, and changes to the records as a whole are read again once the current event is over.
//
// Reading a row that is not the current one moves the dataset there and back without its scroll
// events and keeps its Bof/Eof flags, so business handlers never see the grid's reading.

#include "TDataSource.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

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
    // Loads every row (footer totals need them all).
    void fetchAll();
    bool allLoaded() const { return atEnd_; }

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
    int fieldIndex(const QString& fieldName) const;
    std::vector<std::vector<QVariant>> readRows(int from, int count);
    void reload();
    void refreshCurrentRow();
    void scheduleResync();
    bool canRead() const;
    bool ignoringNotices() const;

    data::TDataSource* source_ = nullptr;
    std::vector<Column> columns_;
    QStringList fieldNames_; // of the dataset, upper case
    std::vector<data::TField*> fields_;
    std::vector<std::vector<QVariant>> rows_;
    bool atEnd_ = true;
    bool reading_ = false;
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
