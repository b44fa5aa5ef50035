/*
 * Keeps a copy of a dataset's rows for Qt's views and ties a view's current row to the dataset's
 * record. Without a sort, rows are read in batches as they are needed (ensureRow or fetchMore,
 * then loadRows, readRows and appendRows); with a sort field the dataset has, every row is read
 * and ordered at once. The state shared by these paths is rows_ (loaded), total_ (rows counted, -1
 * while unknown), atEnd_ (nothing left to read) and sorted_ with its map rowOfRecNo_. The data
 * source's notices lead to a reload, a refresh of one row or a deferred resync. TGridCursorLink
 * moves the view after the dataset and the dataset after the view.
 */
#include "grid_model.h"

#include "TDataSet.h"
#include "TField.h"
#include "format_settings.h"
#include "number_format.h"
#include "ui_application.h"
#include "ui_handlers.h"

#include <QCollator>
#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <limits>

namespace tavro::ui {

using data::TDataSet;
using data::TDataSetState;
using data::TField;
using data::TFieldType;

QString fieldDisplayText(const TField& field, const QVariant& value, const QString& displayFormat) {
    if (!value.isValid())
        return {};
    switch (field.DataType()) {
    case TFieldType::ftFloat:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger: {
        // A format given by the column wins over the field's own; with neither, the number is
        // written by floatToStr.
        const QString& format = displayFormat.isEmpty() ? field.DisplayFormat : displayFormat;
        return format.isEmpty() ? data::floatToStr(value.toDouble())
                                : data::formatFloat(format, value.toDouble());
    }
    case TFieldType::ftDateTime:
        return data::dateTimeToStr(value.toDateTime());
    case TFieldType::ftBlob:
        return QStringLiteral("(BLOB)");
    default:
        return value.toString();
    }
}

TGridDataModel::TGridDataModel(QObject* parent) : QAbstractTableModel(parent) {}

// The connections are cut while the members their handlers use still exist; QObject's own
// destructor would cut them only after the members are gone.
TGridDataModel::~TGridDataModel() {
    for (const auto& c : connections_)
        disconnect(c);
}

data::TDataSet* TGridDataModel::dataSet() const {
    return source_ ? source_->DataSet() : nullptr;
}

void TGridDataModel::setDataSource(data::TDataSource* source) {
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    source_ = source;
    if (source_) {
        connections_.push_back(
            connect(source_, &data::TDataSource::activeChanged, this, [this] { reload(); }));
        // The current record shows its change at once; the other rows wait for the resync, which
        // takes several notices together.
        connections_.push_back(connect(source_, &data::TDataSource::dataChanged, this, [this] {
            refreshCurrentRow();
            scheduleResync();
        }));
        connections_.push_back(
            connect(source_, &data::TDataSource::recordChanged, this, [this] { refreshCurrentRow(); }));
        // This notice comes while the source is being destroyed, so the pointer is cleared before
        // reload asks it for a dataset.
        connections_.push_back(connect(source_, &QObject::destroyed, this, [this] {
            source_ = nullptr;
            reload();
        }));
    }
    reload();
    // Sent after the reload, so that a listener such as TGridCursorLink finds the new source's
    // rows in place.
    emit dataSourceChanged();
}

void TGridDataModel::setColumns(std::vector<Column> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

// Rows are read in the browse state only. During an edit or insert the loaded rows stay as they
// are, and the reading is made up for by a later resync or fetch.
bool TGridDataModel::canRead() const {
    const TDataSet* ds = dataSet();
    return ds && ds->Active() && ds->State() == TDataSetState::dsBrowse;
}

int TGridDataModel::fieldIndex(const QString& fieldName) const {
    // The names are kept in upper case, as the columns mostly give them already: looked up as given
    // first, every cell being painted asks.
    const qsizetype given = fieldNames_.indexOf(fieldName);
    return static_cast<int>(given >= 0 ? given : fieldNames_.indexOf(fieldName.toUpper()));
}

// Reads up to count rows starting at the zero-based row from; record numbers start at 1, so from
// 50 with count 2 reads records 51 and 52. atEnd_ is set on asking for a record that is not there,
// so a read that stops exactly on the last record leaves it false. It is not cleared here: a
// caller that reads again from the top clears it first.
std::vector<TGridDataModel::Row> TGridDataModel::readRows(int from, int count) {
    std::vector<Row> result;
    TDataSet* ds = dataSet();
    if (!canRead() || count <= 0)
        return result;
    std::exception_ptr error;
    try {
        for (int i = 0; i < count; ++i) {
            const int recNo = from + i + 1;
            Row row{recNo, ds->recordValues(recNo)};
            if (!row.values) {
                atEnd_ = true;
                break;
            }
            result.push_back(std::move(row));
        }
    } catch (...) {
        // A row that cannot be read ends the grid's reading; the rows before it stay.
        error = std::current_exception();
        atEnd_ = true;
    }
    // Reading runs inside Qt's views and the dataset's notices: the error goes to the application.
    if (error)
        guarded([&] { std::rethrow_exception(error); });
    return result;
}

namespace {

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// Orders two values of a field: numbers as numbers, dates as dates, texts in the locale's order;
// a null comes first.
int compareValues(TFieldType type, const QVariant& a, const QVariant& b, const QCollator& collator) {
    // Two nulls compare equal, as the sort needs a consistent order.
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b) ? 0 : isNull(a) ? -1 : 1;
    switch (type) {
    case TFieldType::ftFloat:
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftBoolean: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : y < x ? 1 : 0;
    }
    case TFieldType::ftDateTime: {
        const QDateTime x = a.toDateTime();
        const QDateTime y = b.toDateTime();
        return x < y ? -1 : y < x ? 1 : 0;
    }
    default:
        return collator.compare(a.toString(), b.toString());
    }
}

} // namespace

void TGridDataModel::sortRows(std::vector<Row>& rows) const {
    const int f = fieldIndex(sortField_);
    if (f < 0)
        return;
    const TFieldType type = fields_[static_cast<size_t>(f)]->DataType();
    const QCollator collator;
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    // A row without values, or with too few, sorts as a null.
    const auto at = [f](const Row& r) {
        return r.values && static_cast<size_t>(f) < r.values->size() ? (*r.values)[static_cast<size_t>(f)]
                                                                     : QVariant();
    };
    // Rows with equal values keep the dataset's order in both directions, because descending swaps
    // the test and does not reverse the list. Records 1, 2, 3 holding 3, null, 3 come out as 2, 1,
    // 3 ascending and 1, 3, 2 descending.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        const int c = compareValues(type, at(a), at(b), collator);
        return descending ? c > 0 : c < 0;
    });
}

// Builds the way back from record number to row, with -1 where a record has no row; slot 0 is
// unused. Rows holding records 3, 1, 2 give -1, 1, 2, 0. It has to run again whenever the order of
// rows_ changes.
void TGridDataModel::indexSortedRows() {
    rowOfRecNo_.assign(rows_.size() + 1, -1);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const int recNo = rows_[i].recNo;
        if (recNo >= static_cast<int>(rowOfRecNo_.size()))
            rowOfRecNo_.resize(static_cast<size_t>(recNo) + 1, -1);
        rowOfRecNo_[static_cast<size_t>(recNo)] = static_cast<int>(i);
    }
}

int TGridDataModel::recNoOfRow(int row) const {
    if (row < 0 || row >= rowCount())
        return 0;
    // A row that is counted but not loaded exists only in the dataset's order, so its record is
    // row + 1. The 0 above stands for no record.
    return row < loadedRowCount() ? rows_[static_cast<size_t>(row)].recNo : row + 1;
}

int TGridDataModel::rowOfRecNo(int recNo) const {
    if (recNo < 1)
        return -1;
    if (!sorted_)
        return recNo - 1;
    return recNo < static_cast<int>(rowOfRecNo_.size()) ? rowOfRecNo_[static_cast<size_t>(recNo)] : -1;
}

void TGridDataModel::setSort(const QString& fieldName, Qt::SortOrder order) {
    // With no sort field the direction does not matter. The same sort asked for again goes through
    // if it is not in force yet and the dataset can now be read.
    const bool same = fieldName.compare(sortField_, Qt::CaseInsensitive) == 0 &&
                      (fieldName.isEmpty() || order == sortOrder_);
    if (same && (fieldName.isEmpty() || sorted_ || !canRead()))
        return;
    sortField_ = fieldName;
    sortOrder_ = order;
    if (sortField_.isEmpty()) {
        if (sorted_)
            reload(); // the dataset's order again, read as the view needs it
        return;
    }
    // A dataset that cannot be read now (closed, editing) is sorted when it is read next.
    if (canRead())
        readAllSorted();
}

// Reads every row and puts them in the sort order, as one change of the whole model.
void TGridDataModel::readAllSorted() {
    if (fieldIndex(sortField_) < 0)
        return; // no such field here: the rows keep the dataset's order
    atEnd_ = false;
    // The count is in effect no limit; reading stops at the first missing record. The rows are
    // read and sorted in a local list, so the views keep the old ones until the reset.
    auto all = readRows(0, std::numeric_limits<int>::max() - 1);
    sortRows(all);
    beginResetModel();
    rows_ = std::move(all);
    atEnd_ = true;
    total_ = loadedRowCount();
    sorted_ = true;
    indexSortedRows();
    endResetModel();
    emit rowsChanged();
}

void TGridDataModel::reload() {
    beginResetModel();
    rows_.clear();
    rowOfRecNo_.clear();
    sorted_ = false;
    fields_.clear();
    fieldNames_.clear();
    atEnd_ = true;
    total_ = -1;
    TDataSet* ds = dataSet();
    if (ds && ds->Active()) {
        for (int f = 0; f < ds->FieldCount(); ++f) {
            // The fields, their names and a record's values share one index. resync compares these
            // addresses to notice that the dataset was opened again.
            fields_.push_back(&ds->Fields(f));
            fieldNames_ << ds->Fields(f).FieldName().toUpper();
        }
        atEnd_ = ds->IsEmpty();
        // Outside the browse state no row is read and atEnd_ stays false for a dataset with
        // records; the next resync in the browse state finds nothing loaded and reloads.
        if (!atEnd_ && ds->State() == TDataSetState::dsBrowse) {
            if (fieldIndex(sortField_) >= 0) {
                // A sort in force: every row, in its order.
                rows_ = readRows(0, std::numeric_limits<int>::max() - 1);
                sortRows(rows_);
                atEnd_ = true;
                sorted_ = true;
                indexSortedRows();
            } else {
                // A first screenful, or the rows the dataset has read already; the view asks for more.
                const int wanted = std::max({ds->fetchedRowCount(), ds->RecNo(), batchSize});
                rows_ = readRows(0, wanted); // sets atEnd_ when it runs past the last row
            }
        }
    }
    if (atEnd_)
        total_ = loadedRowCount();
    endResetModel();
    emit rowsChanged();
}

// Runs during an edit too, unlike the reading of rows. In a sorted grid the row keeps its place
// even if its sort value changed; resync moves it later.
void TGridDataModel::refreshCurrentRow() {
    TDataSet* ds = dataSet();
    if (!ds || !ds->Active() || ds->State() == TDataSetState::dsInsert)
        return;
    const int row = rowOfRecNo(ds->RecNo());
    if (!isLoaded(row))
        return;
    // The row shows the record's own values; a record put in its place is taken.
    rows_[static_cast<size_t>(row)].values = ds->recordValues(ds->RecNo());
    emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    emit rowsChanged();
}

void TGridDataModel::scheduleResync() {
    if (resyncPending_)
        return;
    // Ten notices before control returns to the event loop cost one resync. The flag is cleared
    // before resync runs, so that a notice raised by it can schedule another.
    resyncPending_ = true;
    QTimer::singleShot(0, this, [this] {
        resyncPending_ = false;
        guarded([this] { resync(); });
    });
}

// Reads the loaded rows again and reports the difference as rows added or removed at the end plus
// changed data. A full reset would make the views drop their current index, so it is kept for new
// fields, an empty model and sorted rows that changed places.
void TGridDataModel::resync() {
    if (!canRead())
        return;
    // A dataset opened again (its notice lost while its controls were disabled) has new fields.
    TDataSet* ds = dataSet();
    bool sameFields = static_cast<int>(fields_.size()) == ds->FieldCount();
    for (int f = 0; sameFields && f < ds->FieldCount(); ++f)
        sameFields = fields_[static_cast<std::size_t>(f)] == &ds->Fields(f);
    const int loaded = loadedRowCount();
    if (loaded == 0 || !sameFields) {
        reload();
        return;
    }
    if (fieldIndex(sortField_) >= 0) {
        // Sorted: every row again, in its order; rows that changed places redraw the whole grid.
        atEnd_ = false;
        auto fresh = readRows(0, std::numeric_limits<int>::max() - 1);
        sortRows(fresh);
        atEnd_ = true;
        // sorted_ is still false here when the sort was set while the dataset could not be read.
        // With the places unchanged, rowOfRecNo_ and total_ stay right and need no rebuilding.
        bool samePlaces = sorted_ && fresh.size() == rows_.size();
        for (size_t i = 0; samePlaces && i < fresh.size(); ++i)
            samePlaces = fresh[i].recNo == rows_[i].recNo;
        if (samePlaces) {
            rows_ = std::move(fresh);
            if (!rows_.empty())
                emit dataChanged(index(0, 0), index(loadedRowCount() - 1, std::max(0, columnCount() - 1)));
        } else {
            beginResetModel();
            rows_ = std::move(fresh);
            total_ = loadedRowCount();
            sorted_ = true;
            indexSortedRows();
            endResetModel();
        }
        emit rowsChanged();
        return;
    }
    // With every row loaded, rows appended or inserted since are read too; with the rows counted,
    // the count is taken again.
    const int shown = rowCount();
    const bool wasAtEnd = atEnd_;
    atEnd_ = false;
    auto fresh = readRows(0, wasAtEnd ? std::numeric_limits<int>::max() - 1 : loaded);
    const int now = static_cast<int>(fresh.size());
    // Reaching the end gives the exact count. Otherwise a count taken earlier is renewed: with 50
    // rows loaded of 300 counted and one record added, total becomes 301, one row is inserted at
    // 300 and rows 0 to 49 are reported as changed.
    int total = atEnd_ ? now : -1;
    if (total < 0 && total_ >= 0)
        total = std::max(now, ds->RecordCount());
    const int nowShown = total >= 0 ? total : now;
    const int kept = std::min({now, loaded, nowShown});
    // Where a record went from does not matter, as the rows that moved up are reported as changed
    // below. With 100 rows all loaded and record 40 deleted, row 99 is removed and rows 0 to 98
    // are redrawn.
    if (nowShown < shown) {
        beginRemoveRows({}, nowShown, shown - 1);
        rows_ = std::move(fresh);
        total_ = total;
        endRemoveRows();
    } else if (nowShown > shown) {
        beginInsertRows({}, shown, nowShown - 1);
        rows_ = std::move(fresh);
        total_ = total;
        endInsertRows();
    } else {
        rows_ = std::move(fresh);
        total_ = total;
    }
    // A read that stopped exactly on the last record did not set atEnd_; the count settles it.
    if (total_ >= 0 && loadedRowCount() >= total_)
        atEnd_ = true;
    if (kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, std::max(0, columnCount() - 1)));
    emit rowsChanged();
}

int TGridDataModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    // total_ is -1 until the rows are counted, and then the loaded rows decide.
    return std::max(loadedRowCount(), total_);
}

int TGridDataModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

// Rows are inserted as they are read until the records are counted; after that every row is there
// and is only read (ensureRow).
bool TGridDataModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !atEnd_ && total_ < 0 && canRead();
}

void TGridDataModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    // The last row asked for is inclusive, so this comes to one batch.
    loadRows(loadedRowCount() + batchSize - 1);
}

// Appends rows read after the loaded ones: rows past the model's count are inserted, rows it counted
// already are changed; rows it counted that the dataset no longer has are removed.
void TGridDataModel::appendRows(std::vector<Row> more) {
    const int from = loadedRowCount();
    const int shown = rowCount();
    const int to = from + static_cast<int>(more.size());
    // With 50 rows loaded, 60 counted and 20 more read, rows 60 to 69 are inserted, total_ becomes
    // 70, and rows 50 to 59, shown already without values, are reported as changed.
    if (to > shown) {
        beginInsertRows({}, shown, to - 1);
        for (auto& r : more)
            rows_.push_back(std::move(r));
        if (total_ >= 0)
            total_ = to;
        endInsertRows();
        if (from < shown)
            emit dataChanged(index(from, 0), index(shown - 1, std::max(0, columnCount() - 1)));
    } else {
        for (auto& r : more)
            rows_.push_back(std::move(r));
        if (to > from)
            emit dataChanged(index(from, 0), index(to - 1, std::max(0, columnCount() - 1)));
    }
    // The count was too high: with 60 counted and the end reached at 55, rows 55 to 59 go. total_
    // changes between the two calls because rowCount depends on it.
    if (atEnd_ && total_ > to) {
        beginRemoveRows({}, to, total_ - 1);
        total_ = to;
        endRemoveRows();
    }
    if (atEnd_)
        total_ = to;
    else if (total_ >= 0 && to >= total_)
        atEnd_ = true;
    emit rowsChanged();
}

// Reads the rows after the loaded ones up to upTo, a batch at the least.
void TGridDataModel::loadRows(int upTo) {
    if (atEnd_ || !canRead())
        return;
    const int from = loadedRowCount();
    const int count = upTo - from >= batchSize ? upTo - from + 1 : batchSize;
    auto more = readRows(from, count);
    // Nothing read and the end not reached means there is nothing to report. An empty read at the
    // end goes on, since appendRows then corrects the count.
    if (more.empty() && !atEnd_)
        return;
    appendRows(std::move(more));
}

bool TGridDataModel::ensureRow(int row) {
    while (row >= loadedRowCount() && !atEnd_ && canRead()) {
        const int before = loadedRowCount();
        loadRows(row);
        // A pass that adds no row ends the loop, which could otherwise run forever.
        if (loadedRowCount() == before)
            break;
    }
    return isLoaded(row);
}

void TGridDataModel::fetchAll() {
    // Higher than any real row, yet low enough for loadRows to add 1 without overflow; the largest
    // int would overflow there with no rows loaded.
    ensureRow(std::numeric_limits<int>::max() - 2);
}

// Gives the views their full length without copying the records. With 200 rows loaded of 5000,
// rows 200 to 4999 are inserted without values, and ensureRow reads them when they are wanted.
void TGridDataModel::countRows() {
    if (counted() || !canRead())
        return;
    const int records = dataSet()->RecordCount(); // the dataset reads to its end; no row is copied
    const int loaded = loadedRowCount();
    if (records > loaded) {
        beginInsertRows({}, loaded, records - 1);
        total_ = records;
        endInsertRows();
    } else {
        total_ = loaded;
        atEnd_ = records == loaded;
    }
    emit rowsChanged();
}

QVariant TGridDataModel::value(int row, const QString& fieldName) const {
    return valueAt(row, fieldIndex(fieldName));
}

// Nothing is read here: a row that is counted but not loaded gives an invalid value, which is
// shown as empty text.
QVariant TGridDataModel::valueAt(int row, int field) const {
    if (!isLoaded(row) || field < 0)
        return {};
    const auto& values = rows_[static_cast<size_t>(row)].values;
    return values && field < static_cast<int>(values->size()) ? (*values)[static_cast<size_t>(field)]
                                                              : QVariant();
}

QString TGridDataModel::displayText(int row, const QString& fieldName, const QString& displayFormat) const {
    const int f = fieldIndex(fieldName);
    if (f < 0)
        return {};
    return fieldDisplayText(*fields_[static_cast<size_t>(f)], valueAt(row, f), displayFormat);
}

QString TGridDataModel::cellText(int row, int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return {};
    const Column& c = columns_[static_cast<size_t>(column)];
    return displayText(row, c.fieldName, c.displayFormat);
}

QVariant TGridDataModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= static_cast<int>(columns_.size()))
        return {};
    const Column& c = columns_[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return c.checkBox ? QVariant() : QVariant(cellText(index.row(), index.column()));
    case Qt::CheckStateRole:
        if (!c.checkBox)
            return {};
        // The box compares the text the field would show, case included: with valueChecked "S", a
        // text field holding "s" is unchecked. The column's own display format plays no part.
        return displayText(index.row(), c.fieldName) == c.valueChecked ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        if (c.lockHint && cellLocked(index.row(), index.column()))
            return c.lockHint();
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c.alignment);
    case Qt::EditRole:
        return value(index.row(), c.fieldName);
    default:
        return {};
    }
}

QVariant TGridDataModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size()))
        return {};
    const Column& c = columns_[static_cast<size_t>(section)];
    // The title in full also as a tool tip, for a column too narrow to show it whole.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return c.caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.headerAlignment);
    return {};
}

bool TGridDataModel::cellLocked(int row, int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return false;
    const Column& c = columns_[static_cast<size_t>(column)];
    // A lock needs a check box column, a lock field and a lock value; a null in the record does
    // not lock either.
    if (!c.checkBox || c.lockField.isEmpty() || isNull(c.lockValue))
        return false;
    const QVariant v = value(row, c.lockField);
    if (isNull(v))
        return false;
    bool numeric = false;
    const double wanted = c.lockValue.toDouble(&numeric);
    // Numbers are compared as numbers, so 1 and 1.0 match however they are written. A text field
    // is compared as text, so "01" does not match a lock value of 1.
    if (numeric && v.typeId() != QMetaType::QString)
        return v.toDouble() == wanted;
    return v.toString() == c.lockValue.toString();
}

Qt::ItemFlags TGridDataModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells are neither editable nor user-checkable, so Qt's standard delegate does not toggle a
    // check box on a click.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

TGridCursorLink::TGridCursorLink(QAbstractItemView* view, TGridDataModel* model)
    : QObject(view), view_(view), model_(model) {
    // moving_ keeps moves made by followDataSet from being sent back to the dataset. The return
    // after a refusal waits for the event loop, when the selection model has finished the present
    // change.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // A move the dataset refuses (a pending edit that cannot be posted) puts the
                // focus back on its record.
                if (!moving_ && current.isValid() && !guarded([&] { rowClicked(current.row()); }))
                    QTimer::singleShot(0, this, &TGridCursorLink::followDataSet);
            });
    connect(model_, &QAbstractItemModel::modelReset, this, &TGridCursorLink::followDataSet);
    connect(model_, &TGridDataModel::dataSourceChanged, this, &TGridCursorLink::watchDataSource);
    watchDataSource();
}

void TGridCursorLink::watchDataSource() {
    // The old source's connection goes first, or its scrolling would still move this view.
    if (scrolled_)
        disconnect(scrolled_);
    if (data::TDataSource* source = model_->dataSource())
        scrolled_ = connect(source, &data::TDataSource::scrolled, this, &TGridCursorLink::followDataSet);
    followDataSet();
}

void TGridCursorLink::followDataSet() {
    TDataSet* ds = model_->dataSet();
    const int row = ds && ds->Active() ? model_->rowOfRecNo(ds->RecNo()) : -1;
    moving_ = true;
    // ensureRow reads on as far as the dataset's record, so a jump to a record far down loads the
    // rows before it. If the row cannot be loaded, or the dataset is closed, the view is left
    // without a current row.
    if (row >= 0 && model_->ensureRow(row)) {
        const QModelIndex current = view_->currentIndex();
        // The focused column survives a move to another record.
        const int column = current.isValid() ? current.column() : 0;
        view_->selectionModel()->setCurrentIndex(
            model_->index(row, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        view_->selectionModel()->clearCurrentIndex();
    }
    moving_ = false;
}

void TGridCursorLink::rowClicked(int row) {
    TDataSet* ds = model_->dataSet();
    const int recNo = model_->recNoOfRow(row);
    // A dataset already on the record is not moved again.
    if (!ds || !ds->Active() || recNo < 1 || ds->RecNo() == recNo)
        return;
    ds->SetRecNo(recNo);
    // The dataset may end up on another record without raising an error; the view then goes to
    // where it stands.
    if (ds->RecNo() != recNo)
        followDataSet();
}

} // namespace tavro::ui
