// The generated listing on real queries of a host database: column placement and the landscape
// switch, alignment and hidden columns per kind of grid, the logo read once, the rows in the data
// set's order, and the report as a person reads it (PDF text through pdftotext, the preview).

#include "DBTables.h"
#include "U_Listagem5.h"
#include "U_Preview.h"
#include "grid_db_grid.h"
#include "grid_table_view.h"
#include "host_fixture.h"
#include "lot_fixture.h"
#include "query_data_source.h"
#include "report_engine.h"
#include "ui_testing.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <variant>
#include <vector>

using namespace tavro::data;
using namespace tavro::framework;
using tavro::report::Element;
using tavro::report::Orientation;
using tavro::report::ReportEngine;
using tavro::ui::TDBGrid;
using tavro::ui::TGridBandedTableView;
using tavro::ui::TGridTableView;

namespace {

// Ordered by the lot number, so the fixture's lots come as 1000 to 1004 and row position n holds
// lot 1000 + n; the order and position tests count on that.
const char* kLots = "select l.id_lote_separacao, l.situacao, l.data_lote, l.peso_limite_lote\n"
                    "from tavro_pcp.lote_separacao l\n"
                    "order by l.id_lote_separacao";

// Gives the tests one host database holding the lot fixture, a query named to it and a data source
// that grids can share. The query is left closed after SetUp, because some tests change its
// statement first and one checks a listing with no data set at all.
class Listagem : public ::testing::Test {
protected:
    void SetUp() override {
        tavro::test::insertLotFixture(host.admin());
        connection = host.connect();
        database.DatabaseName = "Data_Base";
        // The database works on the handle of the connection member instead of logging in itself,
        // so TearDown has to let go of it while that connection still exists.
        database.AttachHandle(connection.handle());
        query.DatabaseName = "Data_Base";
        query.SQL.SetText(kLots);
        source.SetDataSet(&query);
    }
    // The query is closed first, while its database still has a handle to work with; the handle is
    // detached after that, before the members are destroyed.
    void TearDown() override {
        query.Close();
        database.DetachHandle();
    }

    // A listing whose logo reader finds no picture, so the layout tests need no stored logo. Tests
    // about the logo put in a reader of their own, and the PDF test builds the form directly to
    // keep the default one.
    std::unique_ptr<TF_Listagem5> listagem() {
        auto l = std::make_unique<TF_Listagem5>();
        l->LeLogotipo = [] { return std::unique_ptr<QImage>(); };
        return l;
    }
    // Left edges in the order the elements stand in the band, which lets a test compare title and
    // data bands position by position.
    static std::vector<double> lefts(tavro::report::Band& band) {
        std::vector<double> result;
        for (const Element& e : band.elements)
            result.push_back(e.left);
        return result;
    }
    // Field names of the band's elements in print order; a column that was hidden or dropped is
    // simply absent from the list.
    static QStringList fields(tavro::report::Band& band) {
        QStringList result;
        for (const Element& e : band.elements)
            result << e.field;
        return result;
    }

    // Members are destroyed in reverse order, so the source goes before the query it points to,
    // the query before the database, and the host last. Keep this order when adding a member.
    tavro::test::HostFixture host;
    Connection connection;
    TDatabase database;
    TQuery query;
    TDataSource source;
};

TEST_F(Listagem, ColumnPlacementAndTheLandscapeSwitch) {
    // The first column starts at 1 and the next one 10 pixels after the end of the last one kept:
    // widths 100, 200, 300 give 1, 1 + 100 + 10 = 111 and 111 + 200 + 10 = 321. The portrait band
    // is 718 wide, so a width of 717 ends exactly on its edge (1 + 717) and 718 goes one over. The
    // landscape band is 1046 wide.
    struct Case {
        const char* what;
        std::vector<int> widths;
        Orientation orientation;
        std::vector<double> lefts; // of the columns kept
    } const cases[] = {
        {"fits portrait with 10-pixel gaps", {100, 200, 300}, Orientation::Portrait, {1, 111, 321}},
        {"ends exactly at the band's edge", {717}, Orientation::Portrait, {1}},
        {"one pixel over turns the page", {718}, Orientation::Landscape, {1}},
        {"overflows portrait, fits landscape", {400, 400}, Orientation::Landscape, {1, 411}},
        {"too wide for landscape: dropped, the next still tried",
         {300, 2000, 200},
         Orientation::Landscape,
         {1, 311}},
        {"a narrow column after a dropped one fits",
         {500, 500, 100, 20},
         Orientation::Landscape,
         {1, 511, 1021}},
    };
    query.Open();
    // A column that does not fit even in landscape leaves the next position unchanged. With 500,
    // 500, 100, 20 the third column would end at 1021 + 100 = 1121, past 1046, and is dropped; the
    // fourth is tried at the same 1021 and ends at 1041.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TGridTableView view;
        for (int w : c.widths) {
            auto& column = view.CreateColumn();
            // The columns share one field because the widths alone decide the placement.
            column.DataBinding.FieldName = "ID_LOTE_SEPARACAO";
            column.Width = w;
        }
        view.SetDataSource(&source);
        auto l = listagem();
        l->CriaRelatorio(&view);
        EXPECT_EQ(l->QuickRep().page.orientation, c.orientation);
        EXPECT_EQ(lefts(l->ColumnHeaderBand1()), c.lefts);
        EXPECT_EQ(lefts(l->DetailBand1()), c.lefts) << "each data field under its title";

        const bool landscape = c.orientation == Orientation::Landscape;
        // 328 is the difference between the two band widths, 1046 - 718. The elements set towards
        // the right edge move by it when the page turns, so they keep their distance from that
        // edge.
        const int shift = landscape ? 328 : 0;
        EXPECT_EQ(l->BandWidth(), landscape ? 1046 : 718);
        EXPECT_EQ(l->QRLabel5().left, 393 + shift);
        EXPECT_EQ(l->QRSysData1().left, 451 + shift);
        EXPECT_EQ(l->QRLabel6().left, 624 + shift);
        EXPECT_EQ(l->QRSysData2().left + l->QRSysData2().width, l->BandWidth()) << "page number at the right";
        EXPECT_EQ(l->QRLabel4().left, 0) << "the system name stays";
        for (const Element& e : l->DetailBand1().elements)
            EXPECT_LE(e.left + e.width, l->BandWidth());
    }
}

TEST_F(Listagem, TheShownColumnsAlignedAsTheGridShowsThem) {
    query.Open();
    // One column setup is given to three kinds of grid. The date column tells them apart, since a
    // DB grid prints it on the left while the views follow their own centre setting. The weight is
    // hidden in all three and must be missing from titles and values alike.
    struct Col {
        const char* field;
        bool visible;
        Qt::AlignmentFlag viewAlignment;
    } const columns[] = {{"ID_LOTE_SEPARACAO", true, Qt::AlignRight},
                         {"SITUACAO", true, Qt::AlignLeft},
                         {"DATA_LOTE", true, Qt::AlignHCenter},
                         {"PESO_LIMITE_LOTE", false, Qt::AlignRight}};
    const auto right = Qt::AlignRight, left = Qt::AlignLeft, centre = Qt::AlignHCenter;
    struct Case {
        const char* kind;
        QStringList fields;
        std::vector<Qt::AlignmentFlag> titles;
        std::vector<Qt::AlignmentFlag> values;
    } const cases[] = {
        // a DB grid shows numbers on the right, everything else on the left, titles over them
        {"grid", {"ID_LOTE_SEPARACAO", "SITUACAO", "DATA_LOTE"}, {right, left, left}, {right, left, left}},
        // a view shows each column as it is set up, its titles centred here
        {"table view",
         {"ID_LOTE_SEPARACAO", "SITUACAO", "DATA_LOTE"},
         {centre, centre, centre},
         {right, left, centre}},
        {"banded view",
         {"ID_LOTE_SEPARACAO", "SITUACAO", "DATA_LOTE"},
         {centre, centre, centre},
         {right, left, centre}},
    };
    TDBGrid grid;
    TGridTableView view;
    TGridBandedTableView banded;
    banded.Bands = {{"Lote", 400, true}};
    for (const Col& c : columns) {
        auto& g = grid.AddColumn(c.field);
        // The captions differ by prefix, T_ in the DB grid and C_ in the views, so the title check
        // also shows that the text came from the grid handed over.
        g.Title.Caption = QStringLiteral("T_") + c.field;
        g.Visible = c.visible;
        // Both views get identical columns, so the banded one is expected to print just like the
        // plain one. The cast gives the two pointers a common type, which the braced list needs.
        for (TGridTableView* v : {&view, static_cast<TGridTableView*>(&banded)}) {
            auto& column = v->CreateColumn();
            column.DataBinding.FieldName = c.field;
            column.Caption = QStringLiteral("C_") + c.field;
            column.Width = 100;
            column.Visible = c.visible;
            // A vertical flag is combined with the horizontal one, which is why the checks below
            // mask the alignment before comparing it.
            column.Alignment = c.viewAlignment | Qt::AlignVCenter;
            column.HeaderAlignment = Qt::AlignCenter;
        }
    }
    grid.SetDataSource(&source);
    view.SetDataSource(&source);
    banded.SetDataSource(&source);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto l = listagem();
        const QString kind = c.kind;
        if (kind == "grid")
            l->CriaRelatorio(&grid);
        else if (kind == "table view")
            l->CriaRelatorio(&view);
        else
            l->CriaRelatorio(&banded);
        EXPECT_EQ(fields(l->DetailBand1()), c.fields) << "a hidden column does not print";
        // The sizes must match before the loop indexes into the title and value bands.
        ASSERT_EQ(l->ColumnHeaderBand1().elements.size(), c.titles.size());
        for (size_t i = 0; i < c.titles.size(); ++i) {
            const Element& title = l->ColumnHeaderBand1().elements[i];
            EXPECT_EQ(title.alignment & Qt::AlignHorizontal_Mask, c.titles[i]) << i;
            EXPECT_EQ(l->DetailBand1().elements[i].alignment & Qt::AlignHorizontal_Mask, c.values[i]) << i;
            EXPECT_TRUE(title.font.bold());
            EXPECT_EQ(title.text, (kind == "grid" ? "T_" : "C_") + c.fields[static_cast<int>(i)]);
        }
    }
}

TEST_F(Listagem, AValueOrTitleWiderThanItsColumnShrinksThenWrapsButIsNeverCut) {
    query.Open();
    // With this format a weight of 1000 prints as 1.000,000, nine characters for a column only 30
    // pixels wide, which forces the shrinking and wrapping under test.
    query.FieldByName("PESO_LIMITE_LOTE").DisplayFormat = "##,###,##0.000";
    TGridTableView view;
    const struct {
        const char* field;
        const char* caption;
        int width;
        Qt::AlignmentFlag alignment;
    } columns[] = {{"ID_LOTE_SEPARACAO", "Número do lote de separação", 60, Qt::AlignRight},
                   {"PESO_LIMITE_LOTE", "Peso Limite", 30, Qt::AlignRight},
                   {"SITUACAO", "Situação", 60, Qt::AlignLeft}};
    for (const auto& c : columns) {
        auto& column = view.CreateColumn();
        column.DataBinding.FieldName = c.field;
        column.Caption = QString::fromUtf8(c.caption);
        column.Width = c.width;
        column.Alignment = c.alignment | Qt::AlignVCenter;
    }
    view.SetDataSource(&source);
    auto l = listagem();
    l->CriaRelatorio(&view);
    ReportEngine engine(l->QuickRep());
    engine.generate();
    const tavro::report::Page& page = engine.page(0);
    int texts = 0;
    // A page is a list of drawing operations of several kinds. Only texts are of interest here,
    // and of those the column titles and the data values, picked by the prefix of their element
    // names.
    for (const auto& op : page.ops) {
        const auto* t = std::get_if<tavro::report::TextOp>(&op);
        if (!t || !(t->elementName.startsWith("QRLabelTitulo") || t->elementName.startsWith("QRDBText")))
            continue;
        ++texts;
        // The measured text must lie inside its rectangle, with one unit of tolerance on each side
        // for rounding.
        EXPECT_TRUE(t->rect.adjusted(-1, -1, 1, 1).contains(t->textBounds()))
            << t->elementName.toStdString() << " '" << t->lines.join('|').toStdString() << "' is cut";
        EXPECT_GE(t->font.pixelSize(), 211) << "never below 6 points";
    }
    // Three titles and three values of a single row already make six, so more than six shows that
    // several rows were measured and that the name filter did not skip everything.
    EXPECT_GT(texts, 6);
    // The long title and the weights print whole, on more lines where they must.
    QStringList titles;
    for (const QString& t : page.textsOf("QRLabelTitulo1"))
        titles << t;
    ASSERT_EQ(titles.size(), 1);
    EXPECT_GT(titles[0].count('\n'), 0) << "wrapped";
    // Simplifying turns the line breaks into single blanks, so the wrapped title can be compared
    // whole with its caption.
    EXPECT_EQ(titles[0].simplified(), QStringLiteral("Número do lote de separação"));
    // Line breaks are removed before searching, because a weight may itself be broken over two
    // lines.
    EXPECT_TRUE(page.textsOf("QRDBText2").join(' ').remove('\n').contains("1.000,000"))
        << page.textsOf("QRDBText2").join(" / ").toStdString();
    // The bands grow to hold the lines of their texts.
    for (const auto& op : page.ops) {
        const auto* t = std::get_if<tavro::report::TextOp>(&op);
        if (!t)
            continue;
        // The band a text belongs to is found by its top edge, the bottom edge being exclusive.
        // Its lines, counted times their height, may then end at most one unit below that band.
        for (const tavro::report::PlacedBand& band : page.bands)
            if (t->rect.top() >= band.top && t->rect.top() < band.top + band.height) {
                EXPECT_LE(t->rect.top() + t->lines.size() * t->lineHeight, band.top + band.height + 1)
                    << t->elementName.toStdString() << " runs out of " << band.name.toStdString();
            }
    }
}

// The blank is added only where the prefix lacks one: "Listagem " keeps its own, "Listado" gains
// one, and an empty prefix gives the bare caption with no leading blank.
TEST(ListagemTitulo, OneBlankBetweenThePrefixAndTheCaptionInEveryLanguage) {
    const struct {
        const char* prefix;
        const char* caption;
        const char* title;
    } cases[] = {{"Listagem ", "Lotes de Produção", "Listagem Lotes de Produção"},
                 {"Listado", "Lotes de Producción", "Listado Lotes de Producción"},
                 {"Report", "Production Lots", "Report Production Lots"},
                 {"", "Lotes", "Lotes"}};
    for (const auto& c : cases)
        EXPECT_EQ(TF_Listagem5::Titulo(QString::fromUtf8(c.prefix), QString::fromUtf8(c.caption)),
                  QString::fromUtf8(c.title));
}

// The view has a column but no data source, and the second call passes no grid at all. Both must
// return without adding titles or taking a data set, and the report must still generate its single
// page.
TEST_F(Listagem, WithoutADataSetOnlyHeaderAndFooterPrint) {
    TGridTableView view;
    view.CreateColumn().DataBinding.FieldName = "ID_LOTE_SEPARACAO";
    auto l = listagem();
    l->CriaRelatorio(&view);
    // The cast chooses the overload for a DB grid; a bare nullptr would not say which kind of grid
    // is meant.
    l->CriaRelatorio(static_cast<TDBGrid*>(nullptr));
    EXPECT_TRUE(l->ColumnHeaderBand1().elements.empty());
    EXPECT_EQ(l->DataSet(), nullptr);
    ReportEngine engine(l->QuickRep());
    EXPECT_EQ(engine.generate(), 1);
    EXPECT_TRUE(engine.page(0).texts().contains(" TAVRO - Sistemas Corporativos"));
}

TEST_F(Listagem, AnEmptyDataSetGivesOnePageWithTitlesAndFooter) {
    // The condition is never true, so the query opens with its field but without rows. The column
    // title is still expected, unlike in the case without a data set.
    query.SQL.SetText("select l.id_lote_separacao from tavro_pcp.lote_separacao l where 1 = 0");
    query.Open();
    TGridTableView view;
    auto& column = view.CreateColumn();
    column.DataBinding.FieldName = "ID_LOTE_SEPARACAO";
    column.Caption = "Lote";
    view.SetDataSource(&source);
    auto l = listagem();
    l->CriaRelatorio(&view);
    l->QRLabel1().text = "Listagem Vazia";
    ReportEngine engine(l->QuickRep());
    ASSERT_EQ(engine.generate(), 1);
    const QStringList texts = engine.page(0).texts();
    for (const char* expected :
         {"Listagem Vazia", "Lote", " TAVRO - Sistemas Corporativos", "Emissão:", "Página:", "1"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected)))
            << expected << " in " << texts.join('|').toStdString();
}

TEST_F(Listagem, LogoReadOncePerReportAndFailuresIgnored) {
    // Adds 200 rows under key 7, enough to run over more than two pages; a logo read again for
    // each page would then show in the count.
    connection.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)\n"
                    "INSERT INTO \"TAVRO.CLAUSULA_IN\" (CHAVE, NUMERO) SELECT 7, i FROM n");
    query.SQL.SetText("select numero from tavro.clausula_in where chave = 7 order by numero");
    query.Open();
    TGridTableView view;
    view.CreateColumn().DataBinding.FieldName = "NUMERO";
    view.SetDataSource(&source);

    // Counts the pictures really drawn: an image operation whose picture is null is left out.
    auto imagesOn = [](const tavro::report::Page& page) {
        int n = 0;
        for (const auto& op : page.ops)
            if (const auto* image = std::get_if<tavro::report::ImageOp>(&op); image && !image->image.isNull())
                ++n;
        return n;
    };
    {
        auto l = listagem();
        int reads = 0;
        l->LeLogotipo = [&] {
            ++reads;
            auto image = std::make_unique<QImage>(20, 10, QImage::Format_RGB32);
            image->fill(Qt::red);
            return image;
        };
        l->CriaRelatorio(&view);
        ReportEngine engine(l->QuickRep());
        const int pages = engine.generate();
        ASSERT_GT(pages, 2);
        // The pages are visited from last to first, so the logo has to be there whatever page is
        // asked for first.
        for (int i = pages - 1; i >= 0; --i)
            EXPECT_EQ(imagesOn(engine.page(i)), 1) << "page " << i + 1;
        EXPECT_EQ(reads, 1);
        EXPECT_EQ(l->QRImage1Tag, 1);
    }
    {
        auto l = listagem();
        // The return type is written out because a body that only throws would otherwise be
        // deduced as returning void, which does not fit the reader's type. The exception must stay
        // inside the report: the pages still come, without a picture.
        l->LeLogotipo = []() -> std::unique_ptr<QImage> { throw std::runtime_error("no picture"); };
        l->CriaRelatorio(&view);
        ReportEngine engine(l->QuickRep());
        ASSERT_GT(engine.generate(), 2);
        EXPECT_EQ(imagesOn(engine.page(0)), 0);
    }
    {
        auto l = listagem();
        int reads = 0;
        l->LeLogotipo = [&] {
            ++reads;
            return std::unique_ptr<QImage>();
        };
        // With the image switched off the reader must not be called at all, so a listing without a
        // logo costs no read.
        l->QRImage1Enabled = false;
        l->CriaRelatorio(&view);
        ReportEngine engine(l->QuickRep());
        engine.generate();
        EXPECT_EQ(reads, 0);
    }
}

TEST_F(Listagem, RowsInTheDataSetsOrderAndTheRecordGivenBack) {
    query.Open();
    TGridTableView view;
    auto& column = view.CreateColumn();
    column.DataBinding.FieldName = "ID_LOTE_SEPARACAO";
    column.SortOrder = tavro::ui::TGridSortOrder::soDescending; // the view's own sorting plays no part
    view.SetDataSource(&source);
    // The user's place is the third record, neither first nor last, so a report that left the data
    // set at either end would be noticed.
    query.SetRecNo(3);
    {
        // The inner block ends the listing's life before the last checks. The controls stay
        // disabled from CriaRelatorio on, and it is the destruction of the form that enables them
        // and returns to the record.
        auto l = listagem();
        l->CriaRelatorio(&view);
        EXPECT_TRUE(query.ControlsDisabled());
        ReportEngine engine(l->QuickRep());
        engine.generate();
        const QStringList values = engine.page(0).textsOf("QRDBText1");
        EXPECT_EQ(values, QStringList({"1000", "1001", "1002", "1003", "1004"}));
    }
    EXPECT_EQ(query.RecNo(), 3);
    EXPECT_FALSE(query.ControlsDisabled());
}

// The second call adds its columns after those of the first, both on the same query. Disabling and
// enabling must balance over the two calls, or the query would stay disabled once the listing is
// gone.
TEST_F(Listagem, ListingBuiltFromTwoGridsGivesTheControlsBackOnce) {
    query.Open();
    TDBGrid grid;
    grid.AddColumn("ID_LOTE_SEPARACAO");
    grid.EndUpdate();
    grid.SetDataSource(&source);
    TGridTableView view;
    view.CreateColumn().DataBinding.FieldName = "SITUACAO";
    view.SetDataSource(&source);
    {
        auto l = listagem();
        l->CriaRelatorio(&grid);
        l->CriaRelatorio(&view);
        EXPECT_TRUE(query.ControlsDisabled());
        EXPECT_EQ(fields(l->DetailBand1()), QStringList({"ID_LOTE_SEPARACAO", "SITUACAO"}));
    }
    EXPECT_FALSE(query.ControlsDisabled());
}

TEST_F(Listagem, QueryDataSourceMovesTheDataSet) {
    query.Open();
    tavro::report::QueryDataSource rows(query);
    rows.first();
    // Asked for in lower case here and in upper case below: the field name is matched without
    // regard to case.
    EXPECT_EQ(rows.value("id_lote_separacao").toDouble(), 1000.0);
    EXPECT_EQ(rows.fieldType("SITUACAO").id(), QMetaType::QString);
    EXPECT_EQ(rows.fieldType("DATA_LOTE").id(), QMetaType::QDateTime);
    EXPECT_EQ(rows.fieldType("PESO_LIMITE_LOTE").id(), QMetaType::Double);
    EXPECT_FALSE(rows.fieldType("NADA").isValid());
    EXPECT_EQ(rows.value("DATA_LOTE").toDateTime().date(), QDate(2026, 12, 15));

    // Positions count from 0 while the query's RecNo counts from 1. A target past the end stops at
    // 5, the number of rows, with eof set; a negative one stops at 0. The id of 0 after the end is
    // what an invalid value converts to.
    struct Case {
        qint64 to;
        qint64 position;
        bool eof;
        double id;
    } const cases[] = {{3, 3, false, 1003}, {1, 1, false, 1001}, {4, 4, false, 1004},
                       {9, 5, true, 0},     {2, 2, false, 1002}, {-1, 0, false, 1000}};
    // The order of the cases matters, as each move starts where the last one ended: forward, back,
    // to the last row, past the end, back from the end, and below the start.
    for (const Case& c : cases) {
        rows.setPosition(c.to);
        EXPECT_EQ(rows.position(), c.position) << c.to;
        EXPECT_EQ(rows.eof(), c.eof) << c.to;
        EXPECT_EQ(rows.value("ID_LOTE_SEPARACAO").toDouble(), c.id) << c.to;
        if (!c.eof) {
            EXPECT_EQ(query.RecNo(), c.position + 1);
        }
    }
    // Stepping on from the last row must give the same end state as jumping past it.
    rows.setPosition(4);
    rows.next();
    EXPECT_TRUE(rows.eof());
    EXPECT_EQ(rows.position(), 5);
    EXPECT_FALSE(rows.value("ID_LOTE_SEPARACAO").isValid());

    // A closed query must read as having no rows instead of failing.
    query.Close();
    rows.first();
    EXPECT_TRUE(rows.eof());
}

TEST_F(Listagem, PdfOfTheLotListReadsAsPrinted) {
    query.Open();
    query.FieldByName("PESO_LIMITE_LOTE").DisplayFormat = "##,###,##0.000";
    TGridTableView view;
    const struct {
        const char* field;
        const char* caption;
        int width;
    } columns[] = {{"ID_LOTE_SEPARACAO", "Lote", 80},
                   {"DATA_LOTE", "Data", 100},
                   {"PESO_LIMITE_LOTE", "Peso Limite", 112},
                   {"SITUACAO", "Situação", 80}};
    for (const auto& c : columns) {
        auto& column = view.CreateColumn();
        column.DataBinding.FieldName = c.field;
        column.Caption = QString::fromUtf8(c.caption);
        column.Width = c.width;
    }
    view.SetDataSource(&source);
    // The current company's logo, read through the session.
    tavro::test::storeCompanyLogo(host.admin(), 1, 40, 20);
    // Makes company 1, the one whose logo was just stored, the current company. It runs under the
    // same database name as the listing's query, so it acts on the same attached connection.
    TQuery empresa;
    empresa.DatabaseName = "Data_Base";
    empresa.SQL.SetText("BEGIN TAVRO.PKG_TAVRO.SET_EMPRESA(1); END;");
    empresa.ExecSQL();

    // Built without the helper so that the default logo reader stays in place and the stored
    // picture takes the whole way into the PDF.
    auto l = std::make_unique<TF_Listagem5>();
    l->CriaRelatorio(&view);
    l->QRLabel1().text = QStringLiteral("Listagem Lotes de Produção");

    QTemporaryDir dir;
    const QString pdf = dir.filePath("listagem.pdf");
    ASSERT_TRUE(l->ExportaPDF(pdf));
    EXPECT_EQ(l->QRImage1Tag, 1);
    QProcess text;
    // The -layout option keeps the columns side by side as on paper, and the final dash sends the
    // text to standard output. The test needs pdftotext and pdfimages on the machine.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    for (const char* expected :
         {"Listagem Lotes de Produção", "Lote", "Data", "Peso Limite", "Situação", "15/12/2026", "1.000,000",
          "900,000", "TAVRO - Sistemas Corporativos", "Emissão:", "Página:"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(expected))) << expected << "\n" << out.toStdString();
    // The first lot must come before the last one. The weight 1.000,000 cannot be mistaken for lot
    // 1000, because of its separator.
    EXPECT_LT(out.indexOf("1000"), out.indexOf("1004"));

    QProcess images;
    images.start("pdfimages", {"-list", pdf});
    ASSERT_TRUE(images.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // The pdfimages list opens with two heading lines, so three lines mean one picture, although
    // the logo is shown by the page header.
    ASSERT_EQ(lines.size(), 3) << "one picture, the logo:\n" << lines.join('\n').toStdString();
    // Fields 3 and 4 of the list, counted from 0, are width and height: the logo is embedded at
    // its stored 40 by 20 pixels, not rescaled.
    EXPECT_EQ(lines[2].simplified().section(' ', 3, 4), "40 20");
}

TEST_F(Listagem, PreviewShowsTheWholePageAndSavesItAsPdf) {
    query.Open();
    TGridTableView view;
    auto& column = view.CreateColumn();
    column.DataBinding.FieldName = "ID_LOTE_SEPARACAO";
    column.Caption = "Lote";
    view.SetDataSource(&source);
    auto l = listagem();
    l->CriaRelatorio(&view);
    l->QRLabel1().text = "Listagem Teste";
    QTemporaryDir dir;
    // Given without a suffix on purpose; the file is looked for later as listagem.pdf.
    const QString target = dir.filePath("listagem");
    const QString earlier = dir.filePath("anterior.pdf");
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the earlier file");
    }
    // Set inside the callback and checked after the preview closes, since the checks in there
    // would prove nothing if it never ran.
    bool shown = false;
    // The callback has to be registered before Preview is called, because that call does not
    // return until the window closes.
    tavro::ui::testing::whileModal<TF_Preview>([&](TF_Preview* preview) {
        ASSERT_NE(preview, nullptr);
        QApplication::processEvents();
        shown = true;
        EXPECT_TRUE(preview->isMaximized());
        EXPECT_EQ(preview->ppViewer1->zoomMode(), tavro::report::ReportViewer::ZoomMode::WholePage);
        EXPECT_EQ(preview->AdrockComboBox1->currentText(), QStringLiteral("Página Inteira"));
        EXPECT_EQ(preview->ppViewer1->pageCount(), 1);
        EXPECT_TRUE(preview->ppViewer1->engine()->page(0).texts().contains("Listagem Teste"));
        // "Salvar PDF": a file dialog for .pdf files; the name typed without its suffix gets it.
        tavro::ui::testing::whileModal<QFileDialog>([&](QFileDialog* dialog) {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("pdf"));
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            dialog->setDirectory(dir.path());
            dialog->findChild<QLineEdit*>("fileNameEdit")->setText("listagem");
            // QFileDialog declares accept as protected, so the slot is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        preview->B_SalvaPDF->click();
        // Over an existing file: replaced once the new one is complete.
        preview->SalvaPDF(earlier);
        // Ends the modal preview; without it the call to Preview below would not come back.
        preview->Close();
    });
    l->Preview();
    EXPECT_TRUE(shown);
    for (const QString& written : {target + ".pdf", earlier}) {
        QFile pdf(written);
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << written.toStdString();
        // For the earlier file the %PDF start also shows that its plain text was replaced.
        EXPECT_TRUE(pdf.readAll().startsWith("%PDF")) << written.toStdString();
    }
    // Hidden files are listed too, so a leftover temporary file would be counted whatever its
    // name; the two expected are listagem.pdf and anterior.pdf.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file left";
}

} // namespace
