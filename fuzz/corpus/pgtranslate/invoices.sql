SELECT T."Invoice #", T."Order Date", T."Invoice Date", T."P.O. Number",
  T."Order Source", T."Merch Total", T."Trx_Type", T."Cust Acct",
  T."Customer Name"
FROM OB_INHST T JOIN AR_CUSTS C ON T."Cust Acct" = C."Cust Acct"
Where C.CorpAcctCode = 'O''NEIL'
   and T."Invoice Date" >= :HistDate
