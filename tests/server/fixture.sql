-- The distributor Kestrel Supply with two corporate accounts. Harbor Health
-- (HARBORHQ) signs on for its surgical department only; Green Valley (GREENVAL)
-- for all its departments. ADMIN is a member of the distributor's staff.
INSERT INTO SY_Mastr (Comp_Name, Domain_Name, "System Locked?") VALUES ('Kestrel Supply', 'kestrel.example', 'N');
INSERT INTO AR_CORPS (CorpAcctLogin, CorpAcctName, CorpAcctCode, CorpDeptCode, CABudgetStartMonth, CACurrentBudget)
  VALUES ('HARBORHQ', 'Harbor Health', 'HARB', 'SURG', 1, 120000.0),
         ('GREENVAL', 'Green Valley Schools', 'GRNV', '', 7, 50000.0),
         ('NOPASS', 'Account without a password', 'NOPA', '', 1, 0);
INSERT INTO SY_USERS ("User Name", "Full Name") VALUES ('ADMIN', 'Distributor Administrator');
INSERT INTO AR_CUSTS ("Cust Acct", "Customer Name", CorpAcctCode, CorpDeptCode, CorpCurrentBudget, CorpLastBudget, CorpMaxOrderTotal)
  VALUES ('H100', 'Harbor Surgical Wing', 'HARB', 'SURG', 12000.5, 11000.0, 900.0),
         ('H200', 'Harbor Intensive Care', 'HARB', 'ICU', 8000.0, 7000.0, 500.0),
         ('G100', 'Green Valley High', 'GRNV', 'HIGH', 3000.25, 2500.0, 250.0);
INSERT INTO OB_ORCTL ("Order #", "Cust Acct", Customer, "Date", "Merch Total", "Status Code", Status, "Locked?")
  VALUES ('500001', 'H100', 'Harbor Surgical Wing', '2026-11-30', 412.5, 'H', 'Davu Hold', 'N'),
         ('500002', 'G100', 'Green Valley High', '2026-12-01', 99.99, 'H', 'Davu Hold', 'N');
INSERT INTO AR_CPROD ("Cust Acct", "Prod Code", "Size Code", "Item Description", CorpMaxOrderQty, CorpCurrentBudgetQty, CorpLastBudgetQty)
  VALUES ('H100', 'GLV100', NULL, 'Exam gloves', 10, 120, 100),
         ('G100', 'PAP200', 'CS', 'Copy paper', 5, 40, 30);
