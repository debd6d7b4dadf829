#include "reports/renderer.h"

#include "core/errors.h"
#include "reports/fonts.h"
#include "reports/format.h"
#include "reports/pagination.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

namespace davu::reports {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPointsPerInch = 72.0;
const QColor kSilver(192, 192, 192);
// A text may run this far past its box into free space. The boxes were drawn
// around texts in the original fonts; the substitutes, and dates or page counts
// longer than the sample the box was sized for, may need a little more room.
constexpr double kOverflowMm = 1.5;
// A text that must print whole is set smaller in steps of this factor until it fits.
constexpr double kShrinkStep = 0.96;

// Millimetres to device units, with the painter's origin at the top-left
// corner inside the margins.
class Scale {
public:
    explicit Scale(const QPaintDevice& d) : x_(d.logicalDpiX() / kMmPerInch), y_(d.logicalDpiY() / kMmPerInch) {}
    double x(double mm) const { return mm * x_; }
    double y(double mm) const { return mm * y_; }
    QRectF rect(const RectMm& r, double bandTop) const
    {
        return QRectF(x(r.left), y(bandTop + r.top), x(r.width), y(r.height));
    }
    double points(double pt) const { return pt * x_ * kMmPerInch / kPointsPerInch; }

private:
    double x_, y_;
};

// The part of `text` that fits `width`, cut at a whole character.
QString fitText(const QString& text, const QFontMetricsF& fm, double width, Align align)
{
    if (fm.horizontalAdvance(text) <= width)
        return text;
    QString out;
    if (align == Align::Right) {
        for (int n = text.size() - 1; n >= 0; --n) {
            const QString tail = text.mid(n);
            if (fm.horizontalAdvance(tail) > width)
                break;
            out = tail;
        }
    } else {
        for (int n = 1; n <= text.size(); ++n) {
            const QString head = text.left(n);
            if (fm.horizontalAdvance(head) > width)
                break;
            out = head;
        }
    }
    return out;
}

Value fieldValue(const Element& e, const ReportContent& c, int line)
{
    if (e.source == Source::Main && c.mainField)
        return c.mainField(e.key);
    if (e.source == Source::Options && c.optionField)
        return c.optionField(e.key);
    if (e.source == Source::Line && c.lineField && line >= 0)
        return c.lineField(line, e.key);
    return {};
}

// Only a text of the data (a name, an address, a description) may lose its end
// to its box; a number, a date, a page description, a caption or a label cut
// short would print something else than was meant.
bool printsWhole(const Element& e, const ReportContent& c, int line)
{
    if (e.kind != ElementKind::Field)
        return true;
    const ValueType t = fieldValue(e, c, line).type();
    return t != ValueType::Text && t != ValueType::Null;
}

void drawText(QPainter& p, const Scale& s, const Element& e, const FreeRoom& free, double bandTop, const QString& text,
              bool whole)
{
    if (text.isEmpty())
        return;
    const QRectF box = s.rect(e.box, bandTop);
    const double before = s.x(e.align == Align::Left ? 0 : free.before);
    const double after = s.x(e.align == Align::Right ? 0 : free.after);
    const double room =
        e.align == Align::Centre ? box.width() + 2 * std::min(before, after) : box.width() + before + after;
    QFont font(documentFont(e.font), p.device());
    QFontMetricsF fm(font, p.device());
    if (whole) {
        // Smaller until it fits; the aligned edge and the top stay where they are.
        for (double pt = e.font.points; fm.horizontalAdvance(text) > room && pt > 1;) {
            pt *= kShrinkStep;
            font.setPointSizeF(pt);
            fm = QFontMetricsF(font, p.device());
        }
    }
    p.setFont(font);
    const QString shown = whole ? text : fitText(text, fm, room, e.align);
    const double w = fm.horizontalAdvance(shown);
    double x = box.left();
    if (e.align == Align::Right)
        x = box.right() - w;
    else if (e.align == Align::Centre)
        x = box.left() + (box.width() - w) / 2;
    p.save();
    p.setClipRect(
        QRectF(x, box.top(), w, box.height()).united(box).adjusted(-s.x(0.05), -s.y(0.5), s.x(0.05), s.y(0.5)));
    p.setPen(Qt::black);
    p.drawText(QPointF(x, box.top() + fm.ascent()), shown);
    p.restore();
}

void drawPicture(QPainter& p, const Scale& s, const Element& e, double bandTop, const QImage& image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return;
    const QRectF box = s.rect(e.box, bandTop);
    QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.left() + (box.width() - size.width()) / 2, box.top() + (box.height() - size.height()) / 2,
                        size.width(), size.height());
    p.drawImage(target, image);
}

void drawBand(QPainter& p, const Scale& s, const Band& band, double bandTop, const ReportContent& c, int line, int page,
              int pageCount)
{
    const QPen outline(Qt::black, s.points(0.5));
    // Shapes first, so that texts lie above them.
    for (const Element& e : band.elements) {
        if (c.hidden.contains(e.name) && !e.name.isEmpty())
            continue;
        if (e.kind == ElementKind::Bar || e.kind == ElementKind::Box) {
            p.setPen(outline);
            p.setBrush(e.kind == ElementKind::Bar ? kSilver : QColor(Qt::white));
            p.drawRect(s.rect(e.box, bandTop));
        }
    }
    for (const Element& e : band.elements) {
        if (c.hidden.contains(e.name) && !e.name.isEmpty())
            continue;
        if (e.kind == ElementKind::Rule) {
            const QRectF r = s.rect(e.box, bandTop);
            p.setPen(QPen(Qt::black, s.points(0.75)));
            p.drawLine(QPointF(r.left(), r.top()), QPointF(r.left(), r.bottom()));
        } else if (e.kind == ElementKind::Picture) {
            drawPicture(p, s, e, bandTop, c.pictures.value(e.key));
        } else if (e.isText()) {
            drawText(p, s, e, freeRoom(band, e, kOverflowMm), bandTop, elementText(e, c, line, page, pageCount),
                     printsWhole(e, c, line));
        }
    }
}

}  // namespace

QString elementText(const Element& e, const ReportContent& c, int line, int page, int pageCount)
{
    switch (e.kind) {
    case ElementKind::Text: return e.key;
    case ElementKind::Variable: return c.variables.value(e.key);
    case ElementKind::PageInfo: return u"Page %1 of %2"_qs.arg(page).arg(pageCount);
    case ElementKind::Field: return formatValue(fieldValue(e, c, line), e.format, c.locale);
    default: return {};
    }
}

void applyPageSetup(QPagedPaintDevice& device, const PageSetup& page)
{
    const QPageLayout layout(
        QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(page.margin, page.margin, page.margin, page.margin), QPageLayout::Millimeter);
    device.setPageLayout(layout);
}

int renderReport(QPagedPaintDevice& device, const Template& t, const ReportContent& c)
{
    // First pass: the page flow, hence the page count.
    const std::vector<PagePlan> pages = planPages(t, c.lineCount);
    const int pageCount = int(pages.size());

    // Second pass: the pages.
    QPainter p;
    if (!p.begin(&device))
        throw Error(u"The document \"%1\" could not be started on its output device."_qs.arg(t.documentName));
    const Scale s(device);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < pageCount; ++i) {
        if (i > 0 && !device.newPage())
            throw Error(u"The document \"%1\" could not start page %2."_qs.arg(t.documentName).arg(i + 1));
        const PagePlan& plan = pages[size_t(i)];
        drawBand(p, s, t.header, 0, c, -1, i + 1, pageCount);
        for (int n = 0; n < plan.lineCount; ++n)
            drawBand(p, s, t.line, plan.linesTop + n * t.line.height, c, plan.firstLine + n, i + 1, pageCount);
        if (plan.summary)
            drawBand(p, s, t.summary, plan.summaryTop, c, -1, i + 1, pageCount);
        drawBand(p, s, t.footer, footerTop(t), c, -1, i + 1, pageCount);
    }
    if (!p.end())
        throw Error(u"The document \"%1\" could not be finished on its output device."_qs.arg(t.documentName));
    return pageCount;
}

}  // namespace davu::reports
