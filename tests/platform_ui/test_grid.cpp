// The data-aware grids on real queries of a host database: lazy reading as the view scrolls,
// check-box columns that post, footer totals, custom cell drawing, header clicks and the focused
// row kept in step with the dataset.

#include "DBTables.h"
#include "grid_db_grid.h"
#include "grid_table_view.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "ui_testing.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace tavro::data;
using namespace tavro::ui;

namespace {

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        connection = host.connect();
        database.DatabaseName = "Data_Base";
        database.AttachHandle(connection.handle());
        source.SetDataSet(&query);
        query.DatabaseName = "Data_Base";
    }
    void TearDown() override {
        view.reset();
        query.Close();
        database.DetachHandle();
    }

    void numbers(int count) {
        connection.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                        std::to_string(count) +
                        ")\n"
                        "INSERT INTO \"TAVRO.CLAUSULA_IN\" (CHAVE, NUMERO) SELECT 7, i FROM n");
        query.SQL.SetText("select numero from tavro.clausula_in where chave = 7 order by numero");
    }

    TGridTableView& makeView() {
        view = std::make_unique<TGridTableView>();
        view->resize(420, 260);
        return *view;
    }
    void show() {
        view->show();
        QApplication::processEvents();
    }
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

const char* kPreLabels = "select p.id_pre_etiqueta, p.amostra, p.peso_liquido,\n"
                         " decode(nvl(p.amostra, 'N'), 'S', 1, 0) selecionado_amostra\n"
                         "from tavro_pcp.pre_etiqueta p where p.id_lote_separacao = 1000\n"
                         "order by p.sequencia_etiqueta";

const char* kLots = "select l.id_lote_separacao, l.situacao from tavro_pcp.lote_separacao l\n"
                    "order by l.id_lote_separacao";

TEST_F(GridTest, ReadsRowsOnlyAsTheViewScrollsWithoutMovingTheRecord) {
    numbers(5000);
    int scrolls = 0;
    query.AfterScroll = [&](TDataSet&) { ++scrolls; };
    auto& v = makeView();
    v.CreateColumn("colNumero").DataBinding.FieldName = "NUMERO";
    v.SetDataSource(&source);
    query.Open();
    show();
    scrolls = 0;

    const int shown = v.Model()->rowCount();
    EXPECT_GT(shown, 0);
    EXPECT_LT(query.fetchedRowCount(), 200) << "opening must not read every row";
    EXPECT_LT(shown, 200);

    QScrollBar* bar = v.Grid()->verticalScrollBar();
    for (int i = 0; i < 3; ++i) {
        bar->setValue(bar->maximum());
        QApplication::processEvents();
    }
    EXPECT_GT(v.Model()->rowCount(), shown) << "scrolling to the end reads more rows";
    EXPECT_LT(v.Model()->rowCount(), 5000);
    EXPECT_EQ(v.Model()->cellText(v.Model()->rowCount() - 1, 0), QString::number(v.Model()->rowCount()));

    // The grid's reading is invisible to the dataset's users.
    EXPECT_EQ(query.RecNo(), 1);
    EXPECT_TRUE(query.Bof());
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(v.FocusedRow(), 0);
}

TEST_F(GridTest, ReadingKeepsEofAtTheLastRecord) {
    numbers(3);
    auto& v = makeView();
    v.CreateColumn().DataBinding.FieldName = "NUMERO";
    v.SetDataSource(&source);
    query.Open();
    int visited = 0;
    while (!query.Eof() && visited < 10) {
        ++visited;
        query.Next();
        v.Model()->resync(); // the grid reads its rows again while a loop walks the dataset
    }
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(query.RecNo(), 3);
}

TEST_F(GridTest, CheckBoxClickPostsTheRowThroughTheDatasetEvents) {
    query.SQL.SetText(kPreLabels);
    query.CachedUpdates = true;
    int beforePost = 0, afterPost = 0;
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
    sample.Summary = TGridFooterSummary{TGridSummaryKind::skSum, "SELECIONADO_AMOSTRA", "##,###,##0"};
    v.SetFooterVisible(true);
    v.SetDataSource(&source);
    query.Open();
    show();
    ASSERT_EQ(v.FooterText(sample), "3");

    struct Case {
        int row;
        const char* before;
        const char* after;
        const char* footer;
    } const cases[] = {
        {1, "N", "S", "4"}, // 9002 marked
        {0, "S", "N", "3"}, // 9001 unmarked
        {3, "", "S", "4"},  // 9004 has no mark: a click marks it
    };
    for (const Case& c : cases) {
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
    v.SetEditing(false);
    QTest::mouseClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(2, 1));
    EXPECT_EQ(query.FieldByName("AMOSTRA").AsString(), "S");
    v.SetEditing(true);
    sample.Editable = false;
    QTest::mouseClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(2, 1));
    EXPECT_EQ(query.FieldByName("AMOSTRA").AsString(), "S");
    EXPECT_EQ(afterPost, posts);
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
    EXPECT_THROW(v.ToggleCheckBox(1, sample), std::runtime_error);
    EXPECT_EQ(query.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(query.FieldByName("AMOSTRA").AsString(), "N");
    EXPECT_FALSE(query.UpdatesPending());
}

TEST_F(GridTest, FooterTotalsCoverEveryRowInTheirFormats) {
    numbers(300); // more than one reading batch
    auto& v = makeView();
    auto& sum = v.CreateColumn();
    sum.DataBinding.FieldName = "NUMERO";
    sum.Summary = TGridFooterSummary{TGridSummaryKind::skSum, {}, "##,###,##0.000"};
    auto& count = v.CreateColumn();
    count.DataBinding.FieldName = "NUMERO";
    count.Summary = TGridFooterSummary{TGridSummaryKind::skCount, {}, "Total:,0"};
    auto& plain = v.CreateColumn();
    plain.DataBinding.FieldName = "NUMERO";
    v.SetFooterVisible(true);
    v.SetDataSource(&source);
    query.Open();
    show();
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
    query.FieldByName("PESO_LIQUIDO").DisplayFormat = "0.0";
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
    situacao.Visible = false;
    v.SetDataSource(&source);
    query.Open();
    show();

    // Without a handler: the style sheet's colours.
    EXPECT_EQ(v.CellCanvas(0, v.Columns(0)).Background, QColor(10, 36, 106)) << "the focused row";
    EXPECT_EQ(v.CellCanvas(0, v.Columns(0)).TextColor, QColor(Qt::white));
    EXPECT_EQ(v.CellCanvas(1, v.Columns(0)).Background, QColor(Qt::white));
    EXPECT_EQ(v.CellCanvas(2, v.Columns(0)).Background, QColor(241, 240, 237));
    EXPECT_EQ(v.CellCanvas(2, v.Columns(0)).TextColor, QColor(Qt::black));
    EXPECT_EQ(v.CellCanvas(2, v.Columns(0)).Font.family(), "Verdana");

    std::map<int, QString> seen;
    v.OnCustomDrawCell = [&](TGridCustomDrawCell& cell) {
        seen[cell.Row] = cell.DisplayText(situacao);
        if (cell.Selected)
            return;
        const QString s = cell.DisplayText(1);
        cell.Canvas.TextColor = s == "A" ? QColor(Qt::blue) : s == "F" ? QColor(Qt::black) : QColor(Qt::red);
        if (s == "F")
            cell.Canvas.Background = QColor(0, 200, 0);
    };
    const QImage image = v.Grid()->viewport()->grab().toImage();
    const std::map<int, QString> expected{{0, "I"}, {1, "A"}, {2, "F"}, {3, "A"}, {4, "A"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(v.CellCanvas(0, v.Columns(0)).TextColor, QColor(Qt::white))
        << "the selected row keeps its colours";
    EXPECT_EQ(v.CellCanvas(1, v.Columns(0)).TextColor, QColor(Qt::blue));
    EXPECT_EQ(v.CellCanvas(4, v.Columns(0)).Background, QColor(241, 240, 237))
        << "the background is left alone";
    const QRect closed = v.Grid()->visualRect(v.Model()->index(2, 0));
    EXPECT_EQ(image.pixelColor(closed.left() + 1, closed.top() + 1), QColor(0, 200, 0))
        << "the handler's background fills the cell";
}

TEST_F(GridTest, HeaderClickReportsTheSortOrderBeforeTurningIt) {
    query.SQL.SetText(kLots);
    auto& v = makeView();
    auto& lote = v.CreateColumn("colLote");
    lote.DataBinding.FieldName = "ID_LOTE_SEPARACAO";
    auto& situacao = v.CreateColumn("colSituacao");
    situacao.DataBinding.FieldName = "SITUACAO";
    v.SetDataSource(&source);
    query.Open();
    show();

    std::vector<std::pair<QString, TGridSortOrder>> clicks;
    QObject::connect(&v, &TGridTableView::ColumnHeaderClick,
                     [&](TGridColumn* column) { clicks.emplace_back(column->Name, column->SortOrder); });
    QHeaderView* header = v.Grid()->horizontalHeader();
    auto click = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, header->height() / 2));
    };
    click(1);
    click(1);
    click(1);
    click(0);
    const std::vector<std::pair<QString, TGridSortOrder>> expected{
        {"colSituacao", TGridSortOrder::soNone},
        {"colSituacao", TGridSortOrder::soAscending},
        {"colSituacao", TGridSortOrder::soDescending},
        {"colLote", TGridSortOrder::soNone}};
    EXPECT_EQ(clicks, expected);
    EXPECT_EQ(lote.SortOrder, TGridSortOrder::soAscending);
    EXPECT_EQ(situacao.SortOrder, TGridSortOrder::soNone);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(v.DisplayText(0, lote), "1000") << "the rows stay in the dataset's order";
}

TEST_F(GridTest, FocusFollowsTheDatasetAndAClickMovesIt) {
    numbers(1000);
    auto& v = makeView();
    v.CreateColumn().DataBinding.FieldName = "NUMERO";
    v.SetDataSource(&source);
    query.Open();
    show();
    EXPECT_EQ(v.FocusedRow(), 0);

    ASSERT_TRUE(query.Locate("NUMERO", 700));
    EXPECT_EQ(v.FocusedRow(), 699) << "rows are read up to the record";
    EXPECT_EQ(v.Model()->cellText(699, 0), "700");
    query.Prior();
    EXPECT_EQ(v.FocusedRow(), 698);

    int scrolls = 0;
    query.AfterScroll = [&](TDataSet&) { ++scrolls; };
    v.Grid()->scrollToTop();
    QTest::mouseClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(3, 0));
    EXPECT_EQ(query.RecNo(), 4);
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
    query.Edit();
    query.FieldByName("SITUACAO").SetAsString("F");
    EXPECT_EQ(v.DisplayText(0, v.Columns(1)), "F") << "the edit shows at once";

    tavro::ui::testing::DialogRecorder dialogs;
    QTest::mouseClick(v.Grid()->viewport(), Qt::LeftButton, {}, cellCenter(2, 0));
    QApplication::processEvents();
    EXPECT_EQ(dialogs.texts(), QStringList{"Peso inválido"});
    EXPECT_EQ(query.RecNo(), 1);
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
    query.SetRecNo(2);
    query.Delete();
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
    EXPECT_EQ(v.Model()->cellText(3, 0), "1004");
}

TEST_F(GridTest, ColumnsShareTheWidthOrFitTheirContent) {
    query.SQL.SetText(kLots);
    auto& v = makeView();
    auto& lote = v.CreateColumn();
    lote.DataBinding.FieldName = "ID_LOTE_SEPARACAO";
    lote.Caption = "Lote de separação com título longo";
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
    EXPECT_FALSE(v.ColumnAutoWidth());
    EXPECT_GT(header->sectionSize(0), QFontMetrics(header->font()).horizontalAdvance(lote.Caption));
    EXPECT_EQ(lote.Width, header->sectionSize(0));
    EXPECT_LT(header->sectionSize(1), header->sectionSize(0)) << "a one-letter column stays narrow";
}

TEST_F(GridTest, TwoGridsOnOneSourceSettleAfterAPost) {
    query.SQL.SetText(kLots);
    query.CachedUpdates = true;
    auto& first = makeView();
    first.CreateColumn().DataBinding.FieldName = "SITUACAO";
    first.SetDataSource(&source);
    TGridTableView second;
    second.CreateColumn().DataBinding.FieldName = "SITUACAO";
    second.SetDataSource(&source);
    query.Open();
    int notices = 0;
    QObject::connect(&source, &TDataSource::dataChanged, [&] { ++notices; });
    query.SetRecNo(2);
    query.Edit();
    query.FieldByName("SITUACAO").SetAsString("F");
    query.Post();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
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
    situacao.BandIndex = 1;
    banded.SetDataSource(&source);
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

    auto& id = grid.AddColumn("ID_LOTE_SEPARACAO");
    id.Title.Caption = "Lote";
    id.Width = 80;
    auto& hidden = grid.AddColumn("SITUACAO");
    hidden.Visible = false;
    grid.AddColumn("ID_LOTE_SEPARACAO").Title.Caption = "Outra";
    grid.EndUpdate();
    grid.show();
    QApplication::processEvents();
    ASSERT_EQ(grid.ColumnCount(), 3);
    EXPECT_TRUE(grid.isColumnHidden(1));
    EXPECT_EQ(grid.columnWidth(0), 80);
    EXPECT_EQ(grid.model()->headerData(0, Qt::Horizontal).toString(), "Lote");
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignRight)
        << "numbers to the right";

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
    EXPECT_EQ(clicked, &grid.Columns(2));
}

} // namespace
