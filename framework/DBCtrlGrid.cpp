/*
 * Shows several records of a dataset at once, one per row, with a single set of data-aware editors
 * that stands on the current record's row. The other rows hold read-only copies filled from
 * records_, a cache of texts that readRecords() takes while the dataset is browsing. Notices from
 * the data source lead to refresh(), which places editors, copies, scroll bar and tab order around
 * top_, the first record shown. Focus, mouse and keys on a copy go through moveTo(), which changes
 * the dataset's record and lets the editors take the copy's place. The flags reading_, refreshing_
 * and moving_ stop these paths from re-entering one another.
 */
#include "DBCtrlGrid.h"

#include "TDataSet.h"
#include "TDataSource.h"
#include "TField.h"
#include "db_controls.h"
#include "si_lang.h"
#include "ui_handlers.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace tavro::framework {

using data::TDataSet;
using data::TDataSetState;

namespace {
constexpr int kMargin = 2;  // left of the first control
constexpr int kSpacing = 2; // between controls
} // namespace

TDBCtrlGrid::TDBCtrlGrid(QWidget* parent) : QWidget(parent) {
    viewport_ = new QWidget(this);
    viewport_->setObjectName(QStringLiteral("Rows"));
    viewport_->setAutoFillBackground(true);
    QPalette p = viewport_->palette();
    // This darker colour shows through as the line between rows, since each frame is one pixel
    // shorter than its row.
    p.setColor(QPalette::Window, p.color(QPalette::Mid));
    viewport_->setPalette(p);
    scrollBar_ = new QScrollBar(Qt::Vertical, this);
    scrollBar_->setObjectName(QStringLiteral("ScrollBar"));
    scrollBar_->setAccessibleName(
        i18n::ModuleText({QStringLiteral("Linhas"), QStringLiteral("Filas"), QStringLiteral("Rows")}));
    scrollBar_->setFocusPolicy(Qt::NoFocus);
    ui::connectHandler(scrollBar_, &QScrollBar::valueChanged, this, [this](int top) { scrolled(top); });
    rebuildRows();
}

TDBCtrlGrid::~TDBCtrlGrid() {
    // The handlers use this class's members, so they are cut off before those members are
    // destroyed, not later in the QObject destructor.
    for (const auto& c : connections_)
        disconnect(c);
}

// ------------------------------------------------------------------------------ set-up

void TDBCtrlGrid::SetDataSource(data::TDataSource* source) {
    // The old source's connections go first; otherwise its notices would still redraw the grid,
    // and setting the same source twice would run each handler twice.
    for (const auto& c : connections_)
        disconnect(c);
    connections_.clear();
    source_ = source;
    if (source) {
        using data::TDataSource;
        // For notices that may have changed the records: reads the texts again, then redraws.
        // readRecords() itself moves the dataset and so causes notices; reading_ makes both
        // handlers ignore them, which prevents endless recursion.
        const auto reread = [this] {
            if (reading_)
                return;
            readRecords();
            refresh();
        };
        // For moves and changes within the current record: the cached texts of the other rows
        // still hold, so a redraw is enough.
        const auto follow = [this] {
            if (!reading_)
                refresh();
        };
        connections_.push_back(connect(source, &TDataSource::activeChanged, this, ui::guard(reread)));
        connections_.push_back(connect(source, &TDataSource::dataChanged, this, ui::guard(reread)));
        connections_.push_back(connect(source, &TDataSource::recordChanged, this, ui::guard(follow)));
        // Back to browsing after a post, a cancel or a delete: the records changed (the data notice
        // that says so comes later, and a copy must not go on showing a record that went away).
        connections_.push_back(connect(source, &TDataSource::stateChanged, this, ui::guard(reread)));
        connections_.push_back(connect(source, &TDataSource::scrolled, this, ui::guard(follow)));
    }
    readRecords();
    refresh();
}

void TDBCtrlGrid::SetRowCount(int rows) {
    // At least one row is kept, because refresh() gives the editors a row to stand on even when
    // there is no record.
    rowCount_ = std::max(1, rows);
    rebuildRows();
}

void TDBCtrlGrid::SetRowHeight(int height) {
    rowHeight_ = std::max(8, height);
    rebuildRows();
}

void TDBCtrlGrid::AddControl(ui::TDBComboBox* editor, const QString& caption) {
    addColumn(editor, editor->DataField(), caption, true);
}

void TDBCtrlGrid::AddControl(ui::TDBEdit* editor, const QString& caption) {
    addColumn(editor, editor->DataField(), caption, false);
}

void TDBCtrlGrid::addColumn(QWidget* editor, const QString& fieldName, const QString& caption,
                            bool comboBox) {
    // Each control starts where the previous one ends plus the spacing: with two controls 100
    // wide, the first is at 2 and the second at 2 + 100 + 2 = 104.
    const int left = columns_.empty() ? kMargin : columns_.back().left + columns_.back().width + kSpacing;
    // Equal minimum and maximum widths mean that the editor was given a fixed width, which is
    // kept; otherwise its size hint decides.
    const int width =
        editor->minimumWidth() == editor->maximumWidth() ? editor->width() : editor->sizeHint().width();
    // setParent() hides the editor. The refresh() at the end of rebuildRows() shows it again, on
    // the current row.
    editor->setParent(viewport_);
    editor->installEventFilter(this);
    columns_.push_back({editor, fieldName, caption, comboBox, left, width});
    rebuildRows();
    updateGeometry();
}

int TDBCtrlGrid::ControlLeft(int column) const {
    return column >= 0 && column < ControlCount() ? columns_[static_cast<size_t>(column)].left : 0;
}

QSize TDBCtrlGrid::sizeHint() const {
    // Two controls 100 wide end at 204, so the rows need 206 with the right margin, before the
    // scroll bar is added.
    const int right = columns_.empty() ? 0 : columns_.back().left + columns_.back().width + kMargin;
    return {right + scrollBar_->sizeHint().width(), rowCount_ * rowHeight_};
}

void TDBCtrlGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int bar = scrollBar_->sizeHint().width();
    viewport_->setGeometry(0, 0, std::max(0, width() - bar), height());
    scrollBar_->setGeometry(width() - bar, 0, bar, height());
    refresh();
}

// The rows' frames and copies, made again whenever the number of rows or of controls changes.
void TDBCtrlGrid::rebuildRows() {
    // Copies and frames are both children of viewport_, so each is deleted by itself. They go at
    // once, so this must not run from inside an event of one of the copies.
    for (Row& row : rows_) {
        for (QWidget* copy : row.copies)
            delete copy;
        delete row.frame;
    }
    rows_.clear();
    for (int r = 0; r < rowCount_; ++r) {
        Row row;
        row.frame = new QFrame(viewport_);
        row.frame->setObjectName(QStringLiteral("Linha%1").arg(r + 1));
        row.frame->setAutoFillBackground(true);
        // Keeps the frame behind the copies and editors, which are its siblings and not its
        // children.
        row.frame->lower();
        for (const Column& column : columns_) {
            QWidget* copy = nullptr;
            if (column.comboBox) {
                auto* combo = new QComboBox(viewport_);
                combo->setEditable(false);
                copy = combo;
            } else {
                auto* edit = new QLineEdit(viewport_);
                edit->setReadOnly(true);
                // The cast holds because a column without the combo box flag comes from the
                // TDBEdit overload of AddControl().
                edit->setMaxLength(static_cast<QLineEdit*>(column.editor)->maxLength());
                copy = edit;
            }
            copy->setObjectName(column.editor->objectName() + u'_' + QString::number(r + 1));
            copy->setFont(column.editor->font());
            copy->setPalette(column.editor->palette());
            copy->setCursor(column.editor->cursor());
            copy->setFocusPolicy(column.editor->focusPolicy());
            copy->installEventFilter(this);
            copy->hide();
            row.copies.push_back(copy);
        }
        rows_.push_back(std::move(row));
    }
    readRecords();
    refresh();
}

// ------------------------------------------------------------------------------ records

data::TDataSet* TDBCtrlGrid::dataSet() const {
    return source_ ? source_->DataSet() : nullptr;
}

// Turns the dataset's record number, which counts from 1, into an index from 0; -1 means no
// current record. Inserting is tested before IsEmpty(), so that the first record being typed into
// an empty dataset still has a row.
int TDBCtrlGrid::currentRecord() const {
    const TDataSet* ds = dataSet();
    if (!ds || !ds->Active())
        return -1;
    if (ds->State() == TDataSetState::dsInsert)
        return ds->RecNo() - 1;
    return ds->IsEmpty() ? -1 : ds->RecNo() - 1;
}

int TDBCtrlGrid::RecordCount() const {
    const TDataSet* ds = dataSet();
    if (!ds || !ds->Active())
        return 0;
    const int inserted = ds->State() == TDataSetState::dsInsert ? 1 : 0;
    // records_ is not read again during an insert, so the new row is added here: 5 records read
    // and one being inserted give 6. The maximum keeps the current record inside the count when it
    // lies beyond what was read.
    return std::max(static_cast<int>(records_.size()) + inserted, currentRecord() + 1);
}

int TDBCtrlGrid::CurrentRow() const {
    const int current = currentRecord();
    // With top_ at 3, record 5 stands on row 2. After top_ has changed and before refresh() has
    // run, the result can lie outside the rows shown.
    return current < 0 ? -1 : current - top_;
}

QString TDBCtrlGrid::text(int record, const Column& column) const {
    const TDataSet* ds = dataSet();
    const int current = currentRecord();
    // The current record is read from the live fields, so that it includes what is being typed;
    // the other records come from the cache.
    if (ds && record == current) {
        const data::TField* field = ds->FindField(column.fieldName);
        if (!field)
            return {};
        return column.comboBox ? field->AsString().trimmed() : field->DisplayText();
    }
    int index = record;
    // Example: with a record being inserted at index 2, row record 3 is the one cached at index 2,
    // while records 0 and 1 keep their index.
    if (ds && ds->State() == TDataSetState::dsInsert && record > current)
        --index; // the records after the one being inserted stand one row lower
    if (index < 0 || index >= static_cast<int>(records_.size()))
        return {};
    // The column's index is its distance from the start of the vector, so callers must pass a
    // reference to an element of columns_, not to a copy of one.
    const auto c = static_cast<size_t>(&column - columns_.data());
    return records_[static_cast<size_t>(index)][c];
}

// Reads the texts of every record, moving through the dataset without telling its controls and
// without its scroll events, and back to the record (and Bof/Eof) it stood on. Only a browsing
// dataset is read: while a record is edited or inserted, the others are as read before.
void TDBCtrlGrid::readRecords() {
    TDataSet* ds = dataSet();
    if (!ds || !ds->Active()) {
        records_.clear();
        return;
    }
    if (ds->State() != TDataSetState::dsBrowse || ds->ControlsDisabled())
        return;
    // Stays set until the function returns, and so also covers the notices that the moves and
    // EnableControls() in restore() may cause.
    QScopedValueRollback reading(reading_, true);
    std::vector<std::vector<QString>> records;
    const int home = ds->RecNo();
    const bool bof = ds->Bof();
    const bool eof = ds->Eof();
    // The two event handlers are taken out for the duration of the loop and put back by restore(),
    // after its last move.
    auto beforeScroll = std::exchange(ds->BeforeScroll, nullptr);
    auto afterScroll = std::exchange(ds->AfterScroll, nullptr);
    ds->DisableControls();
    const auto restore = [&] {
        // Going to a record by number does not bring back Eof or Bof, so a step past the end or
        // before the start sets the flag again. A position of 0 means there is no record to return
        // to.
        if (home > 0 && ds->Active()) {
            ds->SetRecNo(home);
            if (eof)
                ds->MoveBy(1);
            else if (bof)
                ds->MoveBy(-1);
        }
        ds->BeforeScroll = std::move(beforeScroll);
        ds->AfterScroll = std::move(afterScroll);
        ds->EnableControls(); // a data change the panel has just read
    };
    try {
        // Goes on until the dataset no longer lands on the number asked for: with 3 records,
        // asking for 4 leaves another RecNo() and ends the loop. The total is thus not needed
        // beforehand.
        for (int recNo = 1;; ++recNo) {
            ds->SetRecNo(recNo);
            if (ds->RecNo() != recNo)
                break;
            std::vector<QString> texts;
            for (const Column& column : columns_) {
                const data::TField* field = ds->FindField(column.fieldName);
                texts.push_back(!field            ? QString()
                                : column.comboBox ? field->AsString().trimmed()
                                                  : field->DisplayText());
            }
            records.push_back(std::move(texts));
        }
    } catch (...) {
        // The position, the event handlers and the controls are put back on failure too. records_
        // has not been touched yet and keeps the texts of the previous reading.
        restore();
        throw;
    }
    restore();
    records_ = std::move(records);
}

// ------------------------------------------------------------------------------ showing

QString TDBCtrlGrid::accessibleName(const Column& column, int record) const {
    // Numbers the record and not the row, so the name stays with the record while scrolling:
    // record index 7 is announced with 8 after the caption.
    return QStringLiteral("%1 %2").arg(column.caption).arg(record + 1);
}

void TDBCtrlGrid::showCopy(QWidget* copy, const Column& column, const QString& value) const {
    if (column.comboBox) {
        auto* combo = static_cast<QComboBox*>(copy);
        const auto* editor = static_cast<const QComboBox*>(column.editor);
        // The items are compared first and the list is filled again only when it differs, as this
        // runs for each visible copy on each refresh. A value without an item gives index -1,
        // which leaves the copy blank.
        bool same = combo->count() == editor->count();
        for (int i = 0; same && i < editor->count(); ++i)
            same = combo->itemText(i) == editor->itemText(i) && combo->itemData(i) == editor->itemData(i);
        if (!same) {
            combo->clear();
            for (int i = 0; i < editor->count(); ++i)
                combo->addItem(editor->itemText(i), editor->itemData(i));
        }
        // The field holds the item's value; the copy shows its caption.
        combo->setCurrentIndex(combo->findData(value));
    } else {
        auto* edit = static_cast<QLineEdit*>(copy);
        edit->setText(value);
        // Shows the start of a text that is too long for the box; setText() leaves the cursor at
        // the end.
        edit->setCursorPosition(0);
    }
}

// Places the rows: the current record in view, the data-aware controls on its row, copies with
// their records' values on the others, the scroll bar over the records, the tab order row by row.
void TDBCtrlGrid::refresh() {
    if (rows_.empty())
        return;
    // Tells scrolled() to do nothing if it is reached while the rows are being placed.
    QScopedValueRollback refreshing(refreshing_, true);
    const int count = RecordCount();
    const int current = currentRecord();
    // Scrolls just far enough to show the current record: with 5 rows, top_ 0 and current 7, top_
    // becomes 7 - 5 + 1 = 3.
    if (current >= 0) {
        if (current < top_)
            top_ = current;
        else if (current >= top_ + rowCount_)
            top_ = current - rowCount_ + 1;
    }
    // Avoids blank rows at the end while there are records to fill them: with 6 records and 5
    // rows, top_ is at most 1. With fewer records than rows it is 0.
    top_ = std::clamp(top_, 0, std::max(0, count - rowCount_));
    {
        // Setting the range or the value would otherwise report a change and come back through
        // scrolled().
        const QSignalBlocker blocker(scrollBar_);
        scrollBar_->setRange(0, std::max(0, count - rowCount_));
        scrollBar_->setPageStep(rowCount_);
        scrollBar_->setValue(top_);
        scrollBar_->setEnabled(count > rowCount_);
    }
    // Without a current record the editors stand on the first row.
    const int currentRow = current < 0 ? 0 : current - top_;
    const int width = viewport_->width();
    for (int r = 0; r < rowCount_; ++r) {
        Row& row = rows_[static_cast<size_t>(r)];
        const int record = top_ + r;
        row.frame->setGeometry(0, r * rowHeight_, width, rowHeight_ - 1);
        QPalette p = row.frame->palette();
        p.setColor(QPalette::Window,
                   r == currentRow ? palette().color(QPalette::Base) : palette().color(QPalette::Window));
        row.frame->setPalette(p);
        for (size_t c = 0; c < columns_.size(); ++c) {
            const Column& column = columns_[c];
            QWidget* copy = row.copies[c];
            // The control is centred in its row: with a row height of 24 and a hint of 20, the
            // control in row 1 starts at 24 + 2 = 26.
            const int h = std::min(rowHeight_ - 2, column.editor->sizeHint().height());
            const QRect place(column.left, r * rowHeight_ + (rowHeight_ - h) / 2, column.width, h);
            copy->setGeometry(place);
            // The copy on this row is left visible until its focus has been handed over below;
            // hiding a focused widget makes Qt pass the focus on by itself.
            if (r == currentRow) {
                column.editor->setGeometry(place);
                column.editor->show();
                column.editor->raise();
                column.editor->setAccessibleName(accessibleName(column, std::max(0, current)));
            } else if (record < count) {
                showCopy(copy, column, text(record, column));
                copy->setAccessibleName(accessibleName(column, record));
                copy->show();
            } else {
                if (copy->hasFocus()) // never leaves the focus to wander along the copies
                    column.editor->setFocus(Qt::OtherFocusReason);
                copy->hide();
            }
        }
    }
    // The copy that has just taken the focus hands it to the data-aware control in its place.
    const std::vector<QWidget*>& hidden = rows_[static_cast<size_t>(currentRow)].copies;
    // Asks the window and not the application, so the focus is also handed over while the window
    // is inactive.
    QWidget* focus = window()->focusWidget();
    for (size_t c = 0; c < columns_.size(); ++c)
        if (focus == hidden[c])
            columns_[c].editor->setFocus(reason_);
    for (QWidget* copy : hidden)
        copy->hide();
    // Tab goes through the rows in order: each copy, and the data-aware control after the hidden
    // copy of the current row.
    QWidget* previous = nullptr;
    // Hidden copies stay in the chain, where Tab skips them, so the order needs no special case
    // for the current row beyond adding its editors.
    for (int r = 0; r < rowCount_; ++r) {
        for (size_t c = 0; c < columns_.size(); ++c) {
            QWidget* copy = rows_[static_cast<size_t>(r)].copies[c];
            if (previous)
                setTabOrder(previous, copy);
            previous = copy;
            if (r == currentRow) {
                setTabOrder(previous, columns_[c].editor);
                previous = columns_[c].editor;
            }
        }
    }
}

// ------------------------------------------------------------------------------ moving

bool TDBCtrlGrid::moveTo(int record, Qt::FocusReason reason) {
    TDataSet* ds = dataSet();
    // A post or a move below can bring the focus onto a copy and so call this again; moving_ turns
    // such a nested call away.
    if (!ds || !ds->Active() || moving_)
        return false;
    QScopedValueRollback moving(moving_, true);
    // refresh() may run from a data notice during the move, so the focus reason is kept in a
    // member for it to use.
    QScopedValueRollback focusReason(reason_, reason);
    const int current = currentRecord();
    if (record != current) {
        // The row being typed is posted, or dropped when nothing was typed into it: the records
        // after it move up one row.
        const bool inserting = ds->State() == TDataSetState::dsInsert;
        const int before = RecordCount();
        ds->CheckBrowseMode();
        // Example: an untouched new row at index 2 among 5 records makes 6. Going to index 4 drops
        // it, the count falls to 5 and the record wanted is now at index 3. If the row was posted,
        // the count stays at 6 and so does the target.
        if (inserting && RecordCount() < before && record > current)
            --record;
        // Checked after the post, since that can change the number of records.
        if (record < 0 || record >= RecordCount())
            return false;
        ds->SetRecNo(record + 1);
    }
    refresh();
    // Compares again instead of assuming success, as the dataset may have ended up on another
    // record.
    return currentRecord() == record;
}

void TDBCtrlGrid::scrolled(int top) {
    if (refreshing_)
        return;
    top_ = top;
    const int current = currentRecord();
    try {
        // The current record follows the scroll to the nearest visible row: with 5 rows and top_
        // 10, current 3 moves to 10 and current 20 moves to 14. Otherwise refresh() would scroll
        // straight back to it.
        if (current >= 0 && (current < top_ || current >= top_ + rowCount_))
            moveTo(std::clamp(current, top_, top_ + rowCount_ - 1), Qt::OtherFocusReason);
    } catch (...) {
        refresh(); // back to the record that stayed current
        throw;
    }
    refresh();
}

void TDBCtrlGrid::wheelEvent(QWheelEvent* event) {
    // The scroll bar turns the wheel into a new value, which arrives in scrolled() like a drag of
    // the bar.
    QApplication::sendEvent(scrollBar_, event);
}

// ------------------------------------------------------------------------------ events

bool TDBCtrlGrid::eventFilter(QObject* watched, QEvent* event) {
    // The wheel over an editor scrolls the rows. Left to a combo box, it would change the value of
    // the current record.
    if (event->type() == QEvent::Wheel) {
        for (const Column& column : columns_)
            if (watched == column.editor) {
                QApplication::sendEvent(scrollBar_, event);
                return true;
            }
    }
    for (size_t c = 0; c < columns_.size(); ++c)
        if (watched == columns_[c].editor)
            return editorKey(static_cast<int>(c), event) || QWidget::eventFilter(watched, event);
    // (while the rows are being made, the last one is not among them yet)
    for (size_t r = 0; r < rows_.size(); ++r)
        for (size_t c = 0; c < rows_[r].copies.size(); ++c)
            if (watched == rows_[r].copies[c])
                return copyEvent(static_cast<int>(r), static_cast<int>(c), event) ||
                       QWidget::eventFilter(watched, event);
    return QWidget::eventFilter(watched, event);
}

// A copy is only a picture of its record: what reaches it makes its record current and goes on to
// the data-aware control standing in its place.
bool TDBCtrlGrid::copyEvent(int row, int column, QEvent* event) {
    QWidget* editor = columns_[static_cast<size_t>(column)].editor;
    bool handled = false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The refresh() inside moveTo() finds the focus on this copy and gives it to the editor.
        // The copy still handles its own event, hence the false.
        ui::guarded([&] { moveTo(top_ + row, reason); });
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        ui::guarded([&] {
            // A press or double click selects the record first; a release moves nothing and is
            // passed on just to complete the press.
            if (event->type() != QEvent::MouseButtonRelease && !moveTo(top_ + row, Qt::MouseFocusReason))
                return;
            // The record may have ended up on another row, for example when an empty new row above
            // it was dropped. The editor is then not under the pointer, so the event is not passed
            // on.
            if (CurrentRow() != row && !(CurrentRow() < 0 && row == 0))
                return;
            if (event->type() == QEvent::MouseButtonPress && (editor->focusPolicy() & Qt::ClickFocus))
                editor->setFocus(Qt::MouseFocusReason);
            // The local position can be reused unchanged, because refresh() gives the copy and the
            // editor of a row the same geometry.
            QMouseEvent forwarded(mouse->type(), mouse->position(), mouse->scenePosition(),
                                  mouse->globalPosition(), mouse->button(), mouse->buttons(),
                                  mouse->modifiers(), mouse->pointingDevice());
            QApplication::sendEvent(editor, &forwarded);
        });
        // Set even when the move failed, so that a copy does not react by itself, for instance by
        // opening its own list.
        handled = true;
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        ui::guarded([&] {
            // The key is typed into the editor only once the copy's record is current; otherwise
            // it would change a different record.
            if (!moveTo(top_ + row, Qt::OtherFocusReason))
                return;
            QKeyEvent forwarded(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                                static_cast<quint16>(key->count()));
            QApplication::sendEvent(editor, &forwarded);
        });
        handled = true;
        break;
    }
    case QEvent::Wheel:
        QApplication::sendEvent(scrollBar_, event);
        handled = true;
        break;
    default:
        break;
    }
    return handled;
}

// Tab past the last row shown goes on to the next record, Shift+Tab before the first to the
// previous one.
bool TDBCtrlGrid::editorKey(int column, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier, so both are
    // accepted.
    const bool backwards = key->key() == Qt::Key_Backtab ||
                           (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    const bool forwards = key->key() == Qt::Key_Tab && !backwards;
    const int current = currentRecord();
    const int last = ControlCount() - 1;
    int target = -1;
    // With 5 rows, top_ 0 and 8 records, Tab in the last control of record 4 goes to record 5, and
    // refresh() scrolls by one. Inside the rows shown, target stays -1 and the normal tab order
    // does the work.
    if (forwards && column == last && CurrentRow() == rowCount_ - 1 && current + 1 < RecordCount())
        target = current + 1;
    else if (backwards && column == 0 && CurrentRow() == 0 && current > 0)
        target = current - 1;
    if (target < 0)
        return false;
    ui::guarded([&] {
        const auto reason = forwards ? Qt::TabFocusReason : Qt::BacktabFocusReason;
        // Forwards continues in the first control of the new record, backwards in the last one.
        // After a failed move the focus stays where it is.
        if (moveTo(target, reason))
            columns_[static_cast<size_t>(forwards ? 0 : last)].editor->setFocus(reason);
    });
    // The key is consumed even if the move failed, so that Tab does not carry the focus away from
    // the record.
    return true;
}

QWidget* TDBCtrlGrid::Control(int row, int column) const {
    if (row < 0 || row >= rowCount_ || column < 0 || column >= ControlCount())
        return nullptr;
    // Gives what is visible at that place: the editor on the current row, or on row 0 when there
    // is no current record, a copy on the other rows, and null on a row past the last record.
    const int current = CurrentRow();
    if (row == current || (current < 0 && row == 0))
        return columns_[static_cast<size_t>(column)].editor;
    if (top_ + row >= RecordCount())
        return nullptr;
    return rows_[static_cast<size_t>(row)].copies[static_cast<size_t>(column)];
}

} // namespace tavro::framework
