SELECT D."Invoice #", D."Prod Code", D."Size Code", D."## Shipped"
FROM OB_LNHST D Join OB_INHST H On D."Invoice #" = H."Invoice #"
   Join AR_CUSTS C On H."Cust Acct" = C."Cust Acct"
Where C.CorpAcctCode = 'HARB'
   and (D."Line Type" = 'I' OR D."Line Type" = 'R')
   and H."Invoice Date" >= :HistDate
