#pragma once
// TDBGrid: the plain data grid of the search dialogs, on a TDataSource. Columns have a title
// caption, a field, a width and a visibility; with no columns added the grid shows every field of
// the dataset (the columns are made again at each opening). SelectedIndex is the focused column.
// The grid is read-only unless told otherwise; it edits nothing itself.

#include "grid_model.h"

#include <QTableView>

#include <memory>
#include <vector>

namespace tavro::ui {

class TDBGridColumn {
public:
    QString FieldName;
    struct {
        QString Caption;
    } Title;
    int Width = 64;
    bool Visible = true;
    int Index = 0;
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    void SetDataSource(data::TDataSource* source);
    data::TDataSource* DataSource() const { return model_->dataSource(); }
    data::TDataSet* DataSet() const { return model_->dataSet(); }

    // Adding a column ends the default columns; call EndUpdate() once the columns are set.
    TDBGridColumn& AddColumn(const QString& fieldName = {});
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TDBGridColumn& Columns(int index) const { return *columns_.at(static_cast<size_t>(index)); }
    void EndUpdate();
    bool DefaultColumns() const { return defaultColumns_; }

    bool ReadOnly = true;

    int SelectedIndex() const;
    void SetSelectedIndex(int index);

    TGridDataModel* Model() const { return model_; }

signals:
    void TitleClick(tavro::ui::TDBGridColumn* column);
    void DblClick();

private:
    void makeDefaultColumns();
    bool defaultColumnsStale() const;

    std::vector<std::unique_ptr<TDBGridColumn>> columns_;
    TGridDataModel* model_;
    TGridCursorLink* link_;
    bool defaultColumns_ = true;
};

} // namespace tavro::ui
