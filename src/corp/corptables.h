// The declared layouts of the corporate-account module: the fields of its five
// local tables and of the queries with declared fields, and the stored SQL of
// every query it owns. The field order is part of the contract: downloads fill
// the leading fields by position from the query's columns.
#pragma once

#include "core/value.h"

#include <QStringList>
#include <vector>

namespace davu::corp {

std::vector<FieldDef> locationFields();  // dbLocations
std::vector<FieldDef> invoiceFields();   // dbInvoices
std::vector<FieldDef> orderFields();     // dbOrders
std::vector<FieldDef> productFields();   // dbProducts
std::vector<FieldDef> prodHistFields();  // dbProdHist

std::vector<FieldDef> corpRecordFields();    // qrecArCorps
std::vector<FieldDef> corpDefaultsFields();  // qryCorpDefaults
std::vector<FieldDef> openInvoiceFields();   // qryArInCtl

// Stored SQL. Template queries carry a WHERE line with XXX / YYY that is always
// replaced before the query runs.
QStringList corpRecordSql();    // qrecArCorps, parameter CorpAcct
QStringList corpDefaultsSql();  // qryCorpDefaults
QStringList locationSql();      // qryArCusts
QStringList invoiceSql();       // qryObInHst, parameter HistDate
QStringList productSql();       // qryArCProd
QStringList prodHistSql();      // qryObLnHst, parameter HistDate
QStringList orderSql();         // qryObOrCtl
QStringList openInvoiceSql();   // qryArInCtl

}  // namespace davu::corp
