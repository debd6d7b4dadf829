// The product-history download of TdmCA: invoice lines of contracted products,
// joined to their invoice (date, location, department) and to the location's
// product record (description, maximum quantity), with the quantities bought in
// this year's and last year's window added into the product rows.
//
// The lines are the largest download of a session (millions of rows for the
// largest accounts), so they are joined as they arrive from the server and go
// straight into dbProdHist: the query never holds them itself. A line that would
// be removed after the copy (no invoice in dbInvoices, or no product record of
// the invoiced location for its item) is simply never appended.
#include "corp/tableguards.h"
#include "corp/tdmca.h"
#include "data/windowport.h"
#include "dataset/helpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace davu {

using corp::LinksOff;

namespace {

// A quantity as a four-decimal value. Quantities are whole or have a few
// decimals, so the common case is exact without going through decimal text.
Currency quantityValue(double q)
{
    const double scaled = q * double(Currency::kScale);
    if (std::fabs(scaled) < 1e15) {
        const double whole = std::nearbyint(scaled);
        if (std::fabs(scaled - whole) < 1e-3)
            return Currency::fromUnits(std::int64_t(whole));
    }
    return Currency::fromDouble(q);
}

struct QtyTotals {
    Currency qty;  // quantities are added with four decimals
    int lines = 0;
    bool touched = false;
    void add(double q)
    {
        qty += quantityValue(q);
        lines += q > 0 ? 1 : 0;
        touched = true;
    }
};

// The key of a product record within its location: product code and size code
// as UTF-8.
void productKey(std::string& key, std::string_view code, std::string_view size)
{
    key.assign(code);
    key += '\x1f';
    key += size;
}

// The first row of each key (UTF-8 bytes), for the millions of look-ups of a
// history download: open addressing over one array of slots, the keys in one
// block of bytes, so that a look-up costs a hash and usually one comparison.
class KeyIndex {
public:
    explicit KeyIndex(std::size_t expected) { rehash(expected); }

    // Keeps the row entered first for a key.
    void insertFirst(std::string_view key, int row)
    {
        if ((count_ + 1) * 2 > slots_.size())
            rehash(slots_.size());
        const std::uint64_t h = hash(key);
        std::size_t at = h & mask_;
        while (slots_[at].row >= 0) {
            if (matches(slots_[at], h, key))
                return;
            at = (at + 1) & mask_;
        }
        slots_[at] = {std::uint32_t(h >> 32), row, keys_.size(), key.size()};
        keys_.append(key);
        ++count_;
    }

    // The row of `key`, or -1.
    int find(std::string_view key) const
    {
        const std::uint64_t h = hash(key);
        for (std::size_t at = h & mask_; slots_[at].row >= 0; at = (at + 1) & mask_)
            if (matches(slots_[at], h, key))
                return slots_[at].row;
        return -1;
    }

private:
    struct Slot {
        std::uint32_t tag = 0;
        int row = -1;  // -1: empty
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    static std::uint64_t hash(std::string_view s)
    {
        std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ s.size();
        std::size_t i = 0;
        const auto mix = [&](std::uint64_t w) {
            h = (h ^ w) * 0xff51afd7ed558ccdULL;
            h ^= h >> 32;
        };
        for (; i + 8 <= s.size(); i += 8) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            mix(w);
        }
        std::uint64_t w = 0;
        std::memcpy(&w, s.data() + i, s.size() - i);
        mix(w);
        h *= 0xc4ceb9fe1a85ec53ULL;
        return h ^ (h >> 29);
    }

    bool matches(const Slot& slot, std::uint64_t h, std::string_view key) const
    {
        return slot.tag == std::uint32_t(h >> 32) && slot.length == key.size()
               && std::memcmp(keys_.data() + slot.offset, key.data(), key.size()) == 0;
    }

    void rehash(std::size_t expected)
    {
        std::size_t cap = 16;
        while (cap < expected * 2 + 2)
            cap <<= 1;
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(cap, Slot());
        mask_ = cap - 1;
        for (const Slot& s : old) {
            if (s.row < 0)
                continue;
            std::size_t at = hash(std::string_view(keys_.data() + s.offset, s.length)) & mask_;
            while (slots_[at].row >= 0)
                at = (at + 1) & mask_;
            slots_[at] = s;
        }
    }

    std::vector<Slot> slots_;
    std::string keys_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

// Receives the history lines and joins each as it arrives.
class HistoryJoin final : public RowSink {
public:
    HistoryJoin(Table& invoices, Table& products, Table& hist, const BudgetPeriods& p)
        : inv_(invoices),
          prod_(products),
          hist_(hist),
          p_(p),
          invoiceRow_(std::size_t(invoices.visibleCount())),
          locationOf_(0)
    {
        invNo_ = inv_.requireField(u"Invoice");
        invDate_ = inv_.requireField(u"InvoiceDate");
        invAcct_ = inv_.requireField(u"CustAcct");
        invName_ = inv_.requireField(u"LocationName");
        invDept_ = inv_.requireField(u"CorpDeptCode");
        // The first row of each invoice number in table order.
        for (int r = 0; r < inv_.visibleCount(); ++r)
            invoiceRow_.insertFirst(inv_.rawAt(r, invNo_).bytes, r);

        const int acct = prod_.requireField(u"CustAcct");
        const int code = prod_.requireField(u"ProductCode");
        const int size = prod_.requireField(u"SizeCode");
        prodDesc_ = prod_.requireField(u"Description");
        prodMax_ = prod_.requireField(u"MaxOrderQty");
        // The first row of each key in table order, as a locate would find it.
        // Each location's products have an index of their own: the lines of an
        // invoice then look up in one small index, whatever order the invoices
        // come in, not all over one index of every location's products.
        for (int r = 0; r < prod_.visibleCount(); ++r) {
            const std::string_view account = prod_.rawAt(r, acct).bytes;
            int at = locationOf_.find(account);
            if (at < 0) {
                at = int(productRowAt_.size());
                locationOf_.insertFirst(account, at);
                productRowAt_.emplace_back(0);
            }
            productKey(key_, prod_.rawAt(r, code).bytes, prod_.rawAt(r, size).bytes);
            productRowAt_[std::size_t(at)].insertFirst(key_, r);
            ProductSide& side = byProduct.emplace_back();
            side.max = prod_.rawAt(r, prodMax_);
            side.desc = prod_.rawAt(r, prodDesc_);
        }
        // Cells are copied as stored, so each must have its history field's type.
        const auto same = [&](const Table& from, int f, int to) {
            if (from.fields()[std::size_t(f)].type != hist_.fields()[std::size_t(to)].type)
                throw DataError(u"%1 of %2 does not have the type of the product history's"_qs.arg(
                    from.fields()[std::size_t(f)].name, from.name()));
        };
        if (hist_.fieldCount() != 10)
            throw DataError(u"The product history table has %1 fields, not 10"_qs.arg(hist_.fieldCount()));
        same(prod_, prodMax_, 4);
        same(prod_, prodDesc_, 5);
        same(inv_, invDate_, 6);
        same(inv_, invAcct_, 7);
        same(inv_, invName_, 8);
        same(inv_, invDept_, 9);
    }

    // What a line needs of its product record, in one place: a line reads one
    // record's worth of memory rather than an entry of each of five arrays.
    struct ProductSide {
        Table::RawCell max, desc;  // its maximum quantity and description as stored
        // Where its lines' texts (product code, size code, description) lie in
        // the history's storage once a line is appended, kNoRow before.
        std::uint32_t textAt[10];
        QtyTotals cur, last;  // this year's and last year's window
        ProductSide() { std::fill(std::begin(textAt), std::end(textAt), Table::kNoRow); }
    };
    std::vector<ProductSide> byProduct;  // by product row
    std::uint64_t received = 0;
    std::function<void(qint64)> onRows;  // the count so far, after each chunk
    bool begun = false;                  // the server opened the query and the old rows are gone

    void begin(const std::vector<proto::Column>& columns) override
    {
        if (columns.size() < 4)
            throw DataError(u"The product history query returned %1 columns, not 4"_qs.arg(columns.size()));
        width_ = columns.size();
        clear();
    }

    // Replaces the old rows; only once the query has opened.
    void clear()
    {
        hist_.setFiltered(false);
        hist_.setFilter(QString());
        hist_.removeAll();
        for (ProductSide& product : byProduct)
            std::fill(std::begin(product.textAt), std::end(product.textAt), Table::kNoRow);
        haveLast_ = false;
        begun = true;
    }

    void rawRows(const proto::RawValue* cells, std::uint32_t count, std::size_t) override
    {
        for (std::uint32_t r = 0; r < count; ++r)
            line(&cells[std::size_t(r) * width_]);
        received += count;
        if (onRows)
            onRows(qint64(received));
    }

private:
    // The invoice's side of a line, its cells as stored; lines of one invoice
    // arrive together, so the last one is kept.
    struct InvoiceSide {
        std::string invoice;  // UTF-8
        bool found = false;
        int row = -1;
        int location = -1;  // its account's place in productRowAt_, -1: no products
        QDate day;
        Table::RawCell date, account, name, dept;
        std::uint32_t line = Table::kNoRow;  // the last line of the invoice appended
    };

    InvoiceSide& invoiceOf(std::string_view invoice)
    {
        if (haveLast_ && last_.invoice == invoice)
            return last_;
        haveLast_ = true;
        last_.invoice.assign(invoice);
        last_.row = invoiceRow_.find(invoice);
        last_.line = Table::kNoRow;
        last_.found = last_.row >= 0;
        if (last_.found) {
            last_.location = locationOf_.find(inv_.rawAt(last_.row, invAcct_).bytes);
            last_.day = inv_.valueAt(last_.row, invDate_).toDate();
            last_.date = inv_.rawAt(last_.row, invDate_);
            last_.account = inv_.rawAt(last_.row, invAcct_);
            last_.name = inv_.rawAt(last_.row, invName_);
            last_.dept = inv_.rawAt(last_.row, invDept_);
        }
        return last_;
    }

    // The UTF-8 of a cell's text as Value::toText gives it, in `buf` when it has
    // to be made: codes are plain ASCII nearly always and are then taken as sent.
    static std::string_view utf8Of(const proto::RawValue& v, std::string& buf)
    {
        if (v.isAsciiText())
            return v.bytes;
        const QByteArray b = v.toValue().toText().toUtf8();
        buf.assign(b.constData(), std::size_t(b.size()));
        return buf;
    }

    static double quantityOf(const proto::RawValue& v)
    {
        switch (v.type) {
        case ValueType::Double: return v.real;
        case ValueType::Int: return double(v.num);
        default: return v.toValue().toDouble();
        }
    }

    void line(const proto::RawValue* v)
    {
        InvoiceSide& inv = invoiceOf(utf8Of(v[0], invoice_));
        if (!inv.found)
            return;  // no invoice, hence no location: never another invoice's data
        const std::string_view codeUtf8 = utf8Of(v[1], code_), sizeUtf8 = utf8Of(v[2], size_);
        if (inv.location < 0)
            return;
        productKey(key_, codeUtf8, sizeUtf8);
        const int prod = productRowAt_[std::size_t(inv.location)].find(key_);
        if (prod < 0)
            return;
        const bool hasQty = v[3].type != ValueType::Null;
        const double qty = hasQty ? quantityOf(v[3]) : 0.0;

        // The line's own cells, then its product's and its invoice's as stored.
        Table::RawCell cells[10];
        cells[0].null = inv.invoice.empty();
        cells[0].bytes = inv.invoice;
        cells[1].null = codeUtf8.empty();
        cells[1].bytes = codeUtf8;
        cells[2].null = sizeUtf8.empty();
        cells[2].bytes = sizeUtf8;
        cells[3].null = !hasQty;
        cells[3].real = qty;
        ProductSide& product = byProduct[std::size_t(prod)];
        cells[4] = product.max;
        cells[5] = product.desc;
        cells[6] = inv.date;
        cells[7] = inv.account;
        cells[8] = inv.name;
        cells[9] = inv.dept;
        // Texts already stored for an earlier line of the same product record
        // (its codes and description) or of the same invoice are shared with it
        // rather than looked up again. The product's are taken from where they
        // lie, kept with the product: its earlier lines may lie anywhere in the
        // storage, its record is read for the line anyway.
        const std::uint32_t textFrom[10] = {inv.line,      Table::kNoRow, Table::kNoRow, Table::kNoRow, Table::kNoRow,
                                            Table::kNoRow, Table::kNoRow, inv.line,      inv.line,      inv.line};
        inv.line = hist_.appendRawCells(cells, textFrom, product.textAt);
        for (const int f : {1, 2, 5})
            product.textAt[f] = hist_.storedText(inv.line, f);

        if (inDateRange(inv.day, p_.curStart, p_.today))
            product.cur.add(qty);
        if (inDateRange(inv.day, p_.lastStart, p_.lastEnd))
            product.last.add(qty);
    }

    Table& inv_;
    Table& prod_;
    Table& hist_;
    const BudgetPeriods p_;
    std::size_t width_ = 0;
    int invNo_, invDate_, invAcct_, invName_, invDept_, prodDesc_, prodMax_;
    KeyIndex invoiceRow_;
    KeyIndex locationOf_;                 // each account's place in productRowAt_
    std::vector<KeyIndex> productRowAt_;  // the product rows of each account by product key
    std::string invoice_, code_, size_;   // the current line's text when it had to be converted
    std::string key_;
    InvoiceSide last_;
    bool haveLast_ = false;
};

// Adds a window's totals into a product row (an empty value counts as 0).
void addInto(Table& products, const QtyTotals& t, int countField, int qtyField)
{
    const Currency q = quantityValue(products.value(qtyField).toDouble()) + t.qty;
    products.setValue(qtyField, Value(q.toDouble()));
    if (t.lines > 0)
        products.setValue(countField, Value(products.value(countField).toInt() + t.lines));
}

}  // namespace

void TdmCA::CADownloadProductHistory()
{
    progress(u"Downloading Product Purchase History..."_qs);
    const BudgetPeriods p = CASetYTDBudgetDates(budgetStartMonth());

    pointAtSession(qryObLnHst);
    qryObLnHst.refreshParams();
    qryObLnHst.setParam(u"HistDate", Value(historyStart()));
    proto::Params params;
    for (const QString& name : qryObLnHst.paramNames())
        params.push_back({name, qryObLnHst.param(name)});

    resetTableFilter(dbProducts, u"radgrpProdFilter");
    resetTableFilter(dbInvoices, u"radgrpInvcFilter");
    {
        LinksOff off{&dbProdHist, &dbProducts, &dbInvoices};
        HistoryJoin join(dbInvoices, dbProducts, dbProdHist, p);
        join.onRows = rowCounter();
        try {
            AstaClientSocket1.query(qryObLnHst.sqlText(), params, join);
        } catch (...) {
            // Rows that arrived before the failure are not a history: drop them
            // rather than show a partial one. A query that failed to open has
            // not touched the table.
            if (join.begun)
                dbProdHist.removeAll();
            throw;
        }
        if (!join.begun)
            join.clear();  // an answer without columns: no lines
        port().setLabel(u"lblNumProdHist"_qs, QString::number(join.received) + u" Records"_qs);
        progress(u"Calculating Product Purchase Information..."_qs);

        const int ytdN = dbProducts.requireField(u"YTDNumOrders");
        const int ytdQ = dbProducts.requireField(u"YTDQty");
        const int lastN = dbProducts.requireField(u"LastYTDNumOrders");
        const int lastQ = dbProducts.requireField(u"LastYTDQty");
        for (int row = 0; row < int(join.byProduct.size()); ++row) {
            const QtyTotals& cur = join.byProduct[std::size_t(row)].cur;
            const QtyTotals& last = join.byProduct[std::size_t(row)].last;
            if (!cur.touched && !last.touched)
                continue;
            dbProducts.setCurrentRow(row);
            dbProducts.edit();
            if (cur.touched)
                addInto(dbProducts, cur, ytdN, ytdQ);
            if (last.touched)
                addInto(dbProducts, last, lastN, lastQ);
            dbProducts.post();
        }
        dbProducts.first();
        dbInvoices.first();
        dbProdHist.first();
    }
    dbProdHist.sort(u"LocationName;Description;InvoiceDate", {false, false, true});
    writeCount(u"lblNumProdHist", dbProdHist, u" Records");
    progress(QString());
}

}  // namespace davu
