#include "ui/kit/fieldbox.h"

#include "ui/kit/gridcolumn.h"

namespace davu::ui {

QString boxText(const Value& v, FieldType type) {
    if (v.isNull()) return {};
    if (type == FieldType::Currency) return plainCell(v, CellFormat::Money);
    if (type == FieldType::SmallInt || type == FieldType::Integer) return QString::number(v.toInt());
    return v.toText();
}

std::optional<Value> parseBox(const QString& raw, FieldType type, const QLocale& locale) {
    const QString text = raw.trimmed();
    if (text.isEmpty()) return Value();
    switch (type) {
    case FieldType::Currency: {
        if (auto c = Currency::parse(text)) return Value(*c);
        bool ok = false;
        const double d = locale.toDouble(text, &ok);
        if (ok) return Value(Currency::fromDouble(d));
        return std::nullopt;
    }
    case FieldType::SmallInt:
    case FieldType::Integer: {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (!ok) return std::nullopt;
        const qlonglong lo = type == FieldType::SmallInt ? -32768 : -2147483648LL;
        const qlonglong hi = type == FieldType::SmallInt ? 32767 : 2147483647LL;
        if (n < lo || n > hi) return std::nullopt;
        return Value(std::int64_t(n));
    }
    default: return Value(text);
    }
}

QString invalidBoxText(const QString& text, FieldType type) {
    if (type == FieldType::SmallInt || type == FieldType::Integer)
        return QStringLiteral("'%1' is not a valid whole number.").arg(text.trimmed());
    return QStringLiteral("'%1' is not a valid amount.").arg(text.trimmed());
}

}  // namespace davu::ui
