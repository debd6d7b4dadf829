// The remote queries of the receivables views: the location account window's
// seven, the order view's two and the invoice view's three, with their stored
// SQL and declared fields, and the opening steps that the windows and the
// headless signature picture share. The windows own one set each for the
// time they are shown; nothing here keeps state between openings.
//
// Errors from the server or the connection are not caught; they rise to the
// caller that owns the user action. UI thread only.
#pragma once

#include "dataset/remotequery.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <vector>

namespace davu {

class Connection;

// TfrmCustInfo's queries. qrecArOpts gives the receivables major account of
// the payment list.
struct CustInfoQueries {
    CustInfoQueries();

    RemoteQuery qrecArCusts;  // parameter CustAcct
    RemoteQuery qrecArOpts;
    RemoteQuery qryObOrCtl;  // pending orders; parameter CustAcct
    RemoteQuery qryArInCtl;  // open invoices; parameter CustAcct
    RemoteQuery qryArCProd;  // contracted products; parameter CustAcct
    RemoteQuery qryPmtHist;  // payments; parameters ARMajor, ARSub
    RemoteQuery qryObInHst;  // invoices since HistDate; parameters CustAcct, HistDate

    // Opens qrecArOpts, binds the others and sets their parameters for the
    // account (the payments' sub-account is the customer account; the history
    // begins 740 days before `today`).
    void prepare(Connection* connection, const QString& custAcct, QDate today);
    // ARGetCustInfo: opens qrecArCusts; true when the account exists.
    bool ARGetCustInfo();
};

// TfrmViewOrder's queries.
struct OrderQueries {
    OrderQueries();

    RemoteQuery qrecObOrCtl;  // header joined with OB_ORCUS; parameter OrderNum
    RemoteQuery qryObOrDet;   // lines; template, its WHERE line replaced on each opening

    // Opens both for the order: the header by parameter, the lines through
    // their selection line (LineSelection). `appNameUpper` decides whether only
    // the lines that print on the invoice are listed.
    void open(Connection* connection, const QString& orderNum, const QString& appNameUpper);
    bool found() const { return !qrecObOrCtl.isEmpty(); }
    void close();
};

// TfrmViewInvoice's queries.
struct InvoiceQueries {
    InvoiceQueries();

    RemoteQuery qrecObInhst;  // header; parameter InvcNum
    RemoteQuery qryObLnHst;   // lines; template, its WHERE line replaced on each opening
    RemoteQuery qrecObSigns;  // the signature of the invoice's order; parameter OrderNumber

    // Opens header and lines; the signature record only when the version sorts
    // after "5.20g" (FetchesSignature), for the header's `Order #`.
    void open(Connection* connection, const QString& invoice, const QString& appNameUpper,
              const QString& versionNumber);
    bool found() const { return !qrecObInhst.isEmpty(); }
    void close();
};

// What the Signature page shows for an opened InvoiceQueries.
struct InvoiceSignature {
    enum class Verdict {
        Shown,       // a record: name, date and time, and the picture
        NoInvoice,   // the header was not found
        PageHidden,  // the version and custom code hide the page
        NotFetched,  // the page shows, but the version does not fetch the record
        NoRecord,    // no signature record for the order
    };
    Verdict verdict = Verdict::NoInvoice;
    QString name;
    QDate date;
    QString time;
    QByteArray blob;
    int points = 0;
};

InvoiceSignature ReadInvoiceSignature(const InvoiceQueries& queries, const QString& versionNumber,
                                      const QString& customCode);

// Why there is no picture, for people: "no invoice", "no signature record", ...
QString SignatureVerdictText(InvoiceSignature::Verdict verdict);

}  // namespace davu
