// The budget actions of the main window: change the account's budgets, start
// month, location defaults and password; a location's budgets and maximum order
// total; a product's budget quantities and maximum order quantity. Each edits one
// server record through a single-record query with cached updates, applies the
// change as one transaction, and brings the local tables in line.
//
// When the server refuses, the record's local values are restored and the error
// rises to the caller's error display; the local tables are left as they were.
// A record removed on the server since it was read gives a warning instead, and
// so does a list without a current row (nothing is selected).
#pragma once

#include "dataset/remotequery.h"

#include <QString>

class QWidget;

namespace davu {
class TdmCA;
}

namespace davu::ui {

// The single-record queries of the location and product dialogs, bound to the
// session connection.
class BudgetRecords {
public:
    explicit BudgetRecords(TdmCA& ca);
    RemoteQuery qrecArCusts;
    RemoteQuery qrecArCProd;
};

// True when the dialog closed with OK and the change was applied.
bool ModifyAccountInfo(QWidget* parent, TdmCA& ca);
bool ModifyLocationBudget(QWidget* parent, TdmCA& ca, BudgetRecords& records, const QString& custAcct);
void ModifyProductBudget(QWidget* parent, TdmCA& ca, BudgetRecords& records, const QString& custAcct,
                         const QString& productCode, const QString& sizeCode);

QString recordGoneText(const QString& what);
// The warning when the list has no current row to edit ("location", "product").
QString noneSelectedText(const QString& what);

}  // namespace davu::ui
