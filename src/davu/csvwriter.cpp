#include "davu/csvwriter.h"

#include "core/errors.h"
#include "dataset/table.h"

#include <QIODevice>
#include <QLocale>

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

void writeTableCsv(Table& table, QIODevice& out)
{
    const auto& fields = table.fields();
    QByteArray buffer;
    const auto flush = [&](bool force) {
        if (!force && buffer.size() < (1 << 20))
            return;
        if (out.write(buffer) != buffer.size())
            throw Error(u"Cannot write the export file: %1"_qs.arg(out.errorString()));
        buffer.clear();
    };
    QString line;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        if (f)
            line += u',';
        line += csvQuoted(fields[f].name);
    }
    buffer += line.toUtf8();
    buffer += '\n';
    const int n = table.visibleCount();
    for (int row = 0; row < n; ++row) {
        line.clear();
        for (int f = 0; f < int(fields.size()); ++f) {
            if (f)
                line += u',';
            line += csvQuoted(csvCellText(table.valueAt(row, f), fields[f].type));
        }
        buffer += line.toUtf8();
        buffer += '\n';
        flush(false);
    }
    flush(true);
}

}  // namespace davu
