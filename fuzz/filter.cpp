// Filter expressions as a user types them into a filter box: compiled against a
// table of every field type, with rows that hold empty values, and applied. A
// FilterError is the documented answer to a bad expression; anything else is a
// fault.
#include "dataset/filter.h"
#include "dataset/table.h"

#include <QDate>
#include <cstdint>
#include <memory>

using namespace davu;

namespace {

// Ten fields, one per field type, and three rows: one fully set, one empty except for an invoice
// holding an apostrophe, and one of edge values such as an empty string, -0.0, a negative currency
// unit and 1 << 30.
std::unique_ptr<Table> makeTable()
{
    auto t = std::make_unique<Table>(QStringLiteral("dbInvoices"));
    t->setFields({
        {QStringLiteral("Invoice"), FieldType::String, 10},
        {QStringLiteral("OrderDate"), FieldType::Date, 0},
        {QStringLiteral("OrderTotal"), FieldType::Currency, 0},
        {QStringLiteral("MaxOrderTotal"), FieldType::Currency, 0},
        {QStringLiteral("OrderQty"), FieldType::Float, 0},
        {QStringLiteral("MaxOrderQty"), FieldType::SmallInt, 0},
        {QStringLiteral("YTDNumOrders"), FieldType::Integer, 0},
        {QStringLiteral("Shipped"), FieldType::DateTime, 0},
        {QStringLiteral("Taxable"), FieldType::Boolean, 0},
        {QStringLiteral("Notes"), FieldType::Memo, 0},
    });
    t->open();
    const std::vector<std::vector<Value>> rows = {
        {Value(QStringLiteral("A1")), Value(QDate(2004, 3, 1)), Value(Currency::fromWhole(150)),
         Value(Currency::fromWhole(100)), Value(2.5), Value(std::int64_t(3)), Value(std::int64_t(-7)),
         Value(QDateTime(QDate(2004, 3, 2), QTime(9, 30), Qt::UTC)), Value(true), Value(QStringLiteral("rush"))},
        {Value(QStringLiteral("o'Brien")), Value(), Value(), Value(), Value(), Value(), Value(), Value(), Value(),
         Value()},
        {Value(QString()), Value(QDate(1900, 1, 1)), Value(Currency::fromUnits(-1)), Value(Currency::fromUnits(0)),
         Value(-0.0), Value(std::int64_t(0)), Value(std::int64_t(1) << 30), Value(), Value(false), Value(QString())},
    };
    for (const auto& r : rows) {
        // Rows go in one field at a time through append, setValue and post.
        t->append();
        for (std::size_t i = 0; i < r.size(); ++i)
            t->setValue(int(i), r[i]);
        t->post();
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static, so the table is built once and reused for every input; each call must therefore
    // leave it unfiltered.
    static const std::unique_ptr<Table> table = makeTable();
    const QString expression = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        table->setFilter(expression);
        table->setFiltered(true);
        // volatile keeps the visibleCount call and its result from being dropped by the optimizer.
        volatile int visible = table->visibleCount();
        (void)visible;
    } catch (const FilterError&) {}
    // Runs whether or not the expression compiled, so one bad input cannot leave the next input
    // starting from a filtered table.
    try {
        table->setFiltered(false);
        table->setFilter(QString());
    } catch (const FilterError&) {
        std::abort();  // the empty filter always compiles
    }
    return 0;
}
