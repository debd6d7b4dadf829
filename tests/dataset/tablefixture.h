// Small tables for the dataset tests, written like the invoice history they
// stand for: invoice("A1").date(...).total(...) rows in a few fields.
#pragma once

#include "dataset/table.h"

#include <QDate>
#include <memory>
#include <vector>

namespace davu::testing {

inline std::vector<FieldDef> invoiceFields()
{
    return {
        {"Invoice", FieldType::String, 10},
        {"OrderDate", FieldType::Date, 0},
        {"PONumber", FieldType::String, 20},
        {"OrderTotal", FieldType::Currency, 0},
        {"Type", FieldType::String, 2},
        {"MaxOrderTotal", FieldType::Currency, 0},
        {"Qty", FieldType::Float, 0},
        {"Lines", FieldType::SmallInt, 0},
        {"LocationName", FieldType::String, 35},
        {"SizeCode", FieldType::String, 5},
    };
}

inline Value money(const char* text) { return Value(*Currency::parse(QString::fromLatin1(text))); }

// Appends one row through the edit protocol; values by field position.
inline void addRow(Table& t, const std::vector<Value>& values)
{
    t.append();
    for (std::size_t i = 0; i < values.size(); ++i)
        t.setValue(int(i), values[i]);
    t.post();
}

inline std::unique_ptr<Table> makeTable(const std::vector<FieldDef>& fields,
                                        const std::vector<std::vector<Value>>& rows, const char* name = "dbTest")
{
    auto t = std::make_unique<Table>(QString::fromLatin1(name));
    t->setFields(fields);
    t->open();
    for (const auto& r : rows)
        addRow(*t, r);
    t->first();
    return t;
}

// Four invoices with the awkward cases: a credit memo, a row of empty values, a
// quote in a P.O. number, names that differ only in case.
inline std::unique_ptr<Table> fourInvoices()
{
    return makeTable(
        invoiceFields(),
        {
            {"A1", QDate(2004, 3, 1), "po-1", money("150.00"), "IN", money("100"), 2.5, 3, "Store 12", "L"},
            {"A2", QDate(2004, 3, 7), "PO-2", money("80"), "CM", money("100"), -1.0, 1, "store 12", Value()},
            {"A3", Value(), Value(), Value(), "in", Value(), Value(), Value(), "Depot", ""},
            {"A4", QDate(2004, 3, 8), "O'Brien", money("100"), "IN", money("100"), 0.5, 2, "Annex", "XL"},
        },
        "dbInvoices");
}

// The first field of every visible row, in order, joined by ",".
inline std::string column0(const Table& t, int field = 0)
{
    std::string out;
    for (int r = 0; r < t.visibleCount(); ++r) {
        if (r)
            out += ',';
        out += t.valueAt(r, field).toText().toStdString();
    }
    return out;
}

}  // namespace davu::testing
