/*
 * Builds, for one product and size, a table with one row per location, and turns it into the text
 * of a non-compliance mail. GetProdCompInfo copies the matching product rows into dbProdComp and
 * appends a zero-filled row for each location that has none. BuildNonComplianceList then walks
 * that table and adds each location's city and state. Each pass runs under LinksOff and AllRows
 * guards, so the scanned tables get their filter and current row back afterwards. The remaining
 * functions turn days, dates and quantities into filter and mail text.
 */
#include "corp/compliance.h"

#include "core/text.h"
#include "corp/corptables.h"
#include "corp/tableguards.h"
#include "data/windowport.h"
#include "dataset/helpers.h"

#include <QSet>
#include <cmath>

namespace davu {

using corp::LinksOff;

namespace {

const QString kCrlf = QStringLiteral("\r\n");

// Shows every row of a table for the lifetime of the guard, then puts back its
// filter text, filtering state and current row (found again by its key fields,
// or by position when it had none).
class AllRows {
public:
    AllRows(Table& t, QString keyFields) : t_(t), keys_(std::move(keyFields))
    {
        filter_ = t_.filter();
        filtered_ = t_.filtered();
        row_ = t_.currentRow();
        // Keys are read only when the current row is a visible row. An empty table or an
        // out-of-range row leaves key_ empty, and the destructor then falls back to the saved
        // position.
        if (row_ >= 0 && row_ < t_.visibleCount())
            for (const QString& k : keys_.split(QLatin1Char(';')))
                key_.push_back(t_.value(k));
        t_.setFiltered(false);
        t_.setFilter(QString());
    }
    ~AllRows()
    {
        // A destructor must not throw, and this one can run while another exception is already
        // unwinding, so errors stop here.
        try {
            t_.setFilter(filter_);
            t_.setFiltered(filtered_);
            if (key_.empty() || !t_.locate(keys_, key_))
                t_.setCurrentRow(std::min(row_, t_.visibleCount()));
        } catch (const Error&) {
            // The filter was in force when we came; it compiles again.
        }
    }
    AllRows(const AllRows&) = delete;
    AllRows& operator=(const AllRows&) = delete;

private:
    Table& t_;
    QString keys_;
    QString filter_;
    bool filtered_ = false;
    int row_ = -1;
    std::vector<Value> key_;
};

// Shows the text when constructed and clears it when destroyed, so the panel is emptied even if
// the download throws. With a null port nothing is shown.
class Progress {
public:
    Progress(WindowPort* port, const QString& text) : port_(port) { show(text); }
    ~Progress() { show({}); }

private:
    void show(const QString& text)
    {
        if (!port_)
            return;
        port_->setStatusPanel(1, text);
        // Repaints at once so the text is visible during the synchronous work that follows.
        port_->repaintNow();
    }
    WindowPort* port_;
};

// Joins the parts with the 0x1f character so that different triples give different keys:
// ("A","BC","") and ("AB","C","") stay distinct.
QString key(const QString& a, const QString& b, const QString& c) { return a + QChar(0x1f) + b + QChar(0x1f) + c; }

}  // namespace

QString productRowsFilter(const QString& productCode, const QString& sizeCode)
{
    // With product X1 and an empty size, the filter is ProductCode = 'X1' and SizeCode is Null. An
    // empty size therefore selects the rows whose size is null.
    const QString product = QStringLiteral("ProductCode = ") + QuoteSqlText(productCode);
    if (sizeCode.isEmpty())
        return product + QStringLiteral(" and SizeCode is Null");
    return product + QStringLiteral(" and SizeCode = ") + QuoteSqlText(sizeCode);
}

int GetProdCompInfo(Table& dbProducts, Table& dbLocations, Table& dbProdComp, const ComplianceItem& item,
                    WindowPort* port)
{
    Progress progress(port, QStringLiteral("Downloading Compliance Information..."));
    // A table that has never been opened and has no fields gets the product field list before
    // opening.
    if (!dbProdComp.isOpen()) {
        if (dbProdComp.fieldCount() == 0)
            dbProdComp.setFields(corp::productFields());
        dbProdComp.open();
    }
    // Rows left from an earlier item are removed, so each call starts from an empty table.
    dbProdComp.removeAll();

    {
        LinksOff off{&dbProducts};
        AllRows all(dbProducts, QStringLiteral("CustAcct;ProductCode;SizeCode"));
        // This filter applies only inside the block; AllRows puts back dbProducts' own filter and
        // row when the block ends.
        dbProducts.setFilter(productRowsFilter(item.productCode, item.sizeCode));
        dbProducts.setFiltered(true);
        CopyDataSetRows(dbProducts, dbProdComp);
    }

    {
        LinksOff off{&dbLocations, &dbProdComp};
        AllRows all(dbLocations, QStringLiteral("CustAcct"));
        const int acct = dbProdComp.requireField(u"CustAcct");
        const int code = dbProdComp.requireField(u"ProductCode");
        const int size = dbProdComp.requireField(u"SizeCode");
        QSet<QString> have;
        // The key set records which account, product and size triples already have a row.
        for (int r = 0; r < dbProdComp.visibleCount(); ++r)
            have.insert(key(dbProdComp.valueAt(r, acct).toText(), dbProdComp.valueAt(r, code).toText(),
                            dbProdComp.valueAt(r, size).toText()));
        const Value empty;
        const Value zero(0);
        for (dbLocations.first(); !dbLocations.eof(); dbLocations.next()) {
            const QString custAcct = dbLocations.value(u"CustAcct").toText();
            // The key uses the item's codes, so a location is skipped only if a row for this
            // product and size exists. Inserting the key also stops an account listed twice in
            // dbLocations from getting two rows.
            if (have.contains(key(custAcct, item.productCode, item.sizeCode)))
                continue;
            have.insert(key(custAcct, item.productCode, item.sizeCode));
            dbProdComp.append();
            dbProdComp.setValue(u"CustAcct", Value(custAcct));
            dbProdComp.setValue(u"ProductCode", Value(item.productCode));
            dbProdComp.setValue(u"SizeCode", Value(item.sizeCode));
            dbProdComp.setValue(u"Description", Value(item.description));
            // These locations have no order history here, so dates and prices are null and the
            // counters are zero.
            for (const char16_t* f : {u"LastOrderDate", u"LastOrderQty", u"CurrentPrice"})
                dbProdComp.setValue(QStringView(f), empty);
            for (const char16_t* f :
                 {u"MaxOrderQty", u"AnnualBudgetQty", u"LastYearBudgetQty", u"YTDNumOrders", u"YTDQty", u"YTDBudgetQty",
                  u"LastYTDNumOrders", u"LastYTDQty", u"LastYTDBudgetQty"})
                dbProdComp.setValue(QStringView(f), zero);
            dbProdComp.setValue(u"LocationName", dbLocations.value(u"LocationName"));
            dbProdComp.setValue(u"CorpDeptCode", dbLocations.value(u"CorpDeptCode"));
            dbProdComp.post();
        }
    }

    dbProdComp.sort(u"LocationName");
    // The returned count covers the finished table, both copied and added rows.
    return CountRecords(dbProdComp);
}

// Text that is not a whole number, including empty text, counts as 0 days.
int nonComplianceDays(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : 0;
}

QChar dateSeparator(const QLocale& locale)
{
    // Takes the first character of the short date format that is not a letter, blank or quote. A
    // format such as dd.MM.yyyy gives '.', and a format with no such character gives '/'.
    for (QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\''))
            return c;
    return QLatin1Char('/');
}

QString complianceDateFormat(QChar separator)
{
    return QStringLiteral("M") + separator + QStringLiteral("d") + separator + QStringLiteral("yyyy");
}

QString noPurchasesFilter(QDate today, int days, QChar separator)
{
    // For example, today 10 Mar 2024 with 30 days gives 9 Feb 2024, written as 2/09/2024 with '/':
    // the month is unpadded, the day has two digits and the year four.
    const QDate d = today.addDays(-qint64(days));
    const QString text = QString::number(d.month()) + separator
                         + QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0')) + separator
                         + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
    return QStringLiteral("LastOrderDate < '") + text + QLatin1Char('\'');
}

QString complianceQtyText(double qty, const QLocale& locale)
{
    // Rounds to four decimals first: 2.50004 becomes 2.5000, which the trimming below shows as
    // 2.5, and 3.0 is shown as 3.
    double rounded = std::round(qty * 10000.0) / 10000.0;
    if (rounded == 0)
        rounded = 0;  // no "-0"
    QString text = QString::number(rounded, 'f', 4);
    // Trailing zeros are removed first, then a dot that is left alone at the end, before the
    // locale's decimal point replaces the dot.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.replace(QLatin1Char('.'), locale.decimalPoint());
}

QString complianceDateText(QDate date, const QLocale& locale)
{
    if (!date.isValid())
        return QStringLiteral("(Never Ordered)");
    return locale.toString(date, QStringLiteral("d-MMM-yyyy"));
}

QString BuildNonComplianceList(Table& dbProdComp, Table& dbLocations, const ComplianceItem& item,
                               const QString& supplierName, const QLocale& locale)
{
    QString text = QStringLiteral("Product:  \t") + item.description + kCrlf + QStringLiteral("Code:     \t")
                   + item.productCode + QLatin1Char(' ') + item.sizeCode + kCrlf + QStringLiteral("Supplier: \t")
                   + supplierName + kCrlf + kCrlf;
    LinksOff off{&dbProdComp, &dbLocations};
    {
        AllRows all(dbLocations, QStringLiteral("CustAcct"));
        QHash<QString, int> where;
        const int locAcct = dbLocations.requireField(u"CustAcct");
        // Rows are walked from last to first, so when an account repeats, the first row's index
        // overwrites the later ones and wins.
        for (int r = dbLocations.visibleCount() - 1; r >= 0; --r)
            where.insert(dbLocations.valueAt(r, locAcct).toText(), r);
        const int city = dbLocations.requireField(u"City");
        const int state = dbLocations.requireField(u"State");
        const int acct = dbProdComp.requireField(u"CustAcct");
        const int name = dbProdComp.requireField(u"LocationName");
        const int qty = dbProdComp.requireField(u"YTDQty");
        const int last = dbProdComp.requireField(u"LastOrderDate");
        for (int r = 0; r < dbProdComp.visibleCount(); ++r) {
            text += dbProdComp.valueAt(r, name).toText() + QStringLiteral("  in  ");
            const auto loc = where.constFind(dbProdComp.valueAt(r, acct).toText());
            // A location missing from dbLocations still gets its name, only without city and
            // state.
            if (loc != where.constEnd())
                text += dbLocations.valueAt(*loc, city).toText() + QStringLiteral(", ")
                        + dbLocations.valueAt(*loc, state).toText();
            text += kCrlf + QStringLiteral("YTD Qty: ")
                    + complianceQtyText(dbProdComp.valueAt(r, qty).toDouble(), locale)
                    + QStringLiteral("     Last Order Date: ")
                    + complianceDateText(dbProdComp.valueAt(r, last).toDate(), locale) + kCrlf + kCrlf;
        }
    }
    // Leaves dbProdComp on its first row after the listing.
    dbProdComp.first();
    return text + kCrlf;
}

QString complianceMailComments(bool noPurchasesOption, const QString& daysText, const QString& listText)
{
    QString text =
        QStringLiteral("The following is a list of locations to be contacted regarding Product Non-Compliance.") + kCrlf
        + kCrlf;
    // The days sentence is added only for the no-purchases option, with daysText inserted as
    // passed.
    if (noPurchasesOption)
        text += QStringLiteral("These locations have not purchased the specified product in the last ") + daysText
                + QStringLiteral(" days.") + kCrlf + kCrlf;
    return text + listText;
}

}  // namespace davu
