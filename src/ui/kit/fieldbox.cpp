/*
 * Converts between stored field values and the text of an edit box, using a caller-given locale.
 * boxText writes a value for a box. parseBox reads trimmed typed text back by field type, sending
 * money through readAmount: that strips one sign, splits at the decimal separator, checks any
 * grouping and builds Currency units. exactMoney writes units with two to four decimals and no
 * grouping. A refusal is reported as nullopt plus a warning string meant for the user.
 */
#include "ui/kit/fieldbox.h"

#include "core/currency.h"

namespace davu::ui {

namespace {

// Longer whole parts are refused before toLongLong and the multiplication by kScale.
constexpr int kMaxWholeDigits = 14;  // the range of Currency, with room to spare

bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString notValid(const QString& text) { return QStringLiteral("'%1' is not a valid amount.").arg(text); }

// Reads what a person types as an amount in `locale` (see parseBox).
std::optional<Currency> readAmount(const QString& text, const QLocale& locale, QString& warning)
{
    const QString dec = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    QString t = text;
    bool negative = false;
    // The locale's minus sign and an ASCII '-' are both accepted; only one leading sign is
    // stripped.
    if (t.startsWith(locale.negativeSign()) || t.startsWith(u'-')) {
        negative = true;
        t = t.mid(t.startsWith(locale.negativeSign()) ? locale.negativeSign().size() : 1);
    } else if (t.startsWith(locale.positiveSign()) || t.startsWith(u'+')) {
        t = t.mid(t.startsWith(locale.positiveSign()) ? locale.positiveSign().size() : 1);
    }
    const qsizetype at = t.indexOf(dec);
    // A second decimal separator makes the text invalid: "1,2,3" in German is refused.
    if (at >= 0 && t.indexOf(dec, at + dec.size()) >= 0) {
        warning = notValid(text);
        return std::nullopt;
    }
    QString whole = at < 0 ? t : t.left(at);
    const QString frac = at < 0 ? QString() : t.mid(at + dec.size());
    // Grouping is checked only when the locale's group separator differs from its decimal
    // separator and appears in the whole part.
    if (!group.isEmpty() && group != dec && whole.contains(group)) {
        const QStringList groups = whole.split(group);
        // The first group must have 1 to 3 digits and every later group exactly 3: "12.345.678"
        // passes in German, "1.23" does not.
        bool wellPlaced = groups.first().size() >= 1 && groups.first().size() <= 3;
        for (qsizetype i = 1; i < groups.size(); ++i)
            wellPlaced = wellPlaced && groups[i].size() == 3;
        for (const QString& g : groups)
            wellPlaced = wellPlaced && allDigits(g);
        if (!wellPlaced) {
            warning = notValid(text);
            return std::nullopt;
        }
        // Exactly two groups with no decimal part is the ambiguous case. German "1.500" gives
        // grouped "1500" and decimals trimmed to "5", so the warning offers 1500 or 1,5; trimming
        // keeps one digit, so "1.000" offers 1,0.
        if (groups.size() == 2 && at < 0) {
            // "1.500" in German: one thousand five hundred, or 1.5 as typed on a
            // keyboard with the point before the decimals?
            const QString grouped = groups.join(QString());
            QString decimals = groups[1];
            while (decimals.size() > 1 && decimals.endsWith(u'0'))
                decimals.chop(1);
            const QString decimal = groups[0] + dec + decimals;
            warning = QStringLiteral("'%1' could mean %2 or %3: type the amount without thousands separators.")
                          .arg(text, grouped, decimal);
            return std::nullopt;
        }
        whole = groups.join(QString());
    }
    // Rejects a bare sign or separator, non-digits, more than four decimals and overlong whole
    // parts; ",5" is accepted as zero whole and decimals "5".
    if ((whole.isEmpty() && frac.isEmpty()) || !allDigits(whole) || !allDigits(frac) || frac.size() > 4
        || whole.size() > kMaxWholeDigits) {
        // The more specific message is used only when too many decimals is the sole problem.
        warning = frac.size() > 4 && allDigits(frac) && allDigits(whole)
                      ? QStringLiteral("'%1' has more than four decimals.").arg(text)
                      : notValid(text);
        return std::nullopt;
    }
    std::int64_t units = whole.isEmpty() ? 0 : whole.toLongLong() * Currency::kScale;
    // Decimals are padded on the right to four digits, so "5" counts as 5000 units and "05" as
    // 500.
    units += frac.isEmpty() ? 0 : QString(frac).leftJustified(4, u'0').toLongLong();
    return Currency::fromUnits(negative ? -units : units);
}

QString exactMoney(Currency c, const QLocale& locale)
{
    const std::int64_t units = c.units();
    // The magnitude is taken in unsigned arithmetic, so even the most negative int64 gets one
    // without overflow.
    const std::uint64_t mag = units < 0 ? std::uint64_t(0) - std::uint64_t(units) : std::uint64_t(units);
    QString frac = QStringLiteral("%1").arg(mag % Currency::kScale, 4, 10, QLatin1Char('0'));
    // Trailing zeros are trimmed, but only down to two decimals: "5000" becomes "50", "0000"
    // becomes "00", and "5678" stays.
    while (frac.size() > 2 && frac.endsWith(u'0'))
        frac.chop(1);
    return (units < 0 ? locale.negativeSign() : QString()) + QString::number(mag / Currency::kScale)
           + locale.decimalPoint() + frac;
}

}  // namespace

QString boxText(const Value& v, FieldType type, const QLocale& locale)
{
    // A null shows as an empty box, just as parseBox reads an empty box back as a null Value.
    if (v.isNull())
        return {};
    if (type == FieldType::Currency)
        return exactMoney(v.toCurrency(), locale);
    // Integers are written without the locale, so there is no grouping, matching the plain
    // toLongLong in parseBox.
    if (type == FieldType::SmallInt || type == FieldType::Integer)
        return QString::number(v.toInt());
    return v.toText();
}

std::optional<Value> parseBox(const QString& raw, FieldType type, const QLocale& locale, QString* warning)
{
    const QString text = raw.trimmed();
    // Blank or whitespace-only text is a valid null Value, not a failure.
    if (text.isEmpty())
        return Value();
    QString why;
    std::optional<Value> result;
    switch (type) {
    case FieldType::Currency:
        if (auto c = readAmount(text, locale, why))
            result = Value(*c);
        break;
    case FieldType::SmallInt:
    case FieldType::Integer: {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        // "40000" is refused for SmallInt but accepted for Integer; text that is not a number
        // fails through ok.
        const qlonglong lo = type == FieldType::SmallInt ? -32768 : -2147483648LL;
        const qlonglong hi = type == FieldType::SmallInt ? 32767 : 2147483647LL;
        if (ok && n >= lo && n <= hi)
            result = Value(std::int64_t(n));
        else
            why = QStringLiteral("'%1' is not a valid whole number.").arg(text);
        break;
    }
    // Every other field type takes the trimmed text unchanged.
    default: result = Value(text);
    }
    // The warning is written only on failure and only when a pointer is given.
    if (!result && warning)
        *warning = why;
    return result;
}

}  // namespace davu::ui
