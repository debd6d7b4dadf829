SELECT [Cust Acct], `Prod Code`, x'0aff', 1.5e3, ?1, @a, $b FROM AR_CPROD WHERE "Size Code" IS NULL;
