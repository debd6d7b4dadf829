#include "davu/csvwriter.h"

#include "core/errors.h"
#include "dataset/table.h"

#include <QIODevice>
#include <QLocale>
#include <array>
#include <charconv>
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
}  // namespace

void writeTableCsv(Table& table, QIODevice& out)
{
    const auto& fields = table.fields();
    // A plain byte buffer: it keeps its capacity when emptied after each write.
    std::string buffer;
    buffer.reserve((1 << 20) + 4096);
    const auto days = std::make_unique<DayCache>();
    const auto flush = [&]() {
        if (out.write(buffer.data(), qint64(buffer.size())) != qint64(buffer.size()))
            throw Error(u"Cannot write the export file: %1"_qs.arg(out.errorString()));
        buffer.clear();
    };
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f)
            buffer += ',';
        buffer += csvQuoted(fields[f].name).toUtf8().toStdString();
    }
    buffer += '\n';
    const int n = table.visibleCount();
    const int width = int(fields.size());
    std::vector<Table::RawCell> cells(fields.size());
    for (int row = 0; row < n; ++row) {
        table.rawRow(row, cells.data());
        for (int f = 0; f < width; ++f) {
            if (f)
                buffer += ',';
            appendCell(buffer, *days, table, row, f, fields[f].type, cells[std::size_t(f)]);
        }
        buffer += '\n';
        if (buffer.size() >= std::size_t(1 << 20))
            flush();
    }
    flush();
}

}  // namespace davu
