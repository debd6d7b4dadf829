// Reading a rendered PDF back as a person's tools see it: the words of each page
// with their boxes, from poppler's `pdftotext -bbox`, converted to millimetres
// inside the page margins. Layout checks compare these boxes with the template
// tables, so they test what was printed, not the drawing calls.
#pragma once

#include "reports/pagination.h"
#include "reports/renderer.h"

#include <QProcess>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <vector>

namespace davu::test {

struct PdfWord {
    QString text;
    double left, top, right, bottom;  // mm inside the margins
};
using PdfPage = std::vector<PdfWord>;

inline constexpr double kPtToMm = 25.4 / 72.0;

// The pages of a PDF; fails the test when pdftotext is missing or fails.
inline std::vector<PdfPage> readPdfWords(const QString& pdf, double margin = 6.35)
{
    QProcess p;
    p.start(u"pdftotext"_qs, {u"-bbox"_qs, pdf, u"-"_qs});
    std::vector<PdfPage> pages;
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << pdf.toStdString() << ": " << p.readAllStandardError().toStdString();
        return pages;
    }
    QXmlStreamReader xml(p.readAllStandardOutput());
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"page") {
            pages.emplace_back();
        } else if (xml.name() == u"word" && !pages.empty()) {
            const auto a = xml.attributes();
            PdfWord w;
            w.left = a.value(QLatin1String("xMin")).toDouble() * kPtToMm - margin;
            w.top = a.value(QLatin1String("yMin")).toDouble() * kPtToMm - margin;
            w.right = a.value(QLatin1String("xMax")).toDouble() * kPtToMm - margin;
            w.bottom = a.value(QLatin1String("yMax")).toDouble() * kPtToMm - margin;
            w.text = xml.readElementText();
            pages.back().push_back(w);
        }
    }
    return pages;
}

// A text as printed: the run of consecutive words that spells it, joined.
struct PrintedText {
    double left, top, right;
};

// Every place where the words spell `text` (words joined by single blanks).
inline std::vector<PrintedText> findText(const PdfPage& page, const QString& text)
{
    std::vector<PrintedText> out;
    const QStringList wanted = text.simplified().split(u' ', Qt::SkipEmptyParts);
    if (wanted.isEmpty())
        return out;
    for (size_t i = 0; i + wanted.size() <= page.size(); ++i) {
        bool match = true;
        for (qsizetype k = 0; k < wanted.size() && match; ++k)
            match = page[i + size_t(k)].text == wanted[k];
        if (match)
            out.push_back({page[i].left, page[i].top, page[i + size_t(wanted.size()) - 1].right});
    }
    return out;
}

inline constexpr double kToleranceMm = 0.5;

// Checks that every non-empty text element of `band`, placed at `bandTop`,
// printed on `page` where the template puts it: its left edge (left-aligned),
// right edge (right-aligned) or middle (centred) and its top within the
// tolerance. Returns how many elements were checked.
inline int expectBandPrinted(const PdfPage& page, const reports::Band& band, double bandTop,
                             const reports::ReportContent& content, int line, int pageNo, int pageCount,
                             const char* where)
{
    int checked = 0;
    for (const reports::Element& e : band.elements) {
        if (!e.isText() || (!e.name.isEmpty() && content.hidden.contains(e.name)))
            continue;
        const QString text = reports::elementText(e, content, line, pageNo, pageCount);
        if (text.trimmed().isEmpty())
            continue;
        ++checked;
        const double top = bandTop + e.box.top;
        const auto found = findText(page, text);
        double best = 1e9;
        PrintedText at{};
        for (const PrintedText& f : found) {
            double dx = 0;
            if (e.align == reports::Align::Left)
                dx = f.left - e.box.left;
            else if (e.align == reports::Align::Right)
                dx = f.right - e.box.right();
            else
                dx = (f.left + f.right) / 2 - (e.box.left + e.box.width / 2);
            const double d = std::max(std::abs(dx), std::abs(f.top - top));
            if (d < best) {
                best = d;
                at = f;
            }
        }
        EXPECT_LE(best, kToleranceMm) << where << ": \"" << text.toStdString() << "\" expected at left " << e.box.left
                                      << " top " << top << " width " << e.box.width << ", printed at left " << at.left
                                      << " top " << at.top << " right " << at.right << " (" << found.size()
                                      << " found)";
    }
    return checked;
}

// Every band of every page of a document where the template puts it; returns
// the number of elements checked.
inline int expectDocument(const std::vector<PdfPage>& pdf, const reports::Template& t, const reports::ReportContent& c)
{
    const std::vector<reports::PagePlan> plan = reports::planPages(t, c.lineCount);
    EXPECT_EQ(pdf.size(), plan.size());
    int checked = 0;
    const int count = int(plan.size());
    for (size_t i = 0; i < std::min(pdf.size(), plan.size()); ++i) {
        const int no = int(i) + 1;
        const std::string page = "page " + std::to_string(no);
        checked += expectBandPrinted(pdf[i], t.header, 0, c, -1, no, count, (page + " header").c_str());
        for (int n = 0; n < plan[i].lineCount; ++n)
            checked += expectBandPrinted(pdf[i], t.line, plan[i].linesTop + n * t.line.height, c, plan[i].firstLine + n,
                                         no, count, (page + " line " + std::to_string(plan[i].firstLine + n)).c_str());
        if (plan[i].summary)
            checked +=
                expectBandPrinted(pdf[i], t.summary, plan[i].summaryTop, c, -1, no, count, (page + " summary").c_str());
        checked +=
            expectBandPrinted(pdf[i], t.footer, reports::footerTop(t), c, -1, no, count, (page + " footer").c_str());
    }
    return checked;
}

// The number of pictures in a PDF (poppler's pdfimages).
inline int pdfImageCount(const QString& pdf)
{
    QProcess p;
    p.start(u"pdfimages"_qs, {u"-list"_qs, pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdfimages failed on " << pdf.toStdString();
        return -1;
    }
    // Two heading lines, then one line per picture.
    return int(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size()) - 2;
}

}  // namespace davu::test
