// The SQL texts the clients send, each with its template WHERE line filled in
// as the clients fill it: the session's queries, the windows' and the
// documents'. Every one must prepare against the schema on SQLite and
// translate for PostgreSQL.
#pragma once

#include <cctype>
#include <ostream>
#include <string>

namespace davu::test {

// Holds one client query for the tests, as a label and its SQL text. Both members are plain
// pointers to string literals, which lets kClientSql be a constexpr array with static storage.
// Nothing is copied, owned or freed, and copying a ClientSql copies only the two pointers. PrintTo
// and testName below let it serve as a googletest parameter.
struct ClientSql {
    // A short lower-case label for the query. Test output prints it, and testName turns it into
    // the test's name, so every label in kClientSql must stay distinct after testName drops its
    // spaces and punctuation.
    const char* name;
    // The full statement text. Fixed values in the WHERE line are already written in as literals,
    // with inner quotes doubled as in 'O''1'. Remaining inputs are left as named placeholders such
    // as :CustAcct or :p1.
    const char* sql;
};

// googletest finds a PrintTo overload for a parameter type by argument-dependent lookup, so
// failures show the label instead of a byte dump of two pointers. For that it must stay in
// davu::test, the namespace of ClientSql.
inline void PrintTo(const ClientSql& c, std::ostream* os) { *os << c.name; }

// A text's name as a test name: "order view lines" gives "OrderViewLines".
inline std::string testName(const char* name)
{
    // Builds the name in CamelCase from the label's letters and digits alone.
    std::string out;
    // The flag is true at the start and after any separator, so the first letter of every word is
    // raised, including the label's first character.
    bool upper = true;
    for (const char* c = name; *c; ++c) {
        // The cast to unsigned char keeps std::isalnum and std::toupper defined for bytes above
        // 127, which a plain char may hold as negative values. Whether such a byte counts as a
        // letter depends on the current C locale.
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            // Only a word's first character is changed and the rest keep their case. A label word
            // like A/R gives AR, and ship-to gives ShipTo.
            out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            // Cleared after each kept character, digits included; a digit is left as it is by
            // toupper, so 2nd stays 2nd.
            upper = false;
        } else {
            // Spaces, commas and all other punctuation are dropped, and a run of them counts as
            // one break. For example, "locations, one department" gives LocationsOneDepartment,
            // and "product dialog write with an empty size" gives
            // ProductDialogWriteWithAnEmptySize.
            upper = true;
        }
    }
    // A label with no letters or digits gives an empty string.
    return out;
}

// The texts keep the clients' own spelling: mixed-case keywords, quoted names with spaces and
// signs such as "W/H Code", "## Ordered" or "Supervisor?", table aliases, outer joins, IS NULL
// tests, and even the space in T ."P.O. Number". Tidying any text changes what the tests exercise.
// Each UPDATE binds new values as :p1, :p2… and key columns as :k1, :k2…, while reads use
// descriptive names such as :CustAcct or :HistDate. A new entry needs a label whose testName
// differs from all the others.
inline constexpr ClientSql kClientSql[] = {
    {"corporate account record", "Select *\nFrom AR_CORPS C\nWhere C.CorpAcctLogin =  :CorpAcct"},
    {"system master",
     R"(SELECT Comp_Name, Comp_Addrs_1, Comp_Addrs_2, Comp_City,
  Comp_State, Comp_Zip, Comp_Telephone, Comp_FAX,
  T."Version Number", T."Version Date",
  T."System Ctrl", T."Sales Office ID", T."PSMan Code",
  T."PSman_Allow_Cust_Modify?", T."PSman_Allow_Cost_Info?",
  T."PSman_Allow_Vendor_Info?", T."PSman_Allow_CustPrcMgr?",
  T."Network Ctrl", T."Custom Code", T."LT_Sys_Flag",
  T."CPM_Sys_Flag", POSSysFlag, CASysFlag, CSRSysFlag,
  CSRInvcHistoryDays, CSRShowAllItemsFlag, CSRShowSaleItemsFlag,
  CSRShowReordersDueFlag, CSRShowStockStatusFlag,
  CSRStockStatusAlwaysOK, CSRStockStatusOKMsg,
  CSRShowNewsFlag, CSRNewsMemo,
  WebCatSysFlag, WebCatShowItemComments, WebCatShowItemVendorInfo,
  WebCatShowItemNotes, T."Check To-Do List?",
  Domain_Name, CompanyWebAddress, Internet_Ctrl,
  LocalIPNetworkMask, SysAllowRemoteAccessFlag,
  WebCatLocalSysFlag, WebCat_Intranet_Server, WebCatServerLANAddress,
  WebCat_Public_Server, WebCat_Root_Dir,
  Mail_Ctrl, Mail_Server_Address, T."Fax Ctrl", Fax_Printer_Name, FaxAddress,
  T."System Locked?", T."Cur_Post_Period", T."Nxt_Post_Period"
FROM SY_Mastr T)"},
    {"billing options", "SELECT *\nFROM OB_CBOPT"},
    {"receivables options", "SELECT *\nFROM AR_OPTS"},
    {"warehouse list",
     R"(SELECT T."W/H Code", T."W/H Description", T."W/H Ship Name",
T."W/H Ship Address 1", T."W/H Ship Address 2", T."W/H Ship City",
T."W/H Ship State", T."W/H Ship Zip", T."W/H Ship Attention",
T."W/H Ship Telephone"
FROM IC_WHOUS T)"},
    {"user record",
     R"(SELECT T."User Name", T."Type", T."Full Name", T."Rights",
  T."Supervisor?", AllowRemoteAccessFlag,
  UserWHCode, ARUseODCustListOpt, TaskListMgrFlag, POSSysFlag,
  ODCustListOpt, ODCustListCode, ODUseWHCode, ODShowLeadsTab,
  ODAllowCostProfitInfo, ODAllowCustSetup, ODAllowCustModify,
  ODAllowCustNotesModify, ODAllowCustCreditModify,
  ODAllowCustOptsModify, ODAllowOrderVoid, ODAllowPickedOrderModify,
  ODAllowShippedOrderModify, ODUseWHAddressFlag
FROM SY_USERS T
WHERE T."User Name" = :UserName)"},
    {"mail address", "Select T.\"Mail Address\"\nFrom EM_USERS T\nWhere T.\"Mail ID\" = 'ADMIN'"},
    {"customer record with billing extras",
     R"(SELECT T.*, T2."Ecomm_PO_SendOrderConfirm",
  T2."Customer_WebSite_Address", T2."Purchasing_Email_Address",
  T2."Invoice_Fax_Number", T2."Invoice_Fax_Contact"
FROM AR_CUSTS T Left Outer Join AR_CBILL T2
  On T."Cust Acct" = T2."Cust Acct"
WHERE T."Cust Acct" = :CustAcct)"},
    {"order status read",
     R"(SELECT T."Order #", T."Status Code", T."Status", T."Locked?"
FROM OB_ORCTL T
Where T."Order #" = 'O''1')"},
    {"order status write", R"(UPDATE OB_ORCTL SET "Status Code" = :p1, "Status" = :p2 WHERE "Order #" = :k1)"},
    {"locations, one department",
     R"(SELECT C."Cust Acct", C."Customer Name", City, State, Zip,
   CorpDeptCode, CorpCurrentBudget, CorpLastBudget, CorpMaxOrderTotal
FROM AR_CUSTS C
Where CorpAcctCode = 'HARBOR' and CorpDeptCode = 'SURG')"},
    {"locations, all departments",
     R"(SELECT C."Cust Acct", C."Customer Name", City, State, Zip,
   CorpDeptCode, CorpCurrentBudget, CorpLastBudget, CorpMaxOrderTotal
FROM AR_CUSTS C
Where CorpAcctCode = 'GREENV')"},
    {"invoice history",
     R"(SELECT T."Invoice #", T."Order Date", T."Invoice Date", T."P.O. Number",
  T."Order Source", T."Merch Total", T."Trx_Type", T."Cust Acct",
  T."Customer Name"
FROM OB_INHST T JOIN AR_CUSTS C ON T."Cust Acct" = C."Cust Acct"
Where CorpAcctCode = 'HARBOR' and CorpDeptCode = 'SURG'
   and T."Invoice Date" >= :HistDate)"},
    {"contracted products",
     R"(SELECT P."Cust Acct", P."Prod Code", P."Size Code", P."Item Description",
   P."Last Sale", P."Last ## Ordered", P."Current Price", P.CorpMaxOrderQty,
   P.CorpCurrentBudgetQty, P.CorpLastBudgetQty
FROM AR_CPROD P JOIN AR_CUSTS C ON P."Cust Acct" = C."Cust Acct"
Where CorpAcctCode = 'HARBOR' and CorpDeptCode = 'SURG'
   and P."Print On Order Form?" = 'Y')"},
    {"product history",
     R"(SELECT D."Invoice #", D."Prod Code", D."Size Code", D."## Shipped"
FROM OB_LNHST D Join OB_INHST H On D."Invoice #" = H."Invoice #"
   Join AR_CUSTS C On H."Cust Acct" = C."Cust Acct"
Where CorpAcctCode = 'HARBOR'
   and (D."Line Type" = 'I' OR D."Line Type" = 'R')
   and H."Invoice Date" >= :HistDate)"},
    {"pending orders",
     R"(SELECT T."Order #", T."Date", T."Customer", T."Target Ship",
   T."P.O. Number", T."Order Source", T."Merch Total", T."Trx_Type",
   T.Status, C."Cust Acct"
FROM OB_ORCTL T JOIN AR_CUSTS C ON T."Cust Acct" = C."Cust Acct"
Where CorpAcctCode = 'HARBOR' and CorpDeptCode = 'SURG')"},
    {"location defaults",
     R"(Select CorpAcctCode, CorpDeptCode, CACustCurrentBudgetDflt,
  CACustLastBudgetDflt, CACustMaxOrderDflt
From AR_CORPS)"},
    {"open invoices of the account",
     R"(SELECT T."Cust Acct", T."Invoice #", T."Invoice Date", T."Terms",
   T."P.O. Number", T."Type", T."Invc Amt", T."Amt Due",
   C."Customer Name"
FROM AR_INCTL T JOIN AR_CUSTS C ON T."Cust Acct" = C."Cust Acct"
Where CorpAcctCode = 'HARBOR' and CorpDeptCode = 'SURG')"},
    {"location budget record",
     R"(SELECT C."Cust Acct", CorpCurrentBudget, CorpLastBudget,
   CorpMaxOrderTotal
FROM AR_CUSTS C
WHERE C."Cust Acct" = :CustAcct)"},
    {"product budget record with a size",
     R"(SELECT T."Cust Acct", T."Prod Code", T."Size Code",
   CorpMaxOrderQty, CorpCurrentBudgetQty, CorpLastBudgetQty
FROM AR_CPROD T
Where T."Prod Code" = 'P' and T."Size Code" = 'S'
   and T."Cust Acct" = :CustAcct)"},
    {"product budget record without a size",
     R"(SELECT T."Cust Acct", T."Prod Code", T."Size Code",
   CorpMaxOrderQty, CorpCurrentBudgetQty, CorpLastBudgetQty
FROM AR_CPROD T
Where T."Prod Code" = 'P' and T."Size Code" IS NULL
   and T."Cust Acct" = :CustAcct)"},
    {"account window customer", "SELECT * From AR_CUSTS Cust\nWHERE Cust.\"Cust Acct\" = :CustAcct"},
    {"account window receivables major", "Select T.\"A/R Major\"\nFrom AR_OPTS T"},
    {"account window pending orders",
     R"(SELECT Ctl."Order #", Ctl."Date", Ctl."P.O. Number", Ctl."Target Ship",
Ctl.Status, Ctl."Total Due", Ctl."Cust Acct"
FROM OB_ORCTL Ctl
WHERE Ctl."Cust Acct" = :CustAcct)"},
    {"account window open invoices", "SELECT * From AR_INCTL\nWHERE AR_INCTL.\"Cust Acct\" = :CustAcct"},
    {"account window products",
     R"(SELECT CP."Prod Code", CP."Size Code", CP."Item Description",
CP."Last Sale", CP."Last ## Ordered", CP."Current Price",
CP."Item Sub-Cat"
FROM AR_CPROD CP
WHERE CP."Cust Acct" = :CustAcct and
CP."Print On Order Form?" = 'Y'
ORDER BY CP."Item Sub-Cat", CP."Item Description")"},
    {"account window payments",
     R"(SELECT T."Trans Date", T."Entry #", T."Amount", T."Description"
FROM GL_ACHST T
WHERE T."Major" = :ARMajor and T."Sub" = :ARSub
and T."Trans Type" = 'PA'
ORDER BY T."Entry #")"},
    {"account window invoice history",
     R"(SELECT T."Invoice #", T."Order Date", T."Invoice Date", T."P.O. Number",
T."Order Source", T."Trx_Type", T."Merch Total", T."Total Due"
FROM OB_INHST T
WHERE T."Cust Acct" = :CustAcct
and T."Invoice Date" >= :HistDate)"},
    {"order view header",
     R"(SELECT T."Date", T."Target Ship", T."Planned Ship", T."Date Shipped",
T."Terms", T."P.O. Number", T."M/C Desc", T."M/C Amt", T."W/H Code",
T."OC", T."Freight Rate", T."Order Source",
T."Merch Total", T."Taxable Sales", T."Non-Taxable Sales",
T."Sales Tax", T."Ship/Handling", T."Ppd Deposit", T."Total Due",
T."Salesman", T."Sales Tax Rate", T."Trx_Type", T."Status", T."Carrier",
C."Cust Acct", C."Customer Name", C."Address 1", C."Address 2", C."City",
C."State", C."Zip", C."Ship-To Code", C."Ship Cust Name",
C."Ship Address 1", C."Ship Address 2", C."Ship City", C."Ship State",
C."Ship Zip", C."Ship Attention", C."Del Route"
FROM OB_ORCTL T JOIN OB_ORCUS C ON T."Order #" = C."Order #"
WHERE T."Order #" = :OrderNum)"},
    {"order view lines",
     R"(SELECT T."Line #", T."Line Type", T."Prod Code",
T."Size Code", T.Description, T."## Ordered", T."## Shipped",
T."## B/O", T.Quantity, T.Price, T.Amount, T."Price Unit",
T."Tax?", T."Invc_Prnt_Line?", T."Bid Order?"
FROM OB_ORDET T
Where T."Order #" = '10''01' and T."Invc_Prnt_Line?" = 'Y')"},
    {"invoice view header",
     R"(SELECT T."Order Date", T."Date Shipped", T."Invoice Date", T."Terms",
T ."P.O. Number", T."M/C Desc", T."M/C Amt", T."W/H Code",
T."Order Source", T."Merch Total", T."Taxable Sales",
T."Non-Taxable Sales", T."Sales Tax", T."Ship/Handling", T."Ppd Deposit",
T."Total Due", T."Salesman", T."Sales Tax Rate", T."Trx_Type",
T."Order #", T."Cust Acct", T."Customer Name", T."Address 1",
T."Address 2", T."City", T."State", T."Zip", T."Ship-To Code",
T."Ship Cust Name", T."Ship Address 1", T."Ship Address 2",
T."Ship City", T."Ship state", T."Ship Zip", T."Ship Attention"
FROM OB_INHST T
WHERE T."Invoice #" = :InvcNum)"},
    {"invoice view lines",
     R"(SELECT T."Line #", T."Line Type", T."Prod Code",
T."Size Code", T.Description, T."## Ordered", T."## Shipped",
T."## B/O", T.Quantity, T.Price, T.Amount, T."Price Unit",
T."Tax?", T."Invc_Prnt_Line?", T."Bid Order?"
FROM OB_LNHST T
Where T."Invoice #" = '00001234' and T."Invc_Prnt_Line?" = 'Y')"},
    {"delivery signature", "Select *\nFrom OB_SIGNS\nWhere OrderNum = :OrderNumber"},
    {"statement comments",
     R"(SELECT T."Statement Comments 1", T."Statement Comments 2",
T."Statement Comments 3", T."Statement Comments 4"
FROM AR_OPTS T)"},
    {"report invoice header", "SELECT *\nFROM OB_INHST T\nWHERE T.\"Invoice #\" = :InvcNum"},
    {"report invoice lines",
     R"(SELECT T."Invoice #", T."Line #", T."Line Type",
T."Prod Code", T."Size Code", T."Description",
T."## Ordered", T."## Shipped", T."## B/O",
T."Price", T."Amount", T."Tax?"
FROM OB_LNHST T
WHERE T."Invoice #" = :InvcNum and T."Invc_Prnt_Line?" = 'Y')"},
    {"report open invoices", "SELECT *\nFROM AR_INCTL T\nWHERE T.\"Cust Acct\" = :CustAcct"},
    {"item record",
     R"(SELECT T."Prod Code", T."Size Code", T."Item Description",
T."Item Extended Description",  T."Supplier", T."Supplier Part #",
T."Notes 1", T."Notes 2", T."Price List Notes", T."Item Notes",
T."MSDS Reqd?", T."MSDS Code"
FROM IC_ITEMS T
WHERE T."Prod Code" = :Prod
  and T."Size Code" = 'EA')"},
    {"account dialog write",
     R"(UPDATE AR_CORPS SET "CACurrentBudget" = :p1, "CABudgetStartMonth" = :p2, "CorpAcctPassword" = :p3 WHERE "CorpAcctLogin" = :k1)"},
    {"location dialog write",
     R"(UPDATE AR_CUSTS SET "CorpCurrentBudget" = :p1, "CorpLastBudget" = :p2, "CorpMaxOrderTotal" = :p3 WHERE "Cust Acct" = :k1)"},
    {"product dialog write with an empty size",
     R"(UPDATE AR_CPROD SET "CorpMaxOrderQty" = :p1 WHERE "Cust Acct" = :k1 AND "Prod Code" = :k2 AND "Size Code" IS NULL)"},
    {"statement comments write",
     R"(UPDATE AR_OPTS SET "Statement Comments 2" = :p1 WHERE "Statement Comments 1" = :k1)"},
    {"receivables customers",
     R"(SELECT T."Cust Acct", T."Customer Name", T.City, T.State, T."Cur Balance"
FROM AR_CUSTS T
ORDER BY T."Cust Acct")"},
    {"item record with a size parameter",
     R"(SELECT T."Prod Code", T."Size Code", T."Item Description",
T."Item Extended Description",  T."Supplier", T."Supplier Part #",
T."Notes 1", T."Notes 2", T."Price List Notes", T."Item Notes",
T."MSDS Reqd?", T."MSDS Code"
FROM IC_ITEMS T
WHERE T."Prod Code" = :Prod
  and T."Size Code" = :Size)"},
};

}  // namespace davu::test
