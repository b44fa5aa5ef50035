#include "grid_model.h"

#include "TDataSet.h"
#include "TField.h"
#include "format_settings.h"
#include "number_format.h"
#include "ui_application.h"
#include "ui_handlers.h"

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

namespace {

// The datasets a grid is reading now: the notices they send meanwhile (EnableControls tells every
// data source of a data change) are no news to any grid on them.
std::vector<const TDataSet*>& datasetsBeingRead() {
    static std::vector<const TDataSet*> reading;
    return reading;
}

bool beingRead(const TDataSet* dataSet) {
    const auto& reading = datasetsBeingRead();
    return dataSet && std::find(reading.begin(), reading.end(), dataSet) != reading.end();
}

// Moves through a dataset for reading: its scroll events are off and its controls are not told,
// and on leaving the dataset is back on its record with its Bof/Eof flags.
class ReadingMove {
public:
    ReadingMove(TDataSet& dataSet, bool& reading)
        : ds_(dataSet), reading_(reading), home_(dataSet.RecNo()), bof_(dataSet.Bof()), eof_(dataSet.Eof()) {
        reading_ = true;
        datasetsBeingRead().push_back(&ds_);
        beforeScroll_ = std::exchange(ds_.BeforeScroll, nullptr);
        afterScroll_ = std::exchange(ds_.AfterScroll, nullptr);
        ds_.DisableControls();
    }
    ~ReadingMove() {
        try {
            if (home_ > 0 && ds_.Active()) {
                ds_.SetRecNo(home_);
                if (eof_)
                    ds_.MoveBy(1);
                else if (bof_)
                    ds_.MoveBy(-1);
            }
        } catch (...) {
            // The record was read before; going back to it cannot fail on its own.
        }
        ds_.BeforeScroll = std::move(beforeScroll_);
        ds_.AfterScroll = std::move(afterScroll_);
        try {
            ds_.EnableControls(); // tells the data sources of a data change, which the grids ignore
        } catch (...) {
            // A control's handler failed: reported, never thrown out of a destructor.
            Application::HandleCurrentException();
        }
        auto& reading = datasetsBeingRead();
        reading.erase(std::find(reading.begin(), reading.end(), &ds_));
        reading_ = false;
    }
    ReadingMove(const ReadingMove&) = delete;
    ReadingMove& operator=(const ReadingMove&) = delete;

private:
    TDataSet& ds_;
    bool& reading_;
    int home_;
    bool bof_;
    bool eof_;
    data::TDataSetNotifyEvent beforeScroll_;
    data::TDataSetNotifyEvent afterScroll_;
};

} // namespace

TGridDataModel::TGridDataModel(QObject* parent) : QAbstractTableModel(parent) {}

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
        connections_.push_back(connect(source_, &data::TDataSource::activeChanged, this, [this] {
            if (!ignoringNotices())
                reload();
        }));
        connections_.push_back(connect(source_, &data::TDataSource::dataChanged, this, [this] {
            if (ignoringNotices())
                return;
            refreshCurrentRow();
            scheduleResync();
        }));
        connections_.push_back(connect(source_, &data::TDataSource::recordChanged, this, [this] {
            if (!ignoringNotices())
                refreshCurrentRow();
        }));
        connections_.push_back(connect(source_, &QObject::destroyed, this, [this] {
            source_ = nullptr;
            reload();
        }));
    }
    reload();
    emit dataSourceChanged();
}

void TGridDataModel::setColumns(std::vector<Column> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

bool TGridDataModel::canRead() const {
    const TDataSet* ds = dataSet();
    return ds && ds->Active() && ds->State() == TDataSetState::dsBrowse && !ignoringNotices();
}

bool TGridDataModel::ignoringNotices() const {
    return reading_ || beingRead(dataSet());
}

int TGridDataModel::fieldIndex(const QString& fieldName) const {
    return static_cast<int>(fieldNames_.indexOf(fieldName.toUpper()));
}

std::vector<std::vector<QVariant>> TGridDataModel::readRows(int from, int count) {
    std::vector<std::vector<QVariant>> result;
    TDataSet* ds = dataSet();
    if (!canRead() || count <= 0)
        return result;
    if (ds->RecNo() < 1) {
        atEnd_ = true; // an empty result: nothing more to read
        return result;
    }
    std::exception_ptr error;
    {
        ReadingMove move(*ds, reading_);
        try {
            for (int i = 0; i < count; ++i) {
                const int row = from + i;
                ds->SetRecNo(row + 1);
                if (ds->RecNo() != row + 1) {
                    atEnd_ = true;
                    break;
                }
                std::vector<QVariant> values(static_cast<size_t>(ds->FieldCount()));
                for (int f = 0; f < ds->FieldCount(); ++f)
                    values[static_cast<size_t>(f)] = ds->fieldValue(f);
                result.push_back(std::move(values));
            }
        } catch (...) {
            // A row that cannot be read ends the grid's reading; the rows before it stay.
            error = std::current_exception();
            atEnd_ = true;
        }
    }
    // Reading runs inside Qt's views and the dataset's notices: the error goes to the application.
    if (error)
        guarded([&] { std::rethrow_exception(error); });
    return result;
}

void TGridDataModel::reload() {
    beginResetModel();
    rows_.clear();
    fields_.clear();
    fieldNames_.clear();
    atEnd_ = true;
    TDataSet* ds = dataSet();
    if (ds && ds->Active()) {
        for (int f = 0; f < ds->FieldCount(); ++f) {
            fields_.push_back(&ds->Fields(f));
            fieldNames_ << ds->Fields(f).FieldName().toUpper();
        }
        atEnd_ = ds->IsEmpty();
        if (!atEnd_ && ds->State() == TDataSetState::dsBrowse) {
            // A first screenful, or the rows the dataset has read already; the view asks for more.
            const int wanted = std::max({ds->fetchedRowCount(), ds->RecNo(), batchSize});
            rows_ = readRows(0, wanted); // sets atEnd_ when it runs past the last row
        }
    }
    endResetModel();
    emit rowsChanged();
}

void TGridDataModel::refreshCurrentRow() {
    TDataSet* ds = dataSet();
    if (!ds || !ds->Active() || ds->State() == TDataSetState::dsInsert)
        return;
    const int row = ds->RecNo() - 1;
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    auto& values = rows_[static_cast<size_t>(row)];
    values.resize(static_cast<size_t>(ds->FieldCount()));
    for (int f = 0; f < ds->FieldCount(); ++f)
        values[static_cast<size_t>(f)] = ds->fieldValue(f);
    emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    emit rowsChanged();
}

void TGridDataModel::scheduleResync() {
    if (resyncPending_)
        return;
    resyncPending_ = true;
    QTimer::singleShot(0, this, [this] {
        resyncPending_ = false;
        guarded([this] { resync(); });
    });
}

void TGridDataModel::resync() {
    if (!canRead())
        return;
    // A dataset opened again (its notice lost while its controls were disabled) has new fields.
    TDataSet* ds = dataSet();
    bool sameFields = static_cast<int>(fields_.size()) == ds->FieldCount();
    for (int f = 0; sameFields && f < ds->FieldCount(); ++f)
        sameFields = fields_[static_cast<std::size_t>(f)] == &ds->Fields(f);
    const int loaded = static_cast<int>(rows_.size());
    if (loaded == 0 || !sameFields) {
        reload();
        return;
    }
    // With every row loaded, rows appended or inserted since are read too.
    const bool wasAtEnd = atEnd_;
    atEnd_ = false;
    auto fresh = readRows(0, wasAtEnd ? std::numeric_limits<int>::max() - 1 : loaded);
    const int now = static_cast<int>(fresh.size());
    const int kept = std::min(now, loaded);
    if (now < loaded) {
        beginRemoveRows({}, now, loaded - 1);
        rows_.resize(static_cast<size_t>(now));
        endRemoveRows();
    } else if (now > loaded) {
        beginInsertRows({}, loaded, now - 1);
        rows_.resize(static_cast<size_t>(now));
        endInsertRows();
    }
    rows_ = std::move(fresh);
    if (kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, std::max(0, columnCount() - 1)));
    emit rowsChanged();
}

int TGridDataModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TGridDataModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

bool TGridDataModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !atEnd_ && canRead();
}

void TGridDataModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    const int from = static_cast<int>(rows_.size());
    auto more = readRows(from, batchSize);
    if (more.empty())
        return;
    beginInsertRows({}, from, from + static_cast<int>(more.size()) - 1);
    for (auto& r : more)
        rows_.push_back(std::move(r));
    endInsertRows();
    emit rowsChanged();
}

bool TGridDataModel::ensureRow(int row) {
    while (row >= static_cast<int>(rows_.size()) && canFetchMore({})) {
        const int before = static_cast<int>(rows_.size());
        fetchMore({});
        if (static_cast<int>(rows_.size()) == before)
            break;
    }
    return row >= 0 && row < static_cast<int>(rows_.size());
}

void TGridDataModel::fetchAll() {
    while (canFetchMore({})) {
        const int before = static_cast<int>(rows_.size());
        fetchMore({});
        if (static_cast<int>(rows_.size()) == before)
            break;
    }
}

QVariant TGridDataModel::value(int row, const QString& fieldName) const {
    const int f = fieldIndex(fieldName);
    if (row < 0 || row >= static_cast<int>(rows_.size()) || f < 0)
        return {};
    const auto& values = rows_[static_cast<size_t>(row)];
    return f < static_cast<int>(values.size()) ? values[static_cast<size_t>(f)] : QVariant();
}

QString TGridDataModel::displayText(int row, const QString& fieldName, const QString& displayFormat) const {
    const int f = fieldIndex(fieldName);
    if (f < 0)
        return {};
    return fieldDisplayText(*fields_[static_cast<size_t>(f)], value(row, fieldName), displayFormat);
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
        return displayText(index.row(), c.fieldName) == c.valueChecked ? Qt::Checked : Qt::Unchecked;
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
    if (role == Qt::DisplayRole)
        return c.caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.headerAlignment);
    return {};
}

Qt::ItemFlags TGridDataModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

TGridCursorLink::TGridCursorLink(QAbstractItemView* view, TGridDataModel* model)
    : QObject(view), view_(view), model_(model) {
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
    if (scrolled_)
        disconnect(scrolled_);
    if (data::TDataSource* source = model_->dataSource())
        scrolled_ = connect(source, &data::TDataSource::scrolled, this, &TGridCursorLink::followDataSet);
    followDataSet();
}

void TGridCursorLink::followDataSet() {
    TDataSet* ds = model_->dataSet();
    const int row = ds && ds->Active() ? ds->RecNo() - 1 : -1;
    moving_ = true;
    if (row >= 0 && model_->ensureRow(row)) {
        const QModelIndex current = view_->currentIndex();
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
    if (!ds || !ds->Active() || ds->RecNo() == row + 1)
        return;
    ds->SetRecNo(row + 1);
    if (ds->RecNo() != row + 1)
        followDataSet();
}

} // namespace tavro::ui
