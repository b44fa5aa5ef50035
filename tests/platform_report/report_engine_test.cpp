/*
 * Lays out small reports with known row counts and checks what lands on each page: which bands, in
 * what order, with which texts, sums, images and barcodes. Test data goes into a MemoryDataSource,
 * the Report describes the bands, and ReportEngine reads both when generate() runs; page(i) then
 * hands back a page as placed bands. SmallReport supplies the common setup, and signature() turns
 * a page into a short string, so that pagination cases fit in one table. Positions in millimetres,
 * inches or pixels come out in layout units, 100 to the millimetre. The last tests write a PDF and
 * read its text back with pdftotext.
 */
#include "barcode.h"
#include "report_engine.h"
#include "report_output.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tavro::report;

namespace {

// A small page so that pagination shows with a handful of rows: 100 mm high, no margins, a
// 10 mm page header and a 10 mm page footer leave 80 mm for the body.
struct SmallReport {
    // Declared before report, so it is destroyed after it: report.dataSource points here. A copied
    // SmallReport would keep pointing at the original's rows, so hand it on by reference.
    MemoryDataSource data{{"GRUPO", "PESO", "PECAS", "TEXTO"}};
    Report report;

    // With 10 mm detail rows the 80 mm body takes eight of them, the number the expected pages
    // below are built on. Changing a height or margin here shifts nearly every expected signature.
    SmallReport() {
        report.page.paperHeight = 100;
        report.page.margins = QMarginsF(0, 0, 0, 0);
        report.dataSource = &data;
        Band& header = report.band(BandKind::PageHeader, 10);
        header.add(Element::label("Titulo", "Lotes", 0, 0, 100, 5));
        report.band(BandKind::Detail, 10)
            .add(Element::dataField("Peso", "PESO", 0, 0, 40, 5))
            .withFormat("#,0.000;(#,0.000)");
        Band& footer = report.band(BandKind::PageFooter, 10);
        footer.add(Element::systemDataItem("PageNo", SystemDataKind::PageNumber, 150, 0, 40, 5));
    }
    // Appends one row per entry and does not clear earlier ones, so two calls can build groups of
    // different lengths. PECAS is 2 in each row and TEXTO stays empty.
    void rows(const std::vector<QString>& groups, double weight = 1.5) {
        for (const QString& g : groups)
            data.addRow({g, weight, 2, QString()});
    }
    // Adds a 10 mm header and a 10 mm footer around each run of equal GRUPO values. The sum is
    // bound to group index 0, so call this before adding any other group, or the sum would belong
    // to the wrong one.
    Group& group(bool keepTogether) {
        Group& g = report.addGroup("GRUPO", 10, 10);
        g.keepTogether = keepTogether;
        g.footer->add(Element::sum("SomaGrupo", "PESO", 0, 0, 0, 40, 5)).withFormat("#,0.000;(#,0.000)");
        return g;
    }
};

// Which bands each page holds: PH page header, GH/GF group header/footer with the group index,
// D with the row, S summary, PF page footer.
QString signature(const Page& page) {
    // The bands are listed in the order the page stores them, so an expected string checks order
    // as well as presence. Row numbers count from 0.
    QStringList out;
    for (const PlacedBand& b : page.bands) {
        switch (b.kind) {
        case BandKind::PageHeader:
            out << "PH";
            break;
        case BandKind::Title:
            out << "T";
            break;
        case BandKind::ColumnHeader:
            out << "CH";
            break;
        case BandKind::GroupHeader:
            out << QString("GH%1").arg(b.group);
            break;
        case BandKind::GroupFooter:
            out << QString("GF%1").arg(b.group);
            break;
        case BandKind::Detail:
            out << QString("D%1").arg(b.row);
            break;
        case BandKind::Summary:
            out << "S";
            break;
        case BandKind::PageFooter:
            out << "PF";
            break;
        }
    }
    // A page without bands gives an empty string, which is what the blank page case expects.
    return out.join(' ');
}

// Asks the engine for its pages after generate() has finished, so the comparison covers what
// page(i) returns and not the pages passed to a callback while generating.
QStringList signatures(ReportEngine& engine) {
    QStringList pages;
    for (int i = 0; i < engine.pageCount(); ++i)
        pages << signature(engine.page(i));
    return pages;
}

// One row of the pagination table: how to alter a SmallReport, and the signature expected for each
// page. The number of strings is checked too, so a surplus page fails the case.
struct LayoutCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters and
    // digits.
    const char* name;
    std::function<void(SmallReport&)> setup;
    QStringList pages;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, PlacesBandsOnPages) {
    // Must outlive the engine and stay in place: a setup may store callbacks in the report that
    // hold a reference to this object.
    SmallReport r;
    GetParam().setup(r);
    ReportEngine engine(r.report);
    engine.generate();
    EXPECT_EQ(signatures(engine), GetParam().pages);
}

// Kept as an array so that a pointer to its start and one past its end can serve as a range of six
// rows.
const QString AAA_BBB[] = {"A", "A", "A", "B", "B", "B"};

INSTANTIATE_TEST_SUITE_P(
    Table, Layout,
    ::testing::Values(LayoutCase{"EightRowsFillOnePage",
                                 [](SmallReport& r) { r.rows(std::vector<QString>(8, "A")); },
                                 {"PH D0 D1 D2 D3 D4 D5 D6 D7 PF"}},
                      LayoutCase{"NinthRowStartsAPage",
                                 [](SmallReport& r) { r.rows(std::vector<QString>(9, "A")); },
                                 {"PH D0 D1 D2 D3 D4 D5 D6 D7 PF", "PH D8 PF"}},
                      LayoutCase{"GroupsFlowAcrossPages",
                                 [](SmallReport& r) {
                                     // A QString pointer does not convert to QString, so the
                                     // braces select the vector's iterator-pair constructor and
                                     // give six rows, not two.
                                     r.rows({AAA_BBB, AAA_BBB + 6});
                                     // The first group takes 10 + 30 + 10 = 50 mm. The 30 mm left
                                     // hold the second header and two rows; the third row and the
                                     // footer go on without the header being repeated.
                                     r.group(false);
                                 },
                                 {"PH GH0 D0 D1 D2 GF0 GH0 D3 D4 PF", "PH D5 GF0 PF"}},
                      LayoutCase{"KeepTogetherMovesTheGroup",
                                 [](SmallReport& r) {
                                     r.rows({AAA_BBB, AAA_BBB + 6});
                                     // The second group also needs 50 mm but finds only 30 mm
                                     // free, so it moves whole, header included.
                                     r.group(true);
                                 },
                                 {"PH GH0 D0 D1 D2 GF0 PF", "PH GH0 D3 D4 D5 GF0 PF"}},
                      LayoutCase{"KeepTogetherGroupLongerThanAPageStillStartsOnAFreshPage",
                                 [](SmallReport& r) {
                                     r.rows({"A"});
                                     // Group B needs 10 + 70 + 10 = 90 mm, more than any page's 80
                                     // mm body. It still leaves A's page, fills the next one with
                                     // its header and seven rows, and lets the footer run over.
                                     r.rows(std::vector<QString>(7, "B"));
                                     r.group(true);
                                 },
                                 {"PH GH0 D0 GF0 PF", "PH GH0 D1 D2 D3 D4 D5 D6 D7 PF", "PH GF0 PF"}},
                      LayoutCase{"HeightZeroFromBeforePrintHidesTheHeader",
                                 [](SmallReport& r) {
                                     r.rows({"", "", "X"});
                                     Group& g = r.group(false);
                                     // The header's height is set on both branches and is read
                                     // from the row that opens the group. At height 0 the band is
                                     // left out of the page altogether, while the group's footer
                                     // still prints.
                                     g.header->beforePrint = [&r](Band& band) {
                                         band.height = r.data.value("GRUPO").toString().isEmpty() ? 0 : 10;
                                     };
                                 },
                                 {"PH D0 D1 GF0 GH0 D2 GF0 PF"}},
                      LayoutCase{"SummaryThatDoesNotFitGoesToTheNextPage",
                                 [](SmallReport& r) {
                                     r.rows(std::vector<QString>(8, "A"));
                                     // Eight rows use up all 80 mm, so even a 5 mm summary needs a
                                     // second page, which gets its own header and footer.
                                     r.report.band(BandKind::Summary, 5);
                                 },
                                 {"PH D0 D1 D2 D3 D4 D5 D6 D7 PF", "PH S PF"}},
                      LayoutCase{"FooterNotOnTheFirstPage",
                                 [](SmallReport& r) {
                                     r.rows(std::vector<QString>(10, "A"));
                                     r.report.pageFooter->printOnFirstPage = false;
                                 },
                                 // without a footer the first page has 90 mm of body
                                 {"PH D0 D1 D2 D3 D4 D5 D6 D7 D8", "PH D9 PF"}},
                      LayoutCase{"FooterNotOnTheLastPage",
                                 [](SmallReport& r) {
                                     r.rows(std::vector<QString>(9, "A"));
                                     // The first page still gives up 10 mm to its footer and holds
                                     // eight rows; only the page with the ninth row goes without.
                                     r.report.pageFooter->printOnLastPage = false;
                                 },
                                 {"PH D0 D1 D2 D3 D4 D5 D6 D7 PF", "PH D8"}},
                      LayoutCase{"HeaderNotOnTheFirstPage",
                                 [](SmallReport& r) {
                                     r.rows(std::vector<QString>(9, "A"));
                                     // Without the header the body is 90 mm, so all nine rows fit
                                     // and the footer closes a single page.
                                     r.report.pageHeader->printOnFirstPage = false;
                                 },
                                 {"D0 D1 D2 D3 D4 D5 D6 D7 D8 PF"}},
                      LayoutCase{"NoRowsPrintsOnePageOfBands",
                                 [](SmallReport& r) { r.report.band(BandKind::Summary, 5); },
                                 {"PH S PF"}},
                      LayoutCase{"NoRowsBlankPage",
                                 [](SmallReport& r) {
                                     r.report.band(BandKind::Summary, 5);
                                     // Suppresses the summary and the page bands as well: one page
                                     // remains, with nothing on it.
                                     r.report.blankPageWhenEmpty = true;
                                 },
                                 {""}},
                      LayoutCase{"TitleOnceColumnHeaderOnEveryPage",
                                 [](SmallReport& r) {
                                     r.rows(std::vector<QString>(8, "A"));
                                     // The title and column header leave 60 mm on the first page,
                                     // hence six rows. The second page repeats only the column
                                     // header, so it would have room for seven.
                                     r.report.band(BandKind::Title, 10);
                                     r.report.band(BandKind::ColumnHeader, 10);
                                 },
                                 {"PH T CH D0 D1 D2 D3 D4 D5 PF", "PH CH D6 D7 PF"}},
                      LayoutCase{"NewPagePerGroup",
                                 [](SmallReport& r) {
                                     r.rows({"A", "B"});
                                     // Both groups would fit on one page at 30 mm each. The break
                                     // comes between groups: the first one does not leave an empty
                                     // page ahead of it.
                                     r.group(false).newPage = true;
                                 },
                                 {"PH GH0 D0 GF0 PF", "PH GH0 D1 GF0 PF"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(ReportSums, ResetPerGroupAndGrandTotal) {
    SmallReport r;
    r.data.addRow({"A", 1234.5, 2, QString()});
    r.data.addRow({"A", -1000.0, 3, QString()});
    r.data.addRow({"B", 0.25, 4, QString()});
    r.group(false).footer->add(Element::sum("PecasGrupo", "PECAS", 0, 50, 0, 20, 5));
    // The two groups take 40 + 30 = 70 mm, so this 10 mm band exactly completes the 80 mm body and
    // the report stays on one page.
    Band& summary = r.report.band(BandKind::Summary, 10);
    summary.add(Element::label("Total", "TOTAL", 0, 0, 20, 5));
    // Group index -1 makes the sum run over the whole report instead of restarting with a group.
    summary.add(Element::sum("SomaGeral", "PESO", -1, 20, 0, 40, 5)).withFormat("#,0.000;(#,0.000)");
    Element& count = summary.add(Element::sum("Linhas", "PESO", -1, 60, 0, 40, 5));
    // Counts the three rows whatever their PESO values are; the format then puts its literal text
    // before the number.
    count.sumKind = SumKind::Count;
    count.format = "Total:,0";
    ReportEngine engine(r.report);
    ASSERT_EQ(engine.generate(), 1);
    const Page& page = engine.page(0);
    EXPECT_EQ(page.textsOf("SomaGrupo"), QStringList({"234,500", "0,250"}));
    EXPECT_EQ(page.textsOf("PecasGrupo"), QStringList({"5", "4"}));
    EXPECT_EQ(page.textsOf("SomaGeral"), QStringList({"234,750"}));
    EXPECT_EQ(page.textsOf("Linhas"), QStringList({"Total:3"}));
    // The second section of the format prints a negative number in parentheses, without a minus
    // sign.
    EXPECT_EQ(page.textsOf("Peso"), QStringList({"1.234,500", "(1.000,000)", "0,250"}));
}

TEST(ReportSums, GroupSumsSurviveAFooterMovedToTheNextPage) {
    SmallReport r;
    // Header and eight rows need 90 mm, so D7 and the footer go to page two. The footer must show
    // 8 x 2.0 = 16, though only one of those rows is on its page.
    r.rows(std::vector<QString>(8, "A"), 2.0);
    r.group(false);
    ReportEngine engine(r.report);
    ASSERT_EQ(engine.generate(), 2);
    // Re-laid from its start, the second page still knows the sum of the first page's rows.
    EXPECT_EQ(engine.page(1).textsOf("SomaGrupo"), QStringList({"16,000"}));
    EXPECT_EQ(engine.page(0).textsOf("SomaGrupo"), QStringList());
}

// Twenty rows make pages of 8, 8 and 4. The texts captured while generating are compared with
// those page(i) returns later, in the order 2, 0, 1, so that a page cannot depend on the one
// before it having just been laid out.
TEST(ReportPages, PageNumbersAndPagesLaidAgainMatchTheGeneratedOnes) {
    SmallReport r;
    r.rows(std::vector<QString>(20, "A"));
    ReportEngine engine(r.report);
    std::vector<QStringList> generated;
    QList<int> progress;
    engine.generate([&](int n) { progress << n; }, [&](const Page& p) { generated.push_back(p.texts()); });
    ASSERT_EQ(engine.pageCount(), 3);
    EXPECT_EQ(progress, QList<int>({1, 2, 3}));
    for (int i : {2, 0, 1}) {
        EXPECT_EQ(engine.page(i).texts(), generated[static_cast<size_t>(i)]) << "page " << i;
        EXPECT_EQ(engine.page(i).textsOf("PageNo"), QStringList({QString::number(i + 1)}));
    }
}

// Position 12 lies on the second page, so the first page is already complete when the callback
// throws. The exception reaches the caller of generate(), and the finished page must be dropped
// with the rest.
TEST(ReportPages, AFailingBeforePrintLeavesNoPages) {
    SmallReport r;
    r.rows(std::vector<QString>(20, "A"));
    r.report.detail->beforePrint = [&r](Band&) {
        if (r.data.position() == 12)
            throw std::runtime_error("falha");
    };
    ReportEngine engine(r.report);
    EXPECT_THROW(engine.generate(), std::runtime_error);
    EXPECT_EQ(engine.pageCount(), 0);
    EXPECT_FALSE(engine.generated());
}

// The callback edits the band it is given, not the one in the report: row B prints the new text
// while the report's own label keeps its dash. Without that separation a change made for one row
// would carry over to later rows.
TEST(ReportLabels, BeforePrintChangesALabelForThatPrintingOnly) {
    SmallReport r;
    r.rows({"A", "B"});
    Band& detail = *r.report.detail;
    detail.add(Element::label("Marca", "-", 50, 0, 20, 5));
    detail.beforePrint = [&r](Band& band) {
        if (r.data.value("GRUPO") == "B")
            band.find("Marca")->text = "segundo";
    };
    ReportEngine engine(r.report);
    engine.generate();
    EXPECT_EQ(engine.page(0).textsOf("Marca"), QStringList({"-", "segundo"}));
    EXPECT_EQ(r.report.detail->find("Marca")->text, "-");
}

// A memo wraps its text to its own width and makes the band taller when the lines need it. A word
// wider than the box stays whole on its line, which is why the 60 letters come out unbroken and
// only the word after them moves down.
TEST(ReportMemo, GrowsTheBandAndWrapsAtSpacesOnly) {
    SmallReport r;
    const QString words = "alfa beta gama delta epsilon zeta eta teta iota capa lambda mi ni csi omicron pi";
    const QString longWord = QString(60, u'x');
    r.data.addRow({"A", 1.0, 1, words});
    r.data.addRow({"A", 1.0, 1, longWord + " fim"});
    Element& memo = r.report.detail->add(Element::memo("Descricao", "TEXTO", 50, 0, 30, 4));
    memo.font = QFont("Arial", 8);
    ReportEngine engine(r.report);
    engine.generate();
    const Page& page = engine.page(0);
    // Page header, two detail rows and page footer; the indexes 1 and 2 below rely on this.
    ASSERT_EQ(page.bands.size(), 4u);
    EXPECT_GT(page.bands[1].height, 1000.0 + 100.0) << "the band grows beyond its 10 mm";
    const QStringList first = page.textsOf("Descricao")[0].split('\n');
    EXPECT_GT(first.size(), 2);
    // Each break replaces exactly one space, so joining the lines with spaces must give back the
    // original text.
    EXPECT_EQ(first.join(' '), words);
    EXPECT_EQ(page.textsOf("Descricao")[1], longWord + "\nfim");
    // The next row starts where the grown band ends, not at its designed 10 mm.
    EXPECT_DOUBLE_EQ(page.bands[2].top, page.bands[1].top + page.bands[1].height);
}

// Seven rows leave 10 mm, enough for the eighth at its designed height. Its memo makes it taller,
// so the fit has to be judged after growing, and the whole band moves rather than being split.
TEST(ReportMemo, ABandThatGrowsPastThePageMovesToTheNext) {
    SmallReport r;
    r.rows(std::vector<QString>(7, "A"));
    r.data.addRow({"A", 1.0, 1, QString("linha ").repeated(40)});
    r.report.detail->add(Element::memo("Descricao", "TEXTO", 50, 0, 20, 4));
    ReportEngine engine(r.report);
    engine.generate();
    EXPECT_EQ(signatures(engine), QStringList({"PH D0 D1 D2 D3 D4 D5 D6 PF", "PH D7 PF"}));
}

// With no margins, the detail row's top equals the page header's height. Half an inch is 12.7 mm,
// or 1270 units, and 0.217 inch is 551.18 units; 96 screen pixels are one inch, or 2540 units. The
// same engine is used twice, so generate() must read the changed report afresh.
TEST(ReportUnits, InchesAndScreenPixelsConvertToTheSameLayout) {
    SmallReport r;
    r.rows({"A"});
    r.report.units = Units::Inches;
    r.report.pageHeader->height = 0.5;
    r.report.detail->height = 0.217;
    ReportEngine engine(r.report);
    engine.generate();
    const Page& inches = engine.page(0);
    EXPECT_NEAR(inches.bands[1].top, 1270.0, 0.01);
    EXPECT_NEAR(inches.bands[1].height, 551.18, 0.01);

    r.report.units = Units::ScreenPixels;
    r.report.pageHeader->height = 96;
    engine.generate();
    EXPECT_NEAR(engine.page(0).bands[1].top, 2540.0, 0.01);
}

// That group A has ended shows only when row b1 arrives, yet A's footer must still print a2. Group
// B has a single row, so its header and footer agree.
TEST(ReportGroups, FootersShowTheLastRowOfTheirGroupAndHeadersTheFirst) {
    SmallReport r;
    r.data.addRow({"A", 1.0, 1, "a1"});
    r.data.addRow({"A", 1.0, 2, "a2"});
    r.data.addRow({"B", 1.0, 3, "b1"});
    Group& g = r.group(false);
    g.header->add(Element::dataField("Cabecalho", "TEXTO", 0, 0, 40, 5));
    g.footer->add(Element::dataField("Rodape", "TEXTO", 50, 0, 40, 5));
    ReportEngine engine(r.report);
    engine.generate();
    EXPECT_EQ(engine.page(0).textsOf("Cabecalho"), QStringList({"a1", "b1"}));
    EXPECT_EQ(engine.page(0).textsOf("Rodape"), QStringList({"a2", "b1"}));
}

// SUB is 2 in both the second and the third row, but the change of GRUPO must end the inner group
// as well. Otherwise the two rows would share one sum of 6 instead of giving 2 and 4.
TEST(ReportGroups, NestedGroupsCloseInnerFirst) {
    SmallReport r;
    r.report.page.paperHeight = 300;
    r.data.setFields({"GRUPO", "SUB", "PESO"});
    r.data.addRow({"A", 1, 1.0});
    r.data.addRow({"A", 2, 2.0});
    r.data.addRow({"B", 2, 4.0});
    r.group(false);
    // Added second, so it has index 1, the index its sum uses. Its header has height 0 and
    // therefore does not appear in the signature.
    Group& inner = r.report.addGroup("SUB", 0, 5);
    inner.footer->add(Element::sum("SomaSub", "PESO", 1, 0, 0, 40, 5));
    ReportEngine engine(r.report);
    engine.generate();
    EXPECT_EQ(signatures(engine), QStringList({"PH GH0 D0 GF1 D1 GF1 GF0 GH0 D2 GF1 GF0 PF"}));
    EXPECT_EQ(engine.page(0).textsOf("SomaSub"), QStringList({"1", "2", "4"}));
    EXPECT_EQ(engine.page(0).textsOf("SomaGrupo"), QStringList({"3,000", "4,000"}));
}

// Nine rows put N = 9 at the top of page two, and that page's header must show it even when page
// two is asked for first. The counter in the title shows that the report's own beforePrint ran
// once per generate(): had laying a page again run it too, the title would be ahead of the
// generation number.
TEST(ReportPageBands, HeaderFieldsShowTheRowThePageStartsWith) {
    SmallReport r;
    MemoryDataSource numbered{{"N", "PESO"}};
    for (int i = 1; i <= 9; ++i)
        numbered.addRow({i, 1.0});
    r.report.dataSource = &numbered;
    r.report.pageHeader->add(Element::dataField("Primeiro", "N", 100, 0, 40, 5));
    int runs = 0;
    r.report.beforePrint = [&runs](Report& report) {
        ++runs;
        report.pageHeader->find("Titulo")->text = QString("Empresa %1").arg(runs);
    };
    ReportEngine engine(r.report);
    for (int generation = 1; generation <= 2; ++generation) {
        ASSERT_EQ(engine.generate(), 2);
        // Laid again out of order: each page still starts from its own row.
        EXPECT_EQ(engine.page(1).textsOf("Primeiro"), QStringList({"9"}));
        EXPECT_EQ(engine.page(0).textsOf("Primeiro"), QStringList({"1"}));
        EXPECT_EQ(engine.page(1).textsOf("Titulo"), QStringList({QString("Empresa %1").arg(generation)}));
    }
}

// One picture is given as PNG bytes and the other as a QImage, so both forms of image input are
// drawn. The samples are taken at 4 pixels per mm: the stretched box ends at (160, 80), and the
// centred box spans x 200 to 360 with its middle at (280, 40).
TEST(ReportImages, StretchedFillsTheBoxCentredKeepsItsSize) {
    // A 2 x 2 pixel red picture: 0.53 mm on paper at 96 dpi.
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
    }
    Report report;
    report.page.paperWidth = 100;
    report.page.paperHeight = 50;
    report.page.margins = QMarginsF(0, 0, 0, 0);
    Band& band = report.band(BandKind::Title, 40);
    band.add(Element::imageItem("Esticada", png, 0, 0, 40, 20)).stretchImage = true;
    Element& centred = band.add(Element::imageItem("Centrada", red, 50, 0, 40, 20));
    centred.centerImage = true;
    ReportEngine engine(report);
    engine.generate();

    QImage canvas(400, 200, QImage::Format_RGB32); // 4 pixels per mm
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is read.
        QPainter painter(&canvas);
        engine.paintPage(painter, 0, 4.0);
    }
    EXPECT_EQ(canvas.pixelColor(4, 4), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(150, 75), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(280, 40), QColor(Qt::red)) << "centre of the centred box";
    EXPECT_EQ(canvas.pixelColor(204, 4), QColor(Qt::white)) << "corner of the centred box";
    EXPECT_EQ(canvas.pixelColor(286, 40), QColor(Qt::white)) << "beyond the picture's own width";
}

// Nineteen digits give nine pairs and one digit left over: start 11, pairs 99, code switch 11,
// last digit 11, check 11 and stop 13 make the 156 modules. At 0.339 mm the 176 modules measure
// 59.66 mm and fit a 70 mm box. A 50 mm box narrows the module to 0.284 mm; a 40 mm box would need
// 0.227 mm, and nothing is printed.
TEST(ReportBarcodes, ModuleQuietZonesAndTheBoxItFits) {
    // "0001001000000009002" is 156 modules of Code 128; with ten quiet modules on either side, 176.
    Report report;
    report.page.paperWidth = 200;
    report.page.paperHeight = 50;
    report.page.margins = QMarginsF(0, 0, 0, 0);
    Band& band = report.band(BandKind::Title, 40);
    struct Case {
        const char* name;
        double left, width;
        Qt::Alignment alignment;
        double module;     // millimetres printed; 0 = not printed
        double symbolLeft; // where its quiet zone starts
    } const cases[] = {
        {"as designed, on the left", 0, 70, Qt::AlignLeft, 0.339, 0},
        {"as designed, on the right", 100, 70, Qt::AlignRight, 0.339, 170 - 176 * 0.339},
        {"narrowed to its box", 0, 50, Qt::AlignLeft, 50.0 / 176, 0},
        {"too short a box prints nothing", 0, 40, Qt::AlignLeft, 0, 0},
    };
    for (const Case& c : cases) {
        // The band is shared by all cases, so the previous case's barcode must go first.
        band.elements.clear();
        band.add(Element::barcode("Codigo", QString(), c.left, 5, c.width, 10))
            .withAlignment(c.alignment)
            .text = "0001001000000009002";
        ReportEngine engine(report);
        engine.generate();
        const auto codes = engine.page(0).barcodes();
        ASSERT_EQ(codes.size(), c.module > 0 ? 1u : 0u) << c.name;
        // Nothing was printed for this case, so there is no symbol to measure.
        if (codes.empty())
            continue;
        const BarcodeOp& code = *codes.front();
        EXPECT_EQ(code.text, "0001001000000009002");
        EXPECT_NEAR(code.rect.width(), 176 * c.module * kLayoutUnitsPerMm, 0.01) << c.name;
        EXPECT_NEAR(code.rect.left(), c.symbolLeft * kLayoutUnitsPerMm, 0.01) << c.name;
        // The bars start and end ten modules inside; the narrowest is one module; all run the box's height.
        double first = 1e9, last = 0, narrowest = 1e9;
        for (const QRectF& bar : code.bars) {
            first = std::min(first, bar.left());
            last = std::max(last, bar.right());
            narrowest = std::min(narrowest, bar.width());
            EXPECT_EQ(bar.top(), 5 * kLayoutUnitsPerMm);
            EXPECT_EQ(bar.height(), 10 * kLayoutUnitsPerMm);
        }
        EXPECT_NEAR(first - code.rect.left(), 10 * c.module * kLayoutUnitsPerMm, 0.01) << c.name;
        EXPECT_NEAR(code.rect.right() - last, 10 * c.module * kLayoutUnitsPerMm, 0.01) << c.name;
        EXPECT_NEAR(narrowest, c.module * kLayoutUnitsPerMm, 0.01) << c.name;
    }
}

TEST(ReportBarcodes, NoSymbolForAnEmptyOrUnencodableText) {
    EXPECT_FALSE(encodeCode128(QString()).has_value());
    // The accented letter is part of Latin-1 but the snowman is not, and one such character is
    // enough to refuse the whole text.
    EXPECT_FALSE(encodeCode128(QStringLiteral("código ☃")).has_value()) << "outside Latin-1";
    EXPECT_TRUE(encodeCode128(QStringLiteral("L261215-1234-0007")).has_value());
}

// The symbol spans 60 to 100 mm across and 0 to 15 mm down, and 0.5 mm must stay clear beside it.
// A text that starts before it is cut to 59.5 mm; one that starts inside it moves to 100.5 and
// keeps its right edge at 120. The barcode is added last, so the fitting cannot rely on the order
// of elements.
TEST(ReportBarcodes, TextsOnItsLinesGiveWay) {
    Band band;
    band.add(Element::label("Antes", "Empresa: 1 - Frigorífico", 0, 0, 80, 5));
    band.add(Element::label("Depois", "999", 90, 2, 30, 5)).withAlignment(Qt::AlignRight);
    band.add(Element::label("Abaixo", "livre", 0, 20, 150, 5));
    band.add(Element::barcode("Codigo", "LOTE", 60, 0, 40, 15));
    band.fitTexts(0.5);
    EXPECT_DOUBLE_EQ(band.find("Antes")->width, 59.5) << "ends before the symbol";
    EXPECT_DOUBLE_EQ(band.find("Depois")->left, 100.5) << "starts after it";
    EXPECT_DOUBLE_EQ(band.find("Depois")->width, 19.5);
    EXPECT_DOUBLE_EQ(band.find("Abaixo")->width, 150) << "another line keeps its width";
}

// Returns the text of the whole PDF, with -layout keeping columns in place and "-" sending it to
// standard output. If the tool cannot be started the result is empty, so the caller looks for it
// first.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A landscape A4 page has 210 - 20 = 190 mm between margins and 170 mm for rows, so the 30 rows
// need two pages. The weights alternate in sign to bring both sections of the number format into
// the file.
TEST(ReportPdf, WritesEveryPageWithItsText) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    SmallReport r;
    r.report.page = PageSetup::a4(Orientation::Landscape, 10);
    r.report.pageHeader->find("Titulo")->text = "Lotes de Produção - Amostras Pendentes";
    // For a system data item the text is a prefix, so the last page prints its number after it.
    r.report.pageFooter->find("PageNo")->text = "Pag.: ";
    for (int i = 0; i < 30; ++i)
        r.data.addRow({"A", 1234.5 * (i % 2 ? -1 : 1), i, QString()});
    ReportEngine engine(r.report);
    const int pages = engine.generate();
    ASSERT_GT(pages, 1);
    // Deletes the folder and the PDF when it goes out of scope, so it must live until the text has
    // been read.
    QTemporaryDir dir;
    const QString file = dir.filePath("relatorio.pdf");
    ASSERT_TRUE(writePdf(engine, file));
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains("Lotes de Produção - Amostras Pendentes")) << text.toStdString();
    EXPECT_TRUE(text.contains("1.234,500"));
    EXPECT_TRUE(text.contains("(1.234,500)"));
    EXPECT_TRUE(text.contains(QString("Pag.: %1").arg(pages)));
    // pdftotext ends each page with a form feed, which makes their count the page count.
    EXPECT_EQ(text.count(u'\f'), pages);
}

TEST(ReportPdf, AnUnwritablePathFails) {
    SmallReport r;
    ReportEngine engine(r.report);
    EXPECT_FALSE(writePdf(engine, "/nonexistent-dir/x/relatorio.pdf"));
}

} // namespace
