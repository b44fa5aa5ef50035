#pragma once
// Page generation for a band report and the one painting path for screen, printer and PDF.
//
// generate() runs the layout pass once, from the first row to the last, and keeps for every page
// only the few values the layout needs to start it again (row position, open groups, sums). A page
// is laid out again from its start when it is asked for, so memory does not grow with the rows.
//
// Pages are lists of drawing operations in layout units of 1/100 mm from the paper's top left.

#include "report.h"

#include <QLineF>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <variant>
#include <vector>

class QPainter;

namespace tavro::report {

inline constexpr double kLayoutUnitsPerMm = 100.0;

struct FillOp {
    QRectF rect;
    QColor color;
};
struct TextOp {
    QRectF rect; // the element's box; lines start at its top
    QStringList lines;
    QFont font; // pixel size in layout units
    QColor color;
    Qt::Alignment alignment;
    double lineHeight = 0;
    QString elementName;
    bool clip = true; // a fitted text is measured to its box and never clipped

    // Where the lines' ink falls (their advance widths placed by the alignment), in layout units.
    QRectF textBounds() const;
};
struct LineOp {
    QLineF line;
    double width = 0;
    QColor color;
};
struct ShapeOp {
    QRectF rect;
    ShapeKind shape = ShapeKind::Rectangle;
    double penWidth = 0;
    QColor pen;
    QColor brush;
};
struct ImageOp {
    QRectF rect;
    QImage image;
    bool stretch = false;
    bool center = false;
    bool keepAspect = false;
};
// A barcode: its bars as filled rectangles. rect is the whole symbol with its quiet zones, which
// nothing else may print into.
struct BarcodeOp {
    QRectF rect;
    std::vector<QRectF> bars;
    QColor color;
    QString text; // what the bars encode
    QString elementName;
};
using DrawOp = std::variant<FillOp, TextOp, LineOp, ShapeOp, ImageOp, BarcodeOp>;

// Where a band landed on a page; layout decisions are checked against these.
struct PlacedBand {
    BandKind kind;
    QString name;
    int group = -1;  // group index for group bands
    qint64 row = -1; // data row the band printed for (-1 outside the rows)
    double top = 0;  // layout units
    double height = 0;
};

struct Page {
    int number = 0; // 1-based
    QSizeF size;    // layout units
    std::vector<PlacedBand> bands;
    std::vector<DrawOp> ops;

    // The texts printed on the page, one entry per line, in printing order.
    QStringList texts() const;
    // The text of the named element(s), lines joined by "\n".
    QStringList textsOf(const QString& elementName) const;
    // The barcodes printed on the page, in printing order.
    std::vector<const BarcodeOp*> barcodes() const;
};

// How a field value prints in a report: numbers through the picture format, dates as day/month/year
// (with the time when it is not midnight), an empty text for null.
QString displayText(const QVariant& value, const QString& format, const QLocale& locale);

class ReportEngine {
public:
    explicit ReportEngine(Report& report, QLocale locale = QLocale());
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    Report& report() { return report_; }

    // Runs the layout pass over all rows. progress is called as each page is started (1-based),
    // sink with each finished page; neither is kept. Returns the page count. An error raised while
    // laying out (a before-print handler, the data source) leaves the report with no pages.
    int generate(const std::function<void(int)>& progress = {},
                 const std::function<void(const Page&)>& sink = {});
    bool generated() const;
    int pageCount() const;

    // The page at index (0-based), laid out again from its start; the last one asked for is kept.
    const Page& page(int index);
    QSizeF pageSizeMm() const;

    // Paints the page with its top left at the painter's origin; scale = device units per mm.
    void paintPage(QPainter& painter, int index, double scale);
    static void paint(QPainter& painter, const Page& page, double scale);

    struct State;

private:
    class Layout;
    Report& report_;
    QLocale locale_;
    QDateTime printedAt_;
    std::vector<State> checkpoints_;
    Page cached_;
    int cachedIndex_ = -1;
};

} // namespace tavro::report
