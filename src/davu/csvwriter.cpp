#include "davu/csvwriter.h"

#include "core/errors.h"
#include "core/parallel.h"
#include "dataset/table.h"

#include <QIODevice>
#include <QLocale>
#include <array>
#include <charconv>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <cmath>
#include <cstdio>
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
bool needsQuotes(std::string_view cell)
{
    for (char c : cell)
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    return false;
}

void appendNumber(std::string& line, std::int64_t n)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    line.append(buf, std::size_t(r.ptr - buf));
}

// Appends one cell in the same form as csvQuoted(csvCellText(...)), straight
// from the stored cell: no Value and no text conversion for the common types
// (tables hold millions of cells).
struct DayText {
    std::int64_t day = 0;
    bool valid = false;
    char text[10] = {};
};
using DayCache = std::array<DayText, 4096>;

void appendCell(std::string& line, DayCache& days, const Table& table, int row, int field, FieldType type,
                const Table::RawCell& c)
{
    if (c.null)
        return;
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        if (!needsQuotes(c.bytes)) {
            line.append(c.bytes);
        } else {
            line += '"';
            for (char ch : c.bytes) {
                if (ch == '"')
                    line += '"';
                line += ch;
            }
            line += '"';
        }
        return;
    case FieldType::SmallInt:
    case FieldType::Integer: appendNumber(line, c.num); return;
    case FieldType::Currency: {
        const std::uint64_t mag = c.num < 0 ? std::uint64_t(0) - std::uint64_t(c.num) : std::uint64_t(c.num);
        if (c.num < 0)
            line += '-';
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, mag / Currency::kScale);
        line.append(buf, std::size_t(r.ptr - buf));
        const unsigned frac = unsigned(mag % Currency::kScale);
        const char digits[5] = {'.', char('0' + frac / 1000), char('0' + frac / 100 % 10), char('0' + frac / 10 % 10),
                                char('0' + frac % 10)};
        line.append(digits, sizeof digits);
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
        line.append(cached.text, sizeof cached.text);
        return;
    }
    case FieldType::Float:
        if (std::fabs(c.real) < 1e15 && c.real == std::trunc(c.real)) {
            appendNumber(line, std::int64_t(c.real));
            return;
        }
        break;
    default: break;
    }
    const QByteArray text = csvQuoted(csvCellText(table.valueAt(row, field), type)).toUtf8();
    line.append(text.constData(), std::size_t(text.size()));
}

void appendRows(std::string& buffer, DayCache& days, const Table& table, int first, int last)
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
                buffer += ',';
            appendCell(buffer, days, table, row, f, fields[f].type, cells[std::size_t(f)]);
        }
        buffer += '\n';
    }
}

// Blocks of rows made into text on two threads and written in order by the
// calling thread, which makes blocks too while the next one to write is not
// ready. At most kSlots blocks wait unwritten, so memory stays a few blocks'
// text whatever the table's size.
class BlockWriter {
public:
    BlockWriter(const Table& table, int rowsPerBlock, std::function<void(const std::string&)> write)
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
        std::string text;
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
                    write_(due.text);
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
    const std::function<void(const std::string&)> write_;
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
    // A plain byte buffer: it keeps its capacity when emptied after each write.
    std::string buffer;
    const auto write = [&](const std::string& text) {
        if (out.write(text.data(), qint64(text.size())) != qint64(text.size()))
            throw Error(u"Cannot write the export file: %1"_qs.arg(out.errorString()));
    };
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f)
            buffer += ',';
        buffer += csvQuoted(fields[f].name).toUtf8().toStdString();
    }
    buffer += '\n';
    const int n = table.visibleCount();
    if (n > rowsPerBlock) {
        write(buffer);
        BlockWriter(table, rowsPerBlock, write).run();
        return;
    }
    const auto days = std::make_unique<DayCache>();
    appendRows(buffer, *days, table, 0, n);
    write(buffer);
}

}  // namespace davu
