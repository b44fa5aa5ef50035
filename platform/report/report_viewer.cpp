/*
 * Keeps one ReportEngine for the report it is given and paints a single page of it on a canvas
 * inside a scroll area. The page index current_ counts from 0, while callers count from 1; the
 * navigation calls end in gotoPage, which converts and clamps. Page size follows from scale(),
 * which reads the zoom mode and the scroll area's viewport, so a change of report, zoom, margin or
 * widget size goes through updateCanvas. Printing and PDF export use the same engine and generate
 * the pages first when that has not been done.
 */
#include "report_viewer.h"

#include "report_output.h"
#include "si_lang.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavro::report {

class ReportViewer::Canvas : public QWidget {
public:
    explicit Canvas(ReportViewer* viewer) : QWidget(nullptr), viewer_(viewer) {
        setFocusPolicy(Qt::NoFocus);
        // With this attribute Qt does not clear the widget before a paint, so paintEvent has to
        // fill the whole rectangle itself, also when there is no page to show.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), viewer_->backgroundColor_);
        ReportEngine* engine = viewer_->engine_.get();
        if (!engine || engine->pageCount() == 0)
            return;
        const QSize page = viewer_->pageSizeOnScreen();
        const int dead = viewer_->deadSpace_;
        // A translucent copy shifted by 3 pixels goes down before the page; the page covers all
        // but a strip on the right and bottom, which looks like a shadow.
        painter.fillRect(QRect(QPoint(dead + 3, dead + 3), page), QColor(0, 0, 0, 80));
        painter.fillRect(QRect(QPoint(dead, dead), page), viewer_->pageColor_);
        painter.save();
        painter.translate(dead, dead);
        painter.setClipRect(QRect(QPoint(0, 0), page));
        try {
            engine->paintPage(painter, viewer_->current_, viewer_->scale());
        } catch (const std::exception& e) {
            // Nothing may unwind through painting; the page stays blank and the status says why.
            painter.restore();
            // setStatus emits only when the text changes, so repainting a page that fails the same
            // way does not signal again.
            viewer_->setStatus(QString::fromUtf8(e.what()));
            return;
        }
        painter.restore();
    }

private:
    ReportViewer* viewer_;
};

ReportViewer::ReportViewer(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setWidgetResizable(false);
    // A bar that came and went would change the viewport width, and in page-width mode that
    // changes the scale and the canvas height, which could toggle the bar again.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    canvas_ = new Canvas(this);
    scroll_->setWidget(canvas_);
    layout->addWidget(scroll_);
    scroll_->viewport()->installEventFilter(this);
    // Comes last because it uses both scroll_ and canvas_.
    setBackgroundColor(backgroundColor_);
}

ReportViewer::~ReportViewer() = default;

// The report is not owned: scale() and pageSizeOnScreen() read it through the pointer, so it must
// live until another one, or nullptr, is set.
void ReportViewer::setReport(Report* report) {
    report_ = report;
    engine_ = report ? std::make_unique<ReportEngine>(*report) : nullptr;
    current_ = 0;
    updateCanvas();
}

void ReportViewer::generate() {
    if (!engine_)
        return;
    current_ = 0;
    try {
        engine_->generate([this](int page) {
            setStatus(i18n::ModuleText({QStringLiteral("Gerando página %1..."),
                                        QStringLiteral("Generando página %1..."),
                                        QStringLiteral("Generating page %1...")})
                          .arg(page));
        });
    } catch (...) {
        // The progress text is cleared and the canvas redrawn before the error goes on to the
        // caller; pageChanged is emitted only after success.
        setStatus(QString());
        updateCanvas();
        throw;
    }
    setStatus(QString());
    current_ = 0;
    updateCanvas();
    verticalScrollBar()->setValue(0);
    emit pageChanged();
}

int ReportViewer::pageCount() const {
    return engine_ ? engine_->pageCount() : 0;
}

void ReportViewer::firstPage() {
    gotoPage(1);
}

void ReportViewer::priorPage() {
    gotoPage(absolutePageNo() - 1);
}

void ReportViewer::nextPage() {
    gotoPage(absolutePageNo() + 1);
}

void ReportViewer::lastPage() {
    gotoPage(pageCount());
}

void ReportViewer::gotoPage(int pageNo) {
    if (pageCount() == 0)
        return;
    // The check above also protects this clamp, whose upper bound must not be below 1. With 12
    // pages, 0 gives index 0 and 13 gives index 11.
    const int target = std::clamp(pageNo, 1, pageCount()) - 1;
    if (target != current_) {
        current_ = target;
        verticalScrollBar()->setValue(0);
        canvas_->update();
    }
    emit pageChanged();
}

bool ReportViewer::print() {
    if (!engine_)
        return false;
    if (!engine_->generated())
        generate();
    return printWithDialog(*engine_, this);
}

bool ReportViewer::exportPdf(const QString& fileName) {
    if (!engine_)
        return false;
    if (!engine_->generated())
        generate();
    return writePdf(*engine_, fileName);
}

void ReportViewer::setZoomMode(ZoomMode mode) {
    zoomMode_ = mode;
    updateCanvas();
}

void ReportViewer::setZoomPercentage(int percentage) {
    zoomPercentage_ = std::clamp(percentage, 1, 1000);
    zoomMode_ = ZoomMode::Percentage;
    updateCanvas();
}

double ReportViewer::pixelsPerMmAt100() const {
    return logicalDpiX() / 25.4;
}

// With a 900-pixel viewport, a margin of 30 and paper 210 mm wide, page width gives (900 - 60) /
// 210 = 4 pixels per mm. The floor of 0.05 keeps the scale positive when the viewport is narrower
// than its margins. Without a report, A4 is assumed.
double ReportViewer::scale() const {
    const QSizeF paper = report_ ? report_->page.pageSize() : QSizeF(210, 297);
    const double width = scroll_->viewport()->width() - 2.0 * deadSpace_;
    const double height = scroll_->viewport()->height() - 2.0 * deadSpace_;
    switch (zoomMode_) {
    case ZoomMode::PageWidth:
        return std::max(0.05, width / paper.width());
    case ZoomMode::WholePage:
        return std::max(0.05, std::min(width / paper.width(), height / paper.height()));
    case ZoomMode::Percentage:
        break;
    }
    return pixelsPerMmAt100() * zoomPercentage_ / 100.0;
}

QSize ReportViewer::pageSizeOnScreen() const {
    const QSizeF paper = report_ ? report_->page.pageSize() : QSizeF(210, 297);
    const double s = scale();
    return QSize(static_cast<int>(std::lround(paper.width() * s)),
                 static_cast<int>(std::lround(paper.height() * s)));
}

void ReportViewer::updateCanvas() {
    const QSize page = pageSizeOnScreen();
    canvas_->resize(page.width() + 2 * deadSpace_, page.height() + 2 * deadSpace_);
    // A resize to the same size repaints nothing, yet the page or report may have changed, so the
    // repaint is asked for explicitly.
    canvas_->update();
}

void ReportViewer::setStatus(const QString& text) {
    if (text == status_)
        return;
    status_ = text;
    emit statusChanged();
}

void ReportViewer::setPageColor(const QColor& color) {
    pageColor_ = color;
    canvas_->update();
}

void ReportViewer::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    QPalette p = scroll_->palette();
    p.setColor(QPalette::Window, color);
    scroll_->setPalette(p);
    scroll_->viewport()->setPalette(p);
    // The viewport fills itself so that the area the canvas does not cover has the same colour.
    scroll_->viewport()->setAutoFillBackground(true);
    canvas_->update();
}

void ReportViewer::setDeadSpace(int pixels) {
    deadSpace_ = std::max(0, pixels);
    updateCanvas();
}

QScrollBar* ReportViewer::horizontalScrollBar() const {
    return scroll_->horizontalScrollBar();
}

QScrollBar* ReportViewer::verticalScrollBar() const {
    return scroll_->verticalScrollBar();
}

int ReportViewer::scrollBoxClientHeight() const {
    return scroll_->viewport()->height();
}

int ReportViewer::scrollBoxClientWidth() const {
    return scroll_->viewport()->width();
}

void ReportViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateCanvas();
}

bool ReportViewer::eventFilter(QObject* watched, QEvent* event) {
    // The viewport can change size without this widget doing so. A fixed percentage does not
    // depend on the viewport, so only the two fitting modes recompute.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize &&
        zoomMode_ != ZoomMode::Percentage)
        updateCanvas();
    return QWidget::eventFilter(watched, event);
}

void ReportViewer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateCanvas();
}

} // namespace tavro::report
