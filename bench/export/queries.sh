# The SELECT texts of the large-account export with the account's codes written
# in, one statement per ';', for the benchmarks' baselines (sqlite3, psql).
#   export_queries LOGIN ACCT DEPT HISTDATE
export_queries() {
  local login=$1 acct=$2 dept=$3 histdate=$4
  q() { printf "'%s'" "${1//\'/\'\'}"; }
  local where
  where="Where CorpAcctCode = $(q "$acct")"
  [ -n "$dept" ] && where="$where and CorpDeptCode = $(q "$dept")"
  cat <<SQL
Select * From SY_Mastr;
Select * From AR_CORPS C Where C.CorpAcctLogin = '$login';
Select CorpAcctCode, CorpDeptCode, CACustCurrentBudgetDflt, CACustLastBudgetDflt, CACustMaxOrderDflt From AR_CORPS;
SELECT C."Cust Acct", C."Customer Name", City, State, Zip, CorpDeptCode, CorpCurrentBudget, CorpLastBudget, CorpMaxOrderTotal
FROM AR_CUSTS C $where;
SELECT T."Invoice #", T."Order Date", T."Invoice Date", T."P.O. Number", T."Order Source", T."Merch Total", T."Trx_Type",
  T."Cust Acct", T."Customer Name"
FROM OB_INHST T JOIN AR_CUSTS C ON T."Cust Acct" = C."Cust Acct" $where and T."Invoice Date" >= '$histdate';
SELECT P."Cust Acct", P."Prod Code", P."Size Code", P."Item Description", P."Last Sale", P."Last ## Ordered",
  P."Current Price", P.CorpMaxOrderQty, P.CorpCurrentBudgetQty, P.CorpLastBudgetQty
FROM AR_CPROD P JOIN AR_CUSTS C ON P."Cust Acct" = C."Cust Acct" $where and P."Print On Order Form?" = 'Y';
SELECT D."Invoice #", D."Prod Code", D."Size Code", D."## Shipped"
FROM OB_LNHST D Join OB_INHST H On D."Invoice #" = H."Invoice #" Join AR_CUSTS C On H."Cust Acct" = C."Cust Acct"
$where and (D."Line Type" = 'I' OR D."Line Type" = 'R') and H."Invoice Date" >= '$histdate';
SELECT T."Order #", T."Date", T."Customer", T."Target Ship", T."P.O. Number", T."Order Source", T."Merch Total",
  T."Trx_Type", T.Status, C."Cust Acct"
FROM OB_ORCTL T JOIN AR_CUSTS C ON T."Cust Acct" = C."Cust Acct" $where;
SQL
}
