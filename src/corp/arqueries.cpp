/*
 * Defines the remote queries behind the customer account, order and invoice views, each built with
 * its SQL and declared field list. The constructors only set SQL and fields. prepare and open
 * later attach a connection, set parameters and open, always closing a query before changing it.
 * Order lines and invoice lines share one column list and one SQL body. openLines replaces their
 * WHERE line at open time with the line LineSelection returns. InvoiceQueries::open fetches a
 * delivery signature only when FetchesSignature allows it. ReadInvoiceSignature turns the
 * resulting query state into a verdict, which SignatureVerdictText puts into words.
 */
#include "corp/arqueries.h"

#include "corp/arrules.h"
#include "dataset/helpers.h"

namespace davu {

namespace {

// Short builders for declared fields; only String fields carry a size, all others get 0.
FieldDef str(const char* name, int size) { return {QString::fromUtf8(name), FieldType::String, size}; }
FieldDef typed(const char* name, FieldType t) { return {QString::fromUtf8(name), t, 0}; }
FieldDef date(const char* name) { return typed(name, FieldType::Date); }
FieldDef money(const char* name) { return typed(name, FieldType::Currency); }
FieldDef real(const char* name) { return typed(name, FieldType::Float); }

// Turns C string literals, read as UTF-8, into the list of SQL lines a query takes.
QStringList lines(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// The lines of an order and of an invoice share their columns.
std::vector<FieldDef> lineFields()
{
    // Kept in the same order as the columns lineSql selects, since the constructor comments pair a
    // declared list with the selected columns by position.
    return {typed("Line #", FieldType::SmallInt),
            str("Line Type", 1),
            str("Prod Code", 8),
            str("Size Code", 5),
            str("Description", 30),
            real("## Ordered"),
            real("## Shipped"),
            real("## B/O"),
            real("Quantity"),
            real("Price"),
            money("Amount"),
            str("Price Unit", 5),
            str("Tax?", 1),
            str("Invc_Prnt_Line?", 1),
            str("Bid Order?", 1)};
}

// The last line is the placeholder WHERE line; openLines replaces it with the real selection
// before the query opens.
QStringList lineSql(const char* table, const char* placeholder)
{
    return {u"SELECT T.\"Line #\", T.\"Line Type\", T.\"Prod Code\","_qs,
            u"T.\"Size Code\", T.Description, T.\"## Ordered\", T.\"## Shipped\","_qs,
            u"T.\"## B/O\", T.Quantity, T.Price, T.Amount, T.\"Price Unit\","_qs,
            u"T.\"Tax?\", T.\"Invc_Prnt_Line?\", T.\"Bid Order?\""_qs,
            u"FROM "_qs + QString::fromLatin1(table) + u" T"_qs,
            QString::fromUtf8(placeholder)};
}

// Replaces the template's WHERE line by the selection line and opens the query.
void openLines(RemoteQuery& query, Connection* connection, const QString& selection)
{
    query.close();
    query.setConnection(connection);
    // The list read back includes the selection written by the previous open. So the selection
    // itself must be a line FindWhereLine finds, or the next open throws.
    QStringList sql = query.sql();
    const int where = FindWhereLine(sql);
    if (where < 0)
        throw DataError(u"Query %1 has no WHERE line"_qs.arg(query.name()));
    sql[where] = selection;
    query.setSql(sql);
    query.open();
}

}  // namespace

// ---- location account ---------------------------------------------------------

CustInfoQueries::CustInfoQueries()
    : qrecArCusts(u"qrecArCusts"_qs),
      qrecArOpts(u"qrecArOpts"_qs),
      qryObOrCtl(u"qryObOrCtl"_qs),
      qryArInCtl(u"qryArInCtl"_qs),
      qryArCProd(u"qryArCProd"_qs),
      qryPmtHist(u"qryPmtHist"_qs),
      qryObInHst(u"qryObInHst"_qs)
{
    // Every column of the customer and of the open invoice: the server's own
    // columns, so that positions cannot disagree with a declared list.
    qrecArCusts.setSql(lines({"SELECT * From AR_CUSTS Cust", "WHERE Cust.\"Cust Acct\" = :CustAcct"}));
    // A one-row settings query; prepare reads its A/R Major for the payment history parameter.
    qrecArOpts.setSql(lines({"Select T.\"A/R Major\"", "From AR_OPTS T"}));
    qrecArOpts.setDeclaredFields({str("A/R Major", 6)});
    qryObOrCtl.setSql(lines({"SELECT Ctl.\"Order #\", Ctl.\"Date\", Ctl.\"P.O. Number\", Ctl.\"Target Ship\",",
                             "Ctl.Status, Ctl.\"Total Due\", Ctl.\"Cust Acct\"", "FROM OB_ORCTL Ctl",
                             "WHERE Ctl.\"Cust Acct\" = :CustAcct"}));
    qryObOrCtl.setDeclaredFields({str("Order #", 8), date("Date"), str("P.O. Number", 20), date("Target Ship"),
                                  str("Status", 10), money("Total Due"), str("Cust Acct", 8)});
    qryArInCtl.setSql(lines({"SELECT * From AR_INCTL", "WHERE AR_INCTL.\"Cust Acct\" = :CustAcct"}));
    qryArCProd.setSql(
        lines({"SELECT CP.\"Prod Code\", CP.\"Size Code\", CP.\"Item Description\",",
               "CP.\"Last Sale\", CP.\"Last ## Ordered\", CP.\"Current Price\",", "CP.\"Item Sub-Cat\"",
               "FROM AR_CPROD CP", "WHERE CP.\"Cust Acct\" = :CustAcct and", "CP.\"Print On Order Form?\" = 'Y'",
               "ORDER BY CP.\"Item Sub-Cat\", CP.\"Item Description\""}));
    qryArCProd.setDeclaredFields({str("Prod Code", 8), str("Size Code", 5), str("Item Description", 30),
                                  date("Last Sale"), real("Last ## Ordered"), real("Current Price"),
                                  str("Item Sub-Cat", 8)});
    // Payments are general-ledger history rows of type 'PA' whose major is the A/R major and whose
    // sub is the customer account, in entry order.
    qryPmtHist.setSql(lines({"SELECT T.\"Trans Date\", T.\"Entry #\", T.\"Amount\", T.\"Description\"",
                             "FROM GL_ACHST T", "WHERE T.\"Major\" = :ARMajor and T.\"Sub\" = :ARSub",
                             "and T.\"Trans Type\" = 'PA'", "ORDER BY T.\"Entry #\""}));
    qryPmtHist.setDeclaredFields({date("Trans Date"), real("Entry #"), money("Amount"), str("Description", 32)});
    qryObInHst.setSql(
        lines({"SELECT T.\"Invoice #\", T.\"Order Date\", T.\"Invoice Date\", T.\"P.O. Number\",",
               "T.\"Order Source\", T.\"Trx_Type\", T.\"Merch Total\", T.\"Total Due\"", "FROM OB_INHST T",
               "WHERE T.\"Cust Acct\" = :CustAcct", "and T.\"Invoice Date\" >= :HistDate"}));
    qryObInHst.setDeclaredFields({str("Invoice #", 8), date("Order Date"), date("Invoice Date"), str("P.O. Number", 20),
                                  str("Order Source", 10), str("Trx_Type", 2), money("Merch Total"),
                                  money("Total Due")});
}

void CustInfoQueries::prepare(Connection* connection, const QString& custAcct, QDate today)
{
    // qrecArOpts is opened first because qryPmtHist's ARMajor parameter is read from its row. Of
    // the other queries, this method opens none; it only closes them and gives them the
    // connection.
    qrecArOpts.close();
    qrecArOpts.setConnection(connection);
    qrecArOpts.open();
    for (RemoteQuery* q : {&qrecArCusts, &qryObOrCtl, &qryArInCtl, &qryArCProd, &qryPmtHist, &qryObInHst}) {
        q->close();
        q->setConnection(connection);
    }
    // qryPmtHist is left out because it has no CustAcct parameter; its ARSub takes the customer
    // account instead.
    for (RemoteQuery* q : {&qrecArCusts, &qryObOrCtl, &qryArInCtl, &qryArCProd, &qryObInHst})
        q->setParam(u"CustAcct", custAcct);
    qryPmtHist.setParam(u"ARMajor", qrecArOpts.value(u"A/R Major").toText());
    qryPmtHist.setParam(u"ARSub", custAcct);
    // The first day as a date (midnight of it): the server compares stored
    // dates as text, where a date-time text would leave that day's invoices out.
    qryObInHst.setParam(u"HistDate", Value(InvoiceHistoryStart(today.isValid() ? today : QDate::currentDate())));
}

bool CustInfoQueries::ARGetCustInfo()
{
    // Closing first makes open run again with the current parameter. So prepare must already have
    // set the connection and CustAcct; the result is false when no customer row matches.
    qrecArCusts.close();
    qrecArCusts.open();
    return !qrecArCusts.isEmpty();
}

// ---- order view ------------------------------------------------------------------

OrderQueries::OrderQueries() : qrecObOrCtl(u"qrecObOrCtl"_qs), qryObOrDet(u"qryObOrDet"_qs)
{
    // Header and address columns come from an inner join of OB_ORCTL and OB_ORCUS on the order
    // number. So an order with no OB_ORCUS row returns no row at all.
    qrecObOrCtl.setSql(lines({
        "SELECT T.\"Date\", T.\"Target Ship\", T.\"Planned Ship\", T.\"Date Shipped\",",
        "T.\"Terms\", T.\"P.O. Number\", T.\"M/C Desc\", T.\"M/C Amt\", T.\"W/H Code\",",
        "T.\"OC\", T.\"Freight Rate\", T.\"Order Source\",",
        "T.\"Merch Total\", T.\"Taxable Sales\", T.\"Non-Taxable Sales\",",
        "T.\"Sales Tax\", T.\"Ship/Handling\", T.\"Ppd Deposit\", T.\"Total Due\",",
        "T.\"Salesman\", T.\"Sales Tax Rate\", T.\"Trx_Type\", T.\"Status\", T.\"Carrier\",",
        "C.\"Cust Acct\", C.\"Customer Name\", C.\"Address 1\", C.\"Address 2\", C.\"City\",",
        "C.\"State\", C.\"Zip\", C.\"Ship-To Code\", C.\"Ship Cust Name\",",
        "C.\"Ship Address 1\", C.\"Ship Address 2\", C.\"Ship City\", C.\"Ship State\",",
        "C.\"Ship Zip\", C.\"Ship Attention\", C.\"Del Route\"",
        "FROM OB_ORCTL T JOIN OB_ORCUS C ON T.\"Order #\" = C.\"Order #\"",
        "WHERE T.\"Order #\" = :OrderNum",
    }));
    // Declared in the same order as the SELECT list above, one entry per selected column.
    qrecObOrCtl.setDeclaredFields({
        date("Date"),
        date("Target Ship"),
        date("Planned Ship"),
        date("Date Shipped"),
        str("Terms", 20),
        str("P.O. Number", 20),
        str("M/C Desc", 14),
        money("M/C Amt"),
        str("W/H Code", 8),
        str("OC", 3),
        real("Freight Rate"),
        str("Order Source", 10),
        money("Merch Total"),
        money("Taxable Sales"),
        money("Non-Taxable Sales"),
        money("Sales Tax"),
        money("Ship/Handling"),
        money("Ppd Deposit"),
        money("Total Due"),
        str("Salesman", 8),
        real("Sales Tax Rate"),
        str("Trx_Type", 2),
        str("Status", 10),
        str("Carrier", 20),
        str("Cust Acct", 8),
        str("Customer Name", 30),
        str("Address 1", 30),
        str("Address 2", 30),
        str("City", 19),
        str("State", 2),
        str("Zip", 10),
        str("Ship-To Code", 6),
        str("Ship Cust Name", 30),
        str("Ship Address 1", 30),
        str("Ship Address 2", 30),
        str("Ship City", 19),
        str("Ship State", 2),
        str("Ship Zip", 10),
        str("Ship Attention", 30),
        str("Del Route", 4),
    });
    qryObOrDet.setSql(lineSql("OB_ORDET", "WHERE T.\"Order #\" = 'XXX' and T.\"Invc_Prnt_Line?\" = '?'"));
    qryObOrDet.setDeclaredFields(lineFields());
}

void OrderQueries::open(Connection* connection, const QString& orderNum, const QString& appNameUpper)
{
    // The header is selected by its OrderNum parameter, while the lines get their whole WHERE line
    // from LineSelection with the application name.
    qrecObOrCtl.close();
    qrecObOrCtl.setConnection(connection);
    qrecObOrCtl.setParam(u"OrderNum", orderNum);
    qrecObOrCtl.open();
    openLines(qryObOrDet, connection, LineSelection(u"Order #"_qs, orderNum, appNameUpper));
}

void OrderQueries::close()
{
    qrecObOrCtl.close();
    qryObOrDet.close();
}

// ---- invoice view ----------------------------------------------------------------

InvoiceQueries::InvoiceQueries()
    : qrecObInhst(u"qrecObInhst"_qs), qryObLnHst(u"qryObLnHst"_qs), qrecObSigns(u"qrecObSigns"_qs)
{
    // Invoice history carries its own customer and ship-to columns, so unlike the order header no
    // join is needed.
    qrecObInhst.setSql(lines({
        "SELECT T.\"Order Date\", T.\"Date Shipped\", T.\"Invoice Date\", T.\"Terms\",",
        "T .\"P.O. Number\", T.\"M/C Desc\", T.\"M/C Amt\", T.\"W/H Code\",",
        "T.\"Order Source\", T.\"Merch Total\", T.\"Taxable Sales\",",
        "T.\"Non-Taxable Sales\", T.\"Sales Tax\", T.\"Ship/Handling\", T.\"Ppd Deposit\",",
        "T.\"Total Due\", T.\"Salesman\", T.\"Sales Tax Rate\", T.\"Trx_Type\",",
        "T.\"Order #\", T.\"Cust Acct\", T.\"Customer Name\", T.\"Address 1\",",
        "T.\"Address 2\", T.\"City\", T.\"State\", T.\"Zip\", T.\"Ship-To Code\",",
        "T.\"Ship Cust Name\", T.\"Ship Address 1\", T.\"Ship Address 2\",",
        "T.\"Ship City\", T.\"Ship state\", T.\"Ship Zip\", T.\"Ship Attention\"",
        "FROM OB_INHST T",
        "WHERE T.\"Invoice #\" = :InvcNum",
    }));
    qrecObInhst.setDeclaredFields({
        date("Order Date"),        date("Date Shipped"),      date("Invoice Date"),
        str("Terms", 20),          str("P.O. Number", 20),    str("M/C Desc", 14),
        money("M/C Amt"),          str("W/H Code", 8),        str("Order Source", 10),
        money("Merch Total"),      money("Taxable Sales"),    money("Non-Taxable Sales"),
        money("Sales Tax"),        money("Ship/Handling"),    money("Ppd Deposit"),
        money("Total Due"),        str("Salesman", 8),        real("Sales Tax Rate"),
        str("Trx_Type", 2),        str("Order #", 8),         str("Cust Acct", 8),
        str("Customer Name", 30),  str("Address 1", 30),      str("Address 2", 30),
        str("City", 19),           str("State", 2),           str("Zip", 10),
        str("Ship-To Code", 6),    str("Ship Cust Name", 30), str("Ship Address 1", 30),
        str("Ship Address 2", 30), str("Ship City", 19),      str("Ship state", 2),
        str("Ship Zip", 10),       str("Ship Attention", 30),
    });
    qryObLnHst.setSql(lineSql("OB_LNHST", "WHERE T.\"Invoice #\" = 'XXXX' and T.\"Invc_Prnt_Line?\" = 'Y'"));
    qryObLnHst.setDeclaredFields(lineFields());
    // No declared fields: ReadInvoiceSignature reads the signature columns by name.
    qrecObSigns.setSql(lines({"Select *", "From OB_SIGNS", "Where OrderNum = :OrderNumber"}));
}

void InvoiceQueries::open(Connection* connection, const QString& invoice, const QString& appNameUpper,
                          const QString& versionNumber)
{
    qrecObInhst.close();
    qrecObInhst.setConnection(connection);
    qrecObInhst.setParam(u"InvcNum", invoice);
    qrecObInhst.open();
    openLines(qryObLnHst, connection, LineSelection(u"Invoice #"_qs, invoice, appNameUpper));
    // Closed every time, so when the version fetches no signatures, no row from an earlier invoice
    // stays open; ReadInvoiceSignature reports that closed state as NotFetched.
    qrecObSigns.close();
    if (FetchesSignature(versionNumber)) {
        qrecObSigns.setConnection(connection);
        // The parameter is the order number on the invoice header opened just above, which is why
        // the header must be opened first.
        qrecObSigns.setParam(u"OrderNumber", qrecObInhst.value(u"Order #").toText());
        qrecObSigns.open();
    }
}

void InvoiceQueries::close()
{
    qrecObInhst.close();
    qryObLnHst.close();
    qrecObSigns.close();
}

InvoiceSignature ReadInvoiceSignature(const InvoiceQueries& q, const QString& versionNumber, const QString& customCode)
{
    using V = InvoiceSignature::Verdict;
    InvoiceSignature s;
    // The tests run in this order, so the verdict names the first reason a signature cannot be
    // shown. For example, PageHidden is reported even when a signature record exists.
    if (!q.found()) {
        s.verdict = V::NoInvoice;
    } else if (!ShowsSignaturePage(versionNumber, customCode)) {
        s.verdict = V::PageHidden;
    } else if (!q.qrecObSigns.isOpen()) {
        s.verdict = V::NotFetched;
    } else if (q.qrecObSigns.isEmpty()) {
        s.verdict = V::NoRecord;
    } else {
        const RemoteQuery& r = q.qrecObSigns;
        s.verdict = V::Shown;
        s.name = r.value(u"SignName").toText();
        s.date = r.value(u"SignDate").toDate();
        s.time = r.value(u"SignTime").toText();
        s.blob = r.value(u"SignBlob").toBytes();
        s.points = int(r.value(u"SignPixels").toInt());
    }
    return s;
}

QString SignatureVerdictText(InvoiceSignature::Verdict verdict)
{
    using V = InvoiceSignature::Verdict;
    switch (verdict) {
    case V::Shown: return u"the signature is shown"_qs;
    case V::NoInvoice: return u"the invoice is not on file"_qs;
    case V::PageHidden: return u"this system's version hides delivery signatures"_qs;
    case V::NotFetched: return u"this system's version does not fetch delivery signatures"_qs;
    case V::NoRecord: return u"no delivery signature is on file for the invoice's order"_qs;
    }
    // Reached only for a value outside the enumerators, which gives empty text.
    return {};
}

}  // namespace davu
