-- The distributor's order-entry, receivables and inventory database as the
-- middleware server keeps it in SQLite. Column names are the system's own,
-- quoted where they hold blanks or punctuation. Declared types carry the field
-- types that the server reports to clients:
--   VARCHAR(N) text of at most N characters   SMALLINT 16-bit integer
--   INTEGER    integer                        DOUBLE   float
--   CURRENCY   money, stored as REAL, reported with four decimals
--   DATE       TEXT 'YYYY-MM-DD'              TIMESTAMP TEXT ISO date-time
--   MEMO       long text                      BLOB     binary
-- Running this file twice changes nothing.

-- System master: one row, the distributor itself.
CREATE TABLE IF NOT EXISTS SY_Mastr (
  Comp_Name                  VARCHAR(30),
  Comp_Addrs_1               VARCHAR(30),
  Comp_Addrs_2               VARCHAR(30),
  Comp_City                  VARCHAR(19),
  Comp_State                 VARCHAR(2),
  Comp_Zip                   VARCHAR(10),
  Comp_Telephone             VARCHAR(30),
  Comp_FAX                   VARCHAR(30),
  "Version Number"           VARCHAR(8),
  "Version Date"             DATE,
  "System Ctrl"              VARCHAR(6),
  "Sales Office ID"          VARCHAR(8),
  "PSMan Code"               VARCHAR(8),
  "PSman_Allow_Cust_Modify?" VARCHAR(1),
  "PSman_Allow_Cost_Info?"   VARCHAR(1),
  "PSman_Allow_Vendor_Info?" VARCHAR(1),
  "PSman_Allow_CustPrcMgr?"  VARCHAR(1),
  "Network Ctrl"             VARCHAR(10),
  "Custom Code"              VARCHAR(3),
  LT_Sys_Flag                VARCHAR(1),
  CPM_Sys_Flag               VARCHAR(1),
  POSSysFlag                 VARCHAR(1),
  CASysFlag                  VARCHAR(1),
  CSRSysFlag                 VARCHAR(1),
  CSRInvcHistoryDays         SMALLINT,
  CSRShowAllItemsFlag        VARCHAR(1),
  CSRShowSaleItemsFlag       VARCHAR(1),
  CSRShowReordersDueFlag     VARCHAR(1),
  CSRShowStockStatusFlag     VARCHAR(1),
  CSRStockStatusAlwaysOK     VARCHAR(1),
  CSRStockStatusOKMsg        VARCHAR(60),
  CSRShowNewsFlag            VARCHAR(1),
  CSRNewsMemo                MEMO,
  WebCatSysFlag              VARCHAR(1),
  WebCatShowItemComments     VARCHAR(1),
  WebCatShowItemVendorInfo   VARCHAR(1),
  WebCatShowItemNotes        VARCHAR(1),
  "Check To-Do List?"        VARCHAR(1),
  Domain_Name                VARCHAR(30),
  CompanyWebAddress          VARCHAR(60),
  Internet_Ctrl              VARCHAR(6),
  LocalIPNetworkMask         VARCHAR(20),
  SysAllowRemoteAccessFlag   VARCHAR(1),
  WebCatLocalSysFlag         VARCHAR(1),
  WebCat_Intranet_Server     VARCHAR(60),
  WebCatServerLANAddress     VARCHAR(60),
  WebCat_Public_Server       VARCHAR(60),
  WebCat_Root_Dir            VARCHAR(40),
  Mail_Ctrl                  VARCHAR(6),
  Mail_Server_Address        VARCHAR(40),
  "Fax Ctrl"                 VARCHAR(6),
  Fax_Printer_Name           VARCHAR(30),
  FaxAddress                 VARCHAR(30),
  "System Locked?"           VARCHAR(1),
  Cur_Post_Period            SMALLINT,
  Nxt_Post_Period            SMALLINT
);

-- Billing options: one row. Only the columns that invoices print are kept.
CREATE TABLE IF NOT EXISTS OB_CBOPT (
  "PP_Invc_PrintNameHeading?" VARCHAR(1),
  All_Invc_Comment_1          VARCHAR(40),
  All_Invc_Comment_2          VARCHAR(40),
  All_Invc_Svc_Chg_Comment1   VARCHAR(40),
  All_Invc_Svc_Chg_Comment2   VARCHAR(40),
  PP_Invc_Comment_1           VARCHAR(40),
  PP_Invc_Comment_2           VARCHAR(40),
  All_Invc_Frt_Chg_Desc       VARCHAR(14)
);

-- Receivables options: one row. A statement-comments update names the row by
-- its first comment line, so that line is the row's key in practice.
CREATE TABLE IF NOT EXISTS AR_OPTS (
  "A/R Major"            VARCHAR(6),
  "Statement Comments 1" VARCHAR(40),
  "Statement Comments 2" VARCHAR(40),
  "Statement Comments 3" VARCHAR(40),
  "Statement Comments 4" VARCHAR(40)
);

CREATE TABLE IF NOT EXISTS IC_WHOUS (
  "W/H Code"           VARCHAR(8) NOT NULL PRIMARY KEY,
  "W/H Description"    VARCHAR(30),
  "W/H Ship Name"      VARCHAR(30),
  "W/H Ship Address 1" VARCHAR(30),
  "W/H Ship Address 2" VARCHAR(30),
  "W/H Ship City"      VARCHAR(19),
  "W/H Ship State"     VARCHAR(2),
  "W/H Ship Zip"       VARCHAR(10),
  "W/H Ship Attention" VARCHAR(30),
  "W/H Ship Telephone" VARCHAR(30)
);

-- Staff users. UserPassword holds an Argon2id hash string, never a password.
CREATE TABLE IF NOT EXISTS SY_USERS (
  "User Name"               VARCHAR(8) NOT NULL PRIMARY KEY,
  "Type"                    VARCHAR(8),
  "Full Name"               VARCHAR(24),
  "Rights"                  VARCHAR(1),
  "Supervisor?"             VARCHAR(1),
  AllowRemoteAccessFlag     VARCHAR(1),
  UserWHCode                VARCHAR(8),
  ARUseODCustListOpt        VARCHAR(1),
  TaskListMgrFlag           VARCHAR(1),
  POSSysFlag                VARCHAR(1),
  ODCustListOpt             VARCHAR(1),
  ODCustListCode            VARCHAR(12),
  ODUseWHCode               VARCHAR(1),
  ODShowLeadsTab            VARCHAR(1),
  ODAllowCostProfitInfo     VARCHAR(1),
  ODAllowCustSetup          VARCHAR(1),
  ODAllowCustModify         VARCHAR(1),
  ODAllowCustNotesModify    VARCHAR(1),
  ODAllowCustCreditModify   VARCHAR(1),
  ODAllowCustOptsModify     VARCHAR(1),
  ODAllowOrderVoid          VARCHAR(1),
  ODAllowPickedOrderModify  VARCHAR(1),
  ODAllowShippedOrderModify VARCHAR(1),
  ODUseWHAddressFlag        VARCHAR(1),
  UserPassword              VARCHAR(128)
);

-- Mail addresses by mail ID (an upper-case user name).
CREATE TABLE IF NOT EXISTS EM_USERS (
  "Mail ID"      VARCHAR(16) NOT NULL PRIMARY KEY,
  "Mail Address" VARCHAR(60)
);

-- Corporate accounts. CorpAcctPassword holds an Argon2id hash string, which is
-- why it is wider than the password a client may type (16).
CREATE TABLE IF NOT EXISTS AR_CORPS (
  CorpAcctLogin           VARCHAR(16) NOT NULL PRIMARY KEY,
  CorpAcctPassword        VARCHAR(128),
  CorpAcctName            VARCHAR(30),
  CorpAcctType            VARCHAR(20),
  CorpAcctCode            VARCHAR(8),
  CorpDeptCode            VARCHAR(6),
  CABudgetStartMonth      SMALLINT,
  CACurrentBudget         CURRENCY,
  CALastBudget            CURRENCY,
  CABudgetPriceAddPct     DOUBLE,
  CACustCurrentBudgetDflt CURRENCY,
  CACustLastBudgetDflt    CURRENCY,
  CACustMaxOrderDflt      CURRENCY,
  CAInvcHistoryDays       SMALLINT,
  CADownloadKeyProdsOnly  VARCHAR(1),
  CAShowAllItemsFlag      VARCHAR(1),
  CAShowSaleItemsFlag     VARCHAR(1),
  CAShowReordersDueFlag   VARCHAR(1),
  CAShowStockStatusFlag   VARCHAR(1),
  CAShowNewsFlag          VARCHAR(1),
  CAFirstLoginDate        DATE,
  CALastLoginDate         DATE,
  CATotLogins             SMALLINT,
  CACurLogins             SMALLINT,
  CAShowCSRBudgetFlag     VARCHAR(1),
  CAAlertServicesFlag     VARCHAR(1),
  CASetCorpHoldFlag       VARCHAR(1),
  CASendCorpHoldAlert     VARCHAR(1),
  CASendOrderTotalAlert   VARCHAR(1),
  CASendOrderQtyAlert     VARCHAR(1),
  CASendBackOrderAlert    VARCHAR(1),
  CAAlertToAddress        VARCHAR(60),
  CACopyAlertToServiceRep VARCHAR(1),
  CAServiceRepAddress     VARCHAR(60)
);
CREATE INDEX IF NOT EXISTS AR_CORPS_Code ON AR_CORPS (CorpAcctCode, CorpDeptCode);

-- Receivables customers; a corporate account's delivery locations carry its
-- account and department codes. CorpAcctCode and CorpDeptCode live in this
-- table alone: the clients' corporate filters name them without a table
-- prefix in queries that join this table with others.
CREATE TABLE IF NOT EXISTS AR_CUSTS (
  "Cust Acct"         VARCHAR(8) NOT NULL PRIMARY KEY,
  "Customer Name"     VARCHAR(30),
  "Address 1"         VARCHAR(30),
  "Address 2"         VARCHAR(30),
  City                VARCHAR(19),
  State               VARCHAR(2),
  Zip                 VARCHAR(10),
  Contact             VARCHAR(30),
  Telephone           VARCHAR(30),
  Salesman            VARCHAR(8),
  Terms               VARCHAR(20),
  FAX                 VARCHAR(20),
  "Credit Limit"      CURRENCY,
  "Cur Balance"       CURRENCY,
  Age_Bal_1           CURRENCY,
  Age_Bal_2           CURRENCY,
  Age_Bal_3           CURRENCY,
  Age_Bal_4           CURRENCY,
  Age_Bal_5           CURRENCY,
  "Pending Orders"    CURRENCY,
  "Pending Balance"   CURRENCY,
  CorpAcctCode        VARCHAR(8),
  CorpDeptCode        VARCHAR(6),
  CorpCurrentBudget   CURRENCY,
  CorpLastBudget      CURRENCY,
  CorpMaxOrderTotal   CURRENCY
);
CREATE INDEX IF NOT EXISTS AR_CUSTS_Corp ON AR_CUSTS (CorpAcctCode, CorpDeptCode);

-- Billing extras of a customer; a customer may have none.
CREATE TABLE IF NOT EXISTS AR_CBILL (
  "Cust Acct"                 VARCHAR(8) NOT NULL PRIMARY KEY,
  "Ecomm_PO_SendOrderConfirm" VARCHAR(1),
  "Customer_WebSite_Address"  VARCHAR(60),
  "Purchasing_Email_Address"  VARCHAR(60),
  "Invoice_Fax_Number"        VARCHAR(30),
  "Invoice_Fax_Contact"       VARCHAR(30)
);

-- Pending orders (the order file). "Locked?" 'Y' marks an order that must not
-- be changed; "Status Code" 'H' with "Status" 'Davu Hold' is an order held for
-- the corporate account's approval, 'N' / 'New Order' a released one.
CREATE TABLE IF NOT EXISTS OB_ORCTL (
  "Order #"           VARCHAR(8) NOT NULL PRIMARY KEY,
  "Cust Acct"         VARCHAR(8),
  Customer            VARCHAR(30),
  "Date"              DATE,
  "Target Ship"       DATE,
  "Planned Ship"      DATE,
  "Date Shipped"      DATE,
  Terms               VARCHAR(20),
  "P.O. Number"       VARCHAR(20),
  "M/C Desc"          VARCHAR(14),
  "M/C Amt"           CURRENCY,
  "W/H Code"          VARCHAR(8),
  OC                  VARCHAR(3),
  "Freight Rate"      DOUBLE,
  "Order Source"      VARCHAR(10),
  "Merch Total"       CURRENCY,
  "Taxable Sales"     CURRENCY,
  "Non-Taxable Sales" CURRENCY,
  "Sales Tax"         CURRENCY,
  "Ship/Handling"     CURRENCY,
  "Ppd Deposit"       CURRENCY,
  "Total Due"         CURRENCY,
  Salesman            VARCHAR(8),
  "Sales Tax Rate"    DOUBLE,
  Trx_Type            VARCHAR(2),
  "Status Code"       VARCHAR(1),
  Status              VARCHAR(10),
  "Locked?"           VARCHAR(1),
  Carrier             VARCHAR(20)
);
CREATE INDEX IF NOT EXISTS OB_ORCTL_Cust ON OB_ORCTL ("Cust Acct");

-- Bill-to and ship-to data of a pending order.
CREATE TABLE IF NOT EXISTS OB_ORCUS (
  "Order #"        VARCHAR(8) NOT NULL PRIMARY KEY,
  "Cust Acct"      VARCHAR(8),
  "Customer Name"  VARCHAR(30),
  "Address 1"      VARCHAR(30),
  "Address 2"      VARCHAR(30),
  City             VARCHAR(19),
  State            VARCHAR(2),
  Zip              VARCHAR(10),
  "Ship-To Code"   VARCHAR(6),
  "Ship Cust Name" VARCHAR(30),
  "Ship Address 1" VARCHAR(30),
  "Ship Address 2" VARCHAR(30),
  "Ship City"      VARCHAR(19),
  "Ship State"     VARCHAR(2),
  "Ship Zip"       VARCHAR(10),
  "Ship Attention" VARCHAR(30),
  "Del Route"      VARCHAR(4)
);

-- Lines of a pending order.
CREATE TABLE IF NOT EXISTS OB_ORDET (
  "Order #"         VARCHAR(8) NOT NULL,
  "Line #"          SMALLINT NOT NULL,
  "Line Type"       VARCHAR(1),
  "Prod Code"       VARCHAR(8),
  "Size Code"       VARCHAR(5),
  Description       VARCHAR(30),
  "## Ordered"      DOUBLE,
  "## Shipped"      DOUBLE,
  "## B/O"          DOUBLE,
  Quantity          DOUBLE,
  Price             DOUBLE,
  Amount            CURRENCY,
  "Price Unit"      VARCHAR(5),
  "Tax?"            VARCHAR(1),
  "Invc_Prnt_Line?" VARCHAR(1),
  "Bid Order?"      VARCHAR(1),
  PRIMARY KEY ("Order #", "Line #")
) WITHOUT ROWID;

-- Invoice history headers. Trx_Type 'CM' marks a credit memo.
CREATE TABLE IF NOT EXISTS OB_INHST (
  "Invoice #"         VARCHAR(8) NOT NULL PRIMARY KEY,
  "Order Date"        DATE,
  "Date Shipped"      DATE,
  "Invoice Date"      DATE,
  "Pmt Due Date"      DATE,
  Terms               VARCHAR(20),
  "Tax?"              VARCHAR(1),
  "P.O. Number"       VARCHAR(20),
  "M/C Desc"          VARCHAR(14),
  "M/C Amt"           CURRENCY,
  "W/H Code"          VARCHAR(8),
  "Order Source"      VARCHAR(10),
  "# Order Lines"     SMALLINT,
  "# Invc Lines"      SMALLINT,
  "Merch Total"       CURRENCY,
  "Taxable Sales"     CURRENCY,
  "Non-Taxable Sales" CURRENCY,
  "Sales Tax"         CURRENCY,
  "Ship/Handling"     CURRENCY,
  "Ppd Deposit"       CURRENCY,
  "Total Due"         CURRENCY,
  Salesman            VARCHAR(8),
  "Salesman 2"        VARCHAR(8),
  "Comm?"             VARCHAR(1),
  "Com Sales"         CURRENCY,
  "Com Costs"         CURRENCY,
  "Tot Sales"         CURRENCY,
  "Ave Costs"         CURRENCY,
  "Pub Costs"         CURRENCY,
  "Com Profit"        CURRENCY,
  "Ave Profit"        CURRENCY,
  "Pub Profit"        CURRENCY,
  "Com Margin"        DOUBLE,
  "Ave Margin"        DOUBLE,
  "Pub Margin"        DOUBLE,
  "Total Ship Wgt"    DOUBLE,
  "Tax Area"          VARCHAR(6),
  "Sales Tax Rate"    DOUBLE,
  "Freight Rate"      DOUBLE,
  Control             VARCHAR(1),
  Post_Pass           VARCHAR(1),
  "Posted?"           VARCHAR(1),
  Post_Period         SMALLINT,
  Trx_Type            VARCHAR(2),
  Trx_Source          VARCHAR(2),
  BO_To_Order         VARCHAR(8),
  "Is_BackOrder?"     VARCHAR(1),
  BO_From_Order       VARCHAR(8),
  BO_From_Invc        VARCHAR(8),
  CM_Apply_Invc       VARCHAR(8),
  "Order #"           VARCHAR(8),
  "Cust Acct"         VARCHAR(8),
  "Customer Name"     VARCHAR(30),
  "Address 1"         VARCHAR(30),
  "Address 2"         VARCHAR(30),
  City                VARCHAR(19),
  State               VARCHAR(2),
  Zip                 VARCHAR(10),
  Contact             VARCHAR(30),
  Telephone           VARCHAR(30),
  "Group"             VARCHAR(6),
  Carrier             VARCHAR(20),
  FOB                 VARCHAR(20),
  Ppd_Col             VARCHAR(1),
  "Resale Tax Number" VARCHAR(20),
  "Cust Disc Rate"    DOUBLE,
  "Del Route"         VARCHAR(4),
  Pric_On_Pick_Flag   VARCHAR(1),
  "Ship-To Code"      VARCHAR(6),
  "Ship Cust Name"    VARCHAR(30),
  "Ship Address 1"    VARCHAR(30),
  "Ship Address 2"    VARCHAR(30),
  "Ship City"         VARCHAR(19),
  "Ship State"        VARCHAR(2),
  "Ship Zip"          VARCHAR(10),
  "Ship Attention"    VARCHAR(30),
  FAX                 VARCHAR(30),
  "PO Required?"      VARCHAR(1),
  "Pmt Group"         VARCHAR(8),
  "Key Cust?"         VARCHAR(1),
  "Cust Class"        VARCHAR(1),
  "Comm Gross"        CURRENCY,
  "Adj_Desc 1"        VARCHAR(14),
  "Adj_Amt 1"         CURRENCY,
  "Adj_Desc 2"        VARCHAR(14),
  "Adj_Amt 2"         CURRENCY,
  "Comm Base"         CURRENCY,
  "Sman_1 Com_Rate"   DOUBLE,
  "Sman_1 Com_Amt"    CURRENCY,
  "Sman_1 Pct_Share"  DOUBLE,
  "Sman_2 Com_Rate"   DOUBLE,
  "Sman_2 Com_Amt"    CURRENCY,
  "Sman_2 Pct_Share"  DOUBLE,
  SMgr_Ctl_Flag       VARCHAR(1),
  "SMgr Code"         VARCHAR(8),
  "SMgr Com_Rate"     DOUBLE,
  "SMgr Com_Amt"      CURRENCY
);
CREATE INDEX IF NOT EXISTS OB_INHST_CustDate ON OB_INHST ("Cust Acct", "Invoice Date");

-- Invoice history lines, clustered by invoice so an invoice's lines are read
-- together. "Line Type" 'I' and 'R' are item lines.
CREATE TABLE IF NOT EXISTS OB_LNHST (
  "Invoice #"       VARCHAR(8) NOT NULL,
  "Line #"          SMALLINT NOT NULL,
  "Line Type"       VARCHAR(1),
  "Prod Code"       VARCHAR(8),
  "Size Code"       VARCHAR(5),
  Description       VARCHAR(30),
  "## Ordered"      DOUBLE,
  "## Shipped"      DOUBLE,
  "## B/O"          DOUBLE,
  Quantity          DOUBLE,
  Price             DOUBLE,
  Amount            CURRENCY,
  "Price Unit"      VARCHAR(5),
  "Tax?"            VARCHAR(1),
  "Invc_Prnt_Line?" VARCHAR(1),
  "Bid Order?"      VARCHAR(1),
  PRIMARY KEY ("Invoice #", "Line #")
) WITHOUT ROWID;

-- Contracted products of a customer. The size code may be NULL, so the key
-- ("Cust Acct", "Prod Code", "Size Code") is an index rather than a primary key.
CREATE TABLE IF NOT EXISTS AR_CPROD (
  "Cust Acct"            VARCHAR(8) NOT NULL,
  "Prod Code"            VARCHAR(8) NOT NULL,
  "Size Code"            VARCHAR(5),
  "Item Description"     VARCHAR(30),
  "Item Sub-Cat"         VARCHAR(8),
  "Last Sale"            DATE,
  "Last ## Ordered"      DOUBLE,
  "Current Price"        CURRENCY,
  "Print On Order Form?" VARCHAR(1),
  CorpMaxOrderQty        SMALLINT,
  CorpCurrentBudgetQty   SMALLINT,
  CorpLastBudgetQty      SMALLINT
);
CREATE INDEX IF NOT EXISTS AR_CPROD_Key ON AR_CPROD ("Cust Acct", "Prod Code", "Size Code");

-- Open receivables invoices.
CREATE TABLE IF NOT EXISTS AR_INCTL (
  "Cust Acct"    VARCHAR(8),
  "Invoice #"    VARCHAR(8) NOT NULL PRIMARY KEY,
  "Invoice Date" DATE,
  "Pmt Due Date" DATE,
  Terms          VARCHAR(20),
  "P.O. Number"  VARCHAR(20),
  Type           VARCHAR(2),
  "Order #"      VARCHAR(8),
  "Invc Amt"     CURRENCY,
  "Amt Due"      CURRENCY,
  Age            VARCHAR(1),
  Status         VARCHAR(10)
);
CREATE INDEX IF NOT EXISTS AR_INCTL_Cust ON AR_INCTL ("Cust Acct");

-- General-ledger account history. A customer's payments are the entries of
-- type 'PA' on the receivables major account whose sub-account is the customer.
CREATE TABLE IF NOT EXISTS GL_ACHST (
  "Entry #"     DOUBLE NOT NULL,
  Major         VARCHAR(6),
  Sub           VARCHAR(8),
  "Trans Type"  VARCHAR(2),
  "Trans Date"  DATE,
  Amount        CURRENCY,
  Description   VARCHAR(32)
);
CREATE INDEX IF NOT EXISTS GL_ACHST_Account ON GL_ACHST (Major, Sub, "Trans Type", "Entry #");

-- Delivery signatures, one per order. SignBlob holds SignPixels points of
-- three bytes each: x (0..143), y (0..125), and a code, 3 ending a stroke.
CREATE TABLE IF NOT EXISTS OB_SIGNS (
  OrderNum   VARCHAR(8) NOT NULL PRIMARY KEY,
  SignName   VARCHAR(30),
  SignDate   DATE,
  SignTime   VARCHAR(7),
  SignPixels SMALLINT,
  SignBlob   BLOB
);

-- Item master. The size code may be NULL.
CREATE TABLE IF NOT EXISTS IC_ITEMS (
  "Prod Code"                 VARCHAR(8) NOT NULL,
  "Size Code"                 VARCHAR(5),
  "Item Description"          VARCHAR(30),
  "Item Extended Description" VARCHAR(30),
  Supplier                    VARCHAR(8),
  "Supplier Part #"           VARCHAR(20),
  "Notes 1"                   VARCHAR(40),
  "Notes 2"                   VARCHAR(40),
  "Price List Notes"          MEMO,
  "Item Notes"                MEMO,
  "MSDS Reqd?"                VARCHAR(1),
  "MSDS Code"                 VARCHAR(8)
);
CREATE INDEX IF NOT EXISTS IC_ITEMS_Key ON IC_ITEMS ("Prod Code", "Size Code");
