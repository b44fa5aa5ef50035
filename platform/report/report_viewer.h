#pragma once
// A widget that shows a generated report page by page: navigation, zoom (whole page, page width
// or a percentage), printing, and a scroll box whose bars callers may read and set.

#include "report_engine.h"

#include <QColor>
#include <QWidget>

#include <memory>

class QScrollArea;
class QScrollBar;

namespace tavro::report {

class ReportViewer : public QWidget {
    Q_OBJECT
public:
    enum class ZoomMode { WholePage, PageWidth, Percentage };

    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    // The report to show; the viewer keeps an engine for it. nullptr detaches.
    void setReport(Report* report);
    Report* report() const { return report_; }
    ReportEngine* engine() const { return engine_.get(); }

    // Generates the report's pages (the status text follows the progress) and shows the first page.
    // An error while generating propagates; the viewer is then left with no pages.
    void generate();
    int pageCount() const;
    // The page shown, 1-based; 0 while nothing is generated.
    int absolutePageNo() const { return pageCount() > 0 ? current_ + 1 : 0; }

    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // Pages outside the report go to the nearest one.
    void gotoPage(int pageNo);

    // The print dialog, then the printer; returns false when the dialog is cancelled.
    bool print();
    bool exportPdf(const QString& fileName);

    ZoomMode zoomMode() const { return zoomMode_; }
    void setZoomMode(ZoomMode mode);
    // Percentage used in percentage mode (100 = the page at its real size on screen).
    int zoomPercentage() const { return zoomPercentage_; }
    void setZoomPercentage(int percentage);
    // Screen pixels per millimetre of paper as shown now.
    double scale() const;
    QSize pageSizeOnScreen() const;

    QString statusText() const { return status_; }

    QColor pageColor() const { return pageColor_; }
    void setPageColor(const QColor& color);
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    int deadSpace() const { return deadSpace_; }
    void setDeadSpace(int pixels);

    QScrollArea* scrollBox() const { return scroll_; }
    QScrollBar* horizontalScrollBar() const;
    QScrollBar* verticalScrollBar() const;
    int scrollBoxClientHeight() const;
    int scrollBoxClientWidth() const;

signals:
    void pageChanged();
    void statusChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Canvas;
    void setStatus(const QString& text);
    void updateCanvas();
    double pixelsPerMmAt100() const;

    Report* report_ = nullptr;
    std::unique_ptr<ReportEngine> engine_;
    QScrollArea* scroll_;
    Canvas* canvas_;
    int current_ = 0;
    ZoomMode zoomMode_ = ZoomMode::PageWidth;
    int zoomPercentage_ = 100;
    QString status_;
    QColor pageColor_ = Qt::white;
    QColor backgroundColor_ = Qt::gray;
    int deadSpace_ = 30;
};

} // namespace tavro::report
