// The stored SQL and declared fields of the system data module's queries. The
// declared fields follow the SELECT order, since rows arrive by position.
#include "data/tdmsy.h"

namespace davu {

namespace {

// Names come in as UTF-8 literals, so column names with spaces, '?', '/' or '#' pass through
// unchanged; size is the declared text width in characters.
FieldDef str(const char* name, int size) { return {QString::fromUtf8(name), FieldType::String, size}; }
// Non-text fields carry size 0; their width comes from the type.
FieldDef typed(const char* name, FieldType t) { return {QString::fromUtf8(name), t, 0}; }

// One-character text field per name, in the order given: flags({"A", "B"}) yields A then B, each
// of size 1.
std::vector<FieldDef> flags(std::initializer_list<const char*> names)
{
    std::vector<FieldDef> out;
    for (const char* n : names)
        out.push_back(str(n, 1));
    return out;
}

// Appends by move at the end, so the relative order of both lists is kept; the declared list must
// stay in SELECT order.
void add(std::vector<FieldDef>& to, std::vector<FieldDef> more)
{
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// No WHERE clause, so every row of SY_Mastr is read. Each selected column has a declared field at
// the same position in syMasterFields (56 of each); a column added here needs its FieldDef
// inserted at the matching place, or every later value lands in the wrong field.
const QStringList kSyMasterSql = {
    QStringLiteral("SELECT Comp_Name, Comp_Addrs_1, Comp_Addrs_2, Comp_City,"),
    QStringLiteral("  Comp_State, Comp_Zip, Comp_Telephone, Comp_FAX,"),
    QStringLiteral("  T.\"Version Number\", T.\"Version Date\","),
    QStringLiteral("  T.\"System Ctrl\", T.\"Sales Office ID\", T.\"PSMan Code\","),
    QStringLiteral("  T.\"PSman_Allow_Cust_Modify?\", T.\"PSman_Allow_Cost_Info?\","),
    QStringLiteral("  T.\"PSman_Allow_Vendor_Info?\", T.\"PSman_Allow_CustPrcMgr?\","),
    QStringLiteral("  T.\"Network Ctrl\", T.\"Custom Code\", T.\"LT_Sys_Flag\","),
    QStringLiteral("  T.\"CPM_Sys_Flag\", POSSysFlag, CASysFlag, CSRSysFlag,"),
    QStringLiteral("  CSRInvcHistoryDays, CSRShowAllItemsFlag, CSRShowSaleItemsFlag,"),
    QStringLiteral("  CSRShowReordersDueFlag, CSRShowStockStatusFlag,"),
    QStringLiteral("  CSRStockStatusAlwaysOK, CSRStockStatusOKMsg,"),
    QStringLiteral("  CSRShowNewsFlag, CSRNewsMemo,"),
    QStringLiteral("  WebCatSysFlag, WebCatShowItemComments, WebCatShowItemVendorInfo,"),
    QStringLiteral("  WebCatShowItemNotes, T.\"Check To-Do List?\","),
    QStringLiteral("  Domain_Name, CompanyWebAddress, Internet_Ctrl,"),
    QStringLiteral("  LocalIPNetworkMask, SysAllowRemoteAccessFlag,"),
    QStringLiteral("  WebCatLocalSysFlag, WebCat_Intranet_Server, WebCatServerLANAddress,"),
    QStringLiteral("  WebCat_Public_Server, WebCat_Root_Dir,"),
    QStringLiteral("  Mail_Ctrl, Mail_Server_Address, T.\"Fax Ctrl\", Fax_Printer_Name, FaxAddress,"),
    QStringLiteral("  T.\"System Locked?\", T.\"Cur_Post_Period\", T.\"Nxt_Post_Period\""),
    QStringLiteral("FROM SY_Mastr T"),
};

// Declared names drop the "T." qualifier and the double quotes, e.g. T."Version Number" is
// declared as "Version Number". The list is assembled in runs so that one-character flags can be
// written by name only.
std::vector<FieldDef> syMasterFields()
{
    std::vector<FieldDef> f = {
        str("Comp_Name", 30),      str("Comp_Addrs_1", 30),
        str("Comp_Addrs_2", 30),   str("Comp_City", 19),
        str("Comp_State", 2),      str("Comp_Zip", 10),
        str("Comp_Telephone", 30), str("Comp_FAX", 30),
        str("Version Number", 8),  typed("Version Date", FieldType::Date),
        str("System Ctrl", 6),     str("Sales Office ID", 8),
        str("PSMan Code", 8),
    };
    // The four PSman permission columns, each one character.
    add(f, flags({"PSman_Allow_Cust_Modify?", "PSman_Allow_Cost_Info?", "PSman_Allow_Vendor_Info?",
                  "PSman_Allow_CustPrcMgr?"}));
    f.push_back(str("Network Ctrl", 10));
    f.push_back(str("Custom Code", 3));
    add(f, flags({"LT_Sys_Flag", "CPM_Sys_Flag", "POSSysFlag", "CASysFlag", "CSRSysFlag"}));
    // A SmallInt in the middle of the flags, placed here because it sits between CSRSysFlag and
    // CSRShowAllItemsFlag in the SELECT.
    f.push_back(typed("CSRInvcHistoryDays", FieldType::SmallInt));
    add(f, flags({"CSRShowAllItemsFlag", "CSRShowSaleItemsFlag", "CSRShowReordersDueFlag", "CSRShowStockStatusFlag",
                  "CSRStockStatusAlwaysOK"}));
    f.push_back(str("CSRStockStatusOKMsg", 60));
    // A one-character field like the flags, pushed on its own because the Memo column follows it
    // directly.
    f.push_back(str("CSRShowNewsFlag", 1));
    f.push_back(typed("CSRNewsMemo", FieldType::Memo));
    add(f, flags({"WebCatSysFlag", "WebCatShowItemComments", "WebCatShowItemVendorInfo", "WebCatShowItemNotes",
                  "Check To-Do List?"}));
    // The last 18 columns, from Domain_Name to the two SmallInt posting periods, in SELECT order.
    add(f, {str("Domain_Name", 30), str("CompanyWebAddress", 60), str("Internet_Ctrl", 6),
            str("LocalIPNetworkMask", 20), str("SysAllowRemoteAccessFlag", 1), str("WebCatLocalSysFlag", 1),
            str("WebCat_Intranet_Server", 60), str("WebCatServerLANAddress", 60), str("WebCat_Public_Server", 60),
            str("WebCat_Root_Dir", 40), str("Mail_Ctrl", 6), str("Mail_Server_Address", 40), str("Fax Ctrl", 6),
            str("Fax_Printer_Name", 30), str("FaxAddress", 30), str("System Locked?", 1),
            typed("Cur_Post_Period", FieldType::SmallInt), typed("Nxt_Post_Period", FieldType::SmallInt)});
    return f;
}

// No WHERE clause: every warehouse row of IC_WHOUS is read.
const QStringList kICWHousSql = {
    QStringLiteral("SELECT T.\"W/H Code\", T.\"W/H Description\", T.\"W/H Ship Name\","),
    QStringLiteral("T.\"W/H Ship Address 1\", T.\"W/H Ship Address 2\", T.\"W/H Ship City\","),
    QStringLiteral("T.\"W/H Ship State\", T.\"W/H Ship Zip\", T.\"W/H Ship Attention\","),
    QStringLiteral("T.\"W/H Ship Telephone\""),
    QStringLiteral("FROM IC_WHOUS T"),
};

// Ten text fields, one per selected warehouse column, in the same order.
std::vector<FieldDef> icWHousFields()
{
    return {str("W/H Code", 8),
            str("W/H Description", 30),
            str("W/H Ship Name", 30),
            str("W/H Ship Address 1", 30),
            str("W/H Ship Address 2", 30),
            str("W/H Ship City", 19),
            str("W/H Ship State", 2),
            str("W/H Ship Zip", 10),
            str("W/H Ship Attention", 30),
            str("W/H Ship Telephone", 30)};
}

// The one parameter :UserName is bound by OvOpenSessionRecords to the upper-cased connection user
// name, so the row is found only when "User Name" is stored in upper case.
const QStringList kSyUsersSql = {
    QStringLiteral("SELECT T.\"User Name\", T.\"Type\", T.\"Full Name\", T.\"Rights\","),
    QStringLiteral("  T.\"Supervisor?\", AllowRemoteAccessFlag,"),
    QStringLiteral("  UserWHCode, ARUseODCustListOpt, TaskListMgrFlag, POSSysFlag,"),
    QStringLiteral("  ODCustListOpt, ODCustListCode, ODUseWHCode, ODShowLeadsTab,"),
    QStringLiteral("  ODAllowCostProfitInfo, ODAllowCustSetup, ODAllowCustModify,"),
    QStringLiteral("  ODAllowCustNotesModify, ODAllowCustCreditModify,"),
    QStringLiteral("  ODAllowCustOptsModify, ODAllowOrderVoid, ODAllowPickedOrderModify,"),
    QStringLiteral("  ODAllowShippedOrderModify, ODUseWHAddressFlag"),
    QStringLiteral("FROM SY_USERS T"),
    QStringLiteral("WHERE T.\"User Name\" = :UserName"),
};

// 24 fields for the 24 selected columns. ODCustListOpt is read as a one-character flag and is
// followed by the 12-character ODCustListCode.
std::vector<FieldDef> syUsersFields()
{
    std::vector<FieldDef> f = {str("User Name", 8), str("Type", 8),        str("Full Name", 24),
                               str("Rights", 1),    str("Supervisor?", 1), str("AllowRemoteAccessFlag", 1),
                               str("UserWHCode", 8)};
    add(f, flags({"ARUseODCustListOpt", "TaskListMgrFlag", "POSSysFlag", "ODCustListOpt"}));
    f.push_back(str("ODCustListCode", 12));
    add(f, flags({"ODUseWHCode", "ODShowLeadsTab", "ODAllowCostProfitInfo", "ODAllowCustSetup", "ODAllowCustModify",
                  "ODAllowCustNotesModify", "ODAllowCustCreditModify", "ODAllowCustOptsModify", "ODAllowOrderVoid",
                  "ODAllowPickedOrderModify", "ODAllowShippedOrderModify", "ODUseWHAddressFlag"}));
    return f;
}

// T.* makes the column list depend on the server's AR_CUSTS table. The left outer join keeps a
// customer that has no AR_CBILL row; its five T2 columns then come back null.
const QStringList kCustomerSql = {
    QStringLiteral("SELECT T.*, T2.\"Ecomm_PO_SendOrderConfirm\","),
    QStringLiteral("  T2.\"Customer_WebSite_Address\", T2.\"Purchasing_Email_Address\","),
    QStringLiteral("  T2.\"Invoice_Fax_Number\", T2.\"Invoice_Fax_Contact\""),
    QStringLiteral("FROM AR_CUSTS T Left Outer Join AR_CBILL T2"),
    QStringLiteral("  On T.\"Cust Acct\" = T2.\"Cust Acct\""),
    QStringLiteral("WHERE T.\"Cust Acct\" = :CustAcct"),
};

}  // namespace

// The option records and the customer record take their columns from the
// server: their declared lists mirror the tables, and the system reads only a
// few fields of each by name.
void TdmSY::setUpQueries()
{
    // The SQL and the declared fields are set as a pair; a query whose declared list does not
    // follow its SELECT would read values into the wrong fields.
    qrecSyMaster.setSql(kSyMasterSql);
    qrecSyMaster.setDeclaredFields(syMasterFields());
    qrecObCBOpt.setSql({QStringLiteral("SELECT *"), QStringLiteral("FROM OB_CBOPT")});
    qrecArOpts.setSql({QStringLiteral("SELECT *"), QStringLiteral("FROM AR_OPTS")});
    qryICWHous.setSql(kICWHousSql);
    qryICWHous.setDeclaredFields(icWHousFields());
    qrecSyUsers.setSql(kSyUsersSql);
    qrecSyUsers.setDeclaredFields(syUsersFields());
    // qryMisc gets no SQL here: OvGetEmailAddress and OvSetOrderStatus each set its SQL before
    // every use.
    qrecCustomer.setSql(kCustomerSql);
}

}  // namespace davu
