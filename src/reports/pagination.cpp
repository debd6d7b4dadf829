#include "reports/pagination.h"

#include <algorithm>

namespace davu::reports {

namespace {
// Heights come from tables in hundredths of a millimetre; a band that fits
// exactly must not be pushed to the next page by a rounding error.
constexpr double kSlack = 1e-6;
}  // namespace

double footerTop(const Template& t) { return t.page.printableHeight() - t.footer.height; }

std::vector<PagePlan> planPages(const Template& t, int lines)
{
    const double bodyTop = t.header.height + t.detailOffset;
    const double bodyBottom = footerTop(t);
    const double lineHeight = std::max(t.line.height, 0.01);
    const int perPage = std::max(1, int((bodyBottom - bodyTop + kSlack) / lineHeight));

    std::vector<PagePlan> pages;
    int next = 0;
    do {
        PagePlan p;
        p.firstLine = next;
        p.lineCount = std::min(perPage, lines - next);
        p.linesTop = bodyTop;
        next += p.lineCount;
        pages.push_back(p);
    } while (next < lines);

    if (t.hasSummary) {
        PagePlan& last = pages.back();
        // The summary follows the sub-report, which ends where its last line ends
        // (or where it starts when there are none).
        const double top = last.linesTop + last.lineCount * lineHeight;
        if (top + t.summary.height <= bodyBottom + kSlack) {
            last.summary = true;
            last.summaryTop = top;
        } else {
            PagePlan p;
            p.firstLine = lines;
            p.linesTop = bodyTop;
            p.summary = true;
            p.summaryTop = bodyTop;
            pages.push_back(p);
        }
    }
    return pages;
}

FreeRoom freeRoom(const Band& band, const Element& e, double limit)
{
    FreeRoom room{limit, limit};
    for (const Element& o : band.elements) {
        if (&o == &e || !(o.isText() || o.kind == ElementKind::Rule))
            continue;
        if (o.box.top >= e.box.bottom() || o.box.bottom() <= e.box.top)
            continue;  // another line
        if (o.box.right() <= e.box.left)
            room.before = std::min(room.before, e.box.left - o.box.right());
        else if (o.box.left >= e.box.right())
            room.after = std::min(room.after, o.box.left - e.box.right());
    }
    return room;
}

const Element* findElement(const Template& t, QStringView name)
{
    for (const Band* b : {&t.header, &t.line, &t.footer, &t.summary})
        for (const Element& e : b->elements)
            if (!e.name.isEmpty() && e.name == name)
                return &e;
    return nullptr;
}

}  // namespace davu::reports
