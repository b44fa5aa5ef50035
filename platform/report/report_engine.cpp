/*
 * Lays a report definition out into pages of drawing operations and paints them at a given scale.
 * Layout runs as a state machine over the data rows: each step prints at most one band, and a band
 * that does not fit ends the page with the state unchanged. Generation saves a copy of the state
 * at the start of each page, so a single page can be laid out again later without the pages before
 * it. That needs generate() to run first, and the definition and the rows to stay as they were.
 * Painting a finished page uses only its operations, not the data source.
 */
#include "report_engine.h"

#include "barcode.h"
#include "number_format.h" // tavro::data::formatFloat

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <limits>

namespace tavro::report {

using data::formatFloat;

namespace {

// Tolerance for sums of converted heights, so that rounding does not push a band that exactly fits
// to the next page.
constexpr double kEpsilon = 0.5; // layout units

double lu(double millimetres) {
    return millimetres * kLayoutUnitsPerMm;
}

// The element's font sized in layout units, so that text measures the same on every device.
QFont layoutFont(const QFont& font) {
    QFont f = font;
    // A font set in pixels reports no point size and is converted at 96 dpi, so 12 pixels count as
    // 9 points.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
    // Points become millimetres and then layout units: 10 points are about 3.53 mm. The floor of 1
    // is there because Qt refuses a pixel size of zero.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 25.4 / 72.0 * kLayoutUnitsPerMm))));
    return f;
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isInteger(const QVariant& v) {
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// Lines of text broken at spaces to fit width; a word longer than the width keeps a line of its own.
QStringList wrapText(const QString& text, const QFontMetricsF& fm, double width) {
    QStringList lines;
    QString normalized = text;
    // The pair is replaced first, so that a Windows line end does not count as two breaks.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString& paragraph : normalized.split(u'\n')) {
        QString line;
        // Runs of spaces collapse to one, and a paragraph without words still yields an empty
        // line, so blank lines keep their height.
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (line.isEmpty() || fm.horizontalAdvance(candidate) <= width) {
                line = candidate;
            } else {
                lines << line;
                line = word;
            }
        }
        lines << line;
    }
    return lines;
}

// Lines broken to fit width, also inside a word that is wider than a line on its own.
QStringList wrapBreakingWords(const QString& text, const QFontMetricsF& fm, double width) {
    QStringList lines;
    for (const QString& line : wrapText(text, fm, width)) {
        QString rest = line;
        // Stops at one character, so a width narrower than a single glyph still ends the loop.
        while (fm.horizontalAdvance(rest) > width && rest.size() > 1) {
            qsizetype n = rest.size() - 1;
            while (n > 1 && fm.horizontalAdvance(rest.left(n)) > width)
                --n;
            // Break after the last blank that fits, else after a separator inside the word (the
            // thousands point of a number, the dash of a code), else anywhere.
            qsizetype cut = rest.left(n).lastIndexOf(u' ');
            // The separators are tried in this order, and the first one found after the first
            // character wins even when another stands further right: AB-12/3 breaks after the dash
            // and not after the slash.
            for (const QChar separator : {u'.', u',', u'-', u'/'})
                if (cut <= 0)
                    cut = std::max<qsizetype>(cut, rest.left(n).lastIndexOf(separator));
            // The separator stays on the line it ends: when 1.234. is what fits of 1.234.567, the
            // lines are 1.234. and 567.
            if (cut > 0)
                n = cut + 1;
            lines << rest.left(n).trimmed();
            rest = rest.mid(n);
        }
        lines << rest;
    }
    return lines;
}

struct Fitted {
    QFont font;
    QStringList lines;
    double lineHeight = 0;
};

// A text that must not be cut: its font as designed when it fits the width, else shrunk in quarter
// points down to the floor, else wrapped at the floor.
Fitted fitText(const Element& el, const QString& text, double width) {
    const double designed =
        el.font.pointSizeF() > 0 ? el.font.pointSizeF() : el.font.pixelSize() * 72.0 / 96.0;
    // A font designed below minPoints is not enlarged: 5 points with a minimum of 6 keep 5 as the
    // floor.
    const double floor = std::min(designed, el.minPoints);
    const bool multiLine = text.contains(u'\n') || text.contains(u'\r');
    QFont font = el.font;
    for (double points = designed;; points -= 0.25) {
        // A size between the quarter steps still ends on the floor: 8.1 points come down to 6.1,
        // and the next step, 5.85, is raised to 6.
        points = std::max(points, floor);
        font.setPointSizeF(points);
        const QFont f = layoutFont(font);
        const QFontMetricsF fm(f);
        if (!multiLine && fm.horizontalAdvance(text) <= width)
            return {f, {text}, fm.height()};
        if (points <= floor)
            return {f, wrapBreakingWords(text, fm, width), fm.height()};
    }
}

} // namespace

// Stacks the lines from the top of the box and joins their measured rectangles, so the result may
// be narrower than the box or, for lines that are too wide, reach beyond it.
QRectF TextOp::textBounds() const {
    const QFontMetricsF fm(font);
    QRectF bounds;
    double y = rect.top();
    for (const QString& line : lines) {
        const double w = fm.horizontalAdvance(line);
        double x = rect.left();
        if (alignment & Qt::AlignRight)
            x = rect.right() - w;
        else if (alignment & Qt::AlignHCenter)
            x = rect.left() + (rect.width() - w) / 2;
        bounds = bounds.united(QRectF(x, y, w, lineHeight));
        y += lineHeight;
    }
    return bounds;
}

QString displayText(const QVariant& v, const QString& format, const QLocale& locale) {
    if (!v.isValid() || v.isNull())
        return {};
    if (isNumber(v)) {
        // Without a format a whole number skips formatFloat and its detour through double, which
        // would lose digits of very large values.
        if (format.isEmpty() && isInteger(v))
            return QString::number(v.toLongLong());
        return formatFloat(format, v.toDouble(), locale);
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : format);
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        if (!format.isEmpty())
            return dt.toString(format);
        // A time of exactly midnight is taken as a date without a time.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    return v.toString();
}

// Everything the layout carries from one page to the next. It is copied for each checkpoint and
// before a band is placed, so a copy has to be complete on its own; the sums and counts are
// indexed like Layout's sums_ and mean nothing with another report definition.
struct ReportEngine::State {
    enum class Step { Start, RowStart, Footers, Headers, Detail, Summary, Done };
    Step step = Step::Start;
    qint64 row = 0;
    bool atEnd = false;
    int level = 0;
    // Outermost group that changed: footers close the groups up to and including it, then headers
    // reopen them from it inwards.
    int breakLevel = 0;
    // The open groups are those with an index below this number.
    int openGroups = 0;
    int pageIndex = 0;
    std::vector<QVariant> groupValues;
    std::vector<double> sums;
    std::vector<qint64> counts;
};

// Runs the state over the definition. It is built anew for each generation and each page laid out
// again, and collects the sums in the same order each time, so that indexes saved in a checkpoint
// still point at the same sums.
class ReportEngine::Layout {
public:
    explicit Layout(ReportEngine& engine) : e_(engine), r_(engine.report_), ds_(engine.report_.dataSource) {
        // Elements with the same field and reset group share one entry, since an entry keeps both
        // the total and the row count.
        auto collect = [this](const std::optional<Band>& band) {
            if (!band)
                return;
            for (const Element& el : band->elements)
                if (el.kind == ElementKind::Sum && sumIndex(el) < 0)
                    sums_.push_back({el.field, el.resetGroup});
        };
        for (const auto* b :
             {&r_.pageHeader, &r_.titleBand, &r_.columnHeader, &r_.detail, &r_.summary, &r_.pageFooter})
            collect(*b);
        for (const Group& g : r_.groups) {
            collect(g.header);
            collect(g.footer);
        }
        const QSizeF size = r_.page.pageSize();
        pageSize_ = QSizeF(lu(size.width()), lu(size.height()));
    }

    State initialState() const {
        State s;
        s.groupValues.resize(r_.groups.size());
        s.sums.assign(sums_.size(), 0.0);
        s.counts.assign(sums_.size(), 0);
        return s;
    }

    // Fills one page and advances the state to the start of the next. A null out runs the same
    // steps without recording any drawing, which is how generation finds the page breaks when it
    // has no receiver for the pages.
    void layoutPage(State& s, Page* out) {
        if (out) {
            *out = Page();
            out->number = s.pageIndex + 1;
            out->size = pageSize_;
        }
        const QMarginsF& m = r_.page.margins;
        const double top = lu(m.top());
        const double bottom = pageSize_.height() - lu(m.bottom());
        const bool first = s.pageIndex == 0;
        // Room for the footer is set aside before it is known whether this is the last page, so a
        // footer that skips the last page leaves its room blank there.
        const bool footerHere =
            r_.pageFooter && r_.pageFooter->visible && (!first || r_.pageFooter->printOnFirstPage);
        const double footerHeight = footerHere ? lu(r_.toMillimetres(r_.pageFooter->height)) : 0.0;

        Sink sink;
        sink.page = out;
        sink.cursor = sink.bodyTop = top;
        sink.limit = bottom - footerHeight;

        if (s.step == State::Step::Start && r_.blankPageWhenEmpty && isEmpty()) {
            s.step = State::Step::Done;
            ++s.pageIndex;
            return;
        }

        positionForPageBands(s);
        if (r_.pageHeader && (!first || r_.pageHeader->printOnFirstPage))
            place(*r_.pageHeader, s, -1, sink, -1);
        // The first step prints the title between the page header and the column header; raising
        // bodyTop first keeps an oversized title from being refused.
        if (s.step == State::Step::Start) {
            sink.bodyTop = sink.cursor;
            step(s, sink);
        }
        if (r_.columnHeader) {
            positionForPageBands(s);
            sink.bodyTop = sink.cursor;
            place(*r_.columnHeader, s, -1, sink, -1);
        }
        // From here the first body band is accepted whatever its height, so each page makes
        // progress and the loop over the pages comes to an end.
        sink.bodyTop = sink.cursor;

        while (s.step != State::Step::Done)
            if (!step(s, sink))
                break;

        const bool last = s.step == State::Step::Done;
        if (footerHere && (!last || r_.pageFooter->printOnLastPage)) {
            // The body has moved the data source, so the row is set again before the footer reads
            // its fields.
            positionForPageBands(s);
            sink.cursor = sink.bodyTop = bottom - footerHeight;
            sink.limit = bottom;
            place(*r_.pageFooter, s, -1, sink, -1);
        }
        ++s.pageIndex;
    }

private:
    struct SumKey {
        QString field;
        int resetGroup;
    };
    // Where bands go: cursor is the top of the next band, limit the lowest line a band may reach,
    // and bodyTop the point up to which the page counts as empty. A null page only advances the
    // cursor; measuring also turns off the limit and the page-break rules of the groups.
    struct Sink {
        bool measuring = false;
        double cursor = 0;
        double bodyTop = 0;
        double limit = 0;
        Page* page = nullptr;
    };

    int sumIndex(const Element& el) const {
        for (size_t i = 0; i < sums_.size(); ++i)
            if (sums_[i].field.compare(el.field, Qt::CaseInsensitive) == 0 &&
                sums_[i].resetGroup == el.resetGroup)
                return static_cast<int>(i);
        return -1;
    }

    bool isEmpty() const {
        if (!ds_)
            return true;
        ds_->first();
        return ds_->eof();
    }

    void setRow(qint64 row) const {
        if (ds_ && ds_->position() != row)
            ds_->setPosition(row);
    }

    // Page header and footer show the current row, or the last one once the rows are done.
    void positionForPageBands(const State& s) const {
        if (!ds_)
            return;
        if (s.step == State::Step::Start) {
            ds_->first();
            return;
        }
        setRow(s.row);
        if (ds_->eof() && s.row > 0)
            setRow(s.row - 1);
    }

    static bool sameValue(const QVariant& a, const QVariant& b) {
        // Neighbouring rows that both hold null belong to one group, while null against a value
        // starts a new one.
        if (a.isNull() != b.isNull())
            return false;
        return a.isNull() || a == b;
    }

    // One step of the band sequence. Returns false when the band it has to print does not fit on
    // the page; the state is then left as it was, and the step runs again on the next page.
    bool step(State& s, Sink& sink) {
        using Step = State::Step;
        const int groupCount = static_cast<int>(r_.groups.size());
        switch (s.step) {
        case Step::Start: {
            if (ds_)
                ds_->first();
            // The work is done on a copy that replaces the state only after the band was placed.
            // The other printing steps do the same, and that is what makes a refused step
            // repeatable.
            State t = s;
            t.row = 0;
            t.step = Step::RowStart;
            if (r_.titleBand && !place(*r_.titleBand, t, -1, sink, -1))
                return false;
            s = t;
            return true;
        }
        case Step::RowStart: {
            setRow(s.row);
            // Without a data source the report counts as having no rows, so Headers and Detail,
            // which read ds_ without a check, are not reached.
            s.atEnd = !ds_ || ds_->eof();
            if (s.atEnd) {
                // At the end of the rows the open groups close, the innermost first, before the
                // summary.
                if (s.openGroups > 0) {
                    s.breakLevel = 0;
                    s.level = s.openGroups - 1;
                    s.step = Step::Footers;
                } else {
                    s.step = Step::Summary;
                }
                return true;
            }
            int broken = groupCount;
            // Looks for the outermost group that is not open yet or has a new value; the groups
            // inside it break too, whatever their values. With three groups holding A, 1, x and a
            // next row of A, 2, x, broken is 1.
            for (int g = 0; g < groupCount; ++g) {
                if (g >= s.openGroups || !sameValue(ds_->value(r_.groups[g].field), s.groupValues[g])) {
                    broken = g;
                    break;
                }
            }
            if (broken == groupCount) {
                s.step = Step::Detail;
            } else if (s.openGroups > broken) {
                // In that example the footers run for groups 2 and 1, then the headers for 1 and
                // 2, then the detail.
                s.breakLevel = broken;
                s.level = s.openGroups - 1;
                s.step = Step::Footers;
            } else {
                s.breakLevel = broken;
                s.level = broken;
                s.step = Step::Headers;
            }
            return true;
        }
        case Step::Footers: {
            // Footers print with the last row of the group that ends.
            setRow(s.row - 1);
            State t = s;
            const Group& g = r_.groups[s.level];
            if (g.footer && !place(*g.footer, t, s.level, sink, s.row - 1))
                return false;
            // The group is closed only in the copy, so a footer refused above prints on the next
            // page with its sums intact; they are cleared when the next header step of that level
            // runs.
            t.openGroups = s.level;
            t.level = s.level - 1;
            if (t.level < t.breakLevel) {
                if (t.atEnd) {
                    t.step = Step::Summary;
                } else {
                    t.step = Step::Headers;
                    t.level = t.breakLevel;
                }
            }
            s = t;
            return true;
        }
        case Step::Headers: {
            setRow(s.row);
            const Group& g = r_.groups[s.level];
            // With nothing printed in the body yet, a new page would gain nothing and the same
            // break would be asked for forever. While measuring this is false, so inner groups
            // neither break nor measure themselves again.
            const bool bodyHasContent = !sink.measuring && sink.cursor > sink.bodyTop + kEpsilon;
            if (bodyHasContent && g.newPage && s.row > 0)
                return false;
            if (bodyHasContent && g.keepTogether) {
                // Measuring walks the data source through the whole group, so the row is set back
                // before the header reads it.
                const double needed = measureGroup(s);
                setRow(s.row);
                if (sink.cursor + needed > sink.limit + kEpsilon)
                    return false;
            }
            State t = s;
            // Only this level's sums restart; the inner levels restart in their own header steps,
            // which follow one by one before the detail.
            for (size_t i = 0; i < sums_.size(); ++i)
                if (sums_[i].resetGroup == s.level) {
                    t.sums[i] = 0;
                    t.counts[i] = 0;
                }
            t.groupValues[static_cast<size_t>(s.level)] = ds_->value(g.field);
            t.openGroups = s.level + 1;
            if (g.header && !place(*g.header, t, s.level, sink, s.row))
                return false;
            if (++t.level >= groupCount)
                t.step = Step::Detail;
            s = t;
            return true;
        }
        case Step::Detail: {
            setRow(s.row);
            State t = s;
            // The row is added before its band prints, so a sum in the detail band includes it. If
            // the band is refused the copy is dropped: a total of 100 and a row of 20 stay at 100
            // and become 120 on the next page, not 140.
            for (size_t i = 0; i < sums_.size(); ++i) {
                const QVariant v = ds_->value(sums_[i].field);
                if (v.isValid() && !v.isNull())
                    t.sums[i] += v.toDouble();
                // Counts rows, also those whose field is null.
                ++t.counts[i];
            }
            if (r_.detail && !place(*r_.detail, t, -1, sink, s.row))
                return false;
            ++t.row;
            t.step = Step::RowStart;
            s = t;
            return true;
        }
        case Step::Summary: {
            positionForPageBands(s);
            State t = s;
            t.step = Step::Done;
            if (r_.summary && !place(*r_.summary, t, -1, sink, -1))
                return false;
            s = t;
            return true;
        }
        case Step::Done:
            return false;
        }
        return false;
    }

    // Height of the group that opens at s.level: its header, rows, inner groups and footer.
    double measureGroup(const State& s) {
        // Runs the real steps on a copy of the state with an endless page and no drawing, so that
        // stretched and hidden bands are measured as they will print. The first step opens the
        // group and makes openGroups level + 1; it falls back to level when the group's own footer
        // step is through.
        State m = s;
        Sink sink;
        sink.measuring = true;
        sink.limit = std::numeric_limits<double>::max();
        const int level = s.level;
        while (m.step != State::Step::Done && m.step != State::Step::Summary) {
            step(m, sink);
            if (m.openGroups <= level)
                break;
        }
        return sink.cursor;
    }

    // Prints a band at the sink's cursor. A band that does not fit is refused unless it is the
    // first thing on the page's body (a band taller than a page is cut, never moved on forever).
    bool place(const Band& definition, const State& t, int group, Sink& sink, qint64 row) {
        // The hook works on this copy and the definition stays as it was. It runs again for a
        // measured group, a band that was refused and a page laid out a second time, so it must
        // not rely on being called once for each printed band.
        Band band = definition;
        if (band.beforePrint)
            band.beforePrint(band);
        // A hidden band counts as placed, like one without height below, so the step moves on
        // without using any room.
        if (!band.visible)
            return true;
        const double height = bandHeight(band, t);
        if (height <= 0)
            return true;
        if (!sink.measuring && sink.cursor + height > sink.limit + kEpsilon &&
            sink.cursor > sink.bodyTop + kEpsilon)
            return false;
        if (sink.page)
            render(band, sink.cursor, height, t, group, row, *sink.page);
        sink.cursor += height;
        return true;
    }

    double toLu(double reportUnits) const { return lu(r_.toMillimetres(reportUnits)); }

    QString memoText(const Element& el) const {
        if (el.field.isEmpty() || !ds_)
            return el.text;
        return displayText(ds_->value(el.field), el.format, e_.locale_);
    }

    // The band's height for this printing: grown for fitted texts on more lines and stretched memos.
    // Elements placed below the texts move down by as much as the texts wholly above them grew
    // (kept in belowTextsShift_ for the render that follows).
    double bandHeight(const Band& band, const State& t) {
        double height = toLu(band.height);
        // Cleared for each band, so that the shift of the previous one is not carried over.
        belowTextsShift_ = 0;
        if (height <= 0)
            return 0;
        double belowTop = std::numeric_limits<double>::max();
        for (const Element& el : band.elements)
            if (el.belowTexts && el.visible)
                belowTop = std::min(belowTop, toLu(el.top));
        double grown = height;
        double growthAbove = 0;
        for (const Element& el : band.elements) {
            if (el.fit && el.visible) {
                // Uses the same text, page number and width as render(); otherwise the height
                // reserved here would not match what is drawn.
                const Fitted fitted = fitText(el, elementText(el, t, t.pageIndex + 1), toLu(el.width));
                const double textHeight = fitted.lines.size() * fitted.lineHeight;
                const double bottom = toLu(el.top) + std::max(toLu(el.height), textHeight);
                // The band grows for a fitted text only as far as the text reaches past its
                // bottom: in layout units, a box at 10 that is 20 high, with 45 of text, ends at
                // 56 and leaves a band of 100 as it is.
                grown = std::max(grown, textHeight > toLu(el.height) ? bottom + kEpsilon * 2 : grown);
                if (toLu(el.top + el.height) <= belowTop + kEpsilon)
                    growthAbove = std::max(growthAbove, textHeight - toLu(el.height));
                continue;
            }
            if (el.kind != ElementKind::Memo || !el.stretch || !el.visible)
                continue;
            const QFontMetricsF fm(layoutFont(el.font));
            const double textHeight = wrapText(memoText(el), fm, toLu(el.width)).size() * fm.height();
            // A stretched memo adds its whole excess to the band, so the room under it is kept: 25
            // too much turns 100 into 125.
            grown = std::max(grown, height + std::max(0.0, textHeight - toLu(el.height)));
        }
        if (growthAbove > 0 && belowTop < std::numeric_limits<double>::max()) {
            // The room under the moved elements is kept.
            belowTextsShift_ = growthAbove + kEpsilon * 2;
            // When the fitted text of 45 in a box of 20 has an element placed below it, that
            // element moves by 25 plus 1 and the band of 100 becomes 126.
            grown = std::max(grown, height + belowTextsShift_);
        }
        return grown;
    }

    // Fields come from the row the data source stands on, so the step has to set it first; sums
    // come from the state passed in, which may be ahead of the saved one.
    QString elementText(const Element& el, const State& t, int pageNumber) const {
        switch (el.kind) {
        case ElementKind::Label:
            return el.text;
        case ElementKind::DataField:
            return ds_ ? displayText(ds_->value(el.field), el.format, e_.locale_) : QString();
        case ElementKind::Memo:
            return memoText(el);
        case ElementKind::SystemData:
            switch (el.systemData) {
            case SystemDataKind::Date:
                return el.text +
                       e_.printedAt_.toString(el.format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : el.format);
            case SystemDataKind::Time:
                return el.text +
                       e_.printedAt_.toString(el.format.isEmpty() ? QStringLiteral("hh:mm:ss") : el.format);
            case SystemDataKind::DateTime:
                return el.text + e_.printedAt_.toString(
                                     el.format.isEmpty() ? QStringLiteral("dd/MM/yyyy hh:mm:ss") : el.format);
            case SystemDataKind::PageNumber:
                return el.text + QString::number(pageNumber);
            }
            return {};
        case ElementKind::Sum: {
            const int i = sumIndex(el);
            if (i < 0)
                return {};
            QString value;
            if (el.sumKind == SumKind::Count)
                value = el.format.isEmpty()
                            ? QString::number(t.counts[static_cast<size_t>(i)])
                            : formatFloat(el.format, static_cast<double>(t.counts[static_cast<size_t>(i)]),
                                          e_.locale_);
            else
                value = formatFloat(el.format, t.sums[static_cast<size_t>(i)], e_.locale_);
            // A text with "%1" carries the value ("95 lotes").
            return el.text.contains(QLatin1String("%1")) ? el.text.arg(value) : value;
        }
        default:
            return {};
        }
    }

    void render(const Band& band, double top, double height, const State& t, int group, qint64 row,
                Page& page) {
        page.bands.push_back({band.kind, band.name, group, row, top, height});
        const double left = lu(r_.page.margins.left());
        const double width = lu(r_.page.printableWidth());
        // Operations are painted in the order they are added, so the background goes in before the
        // elements, and an earlier element lies under a later one.
        if (band.background.isValid())
            page.ops.emplace_back(FillOp{QRectF(left, top, width, height), band.background});
        const double grownBy = height - toLu(band.height);

        for (const Element& el : band.elements) {
            if (!el.visible)
                continue;
            QRectF box(left + toLu(el.left), top + toLu(el.top), toLu(el.width), toLu(el.height));
            if (el.belowTexts)
                box.translate(0, belowTextsShift_);
            switch (el.kind) {
            case ElementKind::Line: {
                const QColor color = el.color;
                const double w = lu(el.penWidth);
                QLineF line;
                // The longer side decides the direction, and the line runs through the middle of
                // the box.
                if (box.width() >= box.height())
                    line = QLineF(box.left(), box.center().y(), box.right(), box.center().y());
                else
                    line = QLineF(box.center().x(), box.top(), box.center().x(), box.bottom());
                page.ops.emplace_back(LineOp{line, w, color});
                break;
            }
            case ElementKind::Shape:
                page.ops.emplace_back(ShapeOp{box, el.shape, lu(el.penWidth), el.color, el.brush});
                break;
            case ElementKind::Image:
                page.ops.emplace_back(ImageOp{box, el.image, el.stretchImage, el.centerImage, el.keepAspect});
                break;
            case ElementKind::Barcode:
                if (auto op = barcodeOp(el, box))
                    page.ops.emplace_back(std::move(*op));
                break;
            default: {
                const QString text = elementText(el, t, page.number);
                if (el.fit) {
                    const Fitted fitted = fitText(el, text, box.width());
                    box.setHeight(std::max(box.height(), fitted.lines.size() * fitted.lineHeight));
                    if (el.background.isValid())
                        page.ops.emplace_back(FillOp{box, el.background});
                    page.ops.emplace_back(TextOp{box, fitted.lines, fitted.font, el.color, el.alignment,
                                                 fitted.lineHeight, el.name, false});
                    break;
                }
                const QFont font = layoutFont(el.font);
                const QFontMetricsF fm(font);
                QStringList lines;
                if (el.wordWrap)
                    lines = wrapText(text, fm, box.width());
                else
                    lines << text;
                // Takes the growth of the whole band and not only this memo's own, so memos side
                // by side with equal boxes stay equally tall.
                if (el.kind == ElementKind::Memo && el.stretch)
                    box.setHeight(std::max(box.height(), box.height() + grownBy));
                if (el.autoSize && !el.wordWrap) {
                    const double textWidth = fm.horizontalAdvance(text);
                    if (el.alignment & Qt::AlignRight)
                        box.setLeft(box.right() - textWidth);
                    else
                        box.setWidth(textWidth);
                }
                if (el.background.isValid())
                    page.ops.emplace_back(FillOp{box, el.background});
                page.ops.emplace_back(TextOp{box, lines, font, el.color, el.alignment, fm.height(), el.name});
                break;
            }
            }
        }
    }

    // The symbol of the element's text in its box: the module as designed, or narrower down to the
    // element's least to fit the box; none when the text has no symbol or needs a narrower module.
    std::optional<BarcodeOp> barcodeOp(const Element& el, const QRectF& box) const {
        const QString text =
            el.field.isEmpty() ? el.text : (ds_ ? ds_->value(el.field).toString().trimmed() : QString());
        const std::optional<BarcodeSymbol> symbol = encodeCode128(text);
        if (!symbol)
            return std::nullopt;
        const double modules = symbol->modules + 2.0 * kCode128QuietModules;
        // For a symbol of 120 modules with its quiet zones, the default 0.339 mm needs 40.68 mm. A
        // box of 36 mm brings the module down to 0.3 mm; one of 28 mm would need about 0.233 mm,
        // under the default least of 0.25, and prints nothing.
        const double module = std::min(lu(el.moduleWidth), box.width() / modules);
        if (module < lu(el.minModuleWidth) - 1e-9)
            return std::nullopt;
        const double width = modules * module;
        double left = box.left();
        if (el.alignment & Qt::AlignRight)
            left = box.right() - width;
        else if (el.alignment & Qt::AlignHCenter)
            left = box.left() + (box.width() - width) / 2;
        BarcodeOp op{QRectF(left, box.top(), width, box.height()), {}, el.color, text, el.name};
        const double firstBar = left + kCode128QuietModules * module;
        op.bars.reserve(symbol->bars.size());
        for (const BarcodeSymbol::Bar& bar : symbol->bars)
            op.bars.emplace_back(firstBar + bar.left * module, box.top(), bar.width * module, box.height());
        return op;
    }

    ReportEngine& e_;
    Report& r_;
    ReportDataSource* ds_;
    // Set by bandHeight() and read by render(), so the two have to run one after the other for the
    // same band, as place() does.
    double belowTextsShift_ = 0;
    std::vector<SumKey> sums_;
    QSizeF pageSize_;
};

// Gives one entry for each line, where textsOf() gives one for each printing of an element, with
// its lines joined.
QStringList Page::texts() const {
    QStringList out;
    for (const DrawOp& op : ops)
        if (const auto* text = std::get_if<TextOp>(&op))
            out << text->lines;
    return out;
}

std::vector<const BarcodeOp*> Page::barcodes() const {
    std::vector<const BarcodeOp*> out;
    for (const DrawOp& op : ops)
        if (const auto* code = std::get_if<BarcodeOp>(&op))
            out.push_back(code);
    return out;
}

QStringList Page::textsOf(const QString& elementName) const {
    QStringList out;
    for (const DrawOp& op : ops)
        if (const auto* text = std::get_if<TextOp>(&op); text && text->elementName == elementName)
            out << text->lines.join(u'\n');
    return out;
}

ReportEngine::ReportEngine(Report& report, QLocale locale) : report_(report), locale_(std::move(locale)) {}

ReportEngine::~ReportEngine() = default;

bool ReportEngine::generated() const {
    // A finished generation has at least one page, even for an empty report, so no checkpoints
    // means that there is nothing to show yet or that it failed.
    return !checkpoints_.empty();
}

int ReportEngine::pageCount() const {
    return static_cast<int>(checkpoints_.size());
}

int ReportEngine::generate(const std::function<void(int)>& progress,
                           const std::function<void(const Page&)>& sink) {
    checkpoints_.clear();
    cachedIndex_ = -1;
    // Taken once, so that each page shows the same print time, also when it is laid out again
    // later.
    printedAt_ = QDateTime::currentDateTime();
    // Has to run before Layout is built, which collects the sums from the definition the hook may
    // still change.
    if (report_.beforePrint)
        report_.beforePrint(report_);
    try {
        Layout layout(*this);
        State s = layout.initialState();
        Page page;
        do {
            // Saved before the page is laid out: entry i is the state in which page i begins.
            checkpoints_.push_back(s);
            if (progress)
                progress(s.pageIndex + 1);
            layout.layoutPage(s, sink ? &page : nullptr);
            // The same page object is filled again for the next page, so the receiver has to copy
            // what it wants to keep.
            if (sink)
                sink(page);
        } while (s.step != State::Step::Done);
    } catch (...) {
        // A failed generation leaves no pages behind.
        checkpoints_.clear();
        throw;
    }
    return pageCount();
}

// Lays out only the page asked for, from its checkpoint, and keeps it until another is wanted. The
// reference is to that one cached page, whose content changes with the next different index.
const Page& ReportEngine::page(int index) {
    if (index != cachedIndex_) {
        if (index < 0 || index >= pageCount())
            throw std::out_of_range("report page out of range");
        Layout layout(*this);
        State s = checkpoints_[static_cast<size_t>(index)];
        layout.layoutPage(s, &cached_);
        cachedIndex_ = index;
    }
    return cached_;
}

QSizeF ReportEngine::pageSizeMm() const {
    return report_.page.pageSize();
}

void ReportEngine::paintPage(QPainter& painter, int index, double scale) {
    paint(painter, page(index), scale);
}

void ReportEngine::paint(QPainter& painter, const Page& page, double scale) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The scale is painter units per millimetre: at 300 dpi it is about 11.81, so 10 mm cover
    // about 118 dots.
    painter.scale(scale / kLayoutUnitsPerMm, scale / kLayoutUnitsPerMm);
    for (const DrawOp& op : page.ops) {
        if (const auto* fill = std::get_if<FillOp>(&op)) {
            painter.fillRect(fill->rect, fill->color);
        } else if (const auto* text = std::get_if<TextOp>(&op)) {
            painter.setFont(text->font);
            painter.setPen(text->color);
            double y = text->rect.top();
            for (qsizetype i = 0; i < text->lines.size(); ++i) {
                // The first line is drawn even in a box that is too low; a later one is drawn if
                // it starts inside the box. With lines of 8 in a box of 20, those at 0, 8 and 16
                // are drawn and one at 24 is not.
                if (i > 0 && y >= text->rect.bottom() - kEpsilon)
                    break;
                const QRectF lineBox(text->rect.left(), y, text->rect.width(), text->lineHeight);
                painter.drawText(lineBox,
                                 static_cast<int>((text->alignment & Qt::AlignHorizontal_Mask) |
                                                  Qt::AlignTop | (text->clip ? 0 : Qt::TextDontClip)),
                                 text->lines[i]);
                y += text->lineHeight;
            }
        } else if (const auto* line = std::get_if<LineOp>(&op)) {
            QPen pen(line->color, line->width);
            // Qt's default square cap would lengthen the line by half its width at each end.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(line->line);
        } else if (const auto* shape = std::get_if<ShapeOp>(&op)) {
            painter.setPen(QPen(shape->pen, shape->penWidth));
            painter.setBrush(shape->brush.isValid() ? QBrush(shape->brush) : QBrush(Qt::NoBrush));
            switch (shape->shape) {
            case ShapeKind::Rectangle:
                painter.drawRect(shape->rect);
                break;
            case ShapeKind::Ellipse:
                painter.drawEllipse(shape->rect);
                break;
            case ShapeKind::RoundRect:
                painter.drawRoundedRect(shape->rect, 10, 10, Qt::RelativeSize);
                break;
            }
            painter.setBrush(Qt::NoBrush);
        } else if (const auto* code = std::get_if<BarcodeOp>(&op)) {
            // Sharp edges: a blurred bar edge is what makes a scanner misread a module.
            // One fill for all the bars (a PDF gets one path, not a state change per bar).
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(Qt::NoPen);
            painter.setBrush(code->color);
            painter.drawRects(code->bars.data(), static_cast<int>(code->bars.size()));
            painter.restore();
        } else if (const auto* image = std::get_if<ImageOp>(&op)) {
            if (image->image.isNull())
                continue;
            // Unstretched pictures print at their size on a 96 dpi screen.
            QSizeF size(image->image.width() * 25.4 / 96.0 * kLayoutUnitsPerMm,
                        image->image.height() * 25.4 / 96.0 * kLayoutUnitsPerMm);
            // Keeping the aspect, a picture of 400 by 200 in a box of 30 by 30 becomes 30 by 15.
            if (image->stretch)
                size = image->keepAspect ? size.scaled(image->rect.size(), Qt::KeepAspectRatio)
                                         : image->rect.size();
            QPointF origin = image->rect.topLeft();
            if (image->center)
                origin = image->rect.center() - QPointF(size.width() / 2, size.height() / 2);
            painter.save();
            // A picture larger than its box is cut at the box, within any clip the caller has
            // already set.
            painter.setClipRect(image->rect, Qt::IntersectClip);
            painter.drawImage(QRectF(origin, size), image->image);
            painter.restore();
        }
    }
    painter.restore();
}

} // namespace tavro::report
