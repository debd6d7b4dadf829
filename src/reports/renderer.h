// The banded report renderer: draws a template (reports/layout.h) with its data
// onto any paged paint device (a PDF writer or a printer) with QPainter. Both
// passes run in renderReport: the first lays the pages out (reports/pagination.h)
// so that "Page 1 of 3" is right on the first page, the second draws them.
//
// Texts are single lines: a text may run up to 1.5 mm past the edge it grows
// towards, as far as no other text or rule of its band lies there (freeRoom).
// A number, a date, a page description, a caption or a label that is still too
// wide prints whole in a smaller size, its aligned edge and top kept; a text of
// the data (a name, a description) is cut at a whole character instead (the
// start of a left-aligned text is kept, the end of a right-aligned one). Texts
// are transparent and black, top-aligned in their boxes. Bars and
// boxes of a band lie beneath its rules, pictures and texts. Needs a
// QGuiApplication; UI thread.
#pragma once

#include "core/value.h"
#include "reports/layout.h"

#include <QHash>
#include <QImage>
#include <QLocale>
#include <QSet>
#include <functional>

class QPagedPaintDevice;

namespace davu::reports {

// What a template prints: the main record, the option record and the line rows
// by field name, the labels and pictures filled before printing, and the
// elements hidden by name. Missing functions read as empty.
struct ReportContent {
    std::function<Value(QStringView field)> mainField;
    std::function<Value(QStringView field)> optionField;
    int lineCount = 0;
    std::function<Value(int line, QStringView field)> lineField;
    QHash<QString, QString> variables;
    QHash<QString, QImage> pictures;
    QSet<QString> hidden;
    QLocale locale;
};

// The text an element prints on a page (empty for non-text elements).
QString elementText(const Element& e, const ReportContent& content, int line, int page, int pageCount);

// Draws every page; the device must be ready for painting (its page layout set:
// the template's page size and margins). Returns the number of pages drawn.
// Throws davu::Error when the device cannot be painted on.
int renderReport(QPagedPaintDevice& device, const Template& t, const ReportContent& content);

// The page layout a template asks for (size and margins).
void applyPageSetup(QPagedPaintDevice& device, const PageSetup& page);

}  // namespace davu::reports
