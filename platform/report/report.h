#pragma once
// A band report as a definition: page set-up, bands, groups and their elements. Nothing here
// paints; ReportEngine lays the definition out into pages and paints them.
//
// Band heights and element positions are in the report's units; paper and margins in millimetres.

#include "data_source.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tavro::report {

enum class Units { Millimetres, Inches, ScreenPixels };
enum class Orientation { Portrait, Landscape };

// Millimetres per report unit (screen pixels are taken at 96 per inch).
double millimetresPer(Units units);

struct PageSetup {
    double paperWidth = 210.0; // millimetres, as the paper is in portrait
    double paperHeight = 297.0;
    Orientation orientation = Orientation::Portrait;
    QMarginsF margins{10.0, 10.0, 10.0, 10.0}; // left, top, right, bottom

    // The page as printed, turned for landscape.
    QSizeF pageSize() const;
    double printableWidth() const { return pageSize().width() - margins.left() - margins.right(); }
    static PageSetup a4(Orientation orientation = Orientation::Portrait, double margin = 10.0);
};

enum class ElementKind { Label, DataField, Memo, Line, Shape, Image, SystemData, Sum, Barcode };
enum class ShapeKind { Rectangle, Ellipse, RoundRect };
enum class SystemDataKind { Date, Time, DateTime, PageNumber };
enum class SumKind { Sum, Count };

// One printable item of a band. Only the members of its kind matter.
struct Element {
    ElementKind kind = ElementKind::Label;
    QString name;
    double left = 0, top = 0, width = 0, height = 0;

    QString text;   // label caption; memo text when no field; prefix of system data
    QString field;  // data field, memo field or summed field
    QString format; // number format (formatFloat) or, for dates, a QDateTime format
    Qt::Alignment alignment = Qt::AlignLeft;
    QFont font{QStringLiteral("Arial"), 10};
    QColor color = Qt::black;
    QColor background; // invalid = transparent
    bool autoSize = false;
    bool wordWrap = false; // memo: wrap at spaces, never inside a word
    bool stretch = false;  // memo: the band grows to show all of the text
    bool visible = true;
    // The text is never cut: too wide for its box, its font shrinks (down to minPoints), then it
    // wraps inside the box - at spaces, or inside a word too long for a line - and the band grows
    // to show every line.
    bool fit = false;
    double minPoints = 6.0;

    // Line: horizontal when height is 0, vertical when width is 0. Shape: the frame drawn.
    ShapeKind shape = ShapeKind::Rectangle;
    double penWidth = 0.25; // millimetres
    QColor brush;           // shape fill, invalid = none

    QImage image;
    bool stretchImage = false;
    bool centerImage = false;
    bool keepAspect = false;

    SystemDataKind systemData = SystemDataKind::Date;

    SumKind sumKind = SumKind::Sum;
    int resetGroup = -1; // index of the group that resets the sum; -1 = grand total

    // Barcode: the Code 128 symbol of the field's text (or of `text` without a field). The box holds
    // the symbol with its quiet zones, placed by the alignment; its bars run the box's height. The
    // module (narrowest bar) is moduleWidth millimetres, narrower when the box is too short for the
    // symbol, never below minModuleWidth: a symbol that would need less prints nothing.
    double moduleWidth = 0.339; // 1/75 inch: whole dots at 150, 300 and 600 dpi
    double minModuleWidth = 0.25;
    // Placed under the band's texts: it moves down by as much as the fitted texts above it grew
    // (Element::fit), and the band grows with it, so that a value on more lines never runs into it.
    bool belowTexts = false;

    static Element label(QString name, QString text, double left, double top, double width, double height);
    static Element dataField(QString name, QString field, double left, double top, double width,
                             double height);
    static Element memo(QString name, QString field, double left, double top, double width, double height);
    static Element line(QString name, double left, double top, double width, double height = 0);
    static Element shapeItem(QString name, ShapeKind shape, double left, double top, double width,
                             double height);
    static Element imageItem(QString name, QImage image, double left, double top, double width,
                             double height);
    // A picture from the bytes of an image file (PNG, JPEG, BMP); bytes that are no picture leave it empty.
    static Element imageItem(QString name, const QByteArray& bytes, double left, double top, double width,
                             double height);
    static Element systemDataItem(QString name, SystemDataKind kind, double left, double top, double width,
                                  double height);
    static Element sum(QString name, QString field, int resetGroup, double left, double top, double width,
                       double height);
    static Element barcode(QString name, QString field, double left, double top, double width, double height);

    Element& withFont(const QFont& f) {
        font = f;
        return *this;
    }
    Element& withAlignment(Qt::Alignment a) {
        alignment = a;
        return *this;
    }
    Element& withFormat(QString f) {
        format = std::move(f);
        return *this;
    }
};

enum class BandKind {
    PageHeader,
    Title,
    ColumnHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    Summary,
    PageFooter
};

struct Band {
    BandKind kind = BandKind::Detail;
    QString name;
    double height = 0; // report units; 0 hides the band
    bool visible = true;
    QColor background; // invalid = transparent
    // Page header and footer: whether they print on the first and on the last page.
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    std::vector<Element> elements;
    // Runs before each printing of the band, on a copy of it: it may change the height (0 hides
    // the band), visibility or the texts of its elements for this printing only.
    std::function<void(Band&)> beforePrint;

    Element& add(Element element);
    Element* find(const QString& elementName);
    const Element* find(const QString& elementName) const;
    // Makes the band's texts fit (Element::fit) and takes back the overlap of text boxes that
    // share a line, `gap` report units apart: a box gives up the side its text does not start
    // from (a left-aligned box its right end, a right-aligned one its left end; two boxes that
    // both may give up split the overlap).
    void fitTexts(double gap);
};

struct Group {
    QString field;             // the group breaks when this field's value changes
    bool keepTogether = false; // start the group on a new page when it does not fit on this one
    bool newPage = false;      // every group after the first starts a page
    std::optional<Band> header;
    std::optional<Band> footer;
};

class Report {
public:
    Units units = Units::Millimetres;
    PageSetup page;
    QString title;
    ReportDataSource* dataSource = nullptr;
    // With no rows the report is one blank page instead of its bands.
    bool blankPageWhenEmpty = false;
    // Runs once when page generation starts.
    std::function<void(Report&)> beforePrint;

    std::optional<Band> pageHeader;
    std::optional<Band> titleBand; // printed once, at the start
    std::optional<Band> columnHeader;
    std::vector<Group> groups; // outermost first
    std::optional<Band> detail;
    std::optional<Band> summary;
    std::optional<Band> pageFooter;

    // Creates (or returns) the band of that kind; group bands go through addGroup.
    Band& band(BandKind kind, double height = 0);
    Group& addGroup(QString field, double headerHeight = 0, double footerHeight = 0);

    // Every band of the report, for look-ups by name.
    Band* findBand(const QString& name);
    double toMillimetres(double value) const { return value * millimetresPer(units); }
};

} // namespace tavro::report
