// Rules of the receivables views (location account, order and invoice views,
// statement comments) that take values and return values: the application-name
// comparisons, the version-text comparison, the selection lines of the line
// queries, the warnings and the texts the windows write. No window, no server.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace davu {

// Application names, compared exactly (case included) where the windows say so.
inline constexpr char16_t kCorpAppName[] = u"ZCorpAcct";
inline constexpr char16_t kReceivablesAppName[] = u"ZonveyAR";
inline constexpr char16_t kFaxRelay[] = u"RELAY";

// "ZCorpAcct" exactly: caption "Location Information" and the release button.
bool IsCorpAccountApp(const QString& appName);
// "ZonveyAR" exactly: the fax-invoice, statement-comments and fax-statement buttons.
bool IsReceivablesApp(const QString& appName);
// `Fax Ctrl` exactly "RELAY": those three buttons are enabled.
bool DocumentButtonsEnabled(const QString& faxCtrl);
// The location window's caption for the application name.
QString CustInfoCaption(const QString& appName);

// True when `version` sorts after `than`, compared as text by character code,
// a prefix sorting first: "5.3" sorts after "5.20g", "10.0" before it.
bool VersionSortsAfter(const QString& version, const QString& than);
// The invoice view fetches the signature record when the version sorts after "5.20g".
bool FetchesSignature(const QString& versionNumber);
// The Signature page is filled when the version sorts after "5.32" or the
// custom code is exactly "OvS"; otherwise it is hidden.
bool ShowsSignaturePage(const QString& versionNumber, const QString& customCode);

// True for the four applications that list only the lines printed on the
// invoice: "ORVEXCSR", "ZCUSTOMER", "ORVEXCA", "ZCORPACCT" (the name in capitals).
bool ListsPrintableLinesOnly(const QString& appNameUpper);
// The WHERE line of the order or invoice lines query:
//   Where T."<column>" = '<number>'  [ and T."Invc_Prnt_Line?" = 'Y']
// with single quotes in the number doubled.
QString LineSelection(const QString& column, const QString& number, const QString& appNameUpper);

// The first day of the location window's invoice history: 740 days before today.
QDate InvoiceHistoryStart(QDate today);

// "ddd d-mmm-yyyy " (short day, day, short month, four-digit year, a blank)
// followed directly by the captured time text.
QString SignDateTimeText(QDate date, const QString& time, const QLocale& locale);

// Warnings and information texts.
QString CustomerNotOnFile(const QString& custAcct);   // "Customer X is not on file!"
QString PendingOrderNotOnFile(const QString& order);  // "Pending Order X is not on file!"
QString InvoiceNotOnFile(const QString& invoice);     // "Invoice X is not on file!"
inline constexpr char16_t kNoSignatureText[] = u"A signature is not available for this order.";
inline constexpr char16_t kSignatureReceivedBy[] = u"This order was received by:";
inline constexpr char16_t kCommentsNotUpdated[] = u"The Statement Comments could NOT be Updated! Try Again.";

}  // namespace davu
