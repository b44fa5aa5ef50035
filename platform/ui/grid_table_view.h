#pragma once
// TGridTableView: the data-aware table view of the module's screens, on a TDataSource.
//
//     auto& c = view->CreateColumn("grdPreEtiquetaDBTableView1Column7");
//     c.Caption = "Amostra";
//     c.DataBinding.FieldName = "AMOSTRA";
//     c.CheckBox = TGridCheckBox{"S", "N"};
//     c.Editable = true;
//     view->EndUpdate(); // applies the columns
//
// Columns carry caption, field, width, visibility, alignment and a display format for number
// fields; check-box columns post their row at once when clicked or when Space (or Enter) is pressed
// on them (Edit, set, Post, so the dataset's before- and after-post events run); a check box may be
// shown locked for the rows a field's value names, with a tool tip. A column may show a footer total
// (sum or count of a field, or the number of rows) in a picture format. OnCustomDrawCell may change
// each cell's colours and read the display text of any column of the row, hidden ones included.
// The focused row follows the dataset's current record and a click moves the record.
//
// A header click is reported (ColumnHeaderClick) before the view turns the column's sort order;
// then the rows are sorted in memory by that column, unless SetSortingInMemory(false) says the
// click is answered otherwise (the browse form's ordering of the statement). Rows are read as they
// are needed; after the first paint the records are counted, so the scroll bar, End and Ctrl+End
// reach the last one.
//
// Tab and Shift+Tab move from cell to cell and never leave the grid; Ctrl+Tab and Ctrl+Shift+Tab
// leave it (Qt's convention for controls that use Tab themselves). Without ColumnAutoWidth the
// user resizes a column by dragging its border, and the column's Width follows. A text cut to its
// cell shows in full in a tool tip.

#include "grid_model.h"
#include "ui_handlers.h"

#include <QColor>
#include <QFont>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavro::ui {

// Colours and font of a grid; WindowsStandard() is the style sheet of the lot screens.
struct TGridStyleSheet {
    QFont font{QStringLiteral("Verdana"), 8};
    QColor content = Qt::white;
    QColor contentText = Qt::black;
    QColor contentEven; // invalid = content
    QColor contentOdd;  // invalid = content
    QColor selection{10, 36, 106};
    QColor selectionText = Qt::white;
    QColor header{212, 208, 200};
    QColor footer{212, 208, 200};
    QColor indicator{212, 208, 200};

    static TGridStyleSheet WindowsStandard();
};

enum class TGridSortOrder { soNone, soAscending, soDescending };
// skSum and skCount total a field over every row (all read); skRowCount is the number of rows,
// known once they are counted, without reading them.
enum class TGridSummaryKind { skSum, skCount, skRowCount };

struct TGridCheckBox {
    QString ValueChecked = QStringLiteral("S");
    QString ValueUnchecked = QStringLiteral("N");
};

struct TGridFooterSummary {
    TGridSummaryKind Kind = TGridSummaryKind::skSum;
    QString FieldName; // empty = the column's field
    QString Format;    // picture format ("##,###,##0.000", "Total:,0")
    Qt::Alignment Alignment = Qt::AlignRight | Qt::AlignVCenter;
    // The text shown for the formatted total (for example "%1 lotes" filled in); unset = the total.
    std::function<QString(const QString& total)> OnGetText = {};
};

// A check box locked in the rows whose field FieldName holds Value: drawn greyed, with Hint (read
// when shown, so it follows the language) as its tool tip. A click or Space still toggles it, and
// the dataset's own rules decide.
struct TGridCheckBoxLock {
    QString FieldName = {};
    QVariant Value = {};
    std::function<QString()> Hint = {};
};

class TGridColumn {
public:
    QString Name;
    QString Caption;
    struct {
        QString FieldName;
    } DataBinding;
    int Width = 64;
    bool Visible = true;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment HeaderAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString DisplayFormat; // number fields; empty = the field's own
    bool Editable = false;
    std::optional<TGridCheckBox> CheckBox;
    std::optional<TGridCheckBoxLock> Locked; // check-box columns
    std::optional<TGridFooterSummary> Summary;
    TGridSortOrder SortOrder = TGridSortOrder::soNone;
    int BandIndex = 0; // banded views
    int Index = 0;     // position in the view
};

class TGridTableView;

// What the drawing of one cell may change.
struct TGridCellCanvas {
    QColor TextColor;
    QColor Background;
    QFont Font;
    QRect Rect;
};

struct TGridCustomDrawCell {
    TGridTableView& View;
    int Row;
    const TGridColumn& Column;
    TGridCellCanvas& Canvas;
    bool Selected;
    // Set to draw nothing more than the handler did.
    bool Done = false;
    // The display text of any column of this row, visible or not.
    QString DisplayText(const TGridColumn& column) const;
    QString DisplayText(int columnIndex) const;
};

class TGridTableView : public QWidget {
    Q_OBJECT
public:
    explicit TGridTableView(QWidget* parent = nullptr);
    ~TGridTableView() override;

    void SetDataSource(data::TDataSource* source);
    data::TDataSource* DataSource() const { return model_->dataSource(); }
    data::TDataSet* DataSet() const { return model_->dataSet(); }

    TGridColumn& CreateColumn(const QString& name = {});
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TGridColumn& Columns(int index) const { return *columns_.at(static_cast<size_t>(index)); }
    TGridColumn* ColumnByName(const QString& name) const;
    TGridColumn* ColumnByFieldName(const QString& fieldName) const;
    void BeginUpdate() {}
    // Applies the columns' settings to the grid.
    void EndUpdate();

    // Editing in the grid (check-box columns); off = every column read-only.
    bool Editing() const { return editing_; }
    void SetEditing(bool editing) { editing_ = editing; }
    // The columns share the grid's width (in proportion to their widths) instead of scrolling.
    bool ColumnAutoWidth() const { return autoWidth_; }
    void SetColumnAutoWidth(bool on);
    // Sizes every shown column to its content (the rows read so far) and its caption.
    void ApplyBestFit();
    bool FooterVisible() const { return footerVisible_; }
    void SetFooterVisible(bool visible);
    const TGridStyleSheet& Styles() const { return styles_; }
    void SetStyles(const TGridStyleSheet& styles);

    // The footer text of a column ("" when it has no total).
    QString FooterText(const TGridColumn& column);
    // The text a cell shows.
    QString DisplayText(int row, const TGridColumn& column) const;
    // The colours of a cell as drawn, the custom-draw handler applied.
    TGridCellCanvas CellCanvas(int row, const TGridColumn& column, const QRect& rect = {});

    // The row focused (0-based), -1 for none.
    int FocusedRow() const;
    QTableView* Grid() const { return grid_; }
    TGridDataModel* Model() const { return model_; }

    // Clicks a check-box cell: Edit, the other value, Post. Does nothing in a read-only column.
    void ToggleCheckBox(int row, TGridColumn& column);
    // Whether the check box of a row is shown locked (TGridColumn::Locked).
    bool CellLocked(int row, const TGridColumn& column) const;
    // The focused cell is a check box the user may change: Enter marks it instead of moving on.
    bool TakesEnter() const;

    // A header click sorts the rows in memory (on by default); off where the click orders the
    // dataset itself.
    bool SortingInMemory() const { return sortingInMemory_; }
    void SetSortingInMemory(bool on);

    std::function<void(TGridCustomDrawCell& cell)> OnCustomDrawCell;

signals:
    void DblClick();
    // Before the view turns the column's sort order.
    void ColumnHeaderClick(tavro::ui::TGridColumn* column);

protected:
    virtual bool ColumnShown(const TGridColumn& column) const { return column.Visible; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Delegate;
    class Footer;
    class Table;
    void headerClicked(int section);
    void cellClicked(const QModelIndex& index);
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers);
    void focusRow(int row);
    void applySortIndicator();
    void applySort();
    void loadShownRows();
    void scheduleLoadShownRows();
    void scheduleCount();
    bool needsEveryRow() const;
    QString footerText(const TGridColumn& column, bool readRows);
    TGridCellCanvas cellCanvas(int row, const TGridColumn& column, const QRect& rect, bool& done);

    std::vector<std::unique_ptr<TGridColumn>> columns_;
    TGridDataModel* model_;
    QTableView* grid_;
    Footer* footer_;
    TGridCursorLink* link_;
    TGridStyleSheet styles_;
    bool editing_ = true;
    bool footerVisible_ = false;
    bool autoWidth_ = false;
    bool sortingInMemory_ = true;
    bool countPending_ = false;
    bool loadPending_ = false;
};

struct TGridBand {
    QString Caption;
    int Width = 0;
    bool Visible = true;
};

// A table view whose columns sit in bands; a column of a hidden band is not shown.
class TGridBandedTableView : public TGridTableView {
    Q_OBJECT
public:
    using TGridTableView::TGridTableView;
    std::vector<TGridBand> Bands;

protected:
    bool ColumnShown(const TGridColumn& column) const override;
};

} // namespace tavro::ui
