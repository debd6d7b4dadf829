Select CorpAcctCode, CorpDeptCode, CACustCurrentBudgetDflt,
  CACustLastBudgetDflt, CACustMaxOrderDflt
From AR_CORPS
