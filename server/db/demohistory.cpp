// The demo's invoice history: invoices numbered in date order across all
// accounts, their lines (mostly the location's contracted products, a few
// items it has no contract for, the odd comment line), credit memos, delivery
// signatures, the invoices still open, and the monthly payments of the rest.
#include "server/db/demomodel.h"
#include "server/db/demosignature.h"
#include "server/db/sqlstatement.h"

#include <algorithm>
#include <cmath>

namespace davu::server {

namespace {

// Each large account gets this many invoices. Invoice numbers start at kFirstInvoice and rise by
// one per event, so numbering is shared by all accounts.
constexpr int kLargeInvoices = 250000;
constexpr int kFirstInvoice = 200001;
// For example, invoice 200001 gets order 500001. Delivery signatures are keyed by this order
// number, not by the invoice.
constexpr int kOrderOffset = 300000;  // an invoice's order number is its own plus this

// One invoice to write. The day is a Julian day number, and the account and location are indexes
// into accounts and that account's locations.
struct Event {
    qint64 day;
    int account;
    int location;
};

const char* const kHeaderSql =
    R"(INSERT INTO OB_INHST ("Invoice #", "Order Date", "Date Shipped", "Invoice Date", "Pmt Due Date",
       Terms, "Tax?", "P.O. Number", "M/C Desc", "M/C Amt", "W/H Code", "Order Source", "# Order Lines",
       "# Invc Lines", "Merch Total", "Taxable Sales", "Non-Taxable Sales", "Sales Tax", "Ship/Handling",
       "Ppd Deposit", "Total Due", Salesman, "Sales Tax Rate", "Freight Rate", "Posted?", Post_Period,
       Trx_Type, Trx_Source, CM_Apply_Invc, "Order #", "Cust Acct", "Customer Name", "Address 1",
       "Address 2", City, State, Zip, Contact, Telephone, Carrier, FOB, "Del Route", "Ship-To Code",
       "Ship Cust Name", "Ship Address 1", "Ship Address 2", "Ship City", "Ship State", "Ship Zip",
       "Ship Attention", FAX, "Tax Area")
       VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,
               ?,?,?))";

const char* const kLineSql =
    R"(INSERT INTO OB_LNHST ("Invoice #", "Line #", "Line Type", "Prod Code", "Size Code", Description,
       "## Ordered", "## Shipped", "## B/O", Quantity, Price, Amount, "Price Unit", "Tax?",
       "Invc_Prnt_Line?", "Bid Order?") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?))";

// Prepares the four inserts once so that every event in the loop reuses them. Values are bound by
// chained calls in the column order of each SQL text, then written by run().
struct Writers {
    explicit Writers(sqlite3* db)
        : header(db, kHeaderSql, "the invoice history insert"),
          line(db, kLineSql, "the invoice line insert"),
          signature(db, "INSERT INTO OB_SIGNS VALUES (?,?,?,?,?,?)", "the delivery signature insert"),
          open(db, "INSERT INTO AR_INCTL VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", "the open invoice insert")
    {}
    SqlStatement header;
    SqlStatement line;
    SqlStatement signature;
    SqlStatement open;
};

// Per location: invoice totals by month (for the payments) and the last invoice number.
struct LocationLedger {
    // Indexed by monthIndex. Only invoices that end up paid, not open ones, are added here, and
    // credit memos count with their negative totals.
    std::vector<qint64> monthTotals;
    // The location's latest non-credit invoice number. It stays empty until the first invoice, so
    // a location's first invoice can never be a credit memo.
    QString lastInvoice;
};

// Maps days since the invoice date to aging column 1 to 5, e.g. 30 gives 1, 31 gives 2, 60 gives
// 3, 90 gives 4 and 91 gives 5. The result is written as text and, less one, indexes
// DemoLocation::aging.
int ageBucket(qint64 days) { return days <= 30 ? 1 : days <= 45 ? 2 : days <= 60 ? 3 : days <= 90 ? 4 : 5; }

// Draws an hour from 7 to 17 and prints it on a 12-hour clock. Hour 13 with minute 5 gives
// "1:05PM", and hour 12 prints as 12 with PM.
QString signTime(DemoRandom& random)
{
    const int hour = random.between(7, 17);
    return QStringLiteral("%1:%2%3")
        .arg(hour > 12 ? hour - 12 : hour)
        .arg(random.between(0, 59), 2, 10, QLatin1Char('0'))
        .arg(hour >= 12 ? QStringLiteral("PM") : QStringLiteral("AM"));
}

}  // namespace

void writeDemoHistory(sqlite3* db, std::vector<DemoAccount*>& accounts, const std::vector<bool>& large,
                      const std::vector<DemoItem>& catalog, const QDate& anchor, const QString& arMajor)
{
    // Every event day is counted back from the anchor, so none is later than today.
    const qint64 today = anchor.toJulianDay();
    std::vector<Event> events;
    for (int a = 0; a < int(accounts.size()); ++a) {
        DemoAccount& acc = *accounts[size_t(a)];
        const int locations = int(acc.locations.size());
        // Puts one event today at the first location. The rest fall within the last 730 days and
        // go to the locations in turn through i % locations.
        if (large[size_t(a)]) {
            events.push_back({today, a, 0});
            for (int i = 1; i < kLargeInvoices; ++i)
                events.push_back({today - acc.random.between(0, 729), a, i % locations});
            continue;
        }
        for (int l = 0; l < locations; ++l) {
            // Each small-account location starts 710 to 730 days back and then buys every 12 to 40
            // days up to today. Only the first location also gets a forced invoice today.
            qint64 day = today - 730 + acc.random.between(0, 20);
            if (l == 0)
                events.push_back({today, a, l});  // something bought today keeps the figures alive
            for (; day <= today; day += acc.random.between(12, 40))
                events.push_back({day, a, l});
        }
    }
    // Puts events in date order so that invoice numbers rise with the date. Ties are broken by
    // account and then location. The sort is stable, so events equal on all three keys keep the
    // order they were made in, and the same seed gives the same numbering.
    std::stable_sort(events.begin(), events.end(), [](const Event& x, const Event& y) {
        return std::tie(x.day, x.account, x.location) < std::tie(y.day, y.account, y.location);
    });

    // Months are counted from 760 days before the anchor, earlier than any event day (at most 730
    // back), so monthIndex is never negative. The anchor falls about 25 months later, so months
    // comes to 25 or 26.
    const QDate firstMonth = anchor.addDays(-760);
    const auto monthIndex = [&](const QDate& d) {
        return (d.year() - firstMonth.year()) * 12 + d.month() - firstMonth.month();
    };
    const int months = monthIndex(anchor) + 1;
    std::vector<std::vector<LocationLedger>> ledgers(accounts.size());
    for (size_t a = 0; a < accounts.size(); ++a)
        ledgers[a].assign(accounts[a]->locations.size(), LocationLedger{std::vector<qint64>(size_t(months)), {}});

    Writers w(db);
    int number = kFirstInvoice;
    for (const Event& ev : events) {
        DemoAccount& acc = *accounts[size_t(ev.account)];
        DemoLocation& loc = acc.locations[size_t(ev.location)];
        LocationLedger& ledger = ledgers[size_t(ev.account)][size_t(ev.location)];
        // Every draw for this invoice comes from its own account's generator, consumed in the
        // sorted event order.
        DemoRandom& r = acc.random;
        const QDate date = QDate::fromJulianDay(ev.day);
        const QString invoice = QString::number(number);
        const QString order = QString::number(number + kOrderOffset);
        ++number;
        // A credit memo needs an earlier invoice of the same location to apply to. It gets one or
        // two negative lines and never gets shipping, a surcharge, a signature or an open entry.
        const bool credit = !ledger.lastInvoice.isEmpty() && r.chance(0.03);
        const int lineCount = credit ? r.between(1, 2) : large[size_t(ev.account)] ? r.between(5, 15) : r.between(1, 8);

        qint64 taxable = 0, nonTaxable = 0;
        int printed = 0;
        for (int n = 1; n <= lineCount; ++n) {
            w.line.text(invoice).integer(n);
            // Writes a comment line: no product or size, zero quantities and amount, and printed.
            // It counts toward the printed lines but adds nothing to the totals.
            if (!credit && r.chance(0.03)) {
                w.line.text("C").null().null().text("Deliver to the receiving dock");
                w.line.real(0).real(0).real(0).real(0).real(0).cents(0).null().text("N").text("Y").text("N");
                w.line.run();
                ++printed;
                continue;
            }
            DemoContract* contract = nullptr;
            int itemIndex;
            qint64 price;
            // Most lines take one of the location's contracted products at its contract price.
            // Otherwise, or when the location has no contracts, any catalogue item is taken at its
            // list price.
            if (r.chance(0.92) && !loc.contracts.empty()) {
                contract = &loc.contracts[size_t(r.range(0, qint64(loc.contracts.size()) - 1))];
                itemIndex = contract->item;
                price = contract->priceCents;
            } else {
                itemIndex = int(r.range(0, qint64(catalog.size()) - 1));
                price = catalog[size_t(itemIndex)].priceCents;
            }
            const DemoItem& item = catalog[size_t(itemIndex)];
            // Small accounts buy about what their budgets allow, so the demo shows
            // locations on both sides of their budgets.
            const bool big = large[size_t(ev.account)];
            // Usually a small quantity, sometimes a larger one. A large account buys 1 to 12 or 13
            // to 60 units, the others 1 to 4 or 5 to 16.
            int shipped = r.chance(0.9) ? r.between(1, big ? 12 : 4) : r.between(big ? 13 : 5, big ? 60 : 16);
            if (credit)
                shipped = -r.between(1, 4);
            // Back-ordered units are added to ordered and quantity but not to shipped, so they
            // never enter the amount.
            const int backOrdered = !credit && r.chance(0.05) ? r.between(1, 5) : 0;
            const bool print = credit || !r.chance(0.04);
            // Price in cents times shipped units, e.g. 3 at 1250 gives 3750. A credit's negative
            // quantity makes the amount negative, and it goes to taxable or non-taxable by the
            // item's flag.
            const qint64 amount = shipped * price;
            (item.taxable ? taxable : nonTaxable) += amount;
            printed += print ? 1 : 0;
            w.line.text(r.chance(0.06) ? "R" : "I").text(item.prod).optText(item.size).text(item.description);
            w.line.real(shipped + backOrdered).real(shipped).real(backOrdered).real(shipped + backOrdered);
            w.line.real(double(price) / 100.0).cents(amount).text(item.priceUnit).text(item.taxable ? "Y" : "N");
            w.line.text(print ? "Y" : "N").text("N");
            w.line.run();
            // Events run in date order, so a contract ends up holding its latest positive sale.
            // Credit returns leave it unchanged.
            if (contract && shipped > 0) {
                contract->lastSale = date;
                contract->lastQty = shipped;
            }
        }

        const qint64 merch = taxable + nonTaxable;
        // The tax rate is a percentage of the taxable part only, rounded to whole cents. For
        // example, 10000 cents at 7.25 gives 725.
        const qint64 tax = std::llround(double(taxable) * loc.taxRate / 100.0);
        const qint64 shipping = !credit && r.chance(0.2) ? 750 : 0;
        const qint64 surcharge = !credit && r.chance(0.1) ? 250 : 0;
        const qint64 total = merch + tax + shipping + surcharge;
        const QString po = r.chance(0.8) ? QStringLiteral("PO-%1").arg(r.between(10000, 99999)) : QString();
        const QString warehouse = r.chance(0.8) ? QStringLiteral("MAIN") : QStringLiteral("EAST");

        // The 52 values follow kHeaderSql's column list. The ship-to columns repeat the location's
        // own name and address.
        SqlStatement& h = w.header;
        // The order date is 0 to 3 days before the invoice date, which is also the ship date.
        // Payment falls due 30 days later.
        h.text(invoice).text(isoDate(date.addDays(-r.between(0, 3)))).text(isoDate(date)).text(isoDate(date));
        h.text(isoDate(date.addDays(30))).text(loc.terms).text("Y").text(po);
        h.text(surcharge ? "Fuel Surcharge" : "").cents(surcharge).text(warehouse);
        h.text(r.pick({QStringLiteral("Phone"), QStringLiteral("Web"), QStringLiteral("Fax"), QStringLiteral("EDI"),
                       QStringLiteral("Rep")}));
        h.integer(lineCount).integer(printed).cents(merch).cents(taxable).cents(nonTaxable).cents(tax);
        h.cents(shipping).cents(0).cents(total).text(loc.salesman).real(loc.taxRate).real(r.between(1, 12));
        h.text("Y").integer(date.month()).text(credit ? "CM" : "IN").text("OE");
        // CM_Apply_Invc names the location's last invoice for a credit memo and is empty for an
        // ordinary invoice.
        h.text(credit ? ledger.lastInvoice : QString()).text(order).text(loc.acct).text(loc.name);
        h.text(loc.address1).text(loc.address2).text(loc.city).text(loc.state).text(loc.zip).text(loc.contact);
        h.text(loc.telephone).text(r.chance(0.85) ? "Our Truck" : "Parcel Ground").text("Destination");
        h.text(loc.deliveryRoute).text("MAIN").text(loc.name).text(loc.address1).text(loc.address2).text(loc.city);
        h.text(loc.state).text(loc.zip).text(loc.contact).text(loc.fax).text(loc.state);
        h.run();

        // Days from the invoice to the anchor, clamped at zero.
        const qint64 age = ev.day <= today ? today - ev.day : 0;
        // Only invoices within the account's signatureDays can get a signature. The signer is
        // either the location contact or a generated person.
        if (!credit && age <= acc.signatureDays && r.chance(0.85)) {
            const QString signer = r.chance(0.5) ? loc.contact : DemoNames::person(r);
            const DemoSignature sig = drawDemoSignature(r, signer);
            w.signature.text(order).text(signer).text(isoDate(date)).text(signTime(r)).integer(sig.points);
            w.signature.blob(sig.blob).run();
        }

        // Most invoices of the last 60 days and a few from 61 to 150 days stay open. Every other
        // invoice counts as paid and goes into its month's total.
        const bool open = !credit && ((age <= 60 && r.chance(0.55)) || (age > 60 && age <= 150 && r.chance(0.06)));
        if (open) {
            // Sometimes only part is still due. A 10000-cent total with a draw of 40 leaves 4000
            // cents, and the integer division drops any fraction.
            const qint64 due = r.chance(0.25) ? total * r.between(20, 80) / 100 : total;
            const int bucket = ageBucket(age);
            const QDate dueDate = date.addDays(30);
            w.open.text(loc.acct).text(invoice).text(isoDate(date)).text(isoDate(dueDate)).text(loc.terms).text(po);
            w.open.text("IN").text(order).cents(total).cents(due).text(QString::number(bucket));
            // Past due once the 30-day due date is before the anchor, that is, when the invoice is
            // older than 30 days.
            w.open.text(dueDate < anchor ? "Past Due" : "Open").run();
            // Open amounts build the location's balance and its five aging figures.
            loc.balance += due;
            loc.aging[size_t(bucket - 1)] += due;
        } else {
            ledger.monthTotals[size_t(monthIndex(date))] += total;
        }
        // A credit memo never becomes the invoice that a later credit applies to.
        if (!credit)
            ledger.lastInvoice = invoice;
    }

    // Each month's invoices are paid in the next month, on a day of that month.
    SqlStatement pay(db, R"(INSERT INTO GL_ACHST ("Entry #", Major, Sub, "Trans Type", "Trans Date", Amount,
                            Description) VALUES (?,?,?,?,?,?,?))",
                     "the payment insert");
    // Entry numbers start at 100001, rise only for rows actually written, and are bound as reals.
    qint64 entry = 100001;
    for (size_t a = 0; a < accounts.size(); ++a) {
        DemoAccount& acc = *accounts[a];
        for (size_t l = 0; l < acc.locations.size(); ++l) {
            const std::vector<qint64>& totals = ledgers[a][l].monthTotals;
            // The last month is skipped because its payments would fall after the anchor. Months
            // whose totals net to zero or less, such as credits outweighing invoices, get no
            // payment.
            for (int m = 0; m + 1 < months; ++m) {
                if (totals[size_t(m)] <= 0)
                    continue;
                // Paid on day 10 to 25 of the month after month m. A date past the anchor is
                // dropped, although its random draw has already been taken.
                const QDate paid =
                    QDate(firstMonth.year(), firstMonth.month(), 1).addMonths(m + 1).addDays(acc.random.between(9, 24));
                if (paid > anchor)
                    continue;
                pay.real(double(entry++)).text(arMajor).text(acc.locations[l].acct).text("PA").text(isoDate(paid));
                pay.cents(totals[size_t(m)])
                    .text(QStringLiteral("Payment - Check #%1").arg(acc.random.between(1000, 99999)));
                pay.run();
            }
        }
    }
}

}  // namespace davu::server
