/*
 * Holds the filter rules of the five grid pages as one static table, Locations through Product
 * History, and answers two questions about it: which page a control name belongs to, and what an
 * expression box holds after an option is picked. Every page's third item shares one caption.
 */
#include "ui/main/filterpages.h"

namespace davu::ui {

static const QString kUserDefined = QStringLiteral("User Defined Filter Expression -->");

const std::array<FilterPage, 5>& filterPages()
{
    // A function-local static is built once, on the first call, and lives until the program ends,
    // which is why filterPageOf can return pointers into it.
    static const std::array<FilterPage, 5> pages{{
        {"radgrpCustFilter",
         {"No Filter (List All Locations)", "YTDPurchases > YTDBudget", kUserDefined},
         "YTDPurchases > YTDBudget",
         "editCustFilter",
         "btnRefreshCustPurchs",
         "dbLocations",
         "lblNumCustPurchs",
         " Locations"},
        {"radgrpProdFilter",
         {"No Filter (List All Products)", "YTDQty > YTDBudgetQty", kUserDefined},
         "YTDQty > YTDBudgetQty and YTDBudgetQty <> 0",
         "editProdFilter",
         "brnRefreshProdPurchs",
         "dbProducts",
         "lblNumCustProds",
         " Products"},
        {"radgrpOrderFilter",
         {"No Filter (List All Pending Orders)", "OrderTotal > MaxOrderTotal", kUserDefined},
         "OrderTotal > MaxOrderTotal",
         "editOrderFilter",
         "btnRefreshPendingOrders",
         "dbOrders",
         "lblNumPendingOrders",
         " Orders"},
        {"radgrpInvcFilter",
         {"No Filter (List All Invoices)", "OrderTotal > MaxOrderTotal", kUserDefined},
         "OrderTotal > MaxOrderTotal",
         "editInvcFilter",
         "btnRefreshInvcHist",
         "dbInvoices",
         "lblNumHistInvcs",
         " Invoices"},
        {"radgrpProdHistFilter",
         {"No Filter (List All Purchases)", "OrderQty > MaxOrderQty", kUserDefined},
         "OrderQty > MaxOrderQty and MaxOrderQty <> 0",
         "editProdHistFilter",
         "btnRefreshProdHist",
         "dbProdHist",
         "lblNumProdHist",
         " Records"},
    }};
    return pages;
}

const FilterPage* filterPageOf(const QString& name)
{
    for (const FilterPage& p : filterPages()) {
        // Table and count-label names are not matched, so "dbLocations" gives null.
        if (p.optionGroup == name || p.expressionBox == name || p.refreshButton == name)
            return &p;
    }
    return nullptr;
}

QString expressionAfterChoice(const FilterPage& page, int item, const QString& boxText)
{
    // Item 1 on the Products page writes "YTDQty > YTDBudgetQty and YTDBudgetQty <> 0", more than
    // its caption shows; any item other than 0 or 1, negatives included, keeps the box text.
    switch (item) {
    case 0: return {};
    case 1: return page.writtenExpression;
    default: return boxText;
    }
}

}  // namespace davu::ui
