/*
 * Implements Value's conversions and the conversion used when a value is stored into a declared
 * field. Most to...() methods visit the variant with one lambda per stored alternative. toDate,
 * toDateTime, toBytes and toBool instead test a few alternatives and fall back. convertToField
 * builds on these conversions. For numeric and date fields it first turns blank text into null,
 * then checks that the value reads as the target type and fits it. It throws DataError through
 * cannot() when a value does not fit.
 */
#include "core/value.h"

#include "core/errors.h"

#include <QTimeZone>

#include <limits>

namespace davu {

namespace {
// Overload merges the lambdas into one callable with all their call operators visible, so
// std::visit runs the lambda for the stored alternative. The deduction guide lets Overload{...}
// take its types from the lambdas.
template <class... Ts>
struct Overload : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overload(Ts...) -> Overload<Ts...>;
}  // namespace

std::int64_t Value::toInt() const
{
    return std::visit(Overload{
                          [](std::monostate) -> std::int64_t { return 0; },
                          [](std::int64_t v) { return v; },
                          [](double v) -> std::int64_t { return std::int64_t(roundHalfEven(v, 0)); },
                          [](Currency v) { return v.roundToWhole(); },
                          [](const QDate& v) -> std::int64_t { return v.toJulianDay(); },
                          [](const QDateTime& v) -> std::int64_t { return v.toSecsSinceEpoch(); },
                          [](const QString& v) -> std::int64_t {
                              bool ok;
                              // Text must parse wholly as an integer after trimming: " 42 " gives
                              // 42, while "4.2" or "abc" gives 0.
                              auto r = v.trimmed().toLongLong(&ok);
                              return ok ? r : 0;
                          },
                          [](const QByteArray&) -> std::int64_t { return 0; },
                          [](bool v) -> std::int64_t { return v ? 1 : 0; },
                      },
                      v_);
}

double Value::toDouble() const
{
    return std::visit(Overload{
                          [](std::monostate) { return 0.0; },
                          [](std::int64_t v) { return double(v); },
                          [](double v) { return v; },
                          [](Currency v) { return v.toDouble(); },
                          [](const QDate& v) { return double(v.toJulianDay()); },
                          [](const QDateTime& v) { return double(v.toSecsSinceEpoch()); },
                          [](const QString& v) {
                              bool ok;
                              double r = v.trimmed().toDouble(&ok);
                              return ok ? r : 0.0;
                          },
                          [](const QByteArray&) { return 0.0; },
                          [](bool v) { return v ? 1.0 : 0.0; },
                      },
                      v_);
}

Currency Value::toCurrency() const
{
    return std::visit(Overload{
                          [](std::monostate) { return Currency(); },
                          [](std::int64_t v) { return Currency::fromWhole(v); },
                          [](double v) { return Currency::fromDouble(v); },
                          [](Currency v) { return v; },
                          [](const QDate&) { return Currency(); },
                          [](const QDateTime&) { return Currency(); },
                          [](const QString& v) { return Currency::parse(v).value_or(Currency()); },
                          [](const QByteArray&) { return Currency(); },
                          [](bool v) { return Currency::fromWhole(v ? 1 : 0); },
                      },
                      v_);
}

QDate Value::toDate() const
{
    if (auto d = std::get_if<QDate>(&v_))
        return *d;
    if (auto d = std::get_if<QDateTime>(&v_))
        return d->date();
    if (auto s = std::get_if<QString>(&v_)) {
        const QString t = s->trimmed();
        // Only the first ten characters are parsed, so a date-time text of the form
        // YYYY-MM-DDThh:mm still reads as its date part. Text that is not ISO gives an invalid
        // date.
        QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        return d;
    }
    return QDate();
}

QDateTime Value::toDateTime() const
{
    if (auto d = std::get_if<QDateTime>(&v_))
        return *d;
    // A date alone becomes midnight of that day in UTC.
    if (auto d = std::get_if<QDate>(&v_))
        return QDateTime(*d, QTime(0, 0), Qt::UTC);
    if (auto s = std::get_if<QString>(&v_))
        return QDateTime::fromString(s->trimmed(), Qt::ISODate);
    return QDateTime();
}

QString Value::toText() const
{
    return std::visit(Overload{
                          [](std::monostate) { return QString(); },
                          [](std::int64_t v) { return QString::number(v); },
                          [](double v) { return QString::number(v, 'g', 15); },
                          [](Currency v) { return v.toString(); },
                          [](const QDate& v) { return v.toString(Qt::ISODate); },
                          [](const QDateTime& v) { return v.toString(Qt::ISODate); },
                          [](const QString& v) { return v; },
                          [](const QByteArray& v) { return QString::fromUtf8(v); },
                          [](bool v) { return QString(v ? "True" : "False"); },
                      },
                      v_);
}

QByteArray Value::toBytes() const
{
    if (auto b = std::get_if<QByteArray>(&v_))
        return *b;
    // A null gives an empty array. Every other non-bytes kind goes through toText and is encoded
    // as UTF-8.
    if (isNull())
        return QByteArray();
    return toText().toUtf8();
}

bool Value::toBool() const
{
    if (auto b = std::get_if<bool>(&v_))
        return *b;
    if (auto s = std::get_if<QString>(&v_)) {
        const QString t = s->trimmed().toUpper();
        // Only these spellings count as true, case-insensitive after trimming. So the text "2" is
        // false, while the integer 2 is true through toInt.
        return t == "Y" || t == "T" || t == "TRUE" || t == "1" || t == "YES";
    }
    return toInt() != 0;
}

const char* fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::String: return "string";
    case FieldType::SmallInt: return "smallint";
    case FieldType::Integer: return "integer";
    case FieldType::Float: return "float";
    case FieldType::Currency: return "currency";
    case FieldType::Date: return "date";
    case FieldType::DateTime: return "datetime";
    case FieldType::Memo: return "memo";
    case FieldType::Binary: return "binary";
    case FieldType::Boolean: return "boolean";
    }
    return "?";
}

namespace {
// The message shows at most 40 characters of the value, the name of the field's type and the
// field's name.
[[noreturn]] void cannot(const Value& v, const FieldDef& f)
{
    throw DataError(QStringLiteral("'%1' is not a valid %2 value for field %3")
                        .arg(v.toText().left(40), QString::fromLatin1(fieldTypeName(f.type)), f.name));
}

bool readsAsNumber(const Value& v)
{
    // Values of every kind other than text pass this test; only text is parsed, as a double after
    // trimming.
    if (v.type() != ValueType::Text)
        return true;
    bool ok = false;
    v.toText().trimmed().toDouble(&ok);
    return ok;
}
}  // namespace

Value convertToField(const Value& v, const FieldDef& f)
{
    // A null passes through unchanged for every field type.
    if (v.isNull())
        return v;
    switch (f.type) {
    case FieldType::String: {
        QString s = v.toText();
        // A size of 0 means no limit; with size 5, "ABCDEFG" is stored as "ABCDE".
        if (f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        return s;
    }
    case FieldType::Memo: return v.toText();
    case FieldType::SmallInt:
    case FieldType::Integer: {
        // Blank text stands for no value and becomes null instead of failing the number check.
        if (v.type() == ValueType::Text && v.toText().trimmed().isEmpty())
            return Value();
        if (!readsAsNumber(v))
            cannot(v, f);
        const std::int64_t i = v.type() == ValueType::Text ? std::int64_t(roundHalfEven(v.toDouble(), 0)) : v.toInt();
        const std::int64_t lo = f.type == FieldType::SmallInt ? std::numeric_limits<std::int16_t>::min()
                                                              : std::numeric_limits<std::int32_t>::min();
        const std::int64_t hi = f.type == FieldType::SmallInt ? std::numeric_limits<std::int16_t>::max()
                                                              : std::numeric_limits<std::int32_t>::max();
        // SmallInt allows -32768 to 32767 and Integer the 32-bit range, so 40000 throws for a
        // SmallInt field but is stored for an Integer one.
        if (i < lo || i > hi)
            cannot(v, f);
        return i;
    }
    case FieldType::Float:
        if (v.type() == ValueType::Text && v.toText().trimmed().isEmpty())
            return Value();
        if (!readsAsNumber(v))
            cannot(v, f);
        return v.toDouble();
    case FieldType::Currency:
        if (v.type() == ValueType::Text) {
            if (v.toText().trimmed().isEmpty())
                return Value();
            // Text must parse as currency. Unlike the toCurrency path, a parse failure throws here
            // instead of becoming an empty Currency.
            auto c = Currency::parse(v.toText());
            if (!c)
                cannot(v, f);
            return *c;
        }
        // Values that are not text convert with toCurrency, where dates, date-times and bytes
        // become an empty Currency.
        return v.toCurrency();
    case FieldType::Date: {
        if (v.type() == ValueType::Text && v.toText().trimmed().isEmpty())
            return Value();
        QDate d = v.toDate();
        // Text that is not ISO, and kinds such as numbers or bytes, give an invalid date here and
        // so throw.
        if (!d.isValid())
            cannot(v, f);
        return d;
    }
    case FieldType::DateTime: {
        if (v.type() == ValueType::Text && v.toText().trimmed().isEmpty())
            return Value();
        QDateTime d = v.toDateTime();
        if (!d.isValid())
            cannot(v, f);
        return d;
    }
    // Binary and Boolean never throw: they take toBytes and toBool as those give them.
    case FieldType::Binary: return v.toBytes();
    case FieldType::Boolean: return v.toBool();
    }
    return v;
}

}  // namespace davu
