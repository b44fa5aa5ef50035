/*
 * Sends a report to a printer or a PDF file through one shared painting loop. Both routes set the
 * device's page layout from the report's own paper first, then pass the device and its resolution
 * to the loop, which generates the report if that has not happened yet. The PDF route commits its
 * file only after painting has ended.
 */
#include "report_output.h"

#include "report_engine.h"
#include "safe_file.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace tavro::report {

namespace {

// Margins are zero because drawing operations are measured from the paper's corner.
QPageLayout layoutOf(ReportEngine& engine) {
    const PageSetup& page = engine.report().page;
    const QPageSize size(QSizeF(page.paperWidth, page.paperHeight), QPageSize::Millimeter);
    return QPageLayout(
        size, page.orientation == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
        QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

// Page numbers are 1-based and inclusive; 0 or less leaves that end open. With 5 pages, a range of
// 3 to 9 paints 3 to 5.
bool paintReport(ReportEngine& engine, QPagedPaintDevice& device, int resolution, int fromPage, int toPage) {
    if (!engine.generated())
        engine.generate();
    const int first = fromPage > 0 ? fromPage : 1;
    const int last = toPage > 0 ? std::min(toPage, engine.pageCount()) : engine.pageCount();
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Dots per inch to dots per mm: 1200 gives about 47.24.
    const double scale = resolution / 25.4;
    for (int number = first; number <= last; ++number) {
        // begin() has already opened the first page, so a break here would put a blank one in
        // front.
        if (number > first)
            device.newPage();
        engine.paintPage(painter, number - 1, scale);
    }
    return painter.end();
}

void printReport(ReportEngine& engine, QPrinter& printer) {
    printer.setFullPage(true);
    printer.setPageLayout(layoutOf(engine));
    printer.setDocName(engine.report().title.isEmpty() ? QStringLiteral("Report") : engine.report().title);
    int from = 0;
    int to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    paintReport(engine, printer, printer.resolution(), from, to);
}

bool printWithDialog(ReportEngine& engine, QWidget* parent) {
    // The page count limits the dialog's range, so layout must come first.
    if (!engine.generated())
        engine.generate();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(layoutOf(engine));
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, engine.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    printReport(engine, printer);
    return true;
}

bool writePdf(ReportEngine& engine, const QString& fileName, QString* fault) {
    // The PDF writer does not check its own writes: the file's device does, and the old file is
    // replaced only by a complete one.
    try {
        data::SafeFile file(fileName);
        bool painted = false;
        {
            // The inner scope destroys the writer before commit(), while its device still exists.
            QPdfWriter writer(&file.device());
            if (!writer.setPageLayout(layoutOf(engine)))
                throw data::FileWriteError(fileName, QStringLiteral("invalid page layout"));
            // Must precede painting, which takes its scale from this resolution.
            writer.setResolution(1200);
            writer.setTitle(engine.report().title);
            writer.setCreator(QStringLiteral("Tavro"));
            painted = paintReport(engine, writer, writer.resolution());
        }
        if (!painted)
            file.fail(QStringLiteral("the report could not be painted"));
        file.commit();
        return true;
    } catch (const data::FileWriteError& e) {
        // Other exceptions, such as layout errors, pass to the caller.
        if (fault)
            *fault = QString::fromStdString(e.what());
        return false;
    }
}

} // namespace tavro::report
