-- The distributor Kestrel Supply with two corporate accounts. Harbor Health
-- (HARBORHQ) signs on for its surgical department only; Green Valley (GREENVAL)
-- for all its departments. ADMIN is a member of the distributor's staff.
INSERT INTO SY_Mastr (Comp_Name, Domain_Name, "System Locked?") VALUES ('Kestrel Supply', 'kestrel.example', 'N');
INSERT INTO AR_CORPS (CorpAcctLogin, CorpAcctName, CorpAcctCode, CorpDeptCode, CABudgetStartMonth, CACurrentBudget)
  VALUES ('HARBORHQ', 'Harbor Health', 'HARB', 'SURG', 1, 120000.0),
         ('GREENVAL', 'Green Valley Schools', 'GRNV', '', 7, 50000.0),
         ('NOPASS', 'Account without a password', 'NOPA', '', 1, 0);
INSERT INTO SY_USERS ("User Name", "Full Name") VALUES ('ADMIN', 'Distributor Admin');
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
-- Receivables and order history of both accounts, so that a session's reads
-- can be told apart by account and department. Harbor's ICU (H200) is the
-- department that HARBORHQ does not sign on for.
INSERT INTO AR_OPTS ("A/R Major", "Statement Comments 1") VALUES ('1200', 'Thank you for your business');
INSERT INTO OB_CBOPT (All_Invc_Comment_1) VALUES ('Net 30');
INSERT INTO IC_WHOUS ("W/H Code", "W/H Description") VALUES ('MAIN', 'Main warehouse');
INSERT INTO IC_ITEMS ("Prod Code", "Size Code", "Item Description") VALUES ('GLV100', NULL, 'Exam gloves');
INSERT INTO EM_USERS ("Mail ID", "Mail Address")
  VALUES ('HARBORHQ', 'harborhq@kestrel.example'), ('ADMIN', 'admin@kestrel.example');
INSERT INTO AR_CBILL ("Cust Acct", "Invoice_Fax_Number") VALUES ('H100', '555-0101'), ('H200', '555-0102'), ('G100', '555-0201');
INSERT INTO OB_INHST ("Invoice #", "Order #", "Cust Acct", "Customer Name", "Invoice Date", "Merch Total")
  VALUES ('I1001', '400001', 'H100', 'Harbor Surgical Wing', '2026-11-02', 120.0),
         ('I1002', '400002', 'H200', 'Harbor Intensive Care', '2026-11-03', 80.0),
         ('I2001', '400003', 'G100', 'Green Valley High', '2026-11-04', 60.0);
INSERT INTO OB_LNHST ("Invoice #", "Line #", "Line Type", "Prod Code", "Invc_Prnt_Line?")
  VALUES ('I1001', 1, 'I', 'GLV100', 'Y'), ('I1002', 1, 'I', 'GLV100', 'Y'), ('I2001', 1, 'I', 'PAP200', 'Y');
INSERT INTO AR_INCTL ("Cust Acct", "Invoice #", "Amt Due") VALUES ('H100', 'I1001', 120.0), ('H200', 'I1002', 80.0), ('G100', 'I2001', 60.0);
INSERT INTO GL_ACHST ("Entry #", Major, Sub, "Trans Type", Amount, Description)
  VALUES (1, '1200', 'H100', 'PA', -100.0, 'Payment Harbor surgical'),
         (2, '1200', 'H200', 'PA', -50.0, 'Payment Harbor ICU'),
         (3, '1200', 'G100', 'PA', -40.0, 'Payment Green Valley'),
         (4, '1200', 'H100', 'SA', 120.0, 'Sale Harbor surgical'),
         (5, '4000', 'H100', 'PA', -1.0, 'Another ledger account');
INSERT INTO OB_ORCUS ("Order #", "Cust Acct", "Ship Cust Name")
  VALUES ('500001', 'H100', 'Harbor Surgical Wing'), ('500002', 'G100', 'Green Valley High');
INSERT INTO OB_ORDET ("Order #", "Line #", "Prod Code", "Invc_Prnt_Line?")
  VALUES ('500001', 1, 'GLV100', 'Y'), ('500002', 1, 'PAP200', 'Y');
INSERT INTO OB_SIGNS (OrderNum, SignName) VALUES ('400001', 'H. Surgeon'), ('400002', 'I. Nurse'), ('400003', 'G. Teacher');
INSERT INTO OB_ORCTL ("Order #", "Cust Acct", Customer, "Date", "Status Code", Status, "Locked?")
  VALUES ('500003', 'H100', 'Harbor Surgical Wing', '2026-12-02', 'H', 'Davu Hold', 'Y'),
         ('500004', 'H200', 'Harbor Intensive Care', '2026-12-02', 'H', 'Davu Hold', 'N');
