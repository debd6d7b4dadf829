#include "reports/format.h"

#include "core/currency.h"

namespace davu::reports {

namespace {

// Two decimals, grouped, halves to even on the four-decimal value; the sign is
// left to the caller so that negatives can be put in parentheses.
QString groupedTwoDecimals(const Value& v, const QLocale& locale, bool& negative)
{
    Currency c = v.type() == ValueType::Double ? Currency::fromDouble(v.toDouble()) : v.toCurrency();
    // Rounded first, so that -0.004 prints as 0.00 without parentheses.
    const std::int64_t cents = divRoundHalfEven(c.units(), Currency::kScale / 100);
    negative = cents < 0;
    return Currency::fromUnits((negative ? -cents : cents) * (Currency::kScale / 100)).toDisplay(locale, 2);
}

QString plain(const Value& v, const QLocale& locale)
{
    switch (v.type()) {
    case ValueType::Int: return QString::number(v.toInt());
    case ValueType::Double:
        // Quantities are kept to four decimals: the binary residue of a sum
        // (0.1 + 0.2) is not part of the value.
        return shortestDecimal(v.toDouble(), 4);
    case ValueType::Currency: {
        QString t = v.toCurrency().toString();  // "1234.5000"
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.'))
            t.chop(1);
        return t;
    }
    case ValueType::Date: return locale.toString(v.toDate(), u"M/d/yyyy");
    default: return v.toText();
    }
}

}  // namespace

QLocale documentLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

QString formatValue(const Value& value, QStringView format, const QLocale& locale)
{
    if (value.isNull())
        return {};
    const bool numeric = value.type() == ValueType::Int || value.type() == ValueType::Double
                         || value.type() == ValueType::Currency || value.type() == ValueType::Text;
    if ((format == kFormatMoney || format == kFormatAmount) && numeric) {
        bool negative = false;
        const QString digits = groupedTwoDecimals(value, locale, negative);
        const QString body = (format == kFormatMoney ? u"$"_qs : QString()) + digits;
        return negative ? u'(' + body + u')' : body;
    }
    if (format == kFormatPercent && numeric) {
        // The value is a percentage already: 7.25 prints 7.25%.
        const double rounded = roundHalfEven(value.toDouble(), 2);
        return locale.toString(rounded, 'f', 2).remove(locale.groupSeparator()) + u'%';
    }
    if (format == kFormatDate && (value.type() == ValueType::Date || value.type() == ValueType::DateTime)) {
        const QDate d = value.toDate();
        return QString::number(d.day()) + u'-' + locale.monthName(d.month(), QLocale::ShortFormat) + u'-'
               + QString::number(d.year());
    }
    return plain(value, locale);
}

}  // namespace davu::reports
