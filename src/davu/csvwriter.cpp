#include "davu/csvwriter.h"

#include "core/errors.h"
#include "dataset/table.h"

#include <QIODevice>
#include <QLocale>
#include <cmath>
#include <cstdio>

namespace davu {

QString csvCellText(const Value& value, FieldType type)
{
    if (value.isNull())
        return {};
    switch (type) {
    case FieldType::Currency:
        return value.toCurrency().toString();
    case FieldType::Date:
        return value.toDate().toString(Qt::ISODate);
    case FieldType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case FieldType::SmallInt:
    case FieldType::Integer:
        return QString::number(value.toInt());
    default:
        return value.toText();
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
bool needsQuotes(const QByteArray& cell)
{
    for (char c : cell)
        if (c == ',' || c == '"' || c == '\n' || c == '\r')
            return true;
    return false;
}

// Appends one cell in the same form as csvQuoted(csvCellText(...)), without the
// detour through QString for numbers and dates (tables hold millions of cells).
void appendCell(QByteArray& line, const Value& v, FieldType type)
{
    if (v.isNull())
        return;
    char buf[32];
    switch (type) {
    case FieldType::Date: {
        const QDate d = v.toDate();
        if (d.isValid() && d.year() >= 0 && d.year() <= 9999) {
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
            line += buf;
            return;
        }
        break;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
        line += QByteArray::number(qlonglong(v.toInt()));
        return;
    case FieldType::Float: {
        const double x = v.toDouble();
        if (std::fabs(x) < 1e15 && x == std::trunc(x)) {
            line += QByteArray::number(qlonglong(x));
            return;
        }
        break;
    }
    case FieldType::String:
    case FieldType::Memo: {
        const QByteArray text = v.toText().toUtf8();
        if (!needsQuotes(text)) {
            line += text;
            return;
        }
        break;
    }
    default:
        break;
    }
    line += csvQuoted(csvCellText(v, type)).toUtf8();
}
}  // namespace

void writeTableCsv(Table& table, QIODevice& out)
{
    const auto& fields = table.fields();
    QByteArray buffer;
    buffer.reserve(1 << 20);
    const auto flush = [&]() {
        if (out.write(buffer) != buffer.size())
            throw Error(u"Cannot write the export file: %1"_qs.arg(out.errorString()));
        buffer.clear();
    };
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f)
            buffer += ',';
        buffer += csvQuoted(fields[f].name).toUtf8();
    }
    buffer += '\n';
    const int n = table.visibleCount();
    const int width = int(fields.size());
    for (int row = 0; row < n; ++row) {
        for (int f = 0; f < width; ++f) {
            if (f)
                buffer += ',';
            appendCell(buffer, table.valueAt(row, f), fields[f].type);
        }
        buffer += '\n';
        if (buffer.size() >= (1 << 20))
            flush();
    }
    flush();
}

}  // namespace davu
