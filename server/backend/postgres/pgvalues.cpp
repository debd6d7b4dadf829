/*
 * Converts between PostgreSQL's text-format results and the wire's typed values, and turns request
 * values back into query parameters. columnFromPgType fixes each result column's field type once
 * from its type OID and modifier. writePgCell then encodes every cell by that type: it first tries
 * the quick parsers wholeNumber, moneyUnits, plainDouble and writeIsoDate, and hands any text they
 * reject to valueFromPgText, so both routes end in the same bytes. pgParam goes the other way and
 * throws for any value that unstorableValue rejects.
 */
#include "server/backend/postgres/pgvalues.h"

#include "core/errors.h"
#include "server/sql/sqlvalues.h"

#include <QTimeZone>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace davu::server::pg {

namespace {
// numeric's modifier: ((precision << 16) | scale) + 4; -1 when unconstrained.
int numericScale(int typmod) { return typmod < 4 ? -1 : ((typmod - 4) & 0xffff); }

// Text without the \x prefix is returned unchanged as raw bytes.
QByteArray hexDecode(const char* text, int length)
{
    // bytea output in hex format: \x followed by two digits a byte.
    if (length >= 2 && text[0] == '\\' && text[1] == 'x')
        return QByteArray::fromHex(QByteArray::fromRawData(text + 2, length - 2));
    return QByteArray(text, length);
}
}  // namespace

proto::Column columnFromPgType(const QString& name, unsigned oid, int typmod)
{
    proto::Column c;
    c.name = name;
    switch (oid) {
    case kVarchar:
    case kBpchar:
        // The length modifier is the declared length plus 4, so varchar(30) arrives as 34 and
        // becomes a String of size 30; an unconstrained varchar (typmod -1) becomes Memo.
        if (typmod > 4) {
            c.type = FieldType::String;
            c.size = typmod - 4;
        } else {
            c.type = FieldType::Memo;
        }
        break;
    case kText: c.type = FieldType::Memo; break;
    case kInt2: c.type = FieldType::SmallInt; break;
    case kInt4:
    case kInt8: c.type = FieldType::Integer; break;
    case kFloat4:
    case kFloat8: c.type = FieldType::Float; break;
    // numeric(19,4) has typmod ((19 << 16) | 4) + 4, so numericScale returns 4 and the column is
    // Currency; numeric(10,2) and unconstrained numeric (-1) become Float.
    case kNumeric: c.type = numericScale(typmod) == 4 ? FieldType::Currency : FieldType::Float; break;
    case kDate: c.type = FieldType::Date; break;
    case kTimestamp:
    case kTimestampTz: c.type = FieldType::DateTime; break;
    case kBytea: c.type = FieldType::Binary; break;
    case kBool: c.type = FieldType::Integer; break;  // SQLite has no booleans: 1 and 0
    default: c.type = FieldType::Memo; break;
    }
    return c;
}

QDateTime parsePgTimestamp(const QString& text)
{
    QString t = text.trimmed();
    // PostgreSQL puts a blank between date and time, but Qt's ISO reading expects 'T'.
    if (t.size() > 10 && t[10] == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    // Fractions of up to six digits: Qt reads milliseconds.
    const qsizetype dot = t.indexOf(QLatin1Char('.'), 19);
    if (dot >= 0) {
        qsizetype end = dot + 1;
        while (end < t.size() && t[end].isDigit())
            ++end;
        QString frac = t.mid(dot + 1, end - dot - 1).left(3);
        while (frac.size() < 3)
            frac += QLatin1Char('0');
        t = t.left(dot + 1) + frac + t.mid(end);
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    // Text with no offset (timestamp without time zone) parses as local time, so the same clock
    // fields are relabelled as UTC rather than converted.
    if (dt.isValid() && dt.timeSpec() == Qt::LocalTime)
        dt.setTimeZone(QTimeZone::utc());
    return dt;
}

Value valueFromPgText(const char* text, int length, const proto::Column& column)
{
    if (!text)
        return Value();
    const QString s = QString::fromUtf8(text, length);
    switch (column.type) {
    case FieldType::String:
    case FieldType::Memo: return Value(s);
    case FieldType::SmallInt:
    case FieldType::Integer: {
        // bool columns are typed Integer but arrive as "t" or "f".
        if (length > 0 && (text[0] == 't' || text[0] == 'f') && length == 1)
            return Value(std::int64_t(text[0] == 't' ? 1 : 0));
        bool ok = false;
        const qlonglong v = s.toLongLong(&ok);
        // Text such as "12.7" is not a whole number and is rounded through the double to 13;
        // unreadable text reads as 0.
        return ok ? Value(std::int64_t(v)) : Value(std::int64_t(std::llround(s.toDouble())));
    }
    case FieldType::Float: return Value(s.toDouble());
    case FieldType::Currency: {
        if (const auto c = Currency::parse(s))
            return Value(*c);
        return Value();
    }
    case FieldType::Date: {
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        return d.isValid() ? Value(d) : Value();
    }
    case FieldType::DateTime: {
        const QDateTime dt = parsePgTimestamp(s);
        return dt.isValid() ? Value(dt) : Value();
    }
    case FieldType::Binary: return Value(hexDecode(text, length));
    case FieldType::Boolean: return Value(length > 0 && (text[0] == 't' || text[0] == '1'));
    }
    return Value(s);
}

namespace {
bool wholeNumber(const char* p, int n, std::int64_t& out)
{
    const auto r = std::from_chars(p, p + n, out);
    return r.ec == std::errc() && r.ptr == p + n;
}

// "1234.5678", "-0.5", "12": money of numeric(p,4) in ten-thousandths.
bool moneyUnits(const char* p, int n, std::int64_t& out)
{
    // Trace of "-0.5": the whole part "-0" gives 0, the fraction 5 is padded to 5000, and the sign
    // comes from p[0] because the whole part lost it, giving -5000. "12" gives 120000.
    const char* dot = static_cast<const char*>(std::memchr(p, '.', std::size_t(n)));
    // numeric(19,4) holds at most 15 whole digits: far inside the 64-bit range.
    constexpr std::int64_t kMaxWhole = std::numeric_limits<std::int64_t>::max() / Currency::kScale - 1;
    std::int64_t whole = 0;
    if (!wholeNumber(p, int((dot ? dot : p + n) - p), whole) || whole > kMaxWhole || whole < -kMaxWhole)
        return false;
    std::int64_t frac = 0;
    int digits = 0;
    if (dot) {
        for (const char* q = dot + 1; q < p + n; ++q, ++digits) {
            // A fraction longer than four digits is refused, so the fallback reading handles it
            // instead.
            if (*q < '0' || *q > '9' || digits >= 4)
                return false;
            frac = frac * 10 + (*q - '0');
        }
    }
    while (digits++ < 4)
        frac *= 10;
    out = whole * Currency::kScale + (p[0] == '-' ? -frac : frac);
    return true;
}

// "1.5", "-0", "1e+100": a float8 as PostgreSQL writes it, read exactly as the
// Value's reading does (both round correctly). Words such as "NaN" and
// "Infinity", and what does not fit a double, are left to that reading.
bool plainDouble(const char* p, int n, double& out)
{
    // The character filter stops from_chars from reading "inf" or "nan" itself; such words go to
    // valueFromPgText.
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if ((c < '0' || c > '9') && c != '-' && c != '.' && c != 'e' && c != '+')
            return false;
    }
    const auto r = std::from_chars(p, p + n, out);
    return n > 0 && r.ec == std::errc() && r.ptr == p + n;
}

}  // namespace

void writePgCell(proto::Writer& w, const char* text, int length, const proto::Column& column)
{
    if (!text) {
        w.u8(std::uint8_t(ValueType::Null));
        return;
    }
    switch (column.type) {
    case FieldType::String:
    // Text is copied as bytes without a UTF-8 decode, which is why strings skip the fallback.
    case FieldType::Memo: w.textValue(text, std::size_t(length)); return;
    case FieldType::Float: {
        double v = 0;
        if (plainDouble(text, length, v)) {
            w.doubleValue(v);
            return;
        }
        // A break leaves the switch for the fallback after it.
        break;
    }
    case FieldType::SmallInt:
    case FieldType::Integer: {
        std::int64_t v = 0;
        if (wholeNumber(text, length, v)) {
            w.numberValue(ValueType::Int, v);
            return;
        }
        break;
    }
    case FieldType::Currency: {
        std::int64_t units = 0;
        if (moneyUnits(text, length, units)) {
            w.numberValue(ValueType::Currency, units);
            return;
        }
        break;
    }
    case FieldType::Date:
        // "2026-12-13"; a date before the common era ends in " BC" and is read whole.
        if (length == 10 && writeIsoDate(w, text, length))
            return;
        break;
    default: break;
    }
    // This covers text the quick parsers refused, plus DateTime, Binary and Boolean cells.
    w.value(valueFromPgText(text, length, column));
}

server::PgParam pgParam(const Value& v)
{
    // The same bounds as on SQLite, so that a value one engine takes the other does too.
    if (const QString why = unstorableValue(v); !why.isEmpty())
        throw ServerError(why);
    switch (v.type()) {
    case ValueType::Null: return PgParam::null();
    case ValueType::Int: return PgParam::text(QByteArray::number(qlonglong(v.toInt())));
    // Seventeen significant digits are enough to read back the same double.
    case ValueType::Double: return PgParam::text(QByteArray::number(v.toDouble(), 'g', 17));
    case ValueType::Currency: return PgParam::text(v.toCurrency().toString());
    case ValueType::Bool: return PgParam::text(QByteArray(v.toBool() ? "1" : "0"));
    case ValueType::Date: return PgParam::text(v.toDate().toString(Qt::ISODate));
    case ValueType::DateTime:
        // The value is sent in UTC with milliseconds, matching parsePgTimestamp, which reads
        // timestamps back as UTC.
        return PgParam::text(v.toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    case ValueType::Text: return PgParam::text(v.toText());
    case ValueType::Bytes: return PgParam::bytes(v.toBytes());
    }
    return PgParam::null();
}

}  // namespace davu::server::pg
