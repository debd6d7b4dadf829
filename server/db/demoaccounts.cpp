// The demo's corporate accounts: their locations (receivables customers with
// budgets, some left to the account's defaults), billing extras and contracted
// products, and the account records themselves.
#include "server/db/demomodel.h"
#include "server/db/sqlstatement.h"

#include <algorithm>
#include <cmath>

namespace davu::server {

namespace {

// One kind of location within an account: its department code, how many to make (a draw from
// minCount to maxCount) and the name patterns to pick from.
struct LocationGroup {
    QString dept;
    int minCount;
    int maxCount;
    std::vector<QString> patterns;  // %1 city, %2 school name, %3 number
};

// School names that stand in for %2 in the district's patterns.
const std::vector<QString> kSchools{"Lincoln",   "Jefferson", "Oakwood",   "Maplewood", "Cedar Ridge",
                                    "Hillcrest", "Lakeview",  "Riverside", "Sunnyside", "Pinecrest",
                                    "Westfield", "Brookside", "Fairmont",  "Highland"};

// The Large kind always yields 2000 locations (700, 650 and 650), the other kinds a random number
// per group; the maintenance group has an empty department code.
std::vector<LocationGroup> groupsFor(DemoAccountKind kind)
{
    switch (kind) {
    case DemoAccountKind::Department:
        return {{"SURG", 20, 45, {"Harbor Surgical - %1"}}, {"ICU", 5, 15, {"Harbor ICU - %1"}}};
    case DemoAccountKind::AllDepartments:
        return {{"ELEM", 8, 20, {"%2 Elementary"}},
                {"MIDDLE", 4, 12, {"%2 Middle School"}},
                {"HIGH", 4, 12, {"%2 High School"}},
                {"ADMIN", 2, 6, {"District Office - %1", "Transportation - %1"}},
                {"", 2, 3, {"Maintenance Depot - %1"}}};
    case DemoAccountKind::JulyYear:
        return {{"INN", 12, 35, {"Meridian Inn %1"}}, {"SUITES", 8, 25, {"Meridian Suites %1"}}};
    case DemoAccountKind::Large:
        return {{"EAST", 700, 700, {"Cobalt Site %1 #%3"}},
                {"WEST", 650, 650, {"Cobalt Site %1 #%3"}},
                {"CENTER", 650, 650, {"Cobalt Site %1 #%3"}}};
    }
    return {};
}

// A budget the location sets for itself, zero, or never set.
std::optional<qint64> ownAmount(DemoRandom& random, double zero, double unset, int lo, int hi, int step)
{
    // One draw decides the case: below zero gives 0, below zero plus unset gives no value, and the
    // rest gives an amount.
    const double r = random.unit();
    if (r < zero)
        return 0;
    if (r < zero + unset)
        return std::nullopt;
    // The amount is a multiple of step in whole units, stored as cents; lo 6000, hi 60000 and step
    // 500 draw the multiplier from between(12, 120), so 12 gives 6000 units, 600000 cents.
    return qint64(random.between(lo / step, hi / step)) * step * 100;
}

// Gives the location count contracts on distinct catalog rows; count must not exceed the catalog's
// size, or the loop never ends.
void addContracts(DemoLocation& location, DemoRandom& random, const std::vector<DemoItem>& catalog, int count)
{
    std::vector<int> chosen;
    // Rejection sampling: a repeated index is drawn again rather than kept.
    while (int(chosen.size()) < count) {
        const int item = int(random.range(0, qint64(catalog.size()) - 1));
        if (std::find(chosen.begin(), chosen.end(), item) == chosen.end())
            chosen.push_back(item);
    }
    for (int item : chosen) {
        DemoContract c;
        c.item = item;
        // The contract price is 85 to 100 percent of the list price, with integer division
        // rounding it down to a whole cent.
        c.priceCents = catalog[size_t(item)].priceCents * random.between(85, 100) / 100;
        c.printOnOrderForm = !random.chance(0.1);
        const double r = random.unit();
        // Half the contracts get 0, most of the rest a quantity from 5 to 120, and the remaining 5
        // percent the value -3.
        c.maxQty = r < 0.5 ? 0 : (r < 0.95 ? random.between(5, 120) : -3);
        c.currentBudgetQty = random.chance(0.4) ? 0 : random.between(12, 600);
        c.lastBudgetQty = random.chance(0.4) ? 0 : random.between(12, 600);
        location.contracts.push_back(c);
    }
}

}  // namespace

// Fills the account's locations from its own random stream; the order of the draws fixes every
// value, so adding, removing or reordering a draw changes all later locations of that account.
void planDemoAccount(DemoAccount& account, DemoAccountKind kind, const std::vector<DemoItem>& catalog)
{
    DemoRandom& random = account.random;
    const bool large = kind == DemoAccountKind::Large;
    // serial runs across all groups, so the account numbers stay unique within the account.
    int serial = 0;
    for (const LocationGroup& group : groupsFor(kind)) {
        const int count = random.between(group.minCount, group.maxCount);
        for (int i = 0; i < count; ++i) {
            ++serial;
            const DemoNames::Place& place = random.pick(DemoNames::places());
            DemoLocation loc;
            // The prefix and a five-digit serial padded with zeros: prefix HAR and serial 7 give
            // HAR00007.
            loc.acct = QStringLiteral("%1%2").arg(account.prefix).arg(serial, 5, 10, QLatin1Char('0'));
            QString name = random.pick(group.patterns);
            // The placeholders are replaced as literal text rather than through arg, so a pattern
            // may leave any of them out.
            name.replace(QLatin1String("%1"), QString::fromLatin1(place.city));
            name.replace(QLatin1String("%2"), random.pick(kSchools));
            name.replace(QLatin1String("%3"), QString::number(serial));
            // The full name has placeholders filled before it is passed through fit with 30.
            loc.name = fit(name, 30);
            loc.address1 = QStringLiteral("%1 %2").arg(random.between(10, 9899)).arg(random.pick(DemoNames::streets()));
            if (random.chance(0.3))
                loc.address2 = random.pick({QStringLiteral("Suite 100"), QStringLiteral("Receiving Dock"),
                                            QStringLiteral("Building 2"), QStringLiteral("Attn: Purchasing")});
            loc.city = QString::fromLatin1(place.city);
            loc.state = QString::fromLatin1(place.state);
            // The place's three-digit zip prefix plus two padded digits, so "627" and 5 give
            // 62705.
            loc.zip = QStringLiteral("%1%2")
                          .arg(QLatin1String(place.zip))
                          .arg(random.between(1, 99), 2, 10, QLatin1Char('0'));
            loc.contact = DemoNames::person(random);
            loc.telephone = DemoNames::telephone(random);
            if (random.chance(0.7))
                loc.fax = DemoNames::telephone(random);
            loc.dept = group.dept;
            loc.salesman = random.pick(
                {QStringLiteral("S101"), QStringLiteral("S102"), QStringLiteral("S205"), QStringLiteral("S310")});
            loc.terms = random.chance(0.8) ? QStringLiteral("Net 30") : QStringLiteral("2% 10 Net 30");
            loc.deliveryRoute = QStringLiteral("R%1").arg(random.between(1, 40), 2, 10, QLatin1Char('0'));
            // A tax rate from 4.00 to 8.75 in hundredths of a percent.
            loc.taxRate = random.between(400, 875) / 100.0;
            // The location's own budgets: 30 percent zero, 10 percent unset, otherwise 6000 to
            // 60000 units in steps of 500.
            loc.currentBudget = ownAmount(random, 0.3, 0.1, 6000, 60000, 500);
            loc.lastBudget = ownAmount(random, 0.3, 0.1, 6000, 60000, 500);
            // The order cap is zero more often, 45 percent, and runs from 500 to 5000 units in
            // steps of 50.
            loc.maxOrderTotal = ownAmount(random, 0.45, 0.1, 500, 5000, 50);
            // The credit limit is 5 to 50 thousand units, held in cents.
            loc.creditLimit = qint64(random.between(5, 50)) * 1000 * 100;
            loc.hasBillingRow = random.chance(0.75);
            // The billing row carries the fax only when the location has a fax at all.
            loc.billingFax = !loc.fax.isEmpty() && random.chance(0.5);
            loc.sendConfirm = random.chance(0.3);
            // Each location of the large account gets exactly 20 contracts; the other kinds get 8
            // to 25.
            addContracts(loc, random, catalog, large ? 20 : random.between(8, 25));
            account.locations.push_back(loc);
        }
    }
    // The last year's budget of the account, as a percentage of its current budget, applied in
    // writeDemoAccount.
    account.lastBudgetPercent = random.between(88, 104);
    // Two locations of one name: lists must keep them apart by account.
    if (kind == DemoAccountKind::AllDepartments && account.locations.size() > 6)
        account.locations[6].name = account.locations[2].name;
}

void writeDemoAccount(sqlite3* db, const DemoAccount& account, const std::vector<DemoItem>& catalog,
                      const QDate& anchor)
{
    // The three statements are prepared once and run once per row; every run consumes the values
    // bound before it, in column order.
    SqlStatement cust(db,
                      R"(INSERT INTO AR_CUSTS ("Cust Acct", "Customer Name", "Address 1", "Address 2", City,
                         State, Zip, Contact, Telephone, Salesman, Terms, FAX, "Credit Limit", "Cur Balance",
                         Age_Bal_1, Age_Bal_2, Age_Bal_3, Age_Bal_4, Age_Bal_5, "Pending Orders",
                         "Pending Balance", CorpAcctCode, CorpDeptCode, CorpCurrentBudget, CorpLastBudget,
                         CorpMaxOrderTotal) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?))",
                      "the customer insert");
    SqlStatement bill(db,
                      R"(INSERT INTO AR_CBILL ("Cust Acct", "Ecomm_PO_SendOrderConfirm",
                         "Customer_WebSite_Address", "Purchasing_Email_Address", "Invoice_Fax_Number",
                         "Invoice_Fax_Contact") VALUES (?,?,?,?,?,?))",
                      "the customer billing insert");
    SqlStatement prod(db,
                      R"(INSERT INTO AR_CPROD ("Cust Acct", "Prod Code", "Size Code", "Item Description",
                         "Item Sub-Cat", "Last Sale", "Last ## Ordered", "Current Price", "Print On Order Form?",
                         CorpMaxOrderQty, CorpCurrentBudgetQty, CorpLastBudgetQty)
                         VALUES (?,?,?,?,?,?,?,?,?,?,?,?))",
                      "the contracted product insert");
    // An unset budget is bound as NULL, so the table keeps unset apart from zero.
    const auto money = [](SqlStatement& s, const std::optional<qint64>& v) -> SqlStatement& {
        return v ? s.cents(*v) : s.null();
    };
    // The sum of the current budgets that the account itself sees, in cents.
    qint64 visibleCurrent = 0;
    for (const DemoLocation& loc : account.locations) {
        cust.text(loc.acct).text(loc.name).text(loc.address1).text(loc.address2).text(loc.city).text(loc.state);
        cust.text(loc.zip).text(loc.contact).text(loc.telephone).text(loc.salesman).text(loc.terms).text(loc.fax);
        cust.cents(loc.creditLimit).cents(loc.balance);
        // The aging amounts fill Age_Bal_1 to Age_Bal_5, so the statement needs exactly five of
        // them.
        for (qint64 a : loc.aging)
            cust.cents(a);
        // The pending balance is derived, not stored on the location: the balance plus the pending
        // orders.
        cust.cents(loc.pendingOrders).cents(loc.balance + loc.pendingOrders).text(account.code).text(loc.dept);
        money(cust, loc.currentBudget);
        money(cust, loc.lastBudget);
        money(cust, loc.maxOrderTotal);
        cust.run();
        // Only locations of the account's department count, or all of them when the account has
        // none; a location with no budget of its own, zero or unset, counts the account's default
        // instead.
        if (account.dept.isEmpty() || account.dept == loc.dept)
            visibleCurrent += loc.currentBudget.value_or(0) > 0 ? *loc.currentBudget : account.defaultCurrent;

        if (loc.hasBillingRow) {
            const bool faxOwn = loc.billingFax;
            // The third column, the web site address, is always empty.
            bill.text(loc.acct).text(loc.sendConfirm ? "Y" : "N").text("");
            bill.text(QStringLiteral("purchasing.%1@customers.example").arg(loc.acct.toLower()));
            // Without its own billing fax the row gets empty text for both the fax and its
            // contact.
            bill.text(faxOwn ? loc.fax : QString()).text(faxOwn ? loc.contact : QString());
            bill.run();
        }

        for (const DemoContract& c : loc.contracts) {
            const DemoItem& item = catalog[size_t(c.item)];
            prod.text(loc.acct).text(item.prod).optText(item.size).text(item.description).text(item.subCategory);
            // A contract with a last sale gets its date and quantity; otherwise both columns are
            // NULL.
            if (c.lastSale.isValid())
                prod.text(isoDate(c.lastSale)).real(c.lastQty);
            else
                prod.null().null();
            prod.cents(c.priceCents).text(c.printOnOrderForm ? "Y" : "N");
            prod.integer(c.maxQty).integer(c.currentBudgetQty).integer(c.lastBudgetQty);
            prod.run();
        }
    }

    // The account's own budgets: its locations' effective budgets, rounded up to whole thousands.
    const qint64 thousand = 1000 * 100;
    // Rounds up to whole thousands in cents: 2,345,600 gives (2,345,600 + 99,999) / 100,000 = 24,
    // so 2,400,000.
    const qint64 current = (visibleCurrent + thousand - 1) / thousand * thousand;
    // The last budget is rounded down instead: 2,400,000 at 96 percent is 2,304,000, which becomes
    // 2,300,000.
    const qint64 last = current * account.lastBudgetPercent / 100 / thousand * thousand;
    // The statement names no columns, so the binds below must follow the column order of AR_CORPS,
    // 34 of them.
    SqlStatement corp(db,
                      R"(INSERT INTO AR_CORPS VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,
                         ?,?,?,?,?,?))",
                      "the corporate account insert");
    corp.text(account.login).text(account.password).text(account.name).text(account.type).text(account.code);
    corp.text(account.dept).integer(account.startMonth).cents(current).cents(last).real(0.0);
    corp.cents(account.defaultCurrent).cents(account.defaultLast).cents(account.defaultMaxOrder);
    corp.integer(account.historyDays);
    for (const char* flag : {"N", "Y", "N", "N", "N", "N"})
        corp.text(flag);
    // The date range runs from 400 days before the anchor to the day before it.
    corp.text(isoDate(anchor.addDays(-400))).text(isoDate(anchor.addDays(-1))).integer(57).integer(0);
    for (const char* flag : {"N", "Y", "Y", "Y", "Y", "N", "N"})
        corp.text(flag);
    corp.text(account.alertAddress).text("N").text("service@bluestone-supply.example");
    corp.run();
}

}  // namespace davu::server
