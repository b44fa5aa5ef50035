// The data-aware grids on real queries of a host database: lazy reading as the view scrolls and
// counting after the first paint, check-box columns that post by mouse and keyboard (locked ones
// too), footer totals, custom cell drawing, header clicks that sort in memory and the focused row
// kept in step with the dataset.

#include "DBTables.h"
#include "grid_db_grid.h"
#include "grid_table_view.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "ui_testing.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <map>
#include <memory>

using namespace tavro::data;
using namespace tavro::ui;

namespace {

class GridTest : public ::testing::Test {
protected:
    // The lots are written through the administrator's handle, while the tests query through a
    // connection of their own. The query carries the same DatabaseName as the database the handle
    // is attached to, and the source is tied to the query before a view exists, so a test only has
    // to set the SQL, add columns and open.
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        connection = host.connect();
        database.DatabaseName = "Data_Base";
        database.AttachHandle(connection.handle());
        source.SetDataSet(&query);
        query.DatabaseName = "Data_Base";
    }
    // Taken down from the outside in: the view goes while its source and query still exist, the
    // query closes while the database still has its handle, and the handle is detached last,
    // before the connection it came from is destroyed.
    void TearDown() override {
        view.reset();
        query.Close();
        database.DetachHandle();
    }

    // A failed ASSERT in a helper returns from the helper only; the calling test is marked as
    // failed but runs on.
    void adminExec(const std::string& sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(host.admin(), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
    }

    // Inserts NUMERO 1 to count under key 7 and points the query at them in order. Number n is
    // therefore record n and, unsorted, row n - 1: after numbers(300), row 0 shows 1 and row 299
    // shows 300. The query is not opened here; each test does that once its view is set up.
    void numbers(int count) {
        connection.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(count) +
                        ")\n"
                        "INSERT INTO \"TAVRO.CLAUSULA_IN\" (CHAVE, NUMERO) SELECT 7, i FROM n");
        query.SQL.SetText("select numero from tavro.clausula_in where chave = 7 order by numero");
    }

    // The small fixed size lets only a few rows into sight, which the tests of lazy reading depend
    // on. The reference stays valid until TearDown resets the view or makeView is called again.
    TGridTableView& makeView() {
        view = std::make_unique<TGridTableView>();
        view->resize(420, 260);
        return *view;
    }
    // Processing events delivers the first paint, and the grid counts its rows only after that.
    // Tests that skip this call work with a grid that was never painted.
    void show() {
        view->show();
        QApplication::processEvents();
    }
    // The point is in viewport coordinates, as the mouse helpers expect. The row has to be
    // scrolled into sight for a click there to reach it, so tests that moved far down call
    // scrollToTop first.
    QPoint cellCenter(int row, int column) const {
        return view->Grid()->visualRect(view->Model()->index(row, column)).center();
    }

    tavro::test::HostFixture host;
    Connection connection;
    TDatabase database;
    TQuery query;
    TDataSource source;
    std::unique_ptr<TGridTableView> view;
};

// The last field is 1 for a mark of 'S' and 0 otherwise, with nvl turning a null mark into 'N'
// first. Its sum is therefore the number of marked labels, which the footer shows without a column
// for the field.
const char* kPreLabels = "select p.id_pre_etiqueta, p.amostra, p.peso_liquido,\n"
                         " decode(nvl(p.amostra, 'N'), 'S', 1, 0) selecionado_amostra\n"
                         "from tavro_pcp.pre_etiqueta p where p.id_lote_separacao = 1000\n"
                         "order by p.sequencia_etiqueta";

// The point lies 10 pixels inside the section, clear of the border where a press would start a
// resize. The section's viewport position already allows for horizontal scrolling.
void clickHeader(QHeaderView* header, int section) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
}

// The order by puts lots 1000 to 1004 in rows 0 to 4, and the tests name rows on that basis.
const char* kLots = "select l.id_lote_separacao, l.situacao from tavro_pcp.lote_separacao l\n"
                    "order by l.id_lote_separacao";

// Notes how many rows the dataset had read when a widget was painted first.
class FirstPaint : public QObject {
public:
    // Only a reference to the dataset is kept, so it has to outlive this object; in the test it is
    // the fixture's query.
    FirstPaint(QWidget* widget, const TDataSet& dataSet) : dataSet_(dataSet) {
        widget->installEventFilter(this);
    }
    // -1 means no paint has been seen yet. It also serves as the guard that lets only the first
    // paint write the value.
    int fetched = -1;

protected:
    // A filter runs before the widget handles the event, so the count is taken before this paint
    // can read further rows. Returning false lets the widget paint as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && fetched < 0)
            fetched = dataSet_.fetchedRowCount();
        return false;
    }

private:
    const TDataSet& dataSet_;
};

TEST_F(GridTest, PaintsAScreenfulFirstThenCountsAndReachesTheLastRow) {
    numbers(5000);
    int scrolls = 0;
    query.AfterScroll = [&](TDataSet&) { ++scrolls; };
    auto& v = makeView();
    v.CreateColumn("colNumero").DataBinding.FieldName = "NUMERO";
    v.SetDataSource(&source);
    // Cells are painted on the viewport, not on the table widget itself, so the filter goes there.
    // It is installed before Open, so the first paint with data cannot be missed.
    FirstPaint firstPaint(v.Grid()->viewport(), query);
    query.Open();
    show();
    QApplication::processEvents();
    // Opening may already have raised the event, so the count restarts here. What remains is what
    // scrolling the grid causes, and that has to be nothing.
    scrolls = 0;

    ASSERT_GE(firstPaint.fetched, 0);
    EXPECT_LT(firstPaint.fetched, 200) << "the first paint must not wait for every row";
    EXPECT_EQ(v.Model()->rowCount(), 5000) << "the rows are counted once the first ones are shown";
    EXPECT_LT(v.Model()->loadedRowCount(), 200) << "counting reads no row into the grid";

    // Dragging the scroll bar to its end shows the last record, read as it comes into sight.
    QScrollBar* bar = v.Grid()->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QApplication::processEvents();
    // A point 3 pixels above the lower edge falls in the lowest row in sight, which has to be the
    // last of the 5000.
    const QModelIndex bottom = v.Grid()->indexAt(QPoint(5, v.Grid()->viewport()->height() - 3));
    ASSERT_TRUE(bottom.isValid());
    EXPECT_EQ(bottom.row(), 4999);
    EXPECT_EQ(v.Model()->cellText(4999, 0), "5000");

    // The grid's reading is invisible to the dataset's users.
    EXPECT_EQ(query.RecNo(), 1);
    EXPECT_TRUE(query.Bof());
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(v.FocusedRow(), 0);

    // End and Ctrl+End go to the last record, Home and Ctrl+Home to the first.
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The record expected after the key press. Records count from 1 and rows from 0, so 5000
        // goes with row 4999.
        int recNo;
    } const keys[] = {{Qt::Key_Home, Qt::NoModifier, 1},
                      {Qt::Key_End, Qt::ControlModifier, 5000},
                      {Qt::Key_Home, Qt::ControlModifier, 1},
                      {Qt::Key_End, Qt::NoModifier, 5000}};
    // The presses build on each other: Home leaves record 1 as it is, and the next three jump to
    // 5000, back to 1 and to 5000 again, so each of them has to move the record.
    for (const Key& k : keys) {
        QTest::keyClick(v.Grid(), k.key, k.modifiers);
        EXPECT_EQ(query.RecNo(), k.recNo) << k.key;
        EXPECT_EQ(v.FocusedRow(), k.recNo - 1) << k.key;
        EXPECT_EQ(query.FieldByName("NUMERO").AsInteger(), k.recNo) << k.key;
    }
}

TEST_F(GridTest, EndReachesTheLastRowBeforeTheRowsAreCounted) {
    numbers(150);
    auto& v = makeView();
    v.CreateColumn().DataBinding.FieldName = "NUMERO";
    v.SetDataSource(&source);
    query.Open();
    ASSERT_FALSE(v.Model()->counted()) << "never painted: not counted yet";
    // Without a paint the model does not know its row count, so the key cannot simply go to the
    // last known row; it has to reach the dataset's last record, number 150.
    QTest::keyClick(v.Grid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(query.RecNo(), 150);
    EXPECT_EQ(v.FocusedRow(), 149);
    EXPECT_EQ(v.Model()->rowCount(), 150);
}

TEST_F(GridTest, ReadingKeepsEofAtTheLastRecord) {
    numbers(3);
    auto& v = makeView();
    v.CreateColumn().DataBinding.FieldName = "NUMERO";
    v.SetDataSource(&source);
    query.Open();
    // The limit of 10 ends the loop with a clear failure if the grid's reading keeps clearing Eof.
    int visited = 0;
    while (!query.Eof() && visited < 10) {
        ++visited;
        query.Next();
        v.Model()->resync(); // the grid reads its rows again while a loop walks the dataset
    }
    // Next goes from record 1 to 2, then to 3, and the third call finds nothing more and sets Eof.
    // If resync cleared that flag when it put the record back, the loop would run on past three.
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(query.RecNo(), 3);
}

TEST_F(GridTest, CheckBoxClickPostsTheRowThroughTheDatasetEvents) {
    query.SQL.SetText(kPreLabels);
    // With cached updates a post stays in the dataset, so UpdatesPending can show at the end that
    // the clicks were recorded.
    query.CachedUpdates = true;
    int beforePost = 0, afterPost = 0;
    // This runs before the record is stored, so the field set here is part of the same post and
    // the footer needs no second one.
    query.BeforePost = [&](TDataSet& ds) {
        ++beforePost;
        // The detail screen keeps the sample count in step, so the footer follows at once.
        ds.FieldByName("SELECIONADO_AMOSTRA")
            .SetAsInteger(ds.FieldByName("AMOSTRA").AsString() == "S" ? 1 : 0);
    };
    query.AfterPost = [&](TDataSet&) { ++afterPost; };
    auto& v = makeView();
    v.CreateColumn("colId").DataBinding.FieldName = "ID_PRE_ETIQUETA";
    auto& sample = v.CreateColumn("colAmostra");
    sample.DataBinding.FieldName = "AMOSTRA";
    sample.CheckBox = TGridCheckBox{"S", "N"};
    sample.Editable = true;
    // The sum is taken over another field than the one the column shows: the column holds letters,
    // the named field their 1 or 0.
    sample.Summary = TGridFooterSummary{TGridSummaryKind::skSum, "SELECIONADO_AMOSTRA", "##,###,##0"};
    v.SetFooterVisible(true);
    v.SetDataSource(&source);
    query.Open();
    show();
    // Three of the five labels start out marked; 9002 holds "N" and 9004 holds null, and both
    // count as 0.
    ASSERT_EQ(v.FooterText(sample), "3");

    struct Case {
        int row;
        const char* before;
        const char* after;
        // The total after the click. The cases build on each other: 3 marks plus 9002 make 4, less
        // 9001 make 3, plus 9004 make 4.
        const char* footer;
    } const cases[] = {
        {1, "N", "S", "4"}, // 9002 marked
        {0, "S", "N", "3"}, // 9001 unmarked
        {3, "", "S", "4"},  // 9004 has no mark: a click marks it
    };
    for (const Case& c : cases) {
        // The count is taken anew for each case, so a click that posts twice fails as surely as
        // one that posts nothing.
        const int posts = afterPost;
        EXPECT_EQ(v.DisplayText(c.row, sample), c.before) << "row " << c.row;
        QTest::mouseClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(c.row, 1));
        QApplication::processEvents();
        EXPECT_EQ(afterPost, posts + 1) << "row " << c.row;
        EXPECT_EQ(query.RecNo(), c.row + 1) << "the click moves the record";
        EXPECT_EQ(query.FieldByName("AMOSTRA").AsString(), c.after);
        EXPECT_EQ(v.Model()->data(v.Model()->index(c.row, 1), Qt::CheckStateRole).toInt(),
                  QString(c.after) == "S" ? Qt::Checked : Qt::Unchecked);
        EXPECT_EQ(v.FooterText(sample), c.footer);
    }
    EXPECT_EQ(beforePost, afterPost);
    EXPECT_TRUE(query.UpdatesPending());

    // A read-only view or column posts nothing.
    const int posts = afterPost;
    // The two switches are tried one at a time: editing is turned on again before the column is
    // locked against it. Row 2 holds "S", so a toggle that got through would show as "N".
    v.SetEditing(false);
    QTest::mouseClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(2, 1));
    EXPECT_EQ(query.FieldByName("AMOSTRA").AsString(), "S");
    v.SetEditing(true);
    sample.Editable = false;
    QTest::mouseClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(2, 1));
    EXPECT_EQ(query.FieldByName("AMOSTRA").AsString(), "S");
    EXPECT_EQ(afterPost, posts);
}

TEST_F(GridTest, SpaceAndEnterClickACheckBoxLockedOrNot) {
    query.SQL.SetText("select p.id_pre_etiqueta, p.amostra, p.amostra_automatica\n"
                      "from tavro_pcp.pre_etiqueta p where p.id_lote_separacao = 1000\n"
                      "order by p.sequencia_etiqueta");
    query.CachedUpdates = true;
    // Keeping the label number of each post shows how many there were and also which record each
    // key or click reached.
    std::vector<int> posted;
    query.BeforePost = [&](TDataSet& ds) { posted.push_back(ds.FieldByName("ID_PRE_ETIQUETA").AsInteger()); };
    auto& v = makeView();
    auto& id = v.CreateColumn();
    id.DataBinding.FieldName = "ID_PRE_ETIQUETA";
    auto& sample = v.CreateColumn();
    sample.DataBinding.FieldName = "AMOSTRA";
    sample.CheckBox = TGridCheckBox{"S", "N"};
    sample.Editable = true;
    QString hint = "Amostra automática";
    // A row is locked when the named field holds the given value. The tip comes from a function,
    // so the changed hint below appears without setting up the column again.
    sample.Locked = TGridCheckBoxLock{"AMOSTRA_AUTOMATICA", 1, [&] { return hint; }};
    v.SetDataSource(&source);
    query.Open();
    show();

    // 9001 and 9005 were drawn automatically: locked, with the tip (read when shown).
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(v.CellLocked(row, sample), row == 0 || row == 4) << row;
    EXPECT_FALSE(v.CellLocked(0, id));
    const QPoint locked = cellCenter(0, 1);
    // The event is built and sent by hand, which brings up the tip without waiting for the mouse
    // to rest on the cell.
    QHelpEvent tip(QEvent::ToolTip, locked, v.Grid()->viewport()->mapToGlobal(locked));
    QApplication::sendEvent(v.Grid()->viewport(), &tip);
    EXPECT_EQ(QToolTip::text(), "Amostra automática");
    hint = "Automatic sample";
    EXPECT_EQ(v.Model()->index(4, 1).data(Qt::ToolTipRole).toString(), "Automatic sample");
    EXPECT_FALSE(v.Model()->index(1, 1).data(Qt::ToolTipRole).isValid());

    // To the sample cell of 9002 by keyboard; Space, Enter and the keypad's Enter toggle it.
    QTest::mouseClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(1, 0));
    // The click landed in the label column, so nothing was toggled; Right then reaches the check
    // box with the record already on 9002.
    QTest::keyClick(v.Grid(), Qt::Key_Right);
    ASSERT_EQ(v.Grid()->currentIndex().column(), 1);
    EXPECT_TRUE(v.TakesEnter());
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // The mark expected after the press. 9002 starts with "N", so three toggles give "S", "N"
        // and "S".
        const char* mark;
    } const presses[] = {{Qt::Key_Space, Qt::NoModifier, "S"},
                         {Qt::Key_Return, Qt::NoModifier, "N"},
                         {Qt::Key_Enter, Qt::KeypadModifier, "S"}};
    for (const Press& p : presses) {
        QTest::keyClick(v.Grid(), p.key, p.modifiers);
        EXPECT_EQ(query.FieldByName("ID_PRE_ETIQUETA").AsInteger(), 9002);
        EXPECT_EQ(query.FieldByName("AMOSTRA").AsString(), p.mark) << p.key;
        EXPECT_EQ(v.DisplayText(1, sample), p.mark);
    }
    EXPECT_EQ(posted, std::vector<int>({9002, 9002, 9002}));

    // Not on a check box, Space changes nothing; nor where the grid is read-only.
    QTest::keyClick(v.Grid(), Qt::Key_Left);
    // TakesEnter follows the current cell and the view's editing switch: false on the label
    // column, and false on the check box once editing is off.
    EXPECT_FALSE(v.TakesEnter());
    QTest::keyClick(v.Grid(), Qt::Key_Space);
    QTest::keyClick(v.Grid(), Qt::Key_Right);
    v.SetEditing(false);
    EXPECT_FALSE(v.TakesEnter());
    QTest::keyClick(v.Grid(), Qt::Key_Space);
    v.SetEditing(true);
    EXPECT_EQ(posted.size(), 3u);

    // A locked box still goes the way of a click: the dataset's rules decide.
    QTest::keyClick(v.Grid(), Qt::Key_Up);
    // Up moved from 9002 to 9001, which is locked. The lock does not stop the post; only a handler
    // of the dataset could refuse it.
    QTest::keyClick(v.Grid(), Qt::Key_Space);
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted.back(), 9001);

    // Sorted, a click toggles the record the row shows: 9004 is second, newest label first.
    clickHeader(v.Grid()->horizontalHeader(), 0);
    // The first click sorts ascending and the second descending, which gives 9005, 9004, 9003 and
    // so on. Row 1 was 9002 before, so a click that still went by the dataset's order would post
    // the wrong label.
    clickHeader(v.Grid()->horizontalHeader(), 0);
    ASSERT_EQ(v.DisplayText(1, id), "9004");
    QTest::mouseClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(1, 1));
    ASSERT_EQ(posted.size(), 5u);
    EXPECT_EQ(posted.back(), 9004);
    EXPECT_EQ(query.FieldByName("ID_PRE_ETIQUETA").AsInteger(), 9004);
    EXPECT_EQ(v.DisplayText(1, sample), "S");
    EXPECT_TRUE(v.CellLocked(0, sample)) << "9005, automatic, now first";
}

TEST_F(GridTest, RefusedPostLeavesTheRowUnchanged) {
    query.SQL.SetText(kPreLabels);
    query.CachedUpdates = true;
    query.BeforePost = [](TDataSet&) { throw std::runtime_error("refused"); };
    auto& v = makeView();
    auto& sample = v.CreateColumn();
    sample.DataBinding.FieldName = "AMOSTRA";
    sample.CheckBox = TGridCheckBox{};
    sample.Editable = true;
    v.SetDataSource(&source);
    query.Open();
    // Called directly, without the mouse, so the exception reaches the test instead of being
    // handled on the way through the event loop.
    EXPECT_THROW(v.ToggleCheckBox(1, sample), std::runtime_error);
    // The refusal has to undo the whole toggle: the edit is cancelled, the old mark is back and
    // nothing is left in the update cache.
    EXPECT_EQ(query.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(query.FieldByName("AMOSTRA").AsString(), "N");
    EXPECT_FALSE(query.UpdatesPending());
}

TEST_F(GridTest, FooterTotalsCoverEveryRowInTheirFormats) {
    numbers(300); // more than one reading batch
    auto& v = makeView();
    auto& sum = v.CreateColumn();
    sum.DataBinding.FieldName = "NUMERO";
    // The empty field name means the column's own field is summed.
    sum.Summary = TGridFooterSummary{TGridSummaryKind::skSum, {}, "##,###,##0.000"};
    auto& count = v.CreateColumn();
    count.DataBinding.FieldName = "NUMERO";
    // The text before the comma is literal and is shown even for a count of 0, as the check after
    // Close expects.
    count.Summary = TGridFooterSummary{TGridSummaryKind::skCount, {}, "Total:,0"};
    auto& plain = v.CreateColumn();
    plain.DataBinding.FieldName = "NUMERO";
    v.SetFooterVisible(true);
    v.SetDataSource(&source);
    query.Open();
    show();
    // The numbers 1 to 300 add up to 300 * 301 / 2 = 45150. The pattern is written with a comma
    // for thousands and a point for decimals, while the text uses them the other way round.
    EXPECT_EQ(v.FooterText(sum), "45.150,000");
    EXPECT_EQ(v.FooterText(count), "Total:300");
    EXPECT_EQ(v.FooterText(plain), "");
    EXPECT_EQ(query.RecNo(), 1);

    query.Close();
    EXPECT_EQ(v.FooterText(count), "Total:0");
}

TEST_F(GridTest, NumberColumnsShowTheirDisplayFormat) {
    query.SQL.SetText(kPreLabels);
    auto& v = makeView();
    auto& own = v.CreateColumn();
    own.DataBinding.FieldName = "PESO_LIQUIDO";
    auto& formatted = v.CreateColumn();
    formatted.DataBinding.FieldName = "PESO_LIQUIDO";
    formatted.DisplayFormat = "##,###,##0.000";
    v.SetDataSource(&source);
    query.Open();
    // The field's format serves columns that have none of their own. The same weight of 21.25
    // shows as "21,3" through it and as "21,250" in the column with its own pattern.
    query.FieldByName("PESO_LIQUIDO").DisplayFormat = "0.0";
    // The view is never shown here, so no paint brings the rows in; they have to be read
    // explicitly.
    v.Model()->fetchAll();
    EXPECT_EQ(v.DisplayText(1, own), "21,3");
    EXPECT_EQ(v.DisplayText(1, formatted), "21,250");
}

TEST_F(GridTest, CustomDrawSeesHiddenColumnsAndStyleSheetColours) {
    query.SQL.SetText(kLots);
    auto& v = makeView();
    v.SetStyles(TGridStyleSheet::WindowsStandard());
    v.CreateColumn("colLote").DataBinding.FieldName = "ID_LOTE_SEPARACAO";
    auto& situacao = v.CreateColumn("colSituacao");
    situacao.DataBinding.FieldName = "SITUACAO";
    // The hidden column keeps its place in the list: the handler below reads it both by reference
    // and as index 1.
    situacao.Visible = false;
    v.SetDataSource(&source);
    query.Open();
    show();

    // Without a handler: the style sheet's colours.
    EXPECT_EQ(v.CellCanvas(0, v.Columns(0)).Background, QColor(10, 36, 106)) << "the focused row";
    EXPECT_EQ(v.CellCanvas(0, v.Columns(0)).TextColor, QColor(Qt::white));
    EXPECT_EQ(v.CellCanvas(1, v.Columns(0)).Background, QColor(Qt::white));
    // Row 1 is white and row 2 tinted, so the rows alternate; row 0 has the colours of the focused
    // row instead of its own.
    EXPECT_EQ(v.CellCanvas(2, v.Columns(0)).Background, QColor(241, 240, 237));
    EXPECT_EQ(v.CellCanvas(2, v.Columns(0)).TextColor, QColor(Qt::black));
    EXPECT_EQ(v.CellCanvas(2, v.Columns(0)).Font.family(), "Verdana");

    std::map<int, QString> seen;
    // Only the lot column is visible, so the handler is called for one cell per row. The map keeps
    // one entry per row however often that row is painted.
    v.OnCustomDrawCell = [&](TGridCustomDrawCell& cell) {
        seen[cell.Row] = cell.DisplayText(situacao);
        // The text is noted before this return, so the selected row also appears in seen while its
        // colours stay as they were given.
        if (cell.Selected)
            return;
        const QString s = cell.DisplayText(1);
        cell.Canvas.TextColor = s == "A" ? QColor(Qt::blue) : s == "F" ? QColor(Qt::black) : QColor(Qt::red);
        if (s == "F")
            cell.Canvas.Background = QColor(0, 200, 0);
    };
    // grab paints the viewport right away, so seen is filled and the pixels are ready by the next
    // line, without waiting for events.
    const QImage image = v.Grid()->viewport()->grab().toImage();
    const std::map<int, QString> expected{{0, "I"}, {1, "A"}, {2, "F"}, {3, "A"}, {4, "A"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(v.CellCanvas(0, v.Columns(0)).TextColor, QColor(Qt::white))
        << "the selected row keeps its colours";
    EXPECT_EQ(v.CellCanvas(1, v.Columns(0)).TextColor, QColor(Qt::blue));
    EXPECT_EQ(v.CellCanvas(4, v.Columns(0)).Background, QColor(241, 240, 237))
        << "the background is left alone";
    const QRect closed = v.Grid()->visualRect(v.Model()->index(2, 0));
    // One pixel in from the corner is background and clear of the text, so the colour can be
    // compared exactly.
    EXPECT_EQ(image.pixelColor(closed.left() + 1, closed.top() + 1), QColor(0, 200, 0))
        << "the handler's background fills the cell";
}

// The headers take the style's colours through their palettes: the pixels a style sheet of those
// colours paints, cells and headers alike.
TEST_F(GridTest, HeadersPaintTheSamePixelsAsAStyleSheetOfTheirColours) {
    query.SQL.SetText(kLots);
    auto& v = makeView();
    v.SetStyles(TGridStyleSheet::WindowsStandard());
    v.CreateColumn("colLote").DataBinding.FieldName = "ID_LOTE_SEPARACAO";
    v.CreateColumn("colSituacao").DataBinding.FieldName = "SITUACAO";
    v.SetDataSource(&source);
    query.Open();
    show();
    QTableView* grid = v.Grid();
    const QImage painted = grid->grab().toImage();

    // The headers and the corner button are direct children of the table. Resetting their palettes
    // takes the first set of colours away, so the second image can get them only from the style
    // sheet.
    for (QWidget* w : grid->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        w->setPalette(QPalette());
    // These colours repeat those of WindowsStandard. If that style changes, they have to change
    // with it, or the images differ.
    grid->setStyleSheet("QHeaderView::section:horizontal { background-color: #dedebc; }"
                        "QHeaderView::section:vertical { background-color: #d4d0c8; }"
                        "QTableCornerButton::section { background-color: #d4d0c8; }");
    QApplication::processEvents();
    EXPECT_EQ(grid->grab().toImage(), painted);
}

TEST_F(GridTest, HeaderClickReportsTheSortOrderBeforeTurningIt) {
    query.SQL.SetText(kLots);
    auto& v = makeView();
    auto& lote = v.CreateColumn("colLote");
    lote.DataBinding.FieldName = "ID_LOTE_SEPARACAO";
    auto& situacao = v.CreateColumn("colSituacao");
    situacao.DataBinding.FieldName = "SITUACAO";
    // The click orders the dataset itself elsewhere: the grid keeps the dataset's order.
    v.SetSortingInMemory(false);
    v.SetDataSource(&source);
    query.Open();
    show();

    // The lambda copies SortOrder while the signal is being sent, so each entry holds the order
    // from before that click took effect.
    std::vector<std::pair<QString, TGridSortOrder>> clicks;
    QObject::connect(&v, &TGridTableView::ColumnHeaderClick,
                     [&](TGridColumn* column) { clicks.emplace_back(column->Name, column->SortOrder); });
    QHeaderView* header = v.Grid()->horizontalHeader();
    clickHeader(header, 1);
    clickHeader(header, 1);
    clickHeader(header, 1);
    clickHeader(header, 0);
    // The three clicks on the second column report none, ascending and descending, each being the
    // state the click before it left. The first column then reports none, as it had not been
    // sorted yet.
    const std::vector<std::pair<QString, TGridSortOrder>> expected{
        {"colSituacao", TGridSortOrder::soNone},
        {"colSituacao", TGridSortOrder::soAscending},
        {"colSituacao", TGridSortOrder::soDescending},
        {"colLote", TGridSortOrder::soNone}};
    EXPECT_EQ(clicks, expected);
    EXPECT_EQ(lote.SortOrder, TGridSortOrder::soAscending);
    // Only one column carries an order at a time: sorting by the first cleared the second.
    EXPECT_EQ(situacao.SortOrder, TGridSortOrder::soNone);
    EXPECT_EQ(header->sortIndicatorSection(), 0);

    clickHeader(header, 1);
    clickHeader(header, 0); // descending by lot
    QStringList shown;
    for (int row = 0; row < v.Model()->rowCount(); ++row)
        shown << v.DisplayText(row, lote);
    EXPECT_EQ(shown, QStringList({"1000", "1001", "1002", "1003", "1004"})) << "the dataset's order";
    // Without sorting in memory, row 4 is simply record 5.
    EXPECT_EQ(v.Model()->recNoOfRow(4), 5);
}

TEST_F(GridTest, HeaderClickSortsTheRowsByTheFieldsValue) {
    // Texts with accents and capitals, nulls, numbers that sort otherwise as texts, a date in
    // another year that sorts otherwise as text. Written by the administrator: a user's own
    // change of a stamp is set back by the database.
    adminExec("UPDATE \"TAVRO_PCP.LOTE_SEPARACAO\" SET USUARIO_ALTERACAO_PESO = CASE ID_LOTE_SEPARACAO "
              "WHEN 1000 THEN 'Zeca' WHEN 1001 THEN 'Érico' WHEN 1003 THEN 'ana' WHEN 1004 THEN "
              "'Bruno' END");
    // Only lot 1004 moves into the later year, so it has to come last by date, whatever its text
    // would begin with.
    adminExec("UPDATE \"TAVRO_PCP.LOTE_SEPARACAO\" SET DATA_LOTE = '2027-01-02 00:00:00' "
              "WHERE ID_LOTE_SEPARACAO = 1004");
    query.SQL.SetText(
        "select l.id_lote_separacao, l.usuario_alteracao_peso, l.peso_limite_lote, l.data_lote\n"
        "from tavro_pcp.lote_separacao l order by l.id_lote_separacao");
    auto& v = makeView();
    v.resize(600, 260);
    for (const char* field : {"ID_LOTE_SEPARACAO", "USUARIO_ALTERACAO_PESO", "PESO_LIMITE_LOTE", "DATA_LOTE"})
        v.CreateColumn().DataBinding.FieldName = field;
    v.SetDataSource(&source);
    query.Open();
    show();
    QHeaderView* header = v.Grid()->horizontalHeader();

    struct Case {
        int section;
        TGridSortOrder order; // after the click
        // The lots expected from top to bottom. Lot 1002 matches no branch of the CASE above and
        // so has a null user, which comes first ascending and last descending. The weight limits
        // would put 1000 before 500 as texts. The three lots with equal dates stay in dataset
        // order both ways, so descending is not simply the ascending list reversed.
        std::vector<int> lots;
    } const cases[] = {
        {1, TGridSortOrder::soAscending, {1002, 1003, 1004, 1001, 1000}}, // null, ana, Bruno, Érico, Zeca
        {1, TGridSortOrder::soDescending, {1000, 1001, 1004, 1003, 1002}},
        {2, TGridSortOrder::soAscending, {1001, 1003, 1002, 1004, 1000}}, // 500, 700, 800, 900, 1000
        {3, TGridSortOrder::soAscending, {1002, 1000, 1001, 1003, 1004}}, // ties keep the dataset's order
        {3, TGridSortOrder::soDescending, {1004, 1000, 1001, 1003, 1002}},
    };
    // The cases have to run in this order: a second click on the same section is what turns it to
    // descending.
    for (const Case& c : cases) {
        clickHeader(header, c.section);
        EXPECT_EQ(v.Columns(c.section).SortOrder, c.order) << c.section;
        EXPECT_EQ(header->sortIndicatorSection(), c.section);
        std::vector<int> lots;
        for (int row = 0; row < v.Model()->rowCount(); ++row)
            lots.push_back(v.Model()->value(row, "ID_LOTE_SEPARACAO").toInt());
        EXPECT_EQ(lots, c.lots) << "section " << c.section;
    }
}

TEST_F(GridTest, SortedRowsStayInStepWithTheRecord) {
    numbers(300); // more than a reading batch: sorting reads them all
    auto& v = makeView();
    auto& numero = v.CreateColumn();
    numero.DataBinding.FieldName = "NUMERO";
    numero.Summary = TGridFooterSummary{TGridSummaryKind::skSum, {}, "##,###,##0"};
    v.SetFooterVisible(true);
    v.SetDataSource(&source);
    query.Open();
    show();
    // A record other than the first, so that sorting has a position to keep.
    query.SetRecNo(3);

    clickHeader(v.Grid()->horizontalHeader(), 0);
    clickHeader(v.Grid()->horizontalHeader(), 0); // descending
    ASSERT_EQ(v.Model()->rowCount(), 300);
    EXPECT_EQ(v.DisplayText(0, numero), "300");
    EXPECT_EQ(query.RecNo(), 3) << "the current record stays current";
    // Sorted descending, number n stands in row 300 - n: record 3 is in row 297, the click on row
    // 1 below gives 299, and number 10 is in row 290.
    EXPECT_EQ(v.FocusedRow(), 297);
    EXPECT_EQ(v.FooterText(numero), "45.150");

    // A click on a sorted row makes its record current; a move of the dataset focuses its row.
    v.Grid()->scrollToTop();
    QTest::mouseClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(1, 0));
    EXPECT_EQ(query.FieldByName("NUMERO").AsInteger(), 299);
    ASSERT_TRUE(query.Locate("NUMERO", 10));
    EXPECT_EQ(v.FocusedRow(), 290);
    // The key goes to the last row shown, and in this order that is number 1, the dataset's first
    // record.
    QTest::keyClick(v.Grid(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(query.FieldByName("NUMERO").AsInteger(), 1);

    // Opened again (a new query run), the order stays in force.
    query.Close();
    // The order belongs to the view and not to the query run, so the new rows are sorted again as
    // they come in. The dataset starts on record 1, which is now row 299.
    query.Open();
    EXPECT_EQ(v.DisplayText(0, numero), "300");
    EXPECT_EQ(v.FocusedRow(), 299) << "the first record is the last row";
    EXPECT_EQ(v.Grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(v.Grid()->horizontalHeader()->sortIndicatorSection(), 0);
}

TEST_F(GridTest, FocusFollowsTheDatasetAndAClickMovesIt) {
    numbers(1000);
    auto& v = makeView();
    v.CreateColumn().DataBinding.FieldName = "NUMERO";
    v.SetDataSource(&source);
    query.Open();
    show();
    EXPECT_EQ(v.FocusedRow(), 0);

    // Record 700 is far beyond what has been painted, so the grid has to read on before it can
    // focus row 699.
    ASSERT_TRUE(query.Locate("NUMERO", 700));
    EXPECT_EQ(v.FocusedRow(), 699) << "rows are read up to the record";
    EXPECT_EQ(v.Model()->cellText(699, 0), "700");
    query.Prior();
    EXPECT_EQ(v.FocusedRow(), 698);

    // Counted only from here on, so the moves by Locate and Prior are left out.
    int scrolls = 0;
    query.AfterScroll = [&](TDataSet&) { ++scrolls; };
    v.Grid()->scrollToTop();
    QTest::mouseClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(3, 0));
    EXPECT_EQ(query.RecNo(), 4);
    // Exactly one move: the focus change that follows the click must not move the dataset a second
    // time.
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(v.FocusedRow(), 3);

    int doubleClicks = 0;
    QObject::connect(&v, &TGridTableView::DblClick, [&] { ++doubleClicks; });
    QTest::mouseClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(2, 0));
    QTest::mouseDClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(2, 0));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(query.RecNo(), 3);

    query.Close();
    EXPECT_EQ(v.Model()->rowCount(), 0);
    // -1 stands for no row, since a closed dataset has no current record.
    EXPECT_EQ(v.FocusedRow(), -1);
    query.Open();
    EXPECT_EQ(v.FocusedRow(), 0);
}

TEST_F(GridTest, ARefusedMoveKeepsTheFocusOnTheRecord) {
    query.SQL.SetText(kLots);
    query.CachedUpdates = true;
    query.BeforePost = [](TDataSet&) { throw std::runtime_error("Peso inválido"); };
    auto& v = makeView();
    v.CreateColumn().DataBinding.FieldName = "ID_LOTE_SEPARACAO";
    v.CreateColumn().DataBinding.FieldName = "SITUACAO";
    v.SetDataSource(&source);
    query.Open();
    show();
    // With the record in edit state, moving away has to post it first, and the BeforePost handler
    // above refuses that.
    query.Edit();
    query.FieldByName("SITUACAO").SetAsString("F");
    EXPECT_EQ(v.DisplayText(0, v.Columns(1)), "F") << "the edit shows at once";

    // The recorder has to exist before the click, since the refused move reports its error in a
    // dialog instead of throwing it to the test.
    tavro::ui::testing::DialogRecorder dialogs;
    QTest::mouseClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(2, 0));
    QApplication::processEvents();
    EXPECT_EQ(dialogs.texts(), QStringList{"Peso inválido"});
    EXPECT_EQ(query.RecNo(), 1);
    // The edit stays open with its new value, so the user can correct the record. This differs
    // from a refused check box, where the toggle is cancelled.
    EXPECT_EQ(query.State(), TDataSetState::dsEdit);
    EXPECT_EQ(v.FocusedRow(), 0);
}

TEST_F(GridTest, RecordsDeletedOrAddedOutsideTheGridFollow) {
    query.SQL.SetText(kLots);
    query.CachedUpdates = true;
    auto& v = makeView();
    v.CreateColumn().DataBinding.FieldName = "ID_LOTE_SEPARACAO";
    v.SetDataSource(&source);
    query.Open();
    v.Model()->fetchAll();
    ASSERT_EQ(v.Model()->rowCount(), 5);
    // Record 2 is lot 1001. Once it is deleted, row 1 has to show 1002.
    query.SetRecNo(2);
    query.Delete();
    // The grid catches up with the change while events are processed, so its rows are checked only
    // after that.
    QApplication::processEvents();
    ASSERT_EQ(v.Model()->rowCount(), 4);
    EXPECT_EQ(v.Model()->cellText(1, 0), "1002");
    EXPECT_EQ(v.FocusedRow(), query.RecNo() - 1);

    query.Append();
    query.FieldByName("ID_LOTE_SEPARACAO").SetAsInteger(2000);
    query.Post();
    QApplication::processEvents();
    ASSERT_EQ(v.Model()->rowCount(), 5);
    EXPECT_EQ(v.Model()->cellText(4, 0), "2000");
    // The row before the new one is still the old last lot, so the record was added at the end and
    // replaced nothing.
    EXPECT_EQ(v.Model()->cellText(3, 0), "1004");
}

TEST_F(GridTest, ColumnsShareTheWidthOrFitTheirContent) {
    query.SQL.SetText(kLots);
    auto& v = makeView();
    auto& lote = v.CreateColumn();
    lote.DataBinding.FieldName = "ID_LOTE_SEPARACAO";
    lote.Caption = "Lote de separação com título longo";
    // Both columns start far narrower than the view, so their widths can add up to the viewport
    // only if they were stretched.
    lote.Width = 30;
    auto& situacao = v.CreateColumn();
    situacao.DataBinding.FieldName = "SITUACAO";
    situacao.Width = 30;
    v.SetDataSource(&source);
    query.Open();
    v.SetColumnAutoWidth(true);
    show();
    QHeaderView* header = v.Grid()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(0) + header->sectionSize(1), v.Grid()->viewport()->width());

    v.ApplyBestFit();
    // Fitting to the content turns the shared width off, since stretching would override the
    // widths just measured.
    EXPECT_FALSE(v.ColumnAutoWidth());
    EXPECT_GT(header->sectionSize(0), QFontMetrics(header->font()).horizontalAdvance(lote.Caption));
    // The fitted size is also written back to the column, so Width and the header agree.
    EXPECT_EQ(lote.Width, header->sectionSize(0));
    EXPECT_LT(header->sectionSize(1), header->sectionSize(0)) << "a one-letter column stays narrow";
}

TEST_F(GridTest, TwoGridsOnOneSourceSettleAfterAPost) {
    query.SQL.SetText(kLots);
    query.CachedUpdates = true;
    auto& first = makeView();
    first.CreateColumn().DataBinding.FieldName = "SITUACAO";
    first.SetDataSource(&source);
    // Declared in the test, so it is gone before TearDown closes the query that both grids read.
    TGridTableView second;
    second.CreateColumn().DataBinding.FieldName = "SITUACAO";
    second.SetDataSource(&source);
    query.Open();
    int notices = 0;
    // Both grids listen to this source, so a notice caused by one grid's reading would reach the
    // other and could set off an endless exchange.
    QObject::connect(&source, &TDataSource::dataChanged, [&] { ++notices; });
    query.SetRecNo(2);
    query.Edit();
    query.FieldByName("SITUACAO").SetAsString("F");
    query.Post();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    // Three rounds of events give both grids time to finish. Any notice in the five rounds that
    // follow means they are still triggering each other.
    const int settled = notices;
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(notices, settled) << "one grid's reading must not set the other reading again";
    EXPECT_EQ(first.DisplayText(1, first.Columns(0)), "F");
    EXPECT_EQ(second.DisplayText(1, second.Columns(0)), "F");
}

TEST_F(GridTest, BandedViewHidesColumnsOfHiddenBands) {
    query.SQL.SetText(kLots);
    TGridBandedTableView banded;
    banded.Bands = {{"Lote", 100, true}, {"Situação", 100, false}};
    banded.CreateColumn().DataBinding.FieldName = "ID_LOTE_SEPARACAO";
    auto& situacao = banded.CreateColumn();
    situacao.DataBinding.FieldName = "SITUACAO";
    // The first column keeps the default band and stays visible. This one is hidden through its
    // band alone, as its own Visible is never changed.
    situacao.BandIndex = 1;
    banded.SetDataSource(&source);
    // Neither shown nor opened: hiding follows from the bands and columns alone and needs no data.
    EXPECT_FALSE(banded.Grid()->isColumnHidden(0));
    EXPECT_TRUE(banded.Grid()->isColumnHidden(1));
}

TEST_F(GridTest, DBGridColumnsSelectedIndexAndTitleClick) {
    query.SQL.SetText(kLots);
    TDBGrid grid;
    grid.resize(400, 200);
    grid.SetDataSource(&source);
    query.Open();
    ASSERT_EQ(grid.ColumnCount(), 2) << "without columns of its own the grid shows every field";
    EXPECT_EQ(grid.Columns(1).Title.Caption, "SITUACAO");
    EXPECT_TRUE(grid.ReadOnly);

    // The first column added by hand takes the place of the automatic ones, so the count below is
    // 3 and not 5.
    auto& id = grid.AddColumn("ID_LOTE_SEPARACAO");
    id.Title.Caption = "Lote";
    id.Width = 80;
    auto& hidden = grid.AddColumn("SITUACAO");
    hidden.Visible = false;
    grid.AddColumn("ID_LOTE_SEPARACAO").Title.Caption = "Outra";
    // Called once the captions, widths and visibility are set; the header and the column widths
    // are checked only after it.
    grid.EndUpdate();
    grid.show();
    QApplication::processEvents();
    ASSERT_EQ(grid.ColumnCount(), 3);
    EXPECT_TRUE(grid.isColumnHidden(1));
    EXPECT_EQ(grid.columnWidth(0), 80);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "Lote");
    // The role holds horizontal and vertical flags together, so the mask leaves only the
    // horizontal part to compare.
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight)
        << "numbers to the right";

    // The index counts hidden columns too: 2 is the third column, although only two are in sight.
    grid.SetSelectedIndex(2);
    EXPECT_EQ(grid.SelectedIndex(), 2);
    query.Next();
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(grid.SelectedIndex(), 2) << "moving the record keeps the column";

    TDBGridColumn* clicked = nullptr;
    QObject::connect(&grid, &TDBGrid::TitleClick, [&](TDBGridColumn* c) { clicked = c; });
    QHeaderView* header = grid.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    // The signal passes the grid's own column object, so the addresses can be compared. Two
    // columns show the same field, and a comparison by field name would not tell them apart.
    EXPECT_EQ(clicked, &grid.Columns(2));
}

} // namespace
