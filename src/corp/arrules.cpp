/*
 * Implements the receivables rules as plain functions of their arguments. It covers the exact
 * application-name and fax-control comparisons and a character-code comparison of version texts
 * that decides whether the signature is fetched and whether its page shows. It also builds the
 * WHERE line of the order and invoice line queries and the date and warning texts the windows
 * display.
 */
#include "corp/arrules.h"

#include "core/text.h"

namespace davu {

bool IsCorpAccountApp(const QString& appName) { return appName == QStringView(kCorpAppName); }

bool IsReceivablesApp(const QString& appName) { return appName == QStringView(kReceivablesAppName); }

bool DocumentButtonsEnabled(const QString& faxCtrl) { return faxCtrl == QStringView(kFaxRelay); }

QString CustInfoCaption(const QString& appName)
{
    return IsCorpAccountApp(appName) ? QStringLiteral("Location Information") : QStringLiteral("Customer Information");
}

// The comparison stops at the first differing code unit, and a text that is a prefix of the other
// sorts first. For example, "5.20" is a prefix of "5.20g", so it sorts before it and no signature
// is fetched, while "5.20h" sorts after it.
bool VersionSortsAfter(const QString& version, const QString& than)
{
    // QString compares UTF-16 code units one by one, a prefix first: plain
    // character codes, no locale and no numeric reading.
    return QString::compare(version, than, Qt::CaseSensitive) > 0;
}

bool FetchesSignature(const QString& versionNumber) { return VersionSortsAfter(versionNumber, u"5.20g"_qs); }

bool ShowsSignaturePage(const QString& versionNumber, const QString& customCode)
{
    // Either condition alone fills the page, and the custom code must match exactly, so "ovs" or
    // "OVS" does not count.
    return VersionSortsAfter(versionNumber, u"5.32"_qs) || customCode == u"OvS";
}

bool ListsPrintableLinesOnly(const QString& appNameUpper)
{
    // The name is matched against capitals only, so callers must pass it already uppercased;
    // "ZCorpAcct" as given would not match here, although IsCorpAccountApp matches exactly that
    // spelling.
    for (const char16_t* name : {u"ORVEXCSR", u"ZCUSTOMER", u"ORVEXCA", u"ZCORPACCT"})
        if (appNameUpper == QStringView(name))
            return true;
    return false;
}

QString LineSelection(const QString& column, const QString& number, const QString& appNameUpper)
{
    // The number goes through QuoteSqlText, so 12'3 becomes '12''3'. The column name is placed
    // between double quotes exactly as given.
    QString line = u"Where T.\""_qs + column + u"\" = "_qs + QuoteSqlText(number);
    if (ListsPrintableLinesOnly(appNameUpper))
        line += u" and T.\"Invc_Prnt_Line?\" = 'Y'"_qs;
    return line;
}

QDate InvoiceHistoryStart(QDate today) { return today.addDays(-740); }

QString SignDateTimeText(QDate date, const QString& time, const QLocale& locale)
{
    // An invalid date leaves only the time text, with neither the day prefix nor its trailing
    // blank.
    if (!date.isValid())
        return time;
    return locale.toString(date, u"ddd d-MMM-yyyy "_qs) + time;
}

QString CustomerNotOnFile(const QString& custAcct) { return u"Customer "_qs + custAcct + u" is not on file!"_qs; }

QString PendingOrderNotOnFile(const QString& order) { return u"Pending Order "_qs + order + u" is not on file!"_qs; }

QString InvoiceNotOnFile(const QString& invoice) { return u"Invoice "_qs + invoice + u" is not on file!"_qs; }

}  // namespace davu
