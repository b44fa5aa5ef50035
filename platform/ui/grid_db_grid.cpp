/*
 * Shows a dataset in a Qt table and carries the grid's column settings over to the model that
 * feeds it. The settings live in columns_; EndUpdate copies them into TGridDataModel, then sets
 * visibility and widths on the view. A model reset leads back here: default columns that no longer
 * match the dataset's fields are rebuilt and pushed again. A TGridCursorLink keeps the focused row
 * on the dataset's record.
 */
#include "grid_db_grid.h"

#include "TDataSet.h"
#include "TField.h"
#include "ui_handlers.h"

#include <QHeaderView>

namespace tavro::ui {

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new TGridDataModel(this)) {
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(true);
    QFont bold = horizontalHeader()->font();
    bold.setBold(true);
    horizontalHeader()->setFont(bold);
    verticalHeader()->setDefaultSectionSize(18);
    verticalHeader()->setFixedWidth(12);
    // The link connects to the view's selection model in its constructor, so setModel has to come
    // first.
    link_ = new TGridCursorLink(this, model_);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Between AddColumn and EndUpdate the header can still show sections that columns_ no
        // longer has.
        if (section >= 0 && section < ColumnCount())
            emit TitleClick(&Columns(section));
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit DblClick(); });
    // setColumns resets the model too, so this also runs inside EndUpdate; the default columns
    // match the fields by then, which ends the round.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (defaultColumnsStale())
            makeDefaultColumns();
    });
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::SetDataSource(data::TDataSource* source) {
    model_->setDataSource(source);
    EndUpdate();
}

// The first column added throws the default ones away, and references to those die with them. The
// reference returned stays good while more are added, since the columns are held by pointer.
TDBGridColumn& TDBGrid::AddColumn(const QString& fieldName) {
    if (defaultColumns_) {
        columns_.clear();
        defaultColumns_ = false;
    }
    auto column = std::make_unique<TDBGridColumn>();
    column->FieldName = fieldName;
    column->Title.Caption = fieldName;
    column->Index = ColumnCount();
    columns_.push_back(std::move(column));
    return *columns_.back();
}

// The default columns are made again when the dataset's fields are no longer theirs (another
// statement with as many columns as the last one included).
bool TDBGrid::defaultColumnsStale() const {
    // A closed dataset counts as not stale, so the last columns stay on screen until it is opened
    // again.
    const data::TDataSet* ds = model_->dataSet();
    if (!defaultColumns_ || !ds || !ds->Active())
        return false;
    if (ds->FieldCount() != ColumnCount())
        return true;
    for (int f = 0; f < ds->FieldCount(); ++f)
        if (ds->Fields(f).FieldName() != Columns(f).FieldName)
            return true;
    return false;
}

void TDBGrid::makeDefaultColumns() {
    columns_.clear();
    if (data::TDataSet* ds = model_->dataSet(); ds && ds->Active()) {
        for (int f = 0; f < ds->FieldCount(); ++f) {
            auto column = std::make_unique<TDBGridColumn>();
            column->FieldName = ds->Fields(f).FieldName();
            column->Title.Caption =
                ds->Fields(f).DisplayLabel.isEmpty() ? column->FieldName : ds->Fields(f).DisplayLabel;
            column->Visible = ds->Fields(f).Visible;
            column->Index = f;
            columns_.push_back(std::move(column));
        }
    }
    EndUpdate();
}

void TDBGrid::EndUpdate() {
    if (defaultColumnsStale()) {
        makeDefaultColumns();
        return;
    }
    std::vector<TGridDataModel::Column> columns;
    for (const auto& c : columns_) {
        TGridDataModel::Column m;
        m.fieldName = c->FieldName;
        m.caption = c->Title.Caption;
        if (data::TDataSet* ds = model_->dataSet()) {
            data::TField* field = ds->FindField(c->FieldName);
            if (field && (field->DataType() == data::TFieldType::ftFloat ||
                          field->DataType() == data::TFieldType::ftInteger ||
                          field->DataType() == data::TFieldType::ftSmallint))
                m.alignment = Qt::AlignRight | Qt::AlignVCenter;
        }
        columns.push_back(std::move(m));
    }
    // Setting the columns resets the model and the view loses its current index. The focused
    // column is put back at the end, once followDataSet has given the view a current row again.
    const int selected = SelectedIndex();
    model_->setColumns(std::move(columns));
    for (int i = 0; i < ColumnCount(); ++i) {
        setColumnHidden(i, !Columns(i).Visible);
        setColumnWidth(i, Columns(i).Width > 0 ? Columns(i).Width : 64);
    }
    link_->followDataSet();
    SetSelectedIndex(selected);
}

int TDBGrid::SelectedIndex() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : 0;
}

void TDBGrid::SetSelectedIndex(int index) {
    if (index < 0 || index >= ColumnCount())
        return;
    const QModelIndex current = currentIndex();
    // NoUpdate moves the focus and leaves the selection alone; the row is the same, so the dataset
    // does not move.
    if (current.isValid())
        selectionModel()->setCurrentIndex(model_->index(current.row(), index), QItemSelectionModel::NoUpdate);
}

} // namespace tavro::ui
