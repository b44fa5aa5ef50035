#include "grid_table_view.h"

#include "TDataSet.h"
#include "TField.h"
#include "format_settings.h"
#include "number_format.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace tavro::ui {

using data::TDataSet;

TGridStyleSheet TGridStyleSheet::WindowsStandard() {
    TGridStyleSheet s;
    s.font = QFont(QStringLiteral("Verdana"), 8);
    s.content = Qt::white;
    s.contentText = Qt::black;
    s.contentEven = QColor(241, 240, 237);
    s.contentOdd = Qt::white;
    s.selection = QColor(10, 36, 106);
    s.selectionText = Qt::white;
    s.header = QColor(222, 222, 188);
    s.footer = QColor(212, 208, 200);
    s.indicator = QColor(212, 208, 200);
    return s;
}

QString TGridCustomDrawCell::DisplayText(const TGridColumn& column) const {
    return View.DisplayText(Row, column);
}

QString TGridCustomDrawCell::DisplayText(int columnIndex) const {
    return View.DisplayText(Row, View.Columns(columnIndex));
}

namespace {

// A cell's text on one line, cut with an ellipsis when it does not fit. The text is laid out once:
// drawn as laid out when it fits (nearly always), elided and drawn anew when it does not.
void drawCellText(QPainter& painter, const QRect& rect, Qt::Alignment alignment, const QString& text) {
    if (text.isEmpty())
        return;
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::NoWrap);
    QTextLayout layout(text, painter.font(), painter.device());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(rect.width());
    layout.endLayout();
    if (line.naturalTextWidth() > rect.width()) {
        painter.drawText(rect, static_cast<int>(alignment),
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
        return;
    }
    qreal top = rect.top();
    if (alignment & Qt::AlignVCenter)
        top += (rect.height() - line.height()) / 2;
    else if (alignment & Qt::AlignBottom)
        top += rect.height() - line.height();
    line.draw(&painter, QPointF(rect.left(), top));
}

} // namespace

// Paints each cell in the style sheet's colours after the custom-draw handler had its say.
class TGridTableView::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TGridTableView& view) : QStyledItemDelegate(view.grid_), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() >= view_.ColumnCount())
            return;
        const TGridColumn& column = view_.Columns(index.column());
        // A row counted but not read yet is read before the next paint.
        if (!view_.model_->isLoaded(index.row()))
            view_.scheduleLoadShownRows();
        const TGridCellCanvas canvas = view_.cellCanvas(index.row(), column, option.rect, drawn_);
        painter->save();
        painter->fillRect(option.rect, canvas.Background);
        if (!drawn_) {
            if (column.CheckBox) {
                QStyleOptionButton box;
                box.palette = option.palette;
                // A locked box is drawn greyed, as a disabled one.
                const bool locked = view_.model_->cellLocked(index.row(), index.column());
                if (locked)
                    box.palette.setCurrentColorGroup(QPalette::Disabled);
                box.state = (locked ? QStyle::State_ReadOnly : QStyle::State_Enabled) |
                            (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On
                                                                                   : QStyle::State_Off);
                const int side = QApplication::style()->pixelMetric(QStyle::PM_IndicatorWidth);
                box.rect = QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2,
                                 side, side);
                QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
            } else {
                painter->setFont(canvas.Font);
                painter->setPen(canvas.TextColor);
                drawCellText(*painter, option.rect.adjusted(2, 0, -2, 0), column.Alignment,
                             view_.DisplayText(index.row(), column));
            }
        }
        painter->restore();
    }

    // A text cut to its cell shows in full in a tool tip; a cell with a tool tip of its own (a
    // locked check box) keeps it.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid() || index.column() >= view_.ColumnCount() ||
            !index.data(Qt::ToolTipRole).toString().isEmpty())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const TGridColumn& column = view_.Columns(index.column());
        const QString text = column.CheckBox ? QString() : view_.DisplayText(index.row(), column);
        const int room = option.rect.width() - 4;
        const QFontMetrics metrics(view_.CellCanvas(index.row(), column, option.rect).Font);
        if (text.isEmpty() || metrics.elidedText(text, Qt::ElideRight, room) == text) {
            QToolTip::hideText();
            event->ignore();
            return false;
        }
        QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
        return true;
    }

private:
    TGridTableView& view_;
    mutable bool drawn_ = false;
};

// The table itself: Tab and Shift+Tab move from cell to cell and never leave it (an empty grid
// keeps the focus too); Ctrl+Tab and Ctrl+Shift+Tab leave it for the next or previous control.
class TGridTableView::Table : public QTableView {
public:
    using QTableView::QTableView;

    // The focus to the next (or previous) control of the window, past the cells.
    void leave(bool next) { QWidget::focusNextPrevChild(next); }
    // The scroll bars span the rows at once, not after the next layout: rows counted just now are
    // reached by a scroll that follows at once.
    void spanRows() { updateGeometries(); }

protected:
    bool focusNextPrevChild(bool next) override {
        // A grid hidden with the focus hands it on as any control does.
        if (!isVisible())
            return QTableView::focusNextPrevChild(next);
        QKeyEvent key(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, Qt::NoModifier);
        keyPressEvent(&key);
        return true;
    }
};

// Draws a header section with its borders in the shade of its button colour, as a style sheet that
// sets the sections' background does (the style shades them from the window colour otherwise); the
// area past the last section keeps the window colour.
namespace {
class HeaderStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_HeaderSection) {
            if (const auto* header = qstyleoption_cast<const QStyleOptionHeaderV2*>(option))
                return drawSection(QStyleOptionHeaderV2(*header), painter, widget);
            if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option))
                return drawSection(QStyleOptionHeader(*header), painter, widget); // the corner
        }
        // A title wider than its column ends in an ellipsis rather than being cut on both sides
        // (its tool tip shows it whole).
        if (element == CE_HeaderLabel)
            if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option)) {
                QStyleOptionHeader label(*header);
                // Measured in the font it is drawn in: bold for a section of the current row.
                QFont font = widget ? widget->font() : painter->font();
                font.setBold(font.bold() || (label.state & State_On));
                label.text = QFontMetrics(font).elidedText(label.text, Qt::ElideRight, label.rect.width());
                return QProxyStyle::drawControl(element, &label, painter, widget);
            }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

private:
    template <class Option> void drawSection(Option section, QPainter* painter, const QWidget* widget) const {
        section.palette.setBrush(QPalette::Window, section.palette.button());
        QProxyStyle::drawControl(CE_HeaderSection, &section, painter, widget);
    }
};
} // namespace

// The footer row: one cell under each shown column, with the column's total.
class TGridTableView::Footer : public QWidget {
public:
    explicit Footer(TGridTableView& view) : QWidget(&view), view_(view) {}
    QSize sizeHint() const override { return {0, fontMetrics().height() + 6}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), view_.styles_.footer);
        painter.setFont(view_.styles_.font);
        painter.setPen(view_.styles_.contentText);
        QHeaderView* header = view_.grid_->horizontalHeader();
        const int offset =
            view_.grid_->verticalHeader()->isVisible() ? view_.grid_->verticalHeader()->width() : 0;
        for (int i = 0; i < view_.ColumnCount(); ++i) {
            TGridColumn& column = view_.Columns(i);
            if (header->isSectionHidden(i) || !column.Summary)
                continue;
            const QRect cell(offset + header->sectionViewportPosition(i) + view_.grid_->frameWidth(), 1,
                             header->sectionSize(i), height() - 2);
            painter.drawText(cell.adjusted(2, 0, -2, 0), static_cast<int>(column.Summary->Alignment),
                             view_.footerText(column, column.Summary->Kind != TGridSummaryKind::skRowCount));
        }
    }

private:
    TGridTableView& view_;
};

TGridTableView::TGridTableView(QWidget* parent)
    : QWidget(parent), model_(new TGridDataModel(this)), grid_(new Table(this)), footer_(new Footer(*this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid_);
    layout->addWidget(footer_);
    footer_->hide();
    grid_->setModel(model_);
    grid_->setItemDelegate(new Delegate(*this));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSortingEnabled(false);
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->horizontalHeader()->setSortIndicatorShown(true);
    grid_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid_->verticalHeader()->setDefaultSectionSize(18);
    grid_->verticalHeader()->setFixedWidth(12);
    link_ = new TGridCursorLink(grid_, model_);
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);

    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { guarded([&] { headerClicked(section); }); });
    connect(grid_, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { guarded([&] { cellClicked(index); }); });
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { emit DblClick(); });
    connect(model_, &TGridDataModel::rowsChanged, footer_, qOverload<>(&QWidget::update));
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this] { static_cast<Table*>(grid_)->spanRows(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applySortIndicator();
        // The totals need every row: read them once the view is drawn.
        if (footerVisible_ && needsEveryRow())
            QTimer::singleShot(0, this, [this] { guarded([&] { model_->fetchAll(); }); });
    });
    // Rows counted but not read yet are read as they scroll into sight.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { guarded([&] { loadShownRows(); }); });
    connect(grid_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { guarded([&] { loadShownRows(); }); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, footer_, qOverload<>(&QWidget::update));
    // A column's border dragged: the column keeps its new width (shown again, translated, saved).
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                if (!autoWidth_ && size > 0 && section < ColumnCount() && !grid_->isColumnHidden(section))
                    Columns(section).Width = size;
            });
    connect(grid_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, qOverload<>(&QWidget::update));
    SetStyles(TGridStyleSheet());
}

TGridTableView::~TGridTableView() = default;

void TGridTableView::SetDataSource(data::TDataSource* source) {
    EndUpdate();
    model_->setDataSource(source);
}

TGridColumn& TGridTableView::CreateColumn(const QString& name) {
    auto column = std::make_unique<TGridColumn>();
    column->Name = name;
    column->Index = ColumnCount();
    columns_.push_back(std::move(column));
    return *columns_.back();
}

TGridColumn* TGridTableView::ColumnByName(const QString& name) const {
    for (const auto& c : columns_)
        if (c->Name.compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

TGridColumn* TGridTableView::ColumnByFieldName(const QString& fieldName) const {
    for (const auto& c : columns_)
        if (c->DataBinding.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

void TGridTableView::EndUpdate() {
    std::vector<TGridDataModel::Column> columns;
    for (const auto& c : columns_) {
        TGridDataModel::Column m;
        m.fieldName = c->DataBinding.FieldName;
        m.caption = c->Caption;
        m.headerAlignment = c->HeaderAlignment;
        m.displayFormat = c->DisplayFormat;
        m.alignment = c->Alignment;
        m.checkBox = c->CheckBox.has_value();
        if (c->CheckBox) {
            m.valueChecked = c->CheckBox->ValueChecked;
            m.valueUnchecked = c->CheckBox->ValueUnchecked;
        }
        if (c->Locked) {
            m.lockField = c->Locked->FieldName;
            m.lockValue = c->Locked->Value;
            m.lockHint = c->Locked->Hint;
        }
        columns.push_back(std::move(m));
    }
    model_->setColumns(std::move(columns));
    for (int i = 0; i < ColumnCount(); ++i) {
        grid_->setColumnHidden(i, !ColumnShown(Columns(i)));
        grid_->setColumnWidth(i, Columns(i).Width > 0 ? Columns(i).Width : 64);
    }
    applySortIndicator();
    applySort();
    link_->followDataSet();
    footer_->update();
}

void TGridTableView::SetColumnAutoWidth(bool on) {
    autoWidth_ = on;
    grid_->horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
    grid_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void TGridTableView::ApplyBestFit() {
    SetColumnAutoWidth(false);
    const QFontMetrics cells(styles_.font);
    const QFontMetrics titles(grid_->horizontalHeader()->font());
    for (int i = 0; i < ColumnCount(); ++i) {
        TGridColumn& column = Columns(i);
        int width = titles.horizontalAdvance(column.Caption) + 16;
        for (int row = 0; row < model_->rowCount(); ++row)
            width = std::max(width, cells.horizontalAdvance(DisplayText(row, column)) + 8);
        column.Width = width;
        grid_->setColumnWidth(i, width);
    }
    footer_->update();
}

void TGridTableView::SetFooterVisible(bool visible) {
    footerVisible_ = visible;
    footer_->setVisible(visible);
    if (visible && needsEveryRow())
        QTimer::singleShot(0, this, [this] { guarded([&] { model_->fetchAll(); }); });
}

void TGridTableView::SetStyles(const TGridStyleSheet& styles) {
    styles_ = styles;
    grid_->setFont(styles.font);
    footer_->setFont(styles.font);
    // The headers' colours as their palettes' button colour, their sections drawn by HeaderStyle:
    // the pixels a style sheet of those colours paints, without a style sheet's cost on every paint
    // of the grid.
    const auto paintButtons = [](QWidget* widget, const QColor& colour) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Button, colour);
        widget->setPalette(palette);
        if (!dynamic_cast<HeaderStyle*>(widget->style())) {
            auto* style = new HeaderStyle;
            style->setParent(widget);
            widget->setStyle(style);
        }
    };
    paintButtons(grid_->horizontalHeader(), styles.header);
    paintButtons(grid_->verticalHeader(), styles.indicator);
    if (auto* corner = grid_->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        paintButtons(corner, styles.indicator);
    grid_->viewport()->update();
    footer_->update();
}

QString TGridTableView::DisplayText(int row, const TGridColumn& column) const {
    return model_->displayText(row, column.DataBinding.FieldName, column.DisplayFormat);
}

bool TGridTableView::needsEveryRow() const {
    for (const auto& c : columns_)
        if (c->Summary && c->Summary->Kind != TGridSummaryKind::skRowCount)
            return true;
    return false;
}

QString TGridTableView::FooterText(const TGridColumn& column) {
    return footerText(column, true);
}

// The footer's text; without readRows a row count not taken yet shows nothing (the footer is
// painted again once the rows are counted, after the first paint).
QString TGridTableView::footerText(const TGridColumn& column, bool readRows) {
    if (!column.Summary)
        return {};
    double total = 0;
    if (column.Summary->Kind == TGridSummaryKind::skRowCount) {
        if (readRows)
            model_->countRows();
        if (!model_->counted())
            return {};
        total = model_->rowCount();
    } else {
        model_->fetchAll();
        const QString field =
            column.Summary->FieldName.isEmpty() ? column.DataBinding.FieldName : column.Summary->FieldName;
        for (int row = 0; row < model_->rowCount(); ++row) {
            const QVariant v = model_->value(row, field);
            if (!v.isValid())
                continue;
            total += column.Summary->Kind == TGridSummaryKind::skCount ? 1.0 : v.toDouble();
        }
    }
    const QString text = column.Summary->Format.isEmpty() ? data::floatToStr(total)
                                                          : data::formatFloat(column.Summary->Format, total);
    return column.Summary->OnGetText ? column.Summary->OnGetText(text) : text;
}

TGridCellCanvas TGridTableView::CellCanvas(int row, const TGridColumn& column, const QRect& rect) {
    bool done = false;
    return cellCanvas(row, column, rect, done);
}

TGridCellCanvas TGridTableView::cellCanvas(int row, const TGridColumn& column, const QRect& rect,
                                           bool& done) {
    TGridCellCanvas canvas;
    canvas.Font = styles_.font;
    canvas.Rect = rect;
    canvas.TextColor = styles_.contentText;
    const QColor& band = row % 2 == 0 ? styles_.contentEven : styles_.contentOdd;
    canvas.Background = band.isValid() ? band : styles_.content;
    const bool selected = row == FocusedRow();
    if (selected) {
        canvas.TextColor = styles_.selectionText;
        canvas.Background = styles_.selection;
    }
    done = false;
    if (OnCustomDrawCell) {
        TGridCustomDrawCell cell{*this, row, column, canvas, selected};
        guarded([&] { OnCustomDrawCell(cell); });
        done = cell.Done;
    }
    return canvas;
}

int TGridTableView::FocusedRow() const {
    const QModelIndex current = grid_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TGridTableView::headerClicked(int section) {
    if (section < 0 || section >= ColumnCount())
        return;
    TGridColumn& column = Columns(section);
    emit ColumnHeaderClick(&column);
    const TGridSortOrder next = column.SortOrder == TGridSortOrder::soAscending ? TGridSortOrder::soDescending
                                                                                : TGridSortOrder::soAscending;
    for (auto& c : columns_)
        c->SortOrder = TGridSortOrder::soNone;
    column.SortOrder = next;
    applySortIndicator();
    applySort();
}

void TGridTableView::SetSortingInMemory(bool on) {
    sortingInMemory_ = on;
    applySort();
}

// The rows in the order of the column that has one; the current record stays current.
void TGridTableView::applySort() {
    if (sortingInMemory_) {
        for (const auto& c : columns_) {
            if (c->SortOrder != TGridSortOrder::soNone) {
                model_->setSort(c->DataBinding.FieldName, c->SortOrder == TGridSortOrder::soAscending
                                                              ? Qt::AscendingOrder
                                                              : Qt::DescendingOrder);
                return;
            }
        }
    }
    model_->setSort({}, Qt::AscendingOrder);
}

void TGridTableView::applySortIndicator() {
    QHeaderView* header = grid_->horizontalHeader();
    for (int i = 0; i < ColumnCount(); ++i) {
        if (Columns(i).SortOrder != TGridSortOrder::soNone) {
            header->setSortIndicator(i, Columns(i).SortOrder == TGridSortOrder::soAscending
                                            ? Qt::AscendingOrder
                                            : Qt::DescendingOrder);
            return;
        }
    }
    header->setSortIndicator(-1, Qt::AscendingOrder);
}

void TGridTableView::cellClicked(const QModelIndex& index) {
    if (index.isValid() && index.column() < ColumnCount() && Columns(index.column()).CheckBox)
        ToggleCheckBox(index.row(), Columns(index.column()));
}

void TGridTableView::ToggleCheckBox(int row, TGridColumn& column) {
    TDataSet* ds = DataSet();
    if (!editing_ || !column.Editable || !column.CheckBox || !ds || !ds->Active())
        return;
    data::TField* field = ds->FindField(column.DataBinding.FieldName);
    if (!field || field->ReadOnly || !model_->ensureRow(row))
        return;
    // The record the row shows (rows sorted in memory are not in the dataset's order).
    const int recNo = model_->recNoOfRow(row);
    ds->SetRecNo(recNo);
    if (ds->RecNo() != recNo)
        return;
    const bool checked = field->AsString() == column.CheckBox->ValueChecked;
    ds->Edit();
    try {
        field->SetAsString(checked ? column.CheckBox->ValueUnchecked : column.CheckBox->ValueChecked);
        ds->Post();
    } catch (...) {
        // A refused post leaves the row as it was.
        if (ds->State() != data::TDataSetState::dsBrowse)
            ds->Cancel();
        throw;
    }
}

bool TGridTableView::CellLocked(int row, const TGridColumn& column) const {
    for (int i = 0; i < ColumnCount(); ++i)
        if (&Columns(i) == &column)
            return model_->cellLocked(row, i);
    return false;
}

bool TGridTableView::TakesEnter() const {
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid() || current.column() >= ColumnCount())
        return false;
    const TGridColumn& column = Columns(current.column());
    return editing_ && column.Editable && column.CheckBox.has_value();
}

bool TGridTableView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        bool handled = false;
        // A key whose handling failed is spent: the error went to the application.
        if (!guarded([&] { handled = keyPressed(key->key(), key->modifiers()); }))
            return true;
        return handled;
    }
    if (watched == grid_->viewport() && event->type() == QEvent::Paint)
        scheduleCount();
    return QWidget::eventFilter(watched, event);
}

// Space (and Enter) on a check box click it; Home and End go to the first and the last row;
// Ctrl+Tab and Ctrl+Shift+Tab leave the grid.
bool TGridTableView::keyPressed(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    const QModelIndex current = grid_->currentIndex();
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (!(mods & Qt::ControlModifier))
            return false;
        static_cast<Table*>(grid_)->leave(key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
        return true;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (mods != Qt::NoModifier || !current.isValid() || current.column() >= ColumnCount())
            return false;
        TGridColumn& column = Columns(current.column());
        if (!column.CheckBox || (key != Qt::Key_Space && !TakesEnter()))
            return false;
        ToggleCheckBox(current.row(), column);
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        if (mods != Qt::NoModifier && mods != Qt::ControlModifier)
            return false;
        if (key == Qt::Key_End)
            model_->countRows(); // the last row is the last record, read or not
        focusRow(key == Qt::Key_End ? model_->rowCount() - 1 : 0);
        return true;
    default:
        return false;
    }
}

void TGridTableView::focusRow(int row) {
    if (row < 0 || !model_->ensureRow(row))
        return;
    const QModelIndex current = grid_->currentIndex();
    int column = current.isValid() ? current.column() : -1;
    for (int i = 0; column < 0 && i < ColumnCount(); ++i)
        if (!grid_->isColumnHidden(i))
            column = i;
    const QModelIndex target = model_->index(row, std::max(column, 0));
    grid_->selectionModel()->setCurrentIndex(target,
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid_->scrollTo(grid_->currentIndex());
}

// Reads the rows in sight that were counted but not read yet.
void TGridTableView::loadShownRows() {
    loadPending_ = false;
    if (model_->rowCount() == 0)
        return;
    int last = grid_->rowAt(grid_->viewport()->height() - 1);
    if (last < 0)
        last = model_->rowCount() - 1;
    if (!model_->isLoaded(last))
        model_->ensureRow(last);
}

void TGridTableView::scheduleLoadShownRows() {
    if (loadPending_)
        return;
    loadPending_ = true;
    QTimer::singleShot(0, this, [this] { guarded([&] { loadShownRows(); }); });
}

// The records are counted once the first rows are on screen, not before: opening a long list
// paints a screenful first, and the scroll bar and the row count follow a moment later.
void TGridTableView::scheduleCount() {
    if (countPending_ || model_->counted() || !model_->dataSet())
        return;
    countPending_ = true;
    QTimer::singleShot(0, this, [this] {
        countPending_ = false;
        guarded([&] { model_->countRows(); });
    });
}

bool TGridBandedTableView::ColumnShown(const TGridColumn& column) const {
    if (!column.Visible)
        return false;
    if (column.BandIndex >= 0 && column.BandIndex < static_cast<int>(Bands.size()))
        return Bands[static_cast<size_t>(column.BandIndex)].Visible;
    return true;
}

} // namespace tavro::ui
