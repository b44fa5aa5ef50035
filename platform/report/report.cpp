#include "report.h"

namespace tavro::report {

double millimetresPer(Units units) {
    switch (units) {
    case Units::Millimetres:
        return 1.0;
    case Units::Inches:
        return 25.4;
    case Units::ScreenPixels:
        return 25.4 / 96.0;
    }
    return 1.0;
}

QSizeF PageSetup::pageSize() const {
    return orientation == Orientation::Portrait ? QSizeF(paperWidth, paperHeight)
                                                : QSizeF(paperHeight, paperWidth);
}

PageSetup PageSetup::a4(Orientation orientation, double margin) {
    PageSetup p;
    p.orientation = orientation;
    p.margins = QMarginsF(margin, margin, margin, margin);
    return p;
}

namespace {
Element make(ElementKind kind, QString name, double left, double top, double width, double height) {
    Element e;
    e.kind = kind;
    e.name = std::move(name);
    e.left = left;
    e.top = top;
    e.width = width;
    e.height = height;
    return e;
}
} // namespace

Element Element::label(QString name, QString text, double left, double top, double width, double height) {
    Element e = make(ElementKind::Label, std::move(name), left, top, width, height);
    e.text = std::move(text);
    return e;
}

Element Element::dataField(QString name, QString field, double left, double top, double width,
                           double height) {
    Element e = make(ElementKind::DataField, std::move(name), left, top, width, height);
    e.field = std::move(field);
    return e;
}

Element Element::memo(QString name, QString field, double left, double top, double width, double height) {
    Element e = make(ElementKind::Memo, std::move(name), left, top, width, height);
    e.field = std::move(field);
    e.wordWrap = true;
    e.stretch = true;
    return e;
}

Element Element::line(QString name, double left, double top, double width, double height) {
    return make(ElementKind::Line, std::move(name), left, top, width, height);
}

Element Element::shapeItem(QString name, ShapeKind shape, double left, double top, double width,
                           double height) {
    Element e = make(ElementKind::Shape, std::move(name), left, top, width, height);
    e.shape = shape;
    return e;
}

Element Element::imageItem(QString name, QImage image, double left, double top, double width, double height) {
    Element e = make(ElementKind::Image, std::move(name), left, top, width, height);
    e.image = std::move(image);
    return e;
}

Element Element::imageItem(QString name, const QByteArray& bytes, double left, double top, double width,
                           double height) {
    return imageItem(std::move(name), QImage::fromData(bytes), left, top, width, height);
}

Element Element::systemDataItem(QString name, SystemDataKind kind, double left, double top, double width,
                                double height) {
    Element e = make(ElementKind::SystemData, std::move(name), left, top, width, height);
    e.systemData = kind;
    return e;
}

Element Element::sum(QString name, QString field, int resetGroup, double left, double top, double width,
                     double height) {
    Element e = make(ElementKind::Sum, std::move(name), left, top, width, height);
    e.field = std::move(field);
    e.resetGroup = resetGroup;
    return e;
}

Element& Band::add(Element element) {
    elements.push_back(std::move(element));
    return elements.back();
}

Element* Band::find(const QString& elementName) {
    for (auto& e : elements)
        if (e.name == elementName)
            return &e;
    return nullptr;
}

const Element* Band::find(const QString& elementName) const {
    for (const auto& e : elements)
        if (e.name == elementName)
            return &e;
    return nullptr;
}

Band& Report::band(BandKind kind, double height) {
    std::optional<Band>* slot = nullptr;
    switch (kind) {
    case BandKind::PageHeader:
        slot = &pageHeader;
        break;
    case BandKind::Title:
        slot = &titleBand;
        break;
    case BandKind::ColumnHeader:
        slot = &columnHeader;
        break;
    case BandKind::Detail:
        slot = &detail;
        break;
    case BandKind::Summary:
        slot = &summary;
        break;
    case BandKind::PageFooter:
        slot = &pageFooter;
        break;
    case BandKind::GroupHeader:
    case BandKind::GroupFooter:
        if (groups.empty())
            addGroup(QString());
        slot = kind == BandKind::GroupHeader ? &groups.back().header : &groups.back().footer;
        break;
    }
    if (!slot->has_value()) {
        slot->emplace();
        (*slot)->kind = kind;
        (*slot)->height = height;
    }
    return **slot;
}

Group& Report::addGroup(QString field, double headerHeight, double footerHeight) {
    Group& g = groups.emplace_back();
    g.field = std::move(field);
    if (headerHeight > 0) {
        g.header.emplace();
        g.header->kind = BandKind::GroupHeader;
        g.header->height = headerHeight;
    }
    if (footerHeight > 0) {
        g.footer.emplace();
        g.footer->kind = BandKind::GroupFooter;
        g.footer->height = footerHeight;
    }
    return g;
}

Band* Report::findBand(const QString& name) {
    for (std::optional<Band>* b : {&pageHeader, &titleBand, &columnHeader, &detail, &summary, &pageFooter})
        if (b->has_value() && (*b)->name == name)
            return &**b;
    for (Group& g : groups) {
        if (g.header && g.header->name == name)
            return &*g.header;
        if (g.footer && g.footer->name == name)
            return &*g.footer;
    }
    return nullptr;
}

} // namespace tavro::report
