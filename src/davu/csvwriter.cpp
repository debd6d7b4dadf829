#include "davu/csvwriter.h"

#include "core/errors.h"
#include "core/parallel.h"
#include "dataset/table.h"

#include <QIODevice>
#include <QLocale>
#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <string>
#include <vector>

namespace davu {

QString csvCellText(const Value& value, FieldType type)
{
    if (value.isNull())
        return {};
    switch (type) {
    case FieldType::Currency: return value.toCurrency().toString();
    case FieldType::Date: return value.toDate().toString(Qt::ISODate);
    case FieldType::Float: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case FieldType::SmallInt:
    case FieldType::Integer: return QString::number(value.toInt());
    default: return value.toText();
    }
}

QString csvQuoted(const QString& cell)
{
    const bool needs = cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') || cell.contains(u'\r');
    if (!needs)
        return cell;
    QString q = cell;
    q.replace(u'"', u"\"\""_qs);
    return u'"' + q + u'"';
}

namespace {
// CSV text in a buffer of its own, written through a cursor: each cell asks for
// room once and is then stored byte by byte, without a call per piece as
// std::string's appends make. Emptied, it keeps its room.
class CsvText {
public:
    // At least `n` bytes of room at the cursor; write there, then advance().
    char* room(std::size_t n)
    {
        if (std::size_t(end_ - cur_) < n) [[unlikely]]
            grow(n);
        return cur_;
    }
    void advance(char* to) { cur_ = to; }
    void append(const char* p, std::size_t n)
    {
        if (n)
            std::memcpy(room(n), p, n);
        cur_ += n;
    }
    void append(char c)
    {
        *room(1) = c;
        ++cur_;
    }
    std::string_view view() const { return {data_.get(), std::size_t(cur_ - data_.get())}; }
    void clear() { cur_ = data_.get(); }

private:
    void grow(std::size_t n)
    {
        const std::size_t used = std::size_t(cur_ - data_.get());
        const std::size_t size = std::max({used + n, 2 * std::size_t(end_ - data_.get()), std::size_t(64 * 1024)});
        auto bigger = std::make_unique_for_overwrite<char[]>(size);
        if (used)
            std::memcpy(bigger.get(), data_.get(), used);
        data_ = std::move(bigger);
        cur_ = data_.get() + used;
        end_ = data_.get() + size;
    }
    std::unique_ptr<char[]> data_;
    char* cur_ = nullptr;
    char* end_ = nullptr;
};

bool needsQuotes(std::string_view cell)
{
    for (char c : cell)
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    return false;
}

char* putNumber(char* p, std::int64_t n) { return std::to_chars(p, p + 20, n).ptr; }

// Appends one cell in the same form as csvQuoted(csvCellText(...)), straight
// from the stored cell: no Value and no text conversion for the common types
// (tables hold millions of cells).
struct DayText {
    std::int64_t day = 0;
    bool valid = false;
    char text[10] = {};
};
using DayCache = std::array<DayText, 4096>;

void appendCell(CsvText& out, DayCache& days, const Table& table, int row, int field, FieldType type,
                const Table::RawCell& c)
{
    if (c.null)
        return;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo: {
        // Room for the text quoted: every byte doubled and two quotes.
        const std::string_view text = c.bytes;
        char* p = out.room(2 * text.size() + 2);
        if (!needsQuotes(text)) {
            std::memcpy(p, text.data(), text.size());
            out.advance(p + text.size());
            return;
        }
        *p++ = '"';
        for (char ch : text) {
            if (ch == '"')
                *p++ = '"';
            *p++ = ch;
        }
        *p++ = '"';
        out.advance(p);
        return;
    }
    case FieldType::SmallInt:
    case FieldType::Integer: out.advance(putNumber(out.room(20), c.num)); return;
    case FieldType::Currency: {
        const std::uint64_t mag = c.num < 0 ? std::uint64_t(0) - std::uint64_t(c.num) : std::uint64_t(c.num);
        char* p = out.room(26);
        if (c.num < 0)
            *p++ = '-';
        p = std::to_chars(p, p + 20, mag / Currency::kScale).ptr;
        const unsigned frac = unsigned(mag % Currency::kScale);
        *p++ = '.';
        p[0] = char('0' + frac / 1000);
        p[1] = char('0' + frac / 100 % 10);
        p[2] = char('0' + frac / 10 % 10);
        p[3] = char('0' + frac % 10);
        out.advance(p + 4);
        return;
    }
    case FieldType::Date: {
        // Tables hold few distinct days among millions of cells: each day's
        // text is made once and kept in a small cache by day number.
        DayText& cached = days[std::size_t(c.num) & (days.size() - 1)];
        if (cached.day != c.num || !cached.valid) {
            const QDate d = QDate::fromJulianDay(c.num);
            if (!d.isValid() || d.year() < 0 || d.year() > 9999)
                break;
            int y = 0, m = 0, day = 0;
            d.getDate(&y, &m, &day);
            cached = {c.num,
                      true,
                      {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10), '-',
                       char('0' + m / 10), char('0' + m % 10), '-', char('0' + day / 10), char('0' + day % 10)}};
        }
        out.append(cached.text, sizeof cached.text);
        return;
    }
    case FieldType::Float:
        if (std::fabs(c.real) < 1e15 && c.real == std::trunc(c.real)) {
            out.advance(putNumber(out.room(20), std::int64_t(c.real)));
            return;
        }
        break;
    default: break;
    }
    const QByteArray text = csvQuoted(csvCellText(table.valueAt(row, field), type)).toUtf8();
    out.append(text.constData(), std::size_t(text.size()));
}

void appendRows(CsvText& out, DayCache& days, const Table& table, int first, int last)
{
    const auto& fields = table.fields();
    const int width = int(fields.size());
    std::vector<Table::RawCell> cells(fields.size());
    for (int row = first; row < last; ++row) {
        // Sorted rows lie anywhere in storage.
        table.prefetchAhead(row);
        table.rawRow(row, cells.data());
        for (int f = 0; f < width; ++f) {
            if (f)
                out.append(',');
            appendCell(out, days, table, row, f, fields[f].type, cells[std::size_t(f)]);
        }
        out.append('\n');
    }
}

// Blocks of rows made into text on two threads and written in order by the
// calling thread, which makes blocks too while the next one to write is not
// ready. At most kSlots blocks wait unwritten, so memory stays a few blocks'
// text whatever the table's size.
class BlockWriter {
public:
    BlockWriter(const Table& table, int rowsPerBlock, std::function<void(std::string_view)> write)
        : table_(table),
          rows_(table.visibleCount()),
          perBlock_(rowsPerBlock),
          blocks_((rows_ + rowsPerBlock - 1) / rowsPerBlock),
          write_(std::move(write))
    {}

    void run()
    {
        inParallel([this]() { work(false); }, [this]() { work(true); });
    }

private:
    static constexpr int kSlots = 4;
    struct Slot {
        CsvText text;
        bool ready = false;
    };

    void work(bool writer)
    {
        const auto days = std::make_unique<DayCache>();
        std::unique_lock lock(mutex_);
        try {
            while (!stop_ && written_ < blocks_) {
                Slot& due = slots_[std::size_t(written_ % kSlots)];
                if (writer && due.ready) {
                    lock.unlock();
                    write_(due.text.view());
                    due.text.clear();
                    lock.lock();
                    due.ready = false;
                    ++written_;
                    changed_.notify_all();
                } else if (next_ < blocks_ && next_ < written_ + kSlots) {
                    const int block = next_++;
                    Slot& slot = slots_[std::size_t(block % kSlots)];
                    lock.unlock();
                    const int first = block * perBlock_;
                    appendRows(slot.text, *days, table_, first, std::min(rows_, first + perBlock_));
                    lock.lock();
                    slot.ready = true;
                    changed_.notify_all();
                } else if (!writer && next_ >= blocks_) {
                    return;  // the rest is the writer's
                } else {
                    changed_.wait(lock);
                }
            }
        } catch (...) {
            if (!lock.owns_lock())
                lock.lock();
            stop_ = true;
            changed_.notify_all();
            throw;
        }
    }

    const Table& table_;
    const int rows_, perBlock_, blocks_;
    const std::function<void(std::string_view)> write_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::array<Slot, kSlots> slots_;
    int next_ = 0;     // the next block to make
    int written_ = 0;  // blocks written
    bool stop_ = false;
};
}  // namespace

void writeTableCsv(Table& table, QIODevice& out, int rowsPerBlock)
{
    const auto& fields = table.fields();
    CsvText text;
    const auto write = [&](std::string_view bytes) {
        if (out.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            throw Error(u"Cannot write the export file: %1"_qs.arg(out.errorString()));
    };
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f)
            text.append(',');
        const QByteArray name = csvQuoted(fields[f].name).toUtf8();
        text.append(name.constData(), std::size_t(name.size()));
    }
    text.append('\n');
    const int n = table.visibleCount();
    if (n > rowsPerBlock) {
        write(text.view());
        BlockWriter(table, rowsPerBlock, write).run();
        return;
    }
    const auto days = std::make_unique<DayCache>();
    appendRows(text, *days, table, 0, n);
    write(text.view());
}

}  // namespace davu
