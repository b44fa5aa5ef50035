/*
 * Drives a ReportViewer shown in a real window: it generates a report, turns pages, zooms,
 * scrolls, paints and opens the print dialog. The fixture builds the data, the report and the
 * viewer but leaves generate() to each test, so a test can connect to signals before or after the
 * first page appears. Sizes are checked against the viewer's own scroll area and dead space, not
 * against fixed pixel numbers.
 */
#include "report_viewer.h"

#include <QApplication>
#include <QPrintDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavro::report;

namespace {

// An A4 report of 100 rows, 10 mm each: 27 rows on a page with 10 mm margins, 4 pages.
struct ViewerFixture : ::testing::Test {
    // Data, report and viewer are declared in this order so that they are destroyed in reverse:
    // each is pointed to by the next.
    MemoryDataSource data{{"N"}};
    Report report;
    ReportViewer viewer;

    ViewerFixture() {
        report.page = PageSetup::a4();
        report.dataSource = &data;
        for (int i = 1; i <= 100; ++i)
            data.addRow({i});
        report.band(BandKind::Detail, 10).add(Element::dataField("N", "N", 0, 0, 50, 8)).font =
            QFont("Arial", 20);
        viewer.resize(800, 600);
        viewer.setReport(&report);
        viewer.show();
        // Waits until the window is on screen, since the page sizes depend on its real client
        // area. A constructor cannot use ASSERT, so a failure here is only recorded.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    }
};

TEST_F(ViewerFixture, GeneratesWithStatusAndShowsTheFirstPage) {
    QStringList statuses;
    int pageChanges = 0;
    QObject::connect(&viewer, &ReportViewer::statusChanged, [&] { statuses << viewer.statusText(); });
    QObject::connect(&viewer, &ReportViewer::pageChanged, [&] { ++pageChanges; });
    EXPECT_EQ(viewer.absolutePageNo(), 0);
    viewer.generate();
    EXPECT_EQ(viewer.pageCount(), 4);
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    // The status is announced once per page, counting from 1, and then cleared.
    EXPECT_EQ(statuses, QStringList({"Gerando página 1...", "Gerando página 2...", "Gerando página 3...",
                                     "Gerando página 4...", ""}));
    EXPECT_EQ(pageChanges, 1);
}

TEST_F(ViewerFixture, NavigatesAndKeepsWithinTheReport) {
    viewer.generate();
    std::vector<int> shown;
    // Connected after generate(), so the signal for the first page is not in the list.
    QObject::connect(&viewer, &ReportViewer::pageChanged, [&] { shown.push_back(viewer.absolutePageNo()); });
    viewer.nextPage();
    viewer.nextPage();
    viewer.priorPage();
    viewer.lastPage();
    viewer.nextPage();
    viewer.firstPage();
    viewer.priorPage();
    viewer.gotoPage(3);
    viewer.gotoPage(99);
    viewer.gotoPage(-2);
    // Ten calls give ten signals, even where the page stays the same: going on from page 4 reports
    // 4 again, and 99 and -2 are brought to 4 and 1.
    EXPECT_EQ(shown, std::vector<int>({2, 3, 2, 4, 4, 1, 1, 3, 4, 1}));
}

TEST_F(ViewerFixture, ZoomModesSizeThePage) {
    viewer.generate();
    const int client = viewer.scrollBoxClientWidth();
    EXPECT_EQ(viewer.zoomMode(), ReportViewer::ZoomMode::PageWidth);
    EXPECT_NEAR(viewer.pageSizeOnScreen().width(), client - 2 * viewer.deadSpace(), 1);

    viewer.setZoomMode(ReportViewer::ZoomMode::WholePage);
    EXPECT_LE(viewer.pageSizeOnScreen().height(), viewer.scrollBoxClientHeight() - 2 * viewer.deadSpace());
    EXPECT_GE(viewer.pageSizeOnScreen().height(),
              viewer.scrollBoxClientHeight() - 2 * viewer.deadSpace() - 20);

    viewer.setZoomPercentage(100);
    const int full = viewer.pageSizeOnScreen().width();
    // An A4 page is 210 mm wide, so at 96 dpi, for example, 100 percent is about 794 pixels.
    EXPECT_NEAR(full, 210.0 / 25.4 * viewer.logicalDpiX(), 1);
    viewer.setZoomPercentage(50);
    EXPECT_NEAR(viewer.pageSizeOnScreen().width(), full / 2.0, 1);
    EXPECT_EQ(viewer.zoomMode(), ReportViewer::ZoomMode::Percentage);
}

TEST_F(ViewerFixture, ScrollBarsCanBeReadAndSet) {
    viewer.generate();
    // Lets pending layout events run, so that the scroll bar's range matches the page.
    QApplication::processEvents();
    QScrollBar* v = viewer.verticalScrollBar();
    const int pageHeight = viewer.pageSizeOnScreen().height() + 2 * viewer.deadSpace();
    EXPECT_EQ(v->maximum(), pageHeight - viewer.scrollBoxClientHeight());
    v->setValue(v->maximum() + 500);
    EXPECT_EQ(v->value(), v->maximum());
    viewer.nextPage();
    EXPECT_EQ(v->value(), 0) << "a new page starts at its top";
}

TEST_F(ViewerFixture, PaintsThePageOnScreen) {
    viewer.generate();
    QApplication::processEvents();
    // Grabs the widget inside the scroll area, so coordinates count from its own corner and not
    // from the scrolled view.
    const QImage shot = viewer.scrollBox()->widget()->grab().toImage();
    const int dead = viewer.deadSpace();
    EXPECT_EQ(shot.pixelColor(dead / 2, dead / 2), viewer.backgroundColor());
    EXPECT_EQ(shot.pixelColor(dead + 2, dead + 2), viewer.pageColor());
    // The first row's number prints in the top left corner of the page, inside the margins.
    int dark = 0;
    // Pixels per millimetre: the loops cover 10 to 18 mm down and 10 to 30 mm across, where the
    // first row's field starts.
    const double s = viewer.scale();
    for (int y = dead + int(10 * s); y < dead + int(18 * s); ++y)
        for (int x = dead + int(10 * s); x < dead + int(30 * s); ++x)
            dark += shot.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 10);
}

TEST_F(ViewerFixture, CancellingThePrintDialogPrintsNothing) {
    viewer.generate();
    bool dialogSeen = false;
    // Must be set before print(), which does not return while the dialog is open; the timer fires
    // inside the dialog's own event loop. Recording that the dialog was seen shows that the false
    // result came from cancelling it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        dialogSeen = dialog != nullptr;
        if (dialog)
            dialog->reject();
    });
    EXPECT_FALSE(viewer.print());
    EXPECT_TRUE(dialogSeen);
}

} // namespace
