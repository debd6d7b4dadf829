/*
 * Builds the declared layouts of the corporate tables and queries as lists of FieldDef (name, type
 * and, for strings only, a size), and the stored SQL texts as lists of lines. The short helpers in
 * the anonymous namespace give each field kind its type, and every non-string field gets size 0.
 * In each download whose query names its columns, the columns line up one to one with the leading
 * fields of the matching layout. The trailing fields are filled later from other tables.
 * Reordering either side therefore moves values into the wrong fields.
 */
#include "corp/corptables.h"

namespace davu::corp {

namespace {
// Strings are the only fields that carry a size; it is the maximum length given in the list below.
FieldDef str(const char* name, int size) { return {QString::fromLatin1(name), FieldType::String, size}; }
FieldDef small(const char* name) { return {QString::fromLatin1(name), FieldType::SmallInt, 0}; }
FieldDef cur(const char* name) { return {QString::fromLatin1(name), FieldType::Currency, 0}; }
FieldDef flt(const char* name) { return {QString::fromLatin1(name), FieldType::Float, 0}; }
FieldDef date(const char* name) { return {QString::fromLatin1(name), FieldType::Date, 0}; }

// Turns Latin-1 literals into a QStringList one entry per literal, in order; an empty list gives
// an empty QStringList.
QStringList lines(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l)
        out << QString::fromLatin1(s);
    return out;
}
}  // namespace

// The first nine fields take locationSql's nine columns by position, so "Customer Name" lands in
// LocationName and CorpCurrentBudget in CustAnnualBudget; AnnualBudget through LastYTDBudget come
// from no query column.
std::vector<FieldDef> locationFields()
{
    return {str("CustAcct", 10),      str("LocationName", 35), str("City", 21),         str("State", 3),
            str("Zip", 10),           str("CorpDeptCode", 6),  cur("CustAnnualBudget"), cur("CustLastBudget"),
            cur("CustMaxOrderTotal"), cur("AnnualBudget"),     cur("LastYearBudget"),   cur("MaxOrderTotal"),
            small("YTDNumOrders"),    cur("YTDPurchases"),     cur("YTDBudget"),        small("LastYTDNumOrders"),
            cur("LastYTDPurchases"),  cur("LastYTDBudget")};
}

// invoiceSql yields nine columns, filling Invoice through LocationName ("Merch Total" becomes
// OrderTotal, "Customer Name" LocationName); CorpDeptCode and MaxOrderTotal are left for later.
std::vector<FieldDef> invoiceFields()
{
    return {str("Invoice", 10),      date("OrderDate"),      date("InvoiceDate"), str("PONumber", 20),
            str("OrderSource", 10),  cur("OrderTotal"),      str("Type", 2),      str("CustAcct", 10),
            str("LocationName", 35), str("CorpDeptCode", 6), cur("MaxOrderTotal")};
}

// orderSql's ten columns fill OrderNum through CustAcct, with "Customer" as LocationName;
// CADownloadPendingOrders then copies CorpDeptCode and MaxOrderTotal from the order's location.
std::vector<FieldDef> orderFields()
{
    return {str("OrderNum", 10),    date("OrderDate"),      str("LocationName", 35), date("TargetShip"),
            str("PONumber", 20),    str("OrderSource", 10), cur("OrderTotal"),       str("Type", 2),
            str("OrderStatus", 10), str("CustAcct", 10),    str("CorpDeptCode", 6),  cur("MaxOrderTotal")};
}

// productSql fills the first ten fields, CustAcct through LastYearBudgetQty. CADownloadProducts
// writes LocationName and CorpDeptCode from the location, zeroes the four order and quantity
// totals, and prorates the two YTD budget quantities.
std::vector<FieldDef> productFields()
{
    return {str("CustAcct", 10),        str("ProductCode", 8),   str("SizeCode", 5),
            str("Description", 35),     date("LastOrderDate"),   flt("LastOrderQty"),
            cur("CurrentPrice"),        small("MaxOrderQty"),    small("AnnualBudgetQty"),
            small("LastYearBudgetQty"), str("LocationName", 35), str("CorpDeptCode", 6),
            small("YTDNumOrders"),      flt("YTDQty"),           small("YTDBudgetQty"),
            small("LastYTDNumOrders"),  flt("LastYTDQty"),       small("LastYTDBudgetQty")};
}

// prodHistSql gives only four columns (Invoice, ProductCode, SizeCode and "## Shipped" as
// OrderQty); every later field comes from the joins to invoices and products.
std::vector<FieldDef> prodHistFields()
{
    return {str("Invoice", 10),      str("ProductCode", 8),  str("SizeCode", 5),  flt("OrderQty"),
            small("MaxOrderQty"),    str("Description", 35), date("InvoiceDate"), str("CustAcct", 10),
            str("LocationName", 35), str("CorpDeptCode", 6)};
}

// corpRecordSql selects every column of AR_CORPS, so these fields follow that table's column order
// rather than a listed select.
std::vector<FieldDef> corpRecordFields()
{
    return {str("CorpAcctLogin", 16),
            str("CorpAcctPassword", 16),
            str("CorpAcctName", 30),
            str("CorpAcctType", 20),
            str("CorpAcctCode", 8),
            str("CorpDeptCode", 6),
            small("CABudgetStartMonth"),
            cur("CACurrentBudget"),
            cur("CALastBudget"),
            flt("CABudgetPriceAddPct"),
            cur("CACustCurrentBudgetDflt"),
            cur("CACustLastBudgetDflt"),
            cur("CACustMaxOrderDflt"),
            small("CAInvcHistoryDays"),
            str("CADownloadKeyProdsOnly", 1),
            str("CAShowAllItemsFlag", 1),
            str("CAShowSaleItemsFlag", 1),
            str("CAShowReordersDueFlag", 1),
            str("CAShowStockStatusFlag", 1),
            str("CAShowNewsFlag", 1),
            date("CAFirstLoginDate"),
            date("CALastLoginDate"),
            small("CATotLogins"),
            small("CACurLogins"),
            str("CAShowCSRBudgetFlag", 1),
            str("CAAlertServicesFlag", 1),
            str("CASetCorpHoldFlag", 1),
            str("CASendCorpHoldAlert", 1),
            str("CASendOrderTotalAlert", 1),
            str("CASendOrderQtyAlert", 1),
            str("CASendBackOrderAlert", 1),
            str("CAAlertToAddress", 60),
            str("CACopyAlertToServiceRep", 1),
            str("CAServiceRepAddress", 60)};
}

// Matches corpDefaultsSql's five columns exactly, in the same order.
std::vector<FieldDef> corpDefaultsFields()
{
    return {str("CorpAcctCode", 8), str("CorpDeptCode", 6), cur("CACustCurrentBudgetDflt"), cur("CACustLastBudgetDflt"),
            cur("CACustMaxOrderDflt")};
}

// Field names keep the server's column spelling with spaces and punctuation, one per selected
// column of openInvoiceSql.
std::vector<FieldDef> openInvoiceFields()
{
    return {str("Cust Acct", 8), str("Invoice #", 8),    date("Invoice Date"),
            str("Terms", 20),    str("P.O. Number", 20), str("Type", 2),
            cur("Invc Amt"),     cur("Amt Due"),         str("Customer Name", 30)};
}

// Takes the login through the CorpAcct parameter, not through the XXX / YYY replacement.
QStringList corpRecordSql() { return lines({"Select *", "From AR_CORPS C", "Where C.CorpAcctLogin =  :CorpAcct"}); }

QStringList corpDefaultsSql()
{
    return lines({"Select CorpAcctCode, CorpDeptCode, CACustCurrentBudgetDflt,",
                  "  CACustLastBudgetDflt, CACustMaxOrderDflt", "From AR_CORPS"});
}

// The only template here whose CorpAcctCode / CorpDeptCode line compares plain columns without the
// C. prefix.
QStringList locationSql()
{
    return lines({"SELECT C.\"Cust Acct\", C.\"Customer Name\", City, State, Zip,",
                  "   CorpDeptCode, CorpCurrentBudget, CorpLastBudget, CorpMaxOrderTotal", "FROM AR_CUSTS C",
                  "WHERE CorpAcctCode = XXX' and CorpDeptCode = YYY'"});
}

QStringList invoiceSql()
{
    return lines({"SELECT T.\"Invoice #\", T.\"Order Date\", T.\"Invoice Date\", T.\"P.O. Number\",",
                  "  T.\"Order Source\", T.\"Merch Total\", T.\"Trx_Type\", T.\"Cust Acct\",", "  T.\"Customer Name\"",
                  "FROM OB_INHST T JOIN AR_CUSTS C ON T.\"Cust Acct\" = C.\"Cust Acct\"",
                  "WHERE C.CorpAcctCode = 'XXX' and C.CorpDeptCode = 'YYY'", "   and T.\"Invoice Date\" >= :HistDate"});
}

// Only products flagged 'Y' for the order form are downloaded.
QStringList productSql()
{
    return lines({"SELECT P.\"Cust Acct\", P.\"Prod Code\", P.\"Size Code\", P.\"Item Description\",",
                  "   P.\"Last Sale\", P.\"Last ## Ordered\", P.\"Current Price\", P.CorpMaxOrderQty,",
                  "   P.CorpCurrentBudgetQty, P.CorpLastBudgetQty",
                  "FROM AR_CPROD P JOIN AR_CUSTS C ON P.\"Cust Acct\" = C.\"Cust Acct\"",
                  "WHERE C.CorpAcctCode = 'XXX' and C.CorpDeptCode = 'YYY'",
                  "   and P.\"Print On Order Form?\" = 'Y'"});
}

// Only lines whose "Line Type" is 'I' or 'R' are taken, and only those of invoices dated on or
// after HistDate.
QStringList prodHistSql()
{
    return lines({"SELECT D.\"Invoice #\", D.\"Prod Code\", D.\"Size Code\", D.\"## Shipped\"",
                  "FROM OB_LNHST D Join OB_INHST H On D.\"Invoice #\" = H.\"Invoice #\"",
                  "   Join AR_CUSTS C On H.\"Cust Acct\" = C.\"Cust Acct\"",
                  "WHERE C.CorpAcctCode = 'XXX' and C.CorpDeptCode = 'YYY'",
                  "   and (D.\"Line Type\" = 'I' OR D.\"Line Type\" = 'R')", "   and H.\"Invoice Date\" >= :HistDate"});
}

QStringList orderSql()
{
    return lines({"SELECT T.\"Order #\", T.\"Date\", T.\"Customer\", T.\"Target Ship\",",
                  "   T.\"P.O. Number\", T.\"Order Source\", T.\"Merch Total\", T.\"Trx_Type\",",
                  "   T.Status, C.\"Cust Acct\"",
                  "FROM OB_ORCTL T JOIN AR_CUSTS C ON T.\"Cust Acct\" = C.\"Cust Acct\"",
                  "WHERE C.CorpAcctCode = 'XXX' and C.CorpDeptCode = 'YYY'"});
}

QStringList openInvoiceSql()
{
    return lines({"SELECT T.\"Cust Acct\", T.\"Invoice #\", T.\"Invoice Date\", T.\"Terms\",",
                  "   T.\"P.O. Number\", T.\"Type\", T.\"Invc Amt\", T.\"Amt Due\",", "   C.\"Customer Name\"",
                  "FROM AR_INCTL T JOIN AR_CUSTS C ON T.\"Cust Acct\" = C.\"Cust Acct\"",
                  "WHERE C.CorpAcctCode = 'XXX' and C.CorpDeptCode = 'YYY'"});
}

}  // namespace davu::corp
