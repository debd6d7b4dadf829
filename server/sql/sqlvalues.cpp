/*
 * Converts between what SQLite stores and the server's typed values: it maps a declared column
 * type or a storage class to a proto::Column, reads cells into Value, writes cells straight to the
 * wire and binds Values as parameters. In every direction the column's FieldType, not the storage
 * class, picks the conversion. writeCell takes direct paths for stored integers, money and ISO
 * dates and otherwise falls back to readCell. rowWireBound can be called first to size a row and
 * fill StoredCell records, which the five-argument writeCell then reuses so text is fetched once.
 * Money travels as a double, and bindValue first lets unstorableValue refuse NaN, infinities and
 * amounts beyond kMaxStoredCurrencyUnits.
 */
#include "server/sql/sqlvalues.h"

#include "core/errors.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace davu::server {

// Matches the trimmed, upper-cased declaration exactly, so any type not listed (NUMERIC, UNSIGNED
// INT, a CHAR without a size) gives nullopt and leaves the choice to the caller; a null or empty
// declaration does the same.
std::optional<proto::Column> columnFromDeclType(const QString& name, const char* decl)
{
    if (!decl || !*decl)
        return std::nullopt;
    const QString t = QString::fromUtf8(decl).trimmed().toUpper();
    proto::Column c;
    c.name = name;
    // Takes CHAR, VARCHAR, CHARACTER or VARCHARACTER with a size in parentheses and optional
    // blanks, so " varchar( 40 ) " becomes a String of size 40, while a bare VARCHAR falls through
    // to Memo below.
    static const QRegularExpression sized(QStringLiteral("^(?:VAR)?CHAR(?:ACTER)?\\s*\\(\\s*(\\d+)\\s*\\)$"));
    if (const auto m = sized.match(t); m.hasMatch()) {
        c.type = FieldType::String;
        c.size = m.captured(1).toInt();
        return c;
    }
    if (t == QLatin1String("SMALLINT"))
        c.type = FieldType::SmallInt;
    else if (t == QLatin1String("INTEGER") || t == QLatin1String("INT") || t == QLatin1String("BIGINT"))
        c.type = FieldType::Integer;
    else if (t == QLatin1String("DOUBLE") || t == QLatin1String("FLOAT") || t == QLatin1String("REAL")
             || t == QLatin1String("DOUBLE PRECISION"))
        c.type = FieldType::Float;
    else if (t == QLatin1String("CURRENCY"))
        c.type = FieldType::Currency;
    else if (t == QLatin1String("DATE"))
        c.type = FieldType::Date;
    else if (t == QLatin1String("TIMESTAMP") || t == QLatin1String("DATETIME"))
        c.type = FieldType::DateTime;
    else if (t == QLatin1String("MEMO") || t == QLatin1String("TEXT") || t == QLatin1String("VARCHAR"))
        c.type = FieldType::Memo;
    else if (t == QLatin1String("BLOB"))
        c.type = FieldType::Binary;
    else
        return std::nullopt;
    return c;
}

// Types a column by the storage class of a value: text, NULL and any other class become Memo.
proto::Column columnFromStorage(const QString& name, int sqliteType)
{
    proto::Column c;
    c.name = name;
    switch (sqliteType) {
    case SQLITE_INTEGER: c.type = FieldType::Integer; break;
    case SQLITE_FLOAT: c.type = FieldType::Float; break;
    case SQLITE_BLOB: c.type = FieldType::Binary; break;
    default: c.type = FieldType::Memo; break;
    }
    return c;
}

bool isPasswordColumn(const QString& name) { return name.contains(QLatin1String("password"), Qt::CaseInsensitive); }

namespace {
// Passes the byte count explicitly, so a text holding NUL bytes is kept whole; the text is fetched
// before its length is asked.
QString cellText(sqlite3_stmt* st, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(st, i));
}

QDateTime parseStoredDateTime(const QString& text)
{
    QString t = text.trimmed();
    // A space at index 10, between the date and the time, becomes 'T' so that "YYYY-MM-DD
    // HH:MM:SS" parses as ISO.
    if (t.size() > 10 && t[10] == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    // When neither ISO form parses, the first ten characters alone are tried as a date at midnight
    // UTC.
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0), QTimeZone::utc());
    }
    if (dt.isValid() && dt.timeSpec() == Qt::LocalTime)
        dt.setTimeZone(QTimeZone::utc());  // stored texts without an offset are UTC
    return dt;
}
}  // namespace

// A NULL cell is a null Value whatever the column type; otherwise the column type decides and a
// stored value that does not convert (an unparsable currency text, an invalid date) also reads as
// null.
Value readCell(sqlite3_stmt* st, int i, const proto::Column& column)
{
    const int storage = sqlite3_column_type(st, i);
    if (storage == SQLITE_NULL)
        return Value();
    switch (column.type) {
    case FieldType::String:
    case FieldType::Memo: return Value(cellText(st, i));
    case FieldType::SmallInt:
    case FieldType::Integer:
        if (storage == SQLITE_FLOAT)
            return Value(std::int64_t(std::llround(sqlite3_column_double(st, i))));
        return Value(std::int64_t(sqlite3_column_int64(st, i)));
    case FieldType::Float: return Value(sqlite3_column_double(st, i));
    case FieldType::Currency:
        if (storage == SQLITE_INTEGER)
            return Value(Currency::fromWhole(sqlite3_column_int64(st, i)));
        if (storage == SQLITE_TEXT) {
            if (const auto c = Currency::parse(cellText(st, i)))
                return Value(*c);
            return Value();
        }
        return Value(Currency::fromDouble(sqlite3_column_double(st, i)));
    case FieldType::Date: {
        const QDate d = QDate::fromString(cellText(st, i).left(10), Qt::ISODate);
        return d.isValid() ? Value(d) : Value();
    }
    case FieldType::DateTime: {
        const QDateTime dt = parseStoredDateTime(cellText(st, i));
        return dt.isValid() ? Value(dt) : Value();
    }
    case FieldType::Binary: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
        return Value(QByteArray(p, sqlite3_column_bytes(st, i)));
    }
    // Any nonzero integer reads as true.
    case FieldType::Boolean: return Value(sqlite3_column_int64(st, i) != 0);
    }
    return Value();
}

namespace {
// Money stored as a double is nearly always a whole number of ten-thousandths;
// only values far from that (a fifth decimal, a half) need the exact decimal
// rounding of Currency::fromDouble, which is slow.
std::int64_t currencyUnits(double v)
{
    // With ten-thousandths, 1.25 scales to 12500.0, which is within 1e-3 of a whole number and is
    // returned without the slow path.
    const double scaled = v * double(Currency::kScale);
    // Beyond the fixed-point range the value saturates rather than wrapping.
    if (!(scaled < 9.2e18))
        return std::isnan(scaled) ? 0 : std::numeric_limits<std::int64_t>::max();
    // NaN fails both comparisons and is caught by the first test, which returns 0.
    if (!(scaled > -9.2e18))
        return std::numeric_limits<std::int64_t>::min();
    const double whole = std::nearbyint(scaled);
    // The 9e15 bound keeps below 2^53, where every whole double is an exact integer.
    if (std::fabs(scaled - whole) < 1e-3 && std::fabs(whole) < 9e15)
        return std::int64_t(whole);
    return Currency::fromDouble(v).units();
}

std::int64_t wholeCurrencyUnits(std::int64_t whole)
{
    std::int64_t units;
    // Saturates instead of wrapping when the whole amount times the scale leaves the 64-bit range.
    if (__builtin_mul_overflow(whole, Currency::kScale, &units))
        return whole < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return units;
}

// Returns -1 on any non-digit, which makes the QDate built from it invalid.
int digits(const char* p, int n)
{
    int v = 0;
    for (int k = 0; k < n; ++k) {
        if (p[k] < '0' || p[k] > '9')
            return -1;
        v = v * 10 + (p[k] - '0');
    }
    return v;
}
}  // namespace

// Needs only the ten bytes of "YYYY-MM-DD"; anything after them, such as a time, is ignored. The
// date goes on the wire as its Julian day number.
bool writeIsoDate(proto::Writer& w, const char* p, int length)
{
    if (!p || length < 10 || p[4] != '-' || p[7] != '-')
        return false;
    const QDate d(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2));
    if (!d.isValid())
        return false;
    w.numberValue(ValueType::Date, d.toJulianDay());
    return true;
}

// hidden holds one flag per result column; a hidden cell counts only its overhead and its
// StoredCell is left untouched. cells, when given, must have room for hidden.size() entries.
std::size_t rowWireBound(sqlite3_stmt* st, const std::vector<bool>& hidden, StoredCell* cells)
{
    // A type byte and a length or number of at most ten bytes per cell.
    constexpr std::size_t kCellOverhead = 16;
    std::size_t total = 0;
    for (int i = 0; i < int(hidden.size()); ++i) {
        total += kCellOverhead;
        if (hidden[std::size_t(i)])
            continue;
        StoredCell cell;
        cell.storage = sqlite3_column_type(st, i);
        // Only text and blobs: asking a number for its bytes would turn it into text.
        if (cell.storage == SQLITE_TEXT) {
            // The pointer kept here is what the five-argument writeCell later uses instead of
            // asking SQLite again.
            cell.text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            cell.bytes = sqlite3_column_bytes(st, i);
        } else if (cell.storage == SQLITE_BLOB) {
            cell.bytes = sqlite3_column_bytes(st, i);
        }
        total += std::size_t(cell.bytes);
        if (cells)
            cells[i] = cell;
    }
    return total;
}

// Without a cached cell, the text lambda below fetches text from the statement itself.
void writeCell(proto::Writer& w, sqlite3_stmt* st, int i, const proto::Column& column)
{
    StoredCell cell;
    cell.storage = sqlite3_column_type(st, i);
    writeCell(w, st, i, column, cell);
}

void writeCell(proto::Writer& w, sqlite3_stmt* st, int i, const proto::Column& column, const StoredCell& cell)
{
    const int storage = cell.storage;
    if (storage == SQLITE_NULL) {
        w.u8(std::uint8_t(ValueType::Null));
        return;
    }
    // Text read with the row's bound, or read now (a number asked for text
    // becomes text, as readCell would make it).
    const auto text = [&]() -> std::string_view {
        if (cell.text)
            return {cell.text, std::size_t(cell.bytes)};
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        return {p, std::size_t(sqlite3_column_bytes(st, i))};
    };
    switch (column.type) {
    case FieldType::String:
    case FieldType::Memo: {
        const std::string_view t = text();
        w.textValue(t.data(), t.size());
        return;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
        // Only a stored integer goes out directly; a real or text falls to readCell, which rounds
        // or converts it.
        if (storage == SQLITE_INTEGER) {
            w.numberValue(ValueType::Int, sqlite3_column_int64(st, i));
            return;
        }
        break;
    case FieldType::Currency:
        if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) {
            // A stored integer is a whole amount and is multiplied by the scale; a real goes
            // through currencyUnits.
            w.numberValue(ValueType::Currency, storage == SQLITE_INTEGER
                                                   ? wholeCurrencyUnits(sqlite3_column_int64(st, i))
                                                   : currencyUnits(sqlite3_column_double(st, i)));
            return;
        }
        break;
    case FieldType::Date: {
        // A cell stored as a number becomes text here, fails writeIsoDate and is read by readCell
        // instead.
        const std::string_view t = text();
        if (writeIsoDate(w, t.data(), int(t.size())))
            return;
        break;
    }
    default: break;
    }
    // Every other case, Float, DateTime, Binary, Boolean or a shape the direct paths refused,
    // takes readCell's conversion.
    w.value(readCell(st, i, column));
}

// Written in UTC with milliseconds and no offset, which parseStoredDateTime reads back as UTC.
QString storedDateTime(const QDateTime& dt) { return dt.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

namespace {
// "1,234.50", "-0.0005", "900,719,925,474.09": grouped, as many decimals as
// the amount has but at least two.
QString moneyText(std::int64_t units)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // With ten-thousandths, 123456 units give "3456" and whole 12, so "12.3456"; trailing zeros
    // are chopped only down to two decimals.
    QString decimals = QString::number(std::abs(units % Currency::kScale)).rightJustified(4, QLatin1Char('0'));
    while (decimals.size() > 2 && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    const std::int64_t whole = units / Currency::kScale;
    // A negative amount under one unit has whole 0, which prints without a sign, so the sign is
    // added by hand.
    const QString sign = units < 0 && whole == 0 ? QStringLiteral("-") : QString();
    return sign + english.toString(qlonglong(whole)) + QLatin1Char('.') + decimals;
}
}  // namespace

QString unstorableValue(const Value& v)
{
    // An infinite or NaN double is refused outright; every other type but Currency is storable.
    if (v.type() == ValueType::Double && !std::isfinite(v.toDouble()))
        return QStringLiteral("%1 is not a number that can be stored")
            .arg(std::isnan(v.toDouble()) ? QStringLiteral("NaN") : QStringLiteral("an infinity"));
    if (v.type() != ValueType::Currency)
        return {};
    // Money is stored as a double: beyond 2^53 ten-thousandths it no longer
    // holds every value exactly, and near 2^63 it would read back wrapped.
    const std::int64_t units = v.toCurrency().units();
    if (units <= kMaxStoredCurrencyUnits && units >= -kMaxStoredCurrencyUnits)
        return {};
    // The limit said in whole cents, as money is written.
    const std::int64_t cents = Currency::kScale / 100;
    return QStringLiteral("the amount %1 is beyond what can be stored (at most %2)")
        .arg(moneyText(units), moneyText(kMaxStoredCurrencyUnits / cents * cents));
}

// Throws ServerError on an unstorable value before anything is bound. Dates go in as ISO text and
// date-times as storedDateTime text; SQLITE_TRANSIENT makes SQLite copy each buffer, which is
// needed because each QByteArray dies at the end of its case.
void bindValue(sqlite3_stmt* st, int index, const Value& v)
{
    if (const QString why = unstorableValue(v); !why.isEmpty())
        throw ServerError(QStringLiteral("parameter %1: %2").arg(index).arg(why));
    int rc = SQLITE_OK;
    switch (v.type()) {
    case ValueType::Null: rc = sqlite3_bind_null(st, index); break;
    case ValueType::Int: rc = sqlite3_bind_int64(st, index, v.toInt()); break;
    case ValueType::Double: rc = sqlite3_bind_double(st, index, v.toDouble()); break;
    case ValueType::Currency: rc = sqlite3_bind_double(st, index, v.toCurrency().toDouble()); break;
    case ValueType::Bool: rc = sqlite3_bind_int(st, index, v.toBool() ? 1 : 0); break;
    case ValueType::Date: {
        const QByteArray t = v.toDate().toString(Qt::ISODate).toUtf8();
        rc = sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case ValueType::DateTime: {
        const QByteArray t = storedDateTime(v.toDateTime()).toUtf8();
        rc = sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case ValueType::Text: {
        const QByteArray t = v.toText().toUtf8();
        rc = sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case ValueType::Bytes: {
        const QByteArray b = v.toBytes();
        rc = sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    }
    if (rc != SQLITE_OK)
        throw ServerError(
            QStringLiteral("cannot bind parameter %1: %2").arg(index).arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

void bindParams(sqlite3_stmt* st, const proto::Params& params)
{
    for (const auto& p : params) {
        // Looks a parameter up only under the ':' prefix, so one written in the SQL as @name or
        // $name is not found and is skipped; a name given twice is bound twice and the later value
        // wins.
        const QByteArray name = ':' + p.name.toUtf8();
        const int index = sqlite3_bind_parameter_index(st, name.constData());
        if (index == 0)
            continue;  // a parameter the SQL does not use changes nothing
        bindValue(st, index, p.value);
    }
}

}  // namespace davu::server
