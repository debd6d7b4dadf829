/*
 * Runs each budget edit from start to end: load the record from the server, open the dialog on it,
 * post and send the change, then copy the saved values into the client's own table. The location
 * and product records come from two queries set up once in BudgetRecords with cached updates, so
 * post only stores the change and applyRecord sends it; the account edit uses the account query
 * held by TdmCA. Each function first checks for a selection or a record and, when there is none,
 * warns instead of opening a dialog.
 */
#include "ui/main/budgetedits.h"

#include "corp/budget.h"
#include "corp/tdmca.h"
#include "dataset/helpers.h"
#include "ui/main/budgetdialogs.h"
#include "ui/kit/messages.h"

namespace davu::ui {

namespace {

QStringList locationRecordSql()
{
    return {QStringLiteral("SELECT C.\"Cust Acct\", CorpCurrentBudget, CorpLastBudget,"),
            QStringLiteral("   CorpMaxOrderTotal"), QStringLiteral("FROM AR_CUSTS C"),
            QStringLiteral("WHERE C.\"Cust Acct\" = :CustAcct")};
}

// ModifyProductBudget rewrites the WHERE line for each product before the query is opened; only
// the CustAcct parameter is bound.
QStringList productRecordSql()
{
    return {QStringLiteral("SELECT T.\"Cust Acct\", T.\"Prod Code\", T.\"Size Code\","),
            QStringLiteral("   CorpMaxOrderQty, CorpCurrentBudgetQty, CorpLastBudgetQty"),
            QStringLiteral("FROM AR_CPROD T"),
            QStringLiteral("WHERE T.\"Prod Code\" = 'XXX' and T.\"Size Code\" = 'YYY'"),
            QStringLiteral("   and T.\"Cust Acct\" = :CustAcct")};
}

// Sends the record's cached change. A refusal restores the record's values as
// read; a vanished record is told to the user and answers false.
bool applyRecord(QWidget* parent, RemoteQuery& record, const QString& what)
{
    try {
        // The BusyCursor lives only inside the try block, so it is gone before either handler
        // shows a message or rethrows.
        BusyCursor busy;
        record.applyUpdates();
        return true;
    } catch (const RecordGoneError&) {
        record.cancelUpdates();
        showWarning(parent, recordGoneText(what));
        return false;
    } catch (...) {
        // Any other failure also drops the unsent change before passing the error on, so the query
        // does not keep it.
        record.cancelUpdates();
        throw;
    }
}

}  // namespace

QString recordGoneText(const QString& what)
{
    // simplified collapses runs of spaces: with an empty size code, "product record A1  of
    // location L1" becomes "product record A1 of location L1".
    return QStringLiteral("The %1 is no longer on file on the server; the change was not saved.")
        .arg(what.simplified());
}

QString noneSelectedText(const QString& what)
{
    return QStringLiteral("No %1 is selected: choose one in the list first.").arg(what);
}

BudgetRecords::BudgetRecords(TdmCA& ca)
    : qrecArCusts(QStringLiteral("qrecArCusts"), &ca.AstaClientSocket1),
      qrecArCProd(QStringLiteral("qrecArCProd"), &ca.AstaClientSocket1)
{
    qrecArCusts.setSql(locationRecordSql());
    qrecArCusts.setDeclaredFields({{"Cust Acct", FieldType::String, 8},
                                   {"CorpCurrentBudget", FieldType::Currency, 0},
                                   {"CorpLastBudget", FieldType::Currency, 0},
                                   {"CorpMaxOrderTotal", FieldType::Currency, 0}});
    qrecArCusts.setUpdateTable(QStringLiteral("AR_CUSTS"));
    qrecArCusts.setKeyFields({QStringLiteral("Cust Acct")});
    // With cached updates post stays local; nothing reaches AR_CUSTS until applyRecord calls
    // applyUpdates, with Cust Acct as the row key.
    qrecArCusts.setCachedUpdates(true);

    qrecArCProd.setSql(productRecordSql());
    qrecArCProd.setDeclaredFields({{"Cust Acct", FieldType::String, 8},
                                   {"Prod Code", FieldType::String, 8},
                                   {"Size Code", FieldType::String, 5},
                                   {"CorpMaxOrderQty", FieldType::SmallInt, 0},
                                   {"CorpCurrentBudgetQty", FieldType::SmallInt, 0},
                                   {"CorpLastBudgetQty", FieldType::SmallInt, 0}});
    qrecArCProd.setUpdateTable(QStringLiteral("AR_CPROD"));
    qrecArCProd.setKeyFields({QStringLiteral("Cust Acct"), QStringLiteral("Prod Code"), QStringLiteral("Size Code")});
    qrecArCProd.setCachedUpdates(true);
}

bool ModifyAccountInfo(QWidget* parent, TdmCA& ca)
{
    RemoteQuery& rec = ca.qrecArCorps;
    if (!rec.isOpen() || rec.isEmpty()) {
        showWarning(parent, recordGoneText(QStringLiteral("corporate account record")));
        return false;
    }
    rec.edit();
    TfrmModAcctInfo dlg(rec, parent);
    // Cancel discards the edit, so the query is back in browse mode with its values as read.
    if (dlg.exec() != QDialog::Accepted) {
        rec.cancel();
        return false;
    }
    rec.post();
    return applyRecord(parent, rec, QStringLiteral("corporate account record"));
}

bool ModifyLocationBudget(QWidget* parent, TdmCA& ca, BudgetRecords& records, const QString& custAcct)
{
    if (custAcct.isEmpty()) {
        showWarning(parent, noneSelectedText(QStringLiteral("location")));
        return false;
    }
    RemoteQuery& rec = records.qrecArCusts;
    {
        BusyCursor busy;
        rec.close();
        rec.setParam(u"CustAcct", Value(custAcct));
        rec.open();
        // Moves the locations table's cursor to this account so that its name can be shown and its
        // row updated later; a failed locate is caught by comparing CustAcct afterwards.
        ca.dbLocations.locate(u"CustAcct", {Value(custAcct)});
    }
    const QString what = QStringLiteral("location record %1").arg(custAcct);
    if (rec.isEmpty()) {
        showWarning(parent, recordGoneText(what));
        return false;
    }
    const QString name = ca.dbLocations.value(u"CustAcct").toText() == custAcct
                             ? ca.dbLocations.value(u"LocationName").toText()
                             : QString();
    TfrmModLocInfo dlg(rec, name, parent);
    rec.edit();
    if (dlg.exec() != QDialog::Accepted) {
        rec.cancel();
        return false;
    }
    rec.post();
    if (!applyRecord(parent, rec, what))
        return false;
    Table& loc = ca.dbLocations;
    // Copies the saved budgets into the client's location row under its own field names, only
    // while that row's cursor is still on this account.
    if (loc.value(u"CustAcct").toText() == custAcct) {
        loc.edit();
        loc.setValue(u"CustAnnualBudget", rec.value(u"CorpCurrentBudget"));
        loc.setValue(u"CustLastBudget", rec.value(u"CorpLastBudget"));
        loc.setValue(u"CustMaxOrderTotal", rec.value(u"CorpMaxOrderTotal"));
        loc.post();
    }
    return true;
}

void ModifyProductBudget(QWidget* parent, TdmCA& ca, BudgetRecords& records, const QString& custAcct,
                         const QString& productCode, const QString& sizeCode)
{
    if (custAcct.isEmpty() || productCode.isEmpty()) {
        showWarning(parent, noneSelectedText(QStringLiteral("product")));
        return;
    }
    RemoteQuery& rec = records.qrecArCProd;
    Table& prod = ca.dbProducts;
    std::int64_t oldMax = 0;
    Currency yf;
    bool onRow = false;
    {
        BusyCursor busy;
        rec.close();
        QStringList sql = rec.sql();
        // The line at the index FindWhereLine returns is replaced by one built for this product
        // and size, so one query serves every product.
        sql[FindWhereLine(sql)] = BuildItemWhere(productCode, sizeCode);
        rec.setSql(sql);
        rec.setParam(u"CustAcct", Value(custAcct));
        rec.open();
        // An empty size code is located as a null value, not as an empty string.
        const Value size = sizeCode.isEmpty() ? Value() : Value(sizeCode);
        onRow = prod.locate(u"CustAcct;ProductCode;SizeCode", {Value(custAcct), Value(productCode), size});
        // The old maximum is read before the dialog so that a change can be detected after saving;
        // yf comes from the budget start date for the configured start month and from today's
        // date.
        oldMax = prod.value(u"MaxOrderQty").toInt();
        yf = yearFraction(ca.CAGetBudgetStartDate(ca.budgetStartMonth()), ca.today());
    }
    const QString what = QStringLiteral("product record %1 %2 of location %3").arg(productCode, sizeCode, custAcct);
    if (rec.isEmpty()) {
        showWarning(parent, recordGoneText(what.simplified()));
        return;
    }
    TfrmModCPInfo dlg(rec, onRow ? prod.value(u"LocationName").toText() : QString(),
                      onRow ? prod.value(u"Description").toText() : QString(), productCode, sizeCode, parent);
    rec.edit();
    if (dlg.exec() != QDialog::Accepted) {
        rec.cancel();
        return;
    }
    rec.post();
    if (!applyRecord(parent, rec, what.simplified()))
        return;
    const std::int64_t newMax = rec.value(u"CorpMaxOrderQty").toInt();
    if (onRow) {
        // In the client's row, negative quantities are stored as 0 and a maximum below 1 as 0: a
        // typed budget of -5 shows as 0, while the server row keeps the -5 that was sent.
        const std::int64_t annual = qMax<std::int64_t>(0, rec.value(u"CorpCurrentBudgetQty").toInt());
        const std::int64_t last = qMax<std::int64_t>(0, rec.value(u"CorpLastBudgetQty").toInt());
        prod.edit();
        prod.setValue(u"MaxOrderQty", Value(newMax >= 1 ? newMax : 0));
        prod.setValue(u"AnnualBudgetQty", Value(annual));
        prod.setValue(u"LastYearBudgetQty", Value(last));
        prod.setValue(u"YTDBudgetQty", Value(proRateQty(annual, yf)));
        prod.setValue(u"LastYTDBudgetQty", Value(proRateQty(last, yf)));
        prod.post();
    }
    // Product history is updated only when the maximum changed, for example from 12 to 20; saving
    // with the same maximum skips the call.
    if (newMax != oldMax)
        ca.CAUpdateProdHistCPMaxQty(custAcct, productCode, sizeCode, int(newMax));
}

}  // namespace davu::ui
