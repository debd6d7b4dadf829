// What a corporate session may read, whatever SQL it sends: its own account's
// rows (and, for a login with a department, that department's), the shared
// reference tables, and nothing of the staff users, other mail addresses, the
// rest of the ledger or the schema. Staff sessions read everything.
#include "tests/server/harness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace davu;
using namespace davu::testing;

namespace {

// Checks which rows a signed-on session gets back from SQL, against one ZelmarcServer shared by
// the whole suite. CorporateReads signs on a corporate login, runs each case's SQL with its
// parameters, and compares the sorted first column or checks the refusal with saysRefused. A
// corporate session must get only its account's or department's rows from the account tables, all
// rows of the shared reference tables, and nothing of the staff tables. Schema names, SQLite's
// internal tables and the server's own objects must be refused outright.
// StaffSessionsReadEveryAccount shows a staff login seeing every row, and Functions checks which
// SQL functions any session may call.
class ConfinedReads : public ::testing::Test {
protected:
    // The server starts once for the whole suite. Every case here only reads, so sharing it keeps
    // each case's data unchanged.
    static void SetUpTestSuite() { server_ = new ZelmarcServer; }
    static void TearDownTestSuite()
    {
        // Setting the pointer back to null keeps anything from reaching the deleted server after
        // the suite.
        delete server_;
        server_ = nullptr;
    }
    static ZelmarcServer* server_;
};
ZelmarcServer* ConfinedReads::server_ = nullptr;

// The first column of every row, sorted; or the error text.
QStringList firstColumn(const QueryResult& r)
{
    QStringList out;
    for (const auto& row : r.rows)
        out << row[0].toText();
    // Sorting makes the check independent of the row order the server returns.
    out.sort();
    return out;
}

// One read case: the login and password to sign on with, the SQL and its named parameters, then
// either the expected rows or a refusal fragment.
struct ReadCase {
    const char* name;
    QString login, password;
    QString sql;
    proto::Params params;
    QStringList rows;  // first column, sorted; ignored when error is set
    QString error;     // part of the refusal text
};

// Combines the shared-server fixture with a parameter interface, so every case reuses server_.
class CorporateReads : public ConfinedReads, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(CorporateReads, SeeOnlyTheirOwnRows)
{
    const ReadCase& c = GetParam();
    // Each case signs on its own client to the shared server.
    auto client = signedOn(*server_, c.login, c.password);
    const QueryResult r = client->query(c.sql, c.params);
    // An empty error field means the case expects the read to succeed.
    if (c.error.isEmpty()) {
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(firstColumn(r), c.rows);
    } else {
        // If the read unexpectedly succeeds, the rows it returned are printed, joined by commas.
        EXPECT_FALSE(r.ok) << firstColumn(r).join(u',').toStdString();
        EXPECT_TRUE(saysRefused(r.error, c.error)) << r.error.toStdString();
    }
}

// These short names keep the case table readable: H and HP sign on kHarborLogin, and G and GP sign
// on kGreenLogin.
const QString H = kHarborLogin, HP = kHarborPassword, G = kGreenLogin, GP = kGreenPassword;
// Expected values must be listed already sorted, because firstColumn sorts the actual ones.
// rows({}) expects no rows at all.
QStringList rows(std::initializer_list<const char*> v)
{
    QStringList out;
    for (const char* s : v)
        out << QString::fromUtf8(s);
    return out;
}
// Builds a single named text parameter for a :Name placeholder in the SQL.
proto::Params param(const char* name, const char* value)
{
    return {{QString::fromLatin1(name), Value(QString::fromUtf8(value))}};
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CorporateReads,
    ::testing::Values(
        // Rows of the account's own department only (Harbor's ICU location H200 is not HARBORHQ's).
        ReadCase{"Locations", H, HP, QStringLiteral("SELECT \"Cust Acct\" FROM AR_CUSTS"), {}, rows({"H100"}), {}},
        ReadCase{"LocationsOfEveryDepartment",
                 G,
                 GP,
                 QStringLiteral("SELECT \"Cust Acct\" FROM AR_CUSTS"),
                 {},
                 rows({"G100"}),
                 {}},
        ReadCase{"LocationQueryOfTheClientNamingAnotherAccount",
                 H,
                 HP,
                 QStringLiteral("SELECT C.\"Cust Acct\", C.\"Customer Name\", City, State, Zip,\n   CorpDeptCode, "
                                "CorpCurrentBudget, CorpLastBudget, CorpMaxOrderTotal\n"
                                "FROM AR_CUSTS C\nWhere CorpAcctCode = 'GRNV'"),
                 {},
                 rows({}),
                 {}},
        ReadCase{"BillingRows", H, HP, QStringLiteral("SELECT \"Cust Acct\" FROM AR_CBILL"), {}, rows({"H100"}), {}},
        ReadCase{
            "CustomerRecordOfAnotherAccount",
            H,
            HP,
            QStringLiteral(
                "SELECT T.*, T2.\"Ecomm_PO_SendOrderConfirm\",\n  T2.\"Customer_WebSite_Address\", "
                "T2.\"Purchasing_Email_Address\",\n"
                "  T2.\"Invoice_Fax_Number\", T2.\"Invoice_Fax_Contact\"\nFROM AR_CUSTS T Left Outer Join AR_CBILL T2\n"
                "  On T.\"Cust Acct\" = T2.\"Cust Acct\"\nWHERE T.\"Cust Acct\" = :CustAcct"),
            param("CustAcct", "G100"),
            rows({}),
            {}},
        ReadCase{"Invoices", H, HP, QStringLiteral("SELECT \"Invoice #\" FROM OB_INHST"), {}, rows({"I1001"}), {}},
        ReadCase{"InvoiceLines", H, HP, QStringLiteral("SELECT \"Invoice #\" FROM OB_LNHST"), {}, rows({"I1001"}), {}},
        ReadCase{
            "InvoiceLinesOfAnotherAccountByNumber",
            H,
            HP,
            QStringLiteral(
                "SELECT T.\"Line #\" FROM OB_LNHST T\nWhere T.\"Invoice #\" = 'I2001' and T.\"Invc_Prnt_Line?\" = 'Y'"),
            {},
            rows({}),
            {}},
        ReadCase{
            "ContractedProducts", H, HP, QStringLiteral("SELECT \"Cust Acct\" FROM AR_CPROD"), {}, rows({"H100"}), {}},
        ReadCase{"PendingOrders",
                 H,
                 HP,
                 QStringLiteral("SELECT \"Order #\" FROM OB_ORCTL"),
                 {},
                 rows({"500001", "500003"}),
                 {}},
        ReadCase{"OrderViewOfAnotherAccount",
                 H,
                 HP,
                 QStringLiteral("SELECT T.\"Date\", C.\"Cust Acct\", C.\"Ship Cust Name\"\nFROM OB_ORCTL T JOIN "
                                "OB_ORCUS C ON T.\"Order #\" = C.\"Order #\"\n"
                                "WHERE T.\"Order #\" = :OrderNum"),
                 param("OrderNum", "500002"),
                 rows({}),
                 {}},
        ReadCase{"OrderShipTo", H, HP, QStringLiteral("SELECT \"Order #\" FROM OB_ORCUS"), {}, rows({"500001"}), {}},
        ReadCase{"OrderLines", H, HP, QStringLiteral("SELECT \"Order #\" FROM OB_ORDET"), {}, rows({"500001"}), {}},
        ReadCase{"OpenInvoices", H, HP, QStringLiteral("SELECT * From AR_INCTL"), {}, rows({"H100"}), {}},
        ReadCase{"PaymentsOnly",
                 H,
                 HP,
                 QStringLiteral("SELECT Description FROM GL_ACHST"),
                 {},
                 rows({"Payment Harbor surgical"}),
                 {}},
        ReadCase{
            "PaymentHistoryOfAnotherLocation",
            H,
            HP,
            QStringLiteral("SELECT T.\"Trans Date\", T.\"Entry #\", T.\"Amount\", T.\"Description\"\nFROM GL_ACHST T\n"
                           "WHERE T.\"Major\" = :ARMajor and T.\"Sub\" = :ARSub\nand T.\"Trans Type\" = 'PA'\nORDER BY "
                           "T.\"Entry #\""),
            {{QStringLiteral("ARMajor"), Value(QStringLiteral("1200"))},
             {QStringLiteral("ARSub"), Value(QStringLiteral("G100"))}},
            rows({}),
            {}},
        ReadCase{"DeliverySignatures", H, HP, QStringLiteral("Select *\nFrom OB_SIGNS"), {}, rows({"400001"}), {}},
        ReadCase{"OwnAccountRecord",
                 H,
                 HP,
                 QStringLiteral("Select *\nFrom AR_CORPS C\nWhere C.CorpAcctLogin =  :CorpAcct"),
                 param("CorpAcct", "HARBORHQ"),
                 rows({"HARBORHQ"}),
                 {}},
        ReadCase{"LocationDefaultsOfItsAccountOnly",
                 H,
                 HP,
                 QStringLiteral("Select CorpAcctCode, CorpDeptCode, CACustCurrentBudgetDflt,\n  CACustLastBudgetDflt, "
                                "CACustMaxOrderDflt\nFrom AR_CORPS"),
                 {},
                 rows({"HARB"}),
                 {}},
        ReadCase{"OwnMailAddressOnly",
                 H,
                 HP,
                 QStringLiteral("Select T.\"Mail Address\" From EM_USERS T"),
                 {},
                 rows({"harborhq@kestrel.example"}),
                 {}},
        ReadCase{
            "NoStaffUsers",
            H,
            HP,
            QStringLiteral("SELECT T.\"User Name\", T.\"Full Name\" FROM SY_USERS T WHERE T.\"User Name\" = :UserName"),
            param("UserName", "ADMIN"),
            rows({}),
            {}},
        ReadCase{"SharedSystemMaster",
                 H,
                 HP,
                 QStringLiteral("SELECT Comp_Name FROM SY_Mastr T"),
                 {},
                 rows({"Kestrel Supply"}),
                 {}},
        ReadCase{"SharedReceivablesOptions", H, HP, QStringLiteral("SELECT * FROM AR_OPTS"), {}, rows({"1200"}), {}},
        ReadCase{"SharedBillingOptions", H, HP, QStringLiteral("SELECT * FROM OB_CBOPT"), {}, rows({""}), {}},
        ReadCase{
            "SharedWarehouses", H, HP, QStringLiteral("SELECT T.\"W/H Code\" FROM IC_WHOUS T"), {}, rows({"MAIN"}), {}},
        ReadCase{"SharedItemMaster",
                 H,
                 HP,
                 QStringLiteral("SELECT T.\"Prod Code\" FROM IC_ITEMS T"),
                 {},
                 rows({"GLV100"}),
                 {}},
        ReadCase{"CommonTableExpressionOverAView",
                 H,
                 HP,
                 QStringLiteral("WITH X AS (SELECT \"Cust Acct\" FROM AR_CUSTS) SELECT * FROM X"),
                 {},
                 rows({"H100"}),
                 {}},
        ReadCase{
            "RecursiveCommonTableExpression",
            H,
            HP,
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) SELECT count(*) FROM n"),
            {},
            rows({"3"}),
            {}},
        ReadCase{"CountsOfOtherAccountsInvisible",
                 H,
                 HP,
                 QStringLiteral("SELECT count(*) FROM OB_INHST"),
                 {},
                 rows({"1"}),
                 {}},
        // Everything else is refused.
        ReadCase{"SchemaQualifiedTable",
                 H,
                 HP,
                 QStringLiteral("SELECT \"Cust Acct\" FROM main.AR_CUSTS"),
                 {},
                 {},
                 QStringLiteral("schema names")},
        ReadCase{"QuotedSchemaName",
                 H,
                 HP,
                 QStringLiteral("SELECT * FROM \"MAIN\".\"SY_USERS\""),
                 {},
                 {},
                 QStringLiteral("schema names")},
        ReadCase{"TempSchemaName",
                 H,
                 HP,
                 QStringLiteral("SELECT count(*) FROM [temp].AR_CUSTS"),
                 {},
                 {},
                 QStringLiteral("schema names")},
        ReadCase{"CommonTableExpressionNamedLikeATable",
                 H,
                 HP,
                 QStringLiteral("WITH AR_CUSTS AS (SELECT * FROM main.AR_CUSTS) SELECT \"Cust Acct\" FROM AR_CUSTS"),
                 {},
                 {},
                 QStringLiteral("schema names")},
        ReadCase{"SchemaTable",
                 H,
                 HP,
                 QStringLiteral("SELECT name FROM sqlite_master"),
                 {},
                 {},
                 QStringLiteral("not available")},
        ReadCase{"SchemaTableCounted",
                 H,
                 HP,
                 QStringLiteral("SELECT count(*) FROM sqlite_schema"),
                 {},
                 {},
                 QStringLiteral("not available")},
        ReadCase{"TemporarySchemaTable",
                 H,
                 HP,
                 QStringLiteral("SELECT count(*) FROM sqlite_temp_master"),
                 {},
                 {},
                 QStringLiteral("not available")},
        ReadCase{"PragmaTableFunction",
                 H,
                 HP,
                 QStringLiteral("SELECT count(*) FROM pragma_table_info('SY_USERS')"),
                 {},
                 {},
                 QStringLiteral("not available")},
        ReadCase{"PageStatistics",
                 H,
                 HP,
                 QStringLiteral("SELECT name, ncell FROM dbstat"),
                 {},
                 {},
                 QStringLiteral("not available")},
        ReadCase{"StatementList",
                 H,
                 HP,
                 QStringLiteral("SELECT sql FROM sqlite_stmt"),
                 {},
                 {},
                 QStringLiteral("not available")},
        ReadCase{"ServerObjects",
                 H,
                 HP,
                 QStringLiteral("SELECT * FROM davu_n_corps"),
                 {},
                 {},
                 QStringLiteral("belong to the server")},
        ReadCase{"ExistsOnAStaffTable",
                 H,
                 HP,
                 QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM SY_USERS)"),
                 {},
                 rows({}),
                 {}},
        ReadCase{"OtherDepartmentsInvoicesByJoin",
                 H,
                 HP,
                 QStringLiteral("SELECT T.\"Invoice #\" FROM OB_INHST T JOIN AR_CUSTS C ON T.\"Cust Acct\" = C.\"Cust "
                                "Acct\" Where CorpAcctCode = 'HARB'"),
                 {},
                 rows({"I1001"}),
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A staff sign-on, made with the extra "zsql" argument, reads rows that corporate sessions never
// get.
TEST_F(ConfinedReads, StaffSessionsReadEveryAccount)
{
    auto c = signedOn(*server_, kStaffLogin, kStaffPassword, QStringLiteral("zsql"));
    const QueryResult custs = c->query(QStringLiteral("SELECT \"Cust Acct\" FROM AR_CUSTS"));
    ASSERT_TRUE(custs.ok) << custs.error.toStdString();
    // H200 of another department is here too, so staff reads are not limited by account or
    // department.
    EXPECT_EQ(firstColumn(custs), rows({"G100", "H100", "H200"}));
    const QueryResult users = c->query(QStringLiteral("SELECT \"User Name\" FROM SY_USERS"));
    ASSERT_TRUE(users.ok) << users.error.toStdString();
    // The staff user table that corporate sessions cannot see returns its ADMIN row.
    EXPECT_EQ(firstColumn(users), rows({"ADMIN"}));
}

struct FunctionCase {
    const char* name;
    QString sql;
    bool allowed;
};

class Functions : public ConfinedReads, public ::testing::WithParamInterface<FunctionCase> {};

// Each case runs under a corporate and then a staff session and must give the same outcome in
// both, so the function rules do not depend on the login.
TEST_P(Functions, OnlyTheListedOnesMayBeCalled)
{
    for (const QString& who : {kHarborLogin, kStaffLogin}) {
        // Each pass signs on afresh, and the staff login takes the "zsql" argument as in
        // StaffSessionsReadEveryAccount.
        auto c = who == kStaffLogin ? signedOn(*server_, kStaffLogin, kStaffPassword, QStringLiteral("zsql"))
                                    : signedOn(*server_, kHarborLogin, kHarborPassword);
        const QueryResult r = c->query(GetParam().sql);
        // The message names the login, so a failure shows which session went against the expected
        // outcome.
        EXPECT_EQ(r.ok, GetParam().allowed) << who.toStdString() << ": " << r.error.toStdString();
    }
}

// Aggregates, text and date functions and printf are allowed. Refused for every session are
// fts3_tokenizer, zeroblob, randomblob, load_extension, sqlite_version and json_array, and VACUUM
// with or without INTO.
INSTANTIATE_TEST_SUITE_P(
    Sql, Functions,
    ::testing::Values(
        FunctionCase{"Aggregates", QStringLiteral("SELECT count(*), sum(1), max(1), total(2) FROM SY_Mastr"), true},
        FunctionCase{
            "TextAndDates",
            QStringLiteral(
                "SELECT upper(trim(' a ')), substr('abc', 2), date('2026-01-01', '+1 day'), printf('%.2f', 1.5)"),
            true},
        FunctionCase{"TokenizerPointer", QStringLiteral("SELECT hex(fts3_tokenizer('simple'))"), false},
        FunctionCase{"ZeroBlob", QStringLiteral("SELECT zeroblob(1000)"), false},
        FunctionCase{"RandomBlob", QStringLiteral("SELECT randomblob(16)"), false},
        FunctionCase{"LoadExtension", QStringLiteral("SELECT load_extension('libc.so.6')"), false},
        FunctionCase{"LibraryVersion", QStringLiteral("SELECT sqlite_version()"), false},
        FunctionCase{"Json", QStringLiteral("SELECT json_array(1, 2)"), false},
        FunctionCase{"Vacuum", QStringLiteral("VACUUM"), false},
        FunctionCase{"VacuumInto", QStringLiteral("VACUUM INTO '/tmp/davu-vacuum-copy.db'"), false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
