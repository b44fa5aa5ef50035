/*
 * Builds the definition a report is laid out from: page sizes, elements with their kind and box
 * filled in, and bands and groups created on demand inside the report. Nothing is drawn or read
 * from data here; the results are plain values that callers go on changing. Elements and groups
 * live in vectors, so a reference handed out holds only until the next one is added to the same
 * vector. The text fitting at the end edits boxes in place and sees only the elements added before
 * it runs.
 */
#include "report.h"

#include <algorithm>

namespace tavro::report {

double millimetresPer(Units units) {
    switch (units) {
    case Units::Millimetres:
        return 1.0;
    case Units::Inches:
        return 25.4;
    case Units::ScreenPixels:
        // An inch holds 96 of these pixels, so 192 pixels come to 50.8 millimetres.
        return 25.4 / 96.0;
    }
    return 1.0;
}

QSizeF PageSetup::pageSize() const {
    // Only the paper turns: 210 by 297 becomes 297 by 210, while the margins keep the sides they
    // were given for.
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
    // The band grows by the number of wrapped lines, so a memo that stretches has to wrap as well.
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
    // Bytes that cannot be decoded give a null image, which painting skips.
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

Element Element::barcode(QString name, QString field, double left, double top, double width, double height) {
    Element e = make(ElementKind::Barcode, std::move(name), left, top, width, height);
    e.field = std::move(field);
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
        // Group bands go to the innermost group, the last in the list; without a group, one with
        // an empty field name is made to hold the band.
        if (groups.empty())
            addGroup(QString());
        slot = kind == BandKind::GroupHeader ? &groups.back().header : &groups.back().footer;
        break;
    }
    // A band that already exists comes back as it is, and the height passed in is ignored.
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
    // A height of zero leaves the band out altogether; band() can still create it while this group
    // is the innermost.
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
    // Searches the page-level bands first, then the groups from the outermost in, and the first
    // match wins; an empty name finds the first band without a name.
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

namespace tavro::report {

namespace {

bool isText(const Element& e) {
    switch (e.kind) {
    case ElementKind::Label:
    case ElementKind::DataField:
    case ElementKind::Memo:
    case ElementKind::SystemData:
    case ElementKind::Sum:
        // A hidden text is neither narrowed itself nor makes others give way.
        return e.visible;
    default:
        return false;
    }
}

} // namespace

void Band::fitTexts(double gap) {
    // Works in two passes: barcodes push texts aside first, then the remaining overlaps are
    // settled between pairs of texts. Pointers are sorted instead of the elements, because the
    // order in the band is also the order of painting.
    std::vector<Element*> texts;
    for (Element& e : elements)
        if (isText(e)) {
            e.fit = true;
            texts.push_back(&e);
        }
    // A barcode keeps its box (its bars and quiet zones): a text on its lines gives way to it.
    for (const Element& code : elements) {
        if (code.kind != ElementKind::Barcode || !code.visible)
            continue;
        for (Element* t : texts) {
            // Boxes that only touch, one ending where the other begins, do not share a line.
            const bool sameLine = t->top < code.top + code.height && code.top < t->top + t->height;
            if (!sameLine || t->left + t->width + gap <= code.left || code.left + code.width + gap <= t->left)
                continue;
            // With a code at 40 that is 30 wide and a gap of 2, a text at 10 that is 50 wide is
            // cut to 28.
            if (t->left < code.left) {
                t->width = std::max(0.0, code.left - gap - t->left);
            } else {
                // The right end is kept while the left one moves: beside the same code, a text at
                // 50 that is 40 wide goes to 72 and is 18 wide.
                const double right = t->left + t->width;
                t->left = code.left + code.width + gap;
                t->width = std::max(0.0, right - t->left);
            }
        }
    }
    // Sorted after the barcode pass, because that pass moves left ends.
    std::sort(texts.begin(), texts.end(),
              [](const Element* a, const Element* b) { return a->left < b->left; });
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            Element& a = *texts[i];
            Element& b = *texts[j];
            const bool sameLine = a.top < b.top + b.height && b.top < a.top + a.height;
            const double overlap = a.left + a.width + gap - b.left;
            if (!sameLine || overlap <= 0)
                continue;
            const bool aGives = !(a.alignment & Qt::AlignRight) || (a.alignment & Qt::AlignLeft);
            const bool bGives = (b.alignment & Qt::AlignRight) != 0;
            // A left-aligned box at 0, 60 wide, and a right-aligned one at 50, 50 wide, overlap by
            // 12 with a gap of 2: each gives 6, leaving widths of 54 and 44 with the second now at
            // 56. When neither may give, the left box yields the whole overlap.
            double fromA = overlap;
            if (aGives && bGives)
                fromA = overlap / 2;
            else if (bGives)
                fromA = 0;
            a.width = std::max(0.0, a.width - fromA);
            const double fromB = overlap - fromA;
            b.left += fromB;
            b.width = std::max(0.0, b.width - fromB);
        }
    }
}

} // namespace tavro::report
