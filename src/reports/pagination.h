// Page flow of a banded report: where the header, the lines, the summary and the
// footer of each page go. Pure: it takes the template's heights and the number of
// lines and returns the placement, so that the page count is known before the
// first page is drawn (the first of the two passes) and the flow can be tested
// without drawing.
#pragma once

#include "reports/layout.h"

#include <vector>

namespace davu::reports {

struct PagePlan {
    int firstLine = 0;    // index of the first line on this page
    int lineCount = 0;    // lines on this page
    double linesTop = 0;  // top of the first line, mm inside the margins
    bool summary = false;
    double summaryTop = 0;
};

// Every page has the header at the top and the footer at the bottom. Lines
// follow the header (after the detail offset) as long as they fit above the
// footer; the rest continue on the next page under a repeated header. The
// summary follows the last line, on a new page when the rest of the page is too
// short for it. At least one page is always printed.
std::vector<PagePlan> planPages(const Template& t, int lines);

// Top of the footer band, mm inside the margins.
double footerTop(const Template& t);

}  // namespace davu::reports
