// Local-table benchmark on a million rows of invoice history. Each figure is the
// median of several runs, set against a baseline doing the same work in the same
// process: SQLite counting the same condition in an in-memory database, the
// standard library's stable sort over a plain struct vector of the same data,
// and a std::unordered_map built and probed with the same keys.
//
// Usage: bench_table [rows]   (default 1000000)
#include "dataset/helpers.h"
#include "dataset/table.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

using namespace davu;

namespace {

// One invoice as plain data: the baseline's rows and the source of the table's.
struct Invoice {
    std::string invoice;
    int orderDate;    // Julian day
    int invoiceDate;  // Julian day
    std::string poNumber;
    std::string orderSource;
    std::int64_t orderTotal;  // ten-thousandths
    std::string type;
    std::string custAcct;
    std::string locationName;
    std::string corpDeptCode;
    std::int64_t maxOrderTotal;  // ten-thousandths
};

// Builds n invoices from a fixed seed, so every run and both sides of each comparison see the same
// data. Each invoice picks one of 2000 locations and copies that location's name, department and
// maximum total, so CustAcct runs from C10000 to C11999 and all rows of one location share its
// limit.
std::vector<Invoice> makeInvoices(std::size_t n)
{
    std::mt19937_64 rng(20040305);
    const auto pick = [&](int lo, int hi) { return int(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    const char* sources[] = {"WEB", "PHONE", "FAX", "EDI", "REP"};
    const char* towns[] = {"Springfield", "Riverside", "Fairview", "Madison", "Georgetown", "Salem", "Franklin"};
    const int locations = 2000;
    std::vector<std::string> names, depts;
    std::vector<std::int64_t> maxTotals;
    for (int i = 0; i < locations; ++i) {
        // Names are drawn from 999 numbers and seven towns, so two locations can share a name; the
        // sort benchmark then orders such ties by invoice number.
        names.push_back("Store " + std::to_string(pick(1, 999)) + " " + towns[pick(0, 6)]);
        depts.push_back("D" + std::to_string(pick(10, 40)));
        // Limits run from 500 to 3000 whole units, stored in ten-thousandths: a pick of 1200 gives
        // 12000000.
        maxTotals.push_back(std::int64_t(pick(500, 3000)) * 10000);
    }
    // Distinct invoice numbers in random order.
    std::vector<int> numbers(n);
    // Numbers start at 1000000, so up to nine million rows all have seven digits and compare the
    // same as text or as numbers, which the sort check relies on.
    for (std::size_t i = 0; i < n; ++i)
        numbers[i] = int(i) + 1000000;
    std::shuffle(numbers.begin(), numbers.end(), rng);
    std::vector<Invoice> out(n);
    const int firstDay = 2452641;  // 2003-01-01
    for (std::size_t i = 0; i < n; ++i) {
        const int loc = pick(0, locations - 1);
        Invoice& v = out[i];
        v.invoice = std::to_string(numbers[i]);
        v.orderDate = firstDay + pick(0, 700);
        // Invoice dates fall 0 to 10 days after their order date, and order dates fall within 700
        // days of the first day.
        v.invoiceDate = v.orderDate + pick(0, 10);
        v.poNumber = "PO-" + std::to_string(pick(1, 99999999));
        v.orderSource = sources[pick(0, 4)];
        // A pick of 400000 gives 40000000 ten-thousandths, which is 4000 units, above every
        // location's limit of 500 to 3000, so some totals exceed their limit and the filter has
        // rows to pass.
        v.orderTotal = std::int64_t(pick(0, 400000)) * 100;
        const int t = pick(0, 99);
        // Of each 100 draws, 0 to 7 give "CM", 8 and 9 give the lower-case "cm", and the rest give
        // "IN"; the lower-case type tests whether the table's comparison with 'CM' agrees with
        // SQLite's NOCASE column.
        v.type = t < 8 ? "CM" : t < 10 ? "cm" : "IN";
        v.custAcct = "C" + std::to_string(10000 + loc);
        v.locationName = names[std::size_t(loc)];
        v.corpDeptCode = depts[std::size_t(loc)];
        v.maxOrderTotal = maxTotals[std::size_t(loc)];
    }
    return out;
}

// Field order matches the column indices that BenchTable::load writes, and the sort keys 8
// (LocationName) and 0 (Invoice) used in benchSort.
std::vector<FieldDef> invoiceFields()
{
    return {{"Invoice", FieldType::String, 10},       {"OrderDate", FieldType::Date, 0},
            {"InvoiceDate", FieldType::Date, 0},      {"PONumber", FieldType::String, 20},
            {"OrderSource", FieldType::String, 10},   {"OrderTotal", FieldType::Currency, 0},
            {"Type", FieldType::String, 2},           {"CustAcct", FieldType::String, 10},
            {"LocationName", FieldType::String, 35},  {"CorpDeptCode", FieldType::String, 6},
            {"MaxOrderTotal", FieldType::Currency, 0}};
}

// A table filled through the protected bulk path, as a download fills its query.
class BenchTable : public Table {
public:
    using Table::Table;
    // `reserve`: the row count is known beforehand, as in a copy between tables;
    // otherwise rows arrive one by one, as from the server.
    void load(const std::vector<Invoice>& rows, bool reserve)
    {
        const auto text = [](const std::string& s) { return Value(QString::fromStdString(s)); };
        // Reserving sizes storage for all rows up front; without it the table grows as rows
        // arrive, and benchMemory compares the two results.
        if (reserve)
            reserveRows(rows.size());
        // One row buffer is reused for every invoice; all eleven slots are overwritten before each
        // appendRaw, so no value carries over from the previous row.
        std::vector<Value> row(11);
        for (const Invoice& v : rows) {
            row[0] = text(v.invoice);
            row[1] = QDate::fromJulianDay(v.orderDate);
            row[2] = QDate::fromJulianDay(v.invoiceDate);
            row[3] = text(v.poNumber);
            row[4] = text(v.orderSource);
            row[5] = Currency::fromUnits(v.orderTotal);
            row[6] = text(v.type);
            row[7] = text(v.custAcct);
            row[8] = text(v.locationName);
            row[9] = text(v.corpDeptCode);
            row[10] = Currency::fromUnits(v.maxOrderTotal);
            appendRaw(row);
        }
    }
};

// Wall time of one call in milliseconds, measured on the steady clock so that clock adjustments
// cannot skew it.
double millis(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy; with kRuns of 5 the result is the third-fastest run, and an even count
// averages the middle two.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

constexpr int kRuns = 5;

// Prints both timings and their ratio, table over baseline, so a ratio above 1 means the table was
// slower.
void report(const char* what, double ours, double base, const char* baseName)
{
    std::printf("%-44s table %9.2f ms   %-22s %9.2f ms\n", what, ours, baseName, base);
    std::printf("ratio %-38s %.3f\n", what, ours / base);
}

// Ends the whole benchmark on the first mismatch, so no timing is reported for work that gave a
// different answer.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "mismatch: %s\n", what);
        std::exit(1);
    }
}

// SQLite loads the same rows once, outside any timing; dates and money are stored as the same
// integers the Invoice holds, so OrderTotal > MaxOrderTotal compares the same values the table
// compares.
void benchFilter(Table& table, const std::vector<Invoice>& rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db,
                 "CREATE TABLE inv (Invoice TEXT, OrderDate INTEGER, InvoiceDate INTEGER, PONumber TEXT,"
                 " OrderSource TEXT, OrderTotal INTEGER, Type TEXT COLLATE NOCASE, CustAcct TEXT,"
                 " LocationName TEXT, CorpDeptCode TEXT, MaxOrderTotal INTEGER)",
                 nullptr, nullptr, nullptr);
    // One transaction around all inserts, so SQLite does not commit after each row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO inv VALUES (?,?,?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
    for (const Invoice& v : rows) {
        const auto text = [&](int i, const std::string& s) {
            // SQLITE_STATIC binds point into the Invoice strings without copying them; they stay
            // valid because rows outlives the statement and each row is stepped before the next
            // binding.
            sqlite3_bind_text(ins, i, s.c_str(), int(s.size()), SQLITE_STATIC);
        };
        text(1, v.invoice);
        sqlite3_bind_int(ins, 2, v.orderDate);
        sqlite3_bind_int(ins, 3, v.invoiceDate);
        text(4, v.poNumber);
        text(5, v.orderSource);
        sqlite3_bind_int64(ins, 6, v.orderTotal);
        text(7, v.type);
        text(8, v.custAcct);
        text(9, v.locationName);
        text(10, v.corpDeptCode);
        sqlite3_bind_int64(ins, 11, v.maxOrderTotal);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

    // SQLite's Type column is declared NOCASE, so its Type <> 'CM' also drops the "cm" rows; the
    // count check below passes only if the table's filter treats case the same way.
    const char* expression = "OrderTotal > MaxOrderTotal and Type <> 'CM'";
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM inv WHERE OrderTotal > MaxOrderTotal AND Type <> 'CM'", -1, &count,
                       nullptr);
    std::vector<double> ours, base;
    int ourCount = 0, baseCount = 0;
    for (int run = 0; run < kRuns; ++run) {
        // Turning the filter off and setting the expression both happen outside the timing, so
        // each timed run covers switching the filter on and counting visible rows.
        table.setFiltered(false);
        table.setFilter(QString::fromLatin1(expression));
        ours.push_back(millis([&] {
            table.setFiltered(true);
            ourCount = table.visibleCount();
        }));
        base.push_back(millis([&] {
            // The prepared count is stepped once and then reset, so each run reruns the query
            // without preparing it again.
            sqlite3_step(count);
            baseCount = sqlite3_column_int(count, 0);
            sqlite3_reset(count);
        }));
    }
    // The filter is switched off again because benchLocate uses the same table, and its row-sum
    // check needs every row visible in load order.
    table.setFiltered(false);
    sqlite3_finalize(count);
    sqlite3_close(db);
    check(ourCount == baseCount, "filter counts differ");
    std::printf("filter \"%s\" passes %d rows\n", expression, ourCount);
    report("filter count (vs SQLite in memory)", median(ours), median(base), "SQLite");
}

// strcasecmp ignores ASCII case, and the generated strings are all ASCII; the check in benchSort
// holds only if the table orders these strings the same way.
int foldCompare(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()); }

// Each run copies the bulk-loaded pristine table into a fresh one, so every sort starts from load
// order rather than from the previous run's result; the copy itself is timed against copying the
// plain vector.
void benchSort(const std::vector<Invoice>& rows)
{
    BenchTable pristine("dbInvoices");
    pristine.setFields(invoiceFields());
    pristine.open();
    pristine.load(rows, true);
    std::vector<double> ours, base, copies, vectorCopies;
    std::string ourFirst, baseFirst;
    for (int run = 0; run < kRuns; ++run) {
        Table table("dbInvoices");
        table.setFields(invoiceFields());
        table.open();
        copies.push_back(millis([&] { CopyDataSetRows(pristine, table); }));
        ours.push_back(millis([&] { table.sort({{8, false}, {0, false}}); }));
        // The invoices of the first and last rows, joined, stand for the whole order; since
        // invoice numbers are unique, different ends show up as a mismatch.
        ourFirst = table.valueAt(0, 0).toText().toStdString()
                   + table.valueAt(table.visibleCount() - 1, 0).toText().toStdString();

        std::vector<Invoice> plain;
        vectorCopies.push_back(millis([&] { plain = rows; }));
        base.push_back(millis([&] {
            // Ties on location name fall back to the unique invoice number, so no two rows compare
            // equal and the check does not depend on stability.
            std::stable_sort(plain.begin(), plain.end(), [](const Invoice& a, const Invoice& b) {
                const int c = foldCompare(a.locationName, b.locationName);
                return c != 0 ? c < 0 : foldCompare(a.invoice, b.invoice) < 0;
            });
        }));
        baseFirst = plain.front().invoice + plain.back().invoice;
    }
    check(ourFirst == baseFirst, "sorted orders differ");
    report("CopyDataSetRows (vs copying the vector)", median(copies), median(vectorCopies), "vector copy");
    report("sort LocationName;Invoice (vs stable_sort)", median(ours), median(base), "std::stable_sort");
}

// Looks up to 100000 distinct invoice numbers in shuffled order. The sum of the rows the table
// finds is compared with the sum of positions from the map, and the two match only while the table
// holds the rows unfiltered in load order.
void benchLocate(Table& table, const std::vector<Invoice>& rows)
{
    std::mt19937 rng(7);
    std::vector<std::size_t> picks(rows.size());
    for (std::size_t i = 0; i < picks.size(); ++i)
        picks[i] = i;
    std::shuffle(picks.begin(), picks.end(), rng);
    // With fewer than 100000 rows, every row is looked up exactly once.
    picks.resize(std::min<std::size_t>(100000, rows.size()));
    std::vector<std::vector<Value>> keys;
    std::vector<std::string> plainKeys;
    for (std::size_t i : picks) {
        keys.push_back({Value(QString::fromStdString(rows[i].invoice))});
        plainKeys.push_back(rows[i].invoice);
    }
    std::vector<double> ours, base;
    long ourSum = 0, baseSum = 0;
    for (int run = 0; run < kRuns; ++run) {
        table.setFiltered(false);  // a change: the index is built again inside the timing
        ourSum = 0;
        ours.push_back(millis([&] {
            for (const auto& k : keys)
                if (table.locate(u"Invoice", k))
                    ourSum += table.currentRow();
        }));
        baseSum = 0;
        base.push_back(millis([&] {
            // The map is built inside each timed run, so the baseline also pays for building its
            // index.
            std::unordered_map<std::string, int> index;
            index.reserve(rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i)
                index.emplace(rows[i].invoice, int(i));
            for (const auto& k : plainKeys) {
                const auto it = index.find(k);
                if (it != index.end())
                    baseSum += it->second;
            }
        }));
    }
    check(ourSum == baseSum, "located rows differ");
    report("100000 locates (vs unordered_map)", median(ours), median(base), "std::unordered_map");
}

// raw counts each invoice's string bytes plus 8 bytes each for its two dates and two totals; both
// tables are set against this same figure, so the two ratios can be compared directly.
void benchMemory(const Table& table, const Table& rowByRow, const std::vector<Invoice>& rows)
{
    std::size_t raw = 0;
    for (const Invoice& v : rows)
        raw += v.invoice.size() + v.poNumber.size() + v.orderSource.size() + v.type.size() + v.custAcct.size()
               + v.locationName.size() + v.corpDeptCode.size() + 4 * 8;
    const std::size_t held = table.memoryUsage(), grown = rowByRow.memoryUsage();
    std::printf("%-44s table %9.1f MB   raw bytes %15.1f MB\n", "memory, loaded in bulk", held / 1048576.0,
                raw / 1048576.0);
    std::printf("ratio %-38s %.3f\n", "memory, bulk (vs raw bytes)", double(held) / double(raw));
    std::printf("%-44s table %9.1f MB   raw bytes %15.1f MB\n", "memory, loaded row by row", grown / 1048576.0,
                raw / 1048576.0);
    std::printf("ratio %-38s %.3f\n", "memory, row by row (vs raw bytes)", double(grown) / double(raw));
}

}  // namespace

int main(int argc, char** argv)
{
    // The row count comes from the first argument; atol gives 0 for text that is not a number.
    const std::size_t n = argc > 1 ? std::size_t(std::atol(argv[1])) : 1000000;
    std::printf("%zu invoice rows, median of %d runs\n", n, kRuns);
    const std::vector<Invoice> rows = makeInvoices(n);
    BenchTable table("dbInvoices");
    table.setFields(invoiceFields());
    table.open();
    table.load(rows, true);
    {
        // The row-by-row table lives only in this block, so its memory is freed before the timed
        // benchmarks run.
        BenchTable rowByRow("dbInvoices");
        rowByRow.setFields(invoiceFields());
        rowByRow.open();
        rowByRow.load(rows, false);
        benchMemory(table, rowByRow, rows);
    }
    // benchFilter and benchLocate share the bulk-loaded table, and benchFilter must run first and
    // leave its filter off; benchSort builds its own tables.
    benchFilter(table, rows);
    benchSort(rows);
    benchLocate(table, rows);
    return 0;
}
