SELECT C."Cust Acct", C."Customer Name", City, State, Zip,
   CorpDeptCode, CorpCurrentBudget, CorpLastBudget, CorpMaxOrderTotal
FROM AR_CUSTS C
Where CorpAcctCode = 'HARB' and CorpDeptCode = 'SURG'
