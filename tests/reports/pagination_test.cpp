// The page flow of both documents: how many lines a page holds, when the
// summary moves to a page of its own, and that there is always a page.
#include "reports/pagination.h"
#include "reports/templates.h"

#include <gtest/gtest.h>

using namespace davu::reports;

namespace {

struct FlowCase {
    const char* name;
    bool invoice;
    int lines;
    std::vector<int> linesPerPage;  // lines on each page
    int summaryPage;                // 1-based; 0 when the document has none
};

class FlowTest : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowTest, PagesHoldTheLinesAndTheSummary)
{
    const FlowCase& c = GetParam();
    const Template& t = c.invoice ? invoiceTemplate() : statementTemplate();
    const std::vector<PagePlan> pages = planPages(t, c.lines);
    std::vector<int> perPage;
    int summaryPage = 0;
    int expectedFirst = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        perPage.push_back(pages[i].lineCount);
        EXPECT_EQ(pages[i].firstLine, expectedFirst) << "page " << i + 1;
        expectedFirst += pages[i].lineCount;
        if (pages[i].summary)
            summaryPage = int(i) + 1;
        // Nothing runs into the footer.
        const double end = pages[i].summary ? pages[i].summaryTop + t.summary.height
                                            : pages[i].linesTop + pages[i].lineCount * t.line.height;
        EXPECT_LE(end, footerTop(t) + 1e-6) << "page " << i + 1;
    }
    EXPECT_EQ(perPage, c.linesPerPage);
    EXPECT_EQ(summaryPage, c.summaryPage);
}

// Invoice: lines start at 89.43 mm, the footer at 255.85 mm, so a page holds 34
// lines of 4.76 mm; the 37.04 mm summary fits below 27 lines but not below 28.
// Statement: lines start at 89.95 mm, the footer at 253.47 mm: 34 lines.
INSTANTIATE_TEST_SUITE_P(Documents, FlowTest,
                         ::testing::Values(FlowCase{"invoice_without_lines_summary_under_the_header", true, 0, {0}, 1},
                                           FlowCase{"invoice_one_line", true, 1, {1}, 1},
                                           FlowCase{"invoice_summary_fits_below_27", true, 27, {27}, 1},
                                           FlowCase{"invoice_summary_moves_below_28", true, 28, {28, 0}, 2},
                                           FlowCase{"invoice_full_page", true, 34, {34, 0}, 2},
                                           FlowCase{"invoice_second_page", true, 35, {34, 1}, 2},
                                           FlowCase{"invoice_three_pages", true, 90, {34, 34, 22}, 3},
                                           FlowCase{
                                               "invoice_three_pages_summary_on_fourth", true, 96, {34, 34, 28, 0}, 4},
                                           FlowCase{"statement_without_invoices_one_page", false, 0, {0}, 0},
                                           FlowCase{"statement_full_page", false, 34, {34}, 0},
                                           FlowCase{"statement_second_page", false, 35, {34, 1}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FlowTest, SummaryOnItsOwnPageStandsUnderTheHeader)
{
    const std::vector<PagePlan> pages = planPages(invoiceTemplate(), 28);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_DOUBLE_EQ(pages[1].summaryTop, invoiceTemplate().header.height);
}

TEST(FlowTest, StatementLinesStartBelowTheBandTop)
{
    const std::vector<PagePlan> pages = planPages(statementTemplate(), 3);
    EXPECT_NEAR(pages[0].linesTop, 89.69 + 0.26, 1e-9);
}

}  // namespace
