#pragma once
// TDBCtrlGrid: a panel of repeating rows over the records of a dataset. Every visible row holds the
// same controls, left to right. The row of the current record holds the data-aware controls
// themselves, so that record is edited in place with all their handlers; every other row holds
// copies that show its record's values. A click, a key or the focus (Tab, Shift+Tab) reaching a copy
// makes that copy's record current and hands the event on to the data-aware control, which now
// stands where the copy stood. A record being inserted shows in its place at once.
//
// When the dataset has more records than rows, the scroll bar (or the mouse wheel) moves through
// them; the current record is always in view (scrolling it out of view moves to the nearest record
// shown), and Tab on the last control of the last row, or Shift+Tab on the first control of the
// first row, goes on to the next or previous record.
//
//     DBCtrlGrid1 = new TDBCtrlGrid(this);
//     DBCtrlGrid1->SetRowCount(8);
//     DBCtrlGrid1->SetRowHeight(29);
//     DBCtrlGrid1->SetDataSource(DS_Criterio);
//     DBCtrlGrid1->AddControl(DBComboBox3, QStringLiteral("Conector")); // bound to DS_Criterio
//     DBCtrlGrid1->AddControl(DBEdit1, QStringLiteral("Valor"));
//
// Names: each control of record n (counted from 1) has the accessible name "<caption> n"
// ("Conector 3"); the data-aware controls keep their object names and the copies on visible
// row r (counted from 1) are named after them with "_r" ("DBComboBox3_2").
//
// The panel reads every record of its dataset to show them: it is meant for small in-memory tables
// such as the criterion rows of the filter dialog.

#include <QPointer>
#include <QWidget>

#include <vector>

class QFrame;
class QScrollBar;

namespace tavro::data {
class TDataSet;
class TDataSource;
} // namespace tavro::data

namespace tavro::ui {
class TDBComboBox;
class TDBEdit;
} // namespace tavro::ui

namespace tavro::framework {

class TDBCtrlGrid : public QWidget {
    Q_OBJECT
public:
    explicit TDBCtrlGrid(QWidget* parent = nullptr);
    ~TDBCtrlGrid() override;

    void SetDataSource(data::TDataSource* source);
    data::TDataSource* DataSource() const { return source_; }

    // Rows shown at once, and the height of each in pixels.
    int RowCount() const { return rowCount_; }
    void SetRowCount(int rows);
    int RowHeight() const { return rowHeight_; }
    void SetRowHeight(int height);

    // Adds a control to the right of those added before; the control is bound to a field of this
    // panel's data source and moves into the panel. `caption` names it for assistive technology.
    void AddControl(ui::TDBComboBox* editor, const QString& caption);
    void AddControl(ui::TDBEdit* editor, const QString& caption);
    int ControlCount() const { return static_cast<int>(columns_.size()); }
    // The left edge of a control in the panel (for captions above it).
    int ControlLeft(int column) const;

    // The control of a visible row (from 0) and column: the data-aware control on the current
    // record's row (the first row when there is no record), a copy on the others, none on rows past
    // the last record.
    QWidget* Control(int row, int column) const;
    // The record (from 0) shown on the first visible row.
    int TopRecord() const { return top_; }
    // The records shown, the one being inserted included.
    int RecordCount() const;
    // The visible row of the current record (from 0), -1 when there is no record.
    int CurrentRow() const;
    QScrollBar* ScrollBar() const { return scrollBar_; }

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Column {
        QWidget* editor;
        QString fieldName;
        QString caption;
        bool comboBox;
        int left;
        int width;
    };
    struct Row {
        QFrame* frame;
        std::vector<QWidget*> copies;
    };

    void addColumn(QWidget* editor, const QString& fieldName, const QString& caption, bool comboBox);
    void rebuildRows();
    data::TDataSet* dataSet() const;
    int currentRecord() const;
    // The text a record shows for a column: the current record's from its fields, the others' as
    // read when the dataset was last browsing.
    QString text(int record, const Column& column) const;
    void readRecords();
    void refresh();
    void showCopy(QWidget* copy, const Column& column, const QString& value) const;
    // Makes a record current (a row being inserted is posted, or dropped when nothing was typed);
    // true when it is.
    bool moveTo(int record, Qt::FocusReason reason);
    void scrolled(int top);
    bool copyEvent(int row, int column, QEvent* event);
    bool editorKey(int column, QEvent* event);
    QString accessibleName(const Column& column, int record) const;

    QPointer<data::TDataSource> source_;
    std::vector<QMetaObject::Connection> connections_;
    QWidget* viewport_;
    QScrollBar* scrollBar_;
    std::vector<Column> columns_;
    std::vector<Row> rows_;
    // The columns' texts of every record, as read while the dataset was browsing.
    std::vector<std::vector<QString>> records_;
    int rowCount_ = 8;
    int rowHeight_ = 29;
    int top_ = 0;
    bool reading_ = false;
    bool moving_ = false;
    bool refreshing_ = false;
    Qt::FocusReason reason_ = Qt::OtherFocusReason;
};

} // namespace tavro::framework
