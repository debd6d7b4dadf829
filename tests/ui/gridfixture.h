// A small location table for the grid tests: four stores with names, states,
// purchases, order counts, last order dates and quantities, and the columns a
// grid shows them in.
#pragma once

#include "dataset/table.h"
#include "ui/kit/gridcolumn.h"

#include <QDate>
#include <QLocale>
#include <memory>

namespace davu::test {

// The locale the grid tests format in.
inline const QLocale kUs(QLocale::English, QLocale::UnitedStates);

struct Store {
    const char* name;
    const char* state;
    const char* purchases;  // four-decimal text, or nullptr for an empty value
    int orders;
    QDate lastOrder;
    double qty;
};

inline std::vector<FieldDef> storeFields()
{
    return {{"LocationName", FieldType::String, 35},  {"State", FieldType::String, 3},
            {"YTDPurchases", FieldType::Currency, 0}, {"YTDNumOrders", FieldType::SmallInt, 0},
            {"LastOrderDate", FieldType::Date, 0},    {"YTDQty", FieldType::Float, 0}};
}

inline std::vector<ui::GridColumn> storeColumns()
{
    return {ui::col("LocationName"), ui::centred("State"),         ui::col("YTDPurchases", "Purchases YTD"),
            ui::col("YTDNumOrders"), ui::centred("LastOrderDate"), ui::col("YTDQty")};
}

inline void addStore(Table& t, const Store& s)
{
    t.append();
    t.setValue(u"LocationName", Value(s.name));
    t.setValue(u"State", Value(s.state));
    t.setValue(u"YTDPurchases", s.purchases ? Value(*Currency::parse(QString::fromLatin1(s.purchases))) : Value());
    t.setValue(u"YTDNumOrders", Value(s.orders));
    t.setValue(u"LastOrderDate", Value(s.lastOrder));
    t.setValue(u"YTDQty", Value(s.qty));
    t.post();
}

// Store 12, Harbor Road, Mill Street, Airport Way, in that order.
inline std::unique_ptr<Table> fourStores()
{
    auto t = std::make_unique<Table>(QStringLiteral("dbLocations"));
    t->setFields(storeFields());
    t->open();
    addStore(*t, {"Store 12", "OH", "1200.5000", 3, QDate(2024, 3, 1), 2.5});
    addStore(*t, {"Harbor Road", "MI", "15000.0000", 7, QDate(2024, 2, 14), 10});
    addStore(*t, {"Mill Street", "OH", nullptr, 0, QDate(), 0});
    addStore(*t, {"Airport Way", "IN", "-50.2500", 1, QDate(2023, 12, 30), 1});
    t->first();
    return t;
}

}  // namespace davu::test
