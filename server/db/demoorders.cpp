// The demo's pending orders: a few recent orders per location in the order
// file, some held for the corporate account's approval ("Davu Hold", status
// code 'H'), some locked, some over the location's maximum order total.
#include "server/db/demomodel.h"
#include "server/db/sqlstatement.h"

#include <cmath>

namespace davu::server {

namespace {

// Pending order numbers start here and rise by one per order across all accounts, in the order
// accounts and locations are listed.
constexpr int kFirstOrder = 800001;

struct Status {
    const char* code;
    const char* text;
};

// A single unit draw picks the status at the cut points 0.35, 0.65 and 0.85: held, new, picking,
// and otherwise back order.
Status pickStatus(DemoRandom& random)
{
    const double r = random.unit();
    if (r < 0.35)
        return {"H", "Davu Hold"};
    if (r < 0.65)
        return {"N", "New Order"};
    if (r < 0.85)
        return {"P", "Picking"};
    return {"B", "Back Order"};
}

}  // namespace

void writeDemoOrders(sqlite3* db, std::vector<DemoAccount*>& accounts, const std::vector<bool>& large,
                     const std::vector<DemoItem>& catalog, const QDate& anchor)
{
    SqlStatement header(db,
                        R"(INSERT INTO OB_ORCTL ("Order #", "Cust Acct", Customer, "Date", "Target Ship",
                           "Planned Ship", "Date Shipped", Terms, "P.O. Number", "M/C Desc", "M/C Amt", "W/H Code",
                           OC, "Freight Rate", "Order Source", "Merch Total", "Taxable Sales", "Non-Taxable Sales",
                           "Sales Tax", "Ship/Handling", "Ppd Deposit", "Total Due", Salesman, "Sales Tax Rate",
                           Trx_Type, "Status Code", Status, "Locked?", Carrier)
                           VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?))",
                        "the pending order insert");
    SqlStatement shipTo(db, "INSERT INTO OB_ORCUS VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                        "the order ship-to insert");
    SqlStatement line(db,
                      R"(INSERT INTO OB_ORDET ("Order #", "Line #", "Line Type", "Prod Code", "Size Code",
                         Description, "## Ordered", "## Shipped", "## B/O", Quantity, Price, Amount, "Price Unit",
                         "Tax?", "Invc_Prnt_Line?", "Bid Order?") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?))",
                      "the order line insert");
    int number = kFirstOrder;
    for (size_t a = 0; a < accounts.size(); ++a) {
        DemoAccount& acc = *accounts[a];
        DemoRandom& r = acc.random;
        // Counts the account's held orders. Its first two orders are held whatever is drawn, and
        // the second is locked because held is 1 when it is made. An account with fewer than two
        // orders gets fewer.
        int held = 0;
        for (DemoLocation& loc : acc.locations) {
            int orders;
            // A large account gives a location an order only with chance 0.05. Other locations get
            // none, one or two.
            if (large[a])
                orders = r.chance(0.05) ? 1 : 0;
            else
                orders = r.chance(0.4) ? 0 : r.chance(0.67) ? 1 : 2;
            for (int o = 0; o < orders; ++o) {
                const QString order = QString::number(number++);
                // Every account gets two held orders first, the second one locked.
                Status status = held < 2 ? Status{"H", "Davu Hold"} : pickStatus(r);
                const bool locked = held == 1 || r.chance(0.12);
                // Drawn holds count too, so held keeps growing past two, but locked is then
                // decided only by its draw.
                if (QLatin1String(status.code) == QLatin1String("H"))
                    ++held;
                // A big order multiplies every line's quantity by 5 to 10. For example, 12 units
                // times 10 gives 120.
                const bool big = r.chance(0.2);
                const int lineCount = r.between(1, 8);
                qint64 taxable = 0, nonTaxable = 0;
                for (int n = 1; n <= lineCount; ++n) {
                    // Each line is one of the location's contracted products at its contract
                    // price.
                    const DemoContract& c = loc.contracts[size_t(r.range(0, qint64(loc.contracts.size()) - 1))];
                    const DemoItem& item = catalog[size_t(c.item)];
                    const int qty = r.between(1, 12) * (big ? r.between(5, 10) : 1);
                    const qint64 amount = qty * c.priceCents;
                    (item.taxable ? taxable : nonTaxable) += amount;
                    line.text(order).integer(n).text("I").text(item.prod).optText(item.size).text(item.description);
                    // Nothing is shipped or back-ordered yet, so ordered and quantity both equal
                    // qty.
                    line.real(qty).real(0).real(0).real(qty).real(double(c.priceCents) / 100.0).cents(amount);
                    line.text(item.priceUnit).text(item.taxable ? "Y" : "N").text(r.chance(0.1) ? "N" : "Y");
                    line.text(r.chance(0.1) ? "Y" : "N").run();
                }
                // The header totals are summed from the lines just written. Tax is the rate as a
                // percentage of the taxable part, rounded to cents, and shipping and deposit stay
                // zero.
                const qint64 merch = taxable + nonTaxable;
                const qint64 tax = std::llround(double(taxable) * loc.taxRate / 100.0);
                const qint64 total = merch + tax;
                // The order is 0 to 10 days old. Target and planned ship dates are drawn
                // separately, 1 to 5 and 1 to 7 days after it, so planned can come before target.
                const QDate date = anchor.addDays(-r.between(0, 10));
                header.text(order).text(loc.acct).text(loc.name).text(isoDate(date));
                header.text(isoDate(date.addDays(r.between(1, 5)))).text(isoDate(date.addDays(r.between(1, 7)))).null();
                header.text(loc.terms).text(QStringLiteral("PO-%1").arg(r.between(10000, 99999))).text("").cents(0);
                header.text("MAIN").text(r.chance(0.5) ? "Y" : "N").real(r.between(1, 12));
                header.text(r.pick({QStringLiteral("Phone"), QStringLiteral("Web"), QStringLiteral("EDI")}));
                header.cents(merch).cents(taxable).cents(nonTaxable).cents(tax).cents(0).cents(0).cents(total);
                header.text(loc.salesman).real(loc.taxRate).text("SO").text(status.code).text(status.text);
                header.text(locked ? "Y" : "N").text("Our Truck").run();

                // Writes the location's name and address twice, around the code MAIN, then its
                // contact and delivery route.
                shipTo.text(order).text(loc.acct).text(loc.name).text(loc.address1).text(loc.address2);
                shipTo.text(loc.city).text(loc.state).text(loc.zip).text("MAIN").text(loc.name);
                shipTo.text(loc.address1).text(loc.address2).text(loc.city).text(loc.state).text(loc.zip);
                shipTo.text(loc.contact).text(loc.deliveryRoute).run();
                // Sums each location's pending order totals for the account records, which are
                // written after the orders.
                loc.pendingOrders += total;
            }
        }
    }
}

}  // namespace davu::server
