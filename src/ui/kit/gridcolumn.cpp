/*
 * Turns field values into cell text with the rules that grids, exports and column search share.
 * formatFor and defaultAlignment pick a format and alignment from a field's declared type.
 * formatCell writes a value in the caller's locale, using numberText for numbers, while plainCell
 * writes it without a locale for files, using plainMoney for money.
 */
#include "ui/kit/gridcolumn.h"

#include "core/currency.h"

namespace davu::ui {

CellFormat formatFor(FieldType type)
{
    switch (type) {
    case FieldType::Currency: return CellFormat::Money;
    case FieldType::Date: return CellFormat::Date;
    case FieldType::SmallInt:
    case FieldType::Integer:
    // Float shares the Number format with the integer types, and every type not listed here falls
    // to Text.
    case FieldType::Float: return CellFormat::Number;
    default: return CellFormat::Text;
    }
}

Qt::Alignment defaultAlignment(FieldType type)
{
    switch (type) {
    case FieldType::Currency:
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Float: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

static QString numberText(const Value& v, const QLocale& locale)
{
    // Doubles get up to 15 significant digits and no grouping, so 1234567.5 shows in full with the
    // locale's decimal point.
    if (v.type() == ValueType::Double) {
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(v.toDouble(), 'g', 15);
    }
    // A Currency value in a Number column is shown through toDisplay rather than as an integer.
    if (v.type() == ValueType::Currency)
        return v.toCurrency().toDisplay(locale);
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(qlonglong(v.toInt()));
}

QString formatCell(const Value& v, CellFormat format, const QLocale& locale)
{
    if (v.isNull())
        return {};
    switch (format) {
    // Money and Fixed2 convert the value to Currency whatever its stored type.
    case CellFormat::Money: return v.toCurrency().toMoney(locale);
    case CellFormat::Fixed2: return v.toCurrency().toDisplay(locale);
    case CellFormat::Date: {
        if (v.type() == ValueType::DateTime)
            return locale.toString(v.toDateTime(), QLocale::ShortFormat);
        const QDate d = v.toDate();
        // A value that does not convert to a valid date is shown as its raw text.
        return d.isValid() ? locale.toString(d, QLocale::ShortFormat) : v.toText();
    }
    case CellFormat::Number: return numberText(v, locale);
    case CellFormat::Auto:
        switch (v.type()) {
        case ValueType::Currency: return v.toCurrency().toMoney(locale);
        case ValueType::Date: return locale.toString(v.toDate(), QLocale::ShortFormat);
        case ValueType::DateTime: return locale.toString(v.toDateTime(), QLocale::ShortFormat);
        case ValueType::Int:
        case ValueType::Double: return numberText(v, locale);
        default: return v.toText();
        }
    // Text falls out of the switch to the plain toText below.
    case CellFormat::Text: break;
    }
    return v.toText();
}

static QString plainMoney(Currency c)
{
    // Divides the units by kScale / 100 to get whole cents, rounded by divRoundHalfEven; cents of
    // -1205 give "-12.05".
    const std::int64_t cents = divRoundHalfEven(__int128(c.units()), Currency::kScale / 100);
    const std::int64_t whole = (cents < 0 ? -cents : cents) / 100;
    const std::int64_t frac = (cents < 0 ? -cents : cents) % 100;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole)
        .arg(frac, 2, 10, QLatin1Char('0'));
}

QString plainCell(const Value& v, CellFormat format)
{
    if (v.isNull())
        return {};
    // Currency values in Auto columns also get the two-decimal form, matching formatCell's Auto
    // case for money.
    if (format == CellFormat::Money || format == CellFormat::Fixed2
        || (format == CellFormat::Auto && v.type() == ValueType::Currency))
        return plainMoney(v.toCurrency());
    if (v.type() == ValueType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    if (v.type() == ValueType::DateTime)
        return v.toDateTime().toString(Qt::ISODate);
    if (v.type() == ValueType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toText();
}

}  // namespace davu::ui
