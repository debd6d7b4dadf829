UPDATE "AR_CUSTS" SET "CorpCurrentBudget" = :p1, "CorpMaxOrderTotal" = :p2 WHERE "Cust Acct" = :k1
