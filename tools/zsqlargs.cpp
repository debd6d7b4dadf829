/*
 * Parses the zsql command line into Options and turns values into tab-separated text. parseArgs
 * walks the arguments once, then checks which options go together. parseParamValue reads the typed
 * --param values. appendField and appendRawField write one cell each and share the same number,
 * currency, date and text helpers, so a cell gives the same bytes whichever path wrote it.
 * usageForms feeds both the short usage text and the --help text.
 */
#include "tools/zsqlargs.h"

#include "core/usage.h"

#include <QDate>
#include <charconv>
#include <string_view>
#include <limits>

namespace davu::zsql {

namespace {

// Writes `v` with std::to_chars, which gives the shortest text that reads back exactly for double;
// 64 bytes is enough for any int64 or double.
template <class T>
void appendNumber(QByteArray& out, T v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr - buf);
}

// Left-pads with zeros up to `width` digits and never cuts a longer number: 7 with width 2 gives
// "07", 12345 with width 4 gives "12345". Callers pass only non-negative values.
void appendPadded(QByteArray& out, std::int64_t v, int width)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    for (int k = int(r.ptr - buf); k < width; ++k)
        out.append('0');
    out.append(buf, r.ptr - buf);
}

// Text as UTF-8 with \\, \t, \n and \r escaped. Bytes that are not UTF-8 are
// read as a QString reads them (each bad byte becomes U+FFFD).
void appendUtf8Text(QByteArray& out, std::string_view s)
{
    // Reserves two bytes per input byte, the most an escape can take; the final truncate trims it
    // back to what was written.
    const qsizetype start = out.size();
    out.resize(start + 2 * qsizetype(s.size()));
    char* d = out.data() + start;
    bool high = false;
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        // Every byte above '\\' (0x5C) needs no escape, so only the lower bytes reach the switch;
        // `high` records whether any byte is non-ASCII, the only case where the UTF-8 check can
        // fail.
        if (c > '\\') {
            high |= c >= 0x80;
            *d++ = ch;
            continue;
        }
        switch (c) {
        case '\\':
            *d++ = '\\';
            *d++ = '\\';
            break;
        case '\t':
            *d++ = '\\';
            *d++ = 't';
            break;
        case '\n':
            *d++ = '\\';
            *d++ = 'n';
            break;
        case '\r':
            *d++ = '\\';
            *d++ = 'r';
            break;
        default: *d++ = ch; break;
        }
    }
    out.truncate(d - out.constData());
    // On invalid UTF-8, drops what was written, lets QString replace each bad byte with U+FFFD,
    // and escapes the result again; that text is valid, so the recursion stops after one level.
    if (high && !QByteArrayView(s.data(), qsizetype(s.size())).isValidUtf8()) {
        out.truncate(start);
        const QByteArray valid = QString::fromUtf8(s.data(), qsizetype(s.size())).toUtf8();
        appendUtf8Text(out, std::string_view(valid.constData(), std::size_t(valid.size())));
    }
}

void appendText(QByteArray& out, const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    appendUtf8Text(out, std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// `units` counts ten-thousandths: -12345 is written as "-1.2345" and 50 as "0.0050".
void appendCurrency(QByteArray& out, std::int64_t units)
{
    // Magnitude as unsigned: the most negative amount has no positive twin.
    const std::uint64_t mag = units < 0 ? 0 - std::uint64_t(units) : std::uint64_t(units);
    if (units < 0)
        out.append('-');
    appendNumber(out, mag / 10000);
    out.append('.');
    appendPadded(out, std::int64_t(mag % 10000), 4);
}

void appendDate(QByteArray& out, const QDate& d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // QDate can hold years outside 0 to 9999, which do not fit the fixed four-digit year, so Qt's
    // own ISO text is written for them.
    if (y < 0 || y > 9999) {
        out.append(d.toString(Qt::ISODate).toUtf8());
        return;
    }
    appendPadded(out, y, 4);
    out.append('-');
    appendPadded(out, m, 2);
    out.append('-');
    appendPadded(out, day, 2);
}

// A date given by its Julian day, as appendDate writes it. For the years 1 to
// 9999 the year, month and day are worked out here (days counted from 1 March
// of year 0, so that a leap day ends its year) rather than by QDate, whose
// calendar lookup cost more than the rest of a row; the proleptic Gregorian
// calendar is QDate's own.
void appendJulianDay(QByteArray& out, std::int64_t julianDay)
{
    // Days outside this range go through QDate, so the fast path below only has to handle
    // four-digit years.
    constexpr std::int64_t kYearOne = 1721426;      // 0001-01-01
    constexpr std::int64_t kYear9999End = 5373484;  // 9999-12-31
    if (julianDay < kYearOne || julianDay > kYear9999End) {
        appendDate(out, QDate::fromJulianDay(julianDay));
        return;
    }
    constexpr std::int64_t kDaysPer400Years = 146097;
    // Worked example for kYearOne (1721426): z is 306, era 0, yearOfEra 0, dayOfYear 306,
    // fromMarch 10, day 1, month 1, and year 0+0+1 = 1, giving "0001-01-01". Inside the range z is
    // never negative, so truncating division acts as floor division.
    const std::int64_t z = julianDay - 1721120;  // 0000-03-01
    const std::int64_t era = z / kDaysPer400Years;
    const std::int64_t dayOfEra = z - era * kDaysPer400Years;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t fromMarch = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * fromMarch + 2) / 5 + 1);
    // fromMarch counts months from March, so 10 and 11 are January and February. Those months
    // belong to the next calendar year, hence the +1 on the year.
    const int month = int(fromMarch < 10 ? fromMarch + 3 : fromMarch - 9);
    const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    // The year is known to be 1 to 9999 here, so writing exactly four digits by hand matches what
    // appendDate produces.
    const char text[10] = {char('0' + year / 1000),
                           char('0' + year / 100 % 10),
                           char('0' + year / 10 % 10),
                           char('0' + year % 10),
                           '-',
                           char('0' + month / 10),
                           char('0' + month % 10),
                           '-',
                           char('0' + day / 10),
                           char('0' + day % 10)};
    out.append(text, sizeof text);
}

// Returns the argument after args[i] and moves `i` onto it, so the loop in parseArgs skips the
// value. An option that is last on the line throws UsageError.
QString take(const QStringList& args, qsizetype& i)
{
    if (i + 1 >= args.size())
        throw UsageError(QStringLiteral("%1 needs a value").arg(args[i]));
    return args[++i];
}

// Surrounding spaces are trimmed: " 42 " reads as 42, while "4.2" or a number beyond int64 throws
// UsageError naming `what`.
std::int64_t readInt(const QString& text, const QString& what)
{
    bool ok = false;
    const std::int64_t v = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw UsageError(QStringLiteral("%1: \"%2\" is not a whole number").arg(what, text));
    return v;
}

}  // namespace

Value parseParamValue(const QString& text)
{
    // Only a valid ISO date is accepted. The check is on the text after the prefix, and that same
    // text is quoted in the error.
    if (text.startsWith(QLatin1String("date:"))) {
        const QDate d = QDate::fromString(text.mid(5), Qt::ISODate);
        if (!d.isValid())
            throw UsageError(QStringLiteral("\"%1\" is not a date (YYYY-MM-DD)").arg(text.mid(5)));
        return d;
    }
    if (text.startsWith(QLatin1String("int:")))
        return readInt(text.mid(4), QStringLiteral("int"));
    if (text.startsWith(QLatin1String("num:"))) {
        bool ok = false;
        const double d = text.mid(4).trimmed().toDouble(&ok);
        if (!ok)
            throw UsageError(QStringLiteral("\"%1\" is not a number").arg(text.mid(4)));
        return d;
    }
    return text;
}

// The validity of --help is checked before the loop, so it wins even over arguments that would
// otherwise throw.
Options parseArgs(const QStringList& args)
{
    Options o;
    if (args.contains(QLatin1String("--help"))) {
        o.help = true;
        return o;
    }
    bool passwordStdin = false;
    bool haveSql = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--host")) {
            o.host = take(args, i);
        } else if (a == QLatin1String("--port")) {
            const auto p = readInt(take(args, i), QStringLiteral("--port"));
            if (p < 1 || p > 65535)
                throw UsageError(QStringLiteral("--port must be 1 to 65535"));
            o.port = int(p);
        } else if (a == QLatin1String("--ca")) {
            o.caFile = take(args, i);
        } else if (a == QLatin1String("--user")) {
            o.user = take(args, i);
        } else if (a == QLatin1String("--password-stdin")) {
            passwordStdin = true;
        } else if (a.startsWith(QLatin1String("--password"))) {
            throw UsageError(QStringLiteral("the password is read from standard input only (--password-stdin)"));
        } else if (a == QLatin1String("--app")) {
            o.app = take(args, i);
        } else if (a == QLatin1String("--timeout")) {
            bool ok = false;
            // Seconds may be fractional: 1.5 gives 1500 ms. The value is truncated to whole
            // milliseconds.
            const double s = take(args, i).toDouble(&ok);
            if (!ok || s <= 0)
                throw UsageError(QStringLiteral("--timeout needs a positive number of seconds"));
            o.timeout = std::chrono::milliseconds(std::int64_t(s * 1000));
        } else if (a == QLatin1String("-c")) {
            // If -c is given again, the later SQL replaces the earlier one.
            o.sql = take(args, i);
            haveSql = true;
        } else if (a == QLatin1String("--param")) {
            const QString p = take(args, i);
            const qsizetype eq = p.indexOf(u'=');
            // Rejects both a missing '=' and an empty name. A leading ':' is dropped, so
            // ":id=int:5" and "id=int:5" bind the same name. Repeated names are all kept, in
            // order.
            if (eq <= 0)
                throw UsageError(QStringLiteral("--param needs NAME=VALUE"));
            QString name = p.left(eq);
            if (name.startsWith(u':'))
                name.remove(0, 1);
            o.params.emplace_back(name, parseParamValue(p.mid(eq + 1)));
        } else if (a == QLatin1String("--coded")) {
            // The number is read as int64 first, so an out-of-range value gives this message and
            // is not silently wrapped.
            const auto c = readInt(take(args, i), QStringLiteral("--coded"));
            if (c < std::numeric_limits<std::int32_t>::min() || c > std::numeric_limits<std::int32_t>::max())
                throw UsageError(QStringLiteral("--coded: message number out of range"));
            o.code = std::int32_t(c);
            o.coded = true;
        } else if (a == QLatin1String("--text")) {
            o.codedParams.emplace_back(take(args, i));
        } else if (a == QLatin1String("--int")) {
            o.codedParams.emplace_back(readInt(take(args, i), QStringLiteral("--int")));
        } else {
            throw UsageError(QStringLiteral("unknown argument \"%1\"").arg(a));
        }
    }
    if (o.host.isEmpty())
        throw UsageError(QStringLiteral("--host is required"));
    // A port of 0 is the default, and the loop never stores it, so 0 here means --port was not
    // given.
    if (o.port == 0)
        throw UsageError(QStringLiteral("--port is required"));
    if (o.user.isEmpty())
        throw UsageError(QStringLiteral("--user is required"));
    if (!passwordStdin)
        throw UsageError(QStringLiteral("--password-stdin is required"));
    // This rejects both giving -c together with --coded and giving neither.
    if (haveSql == o.coded)
        throw UsageError(QStringLiteral("give either -c SQL or --coded CODE"));
    if (haveSql && !o.codedParams.empty())
        throw UsageError(QStringLiteral("--text and --int go with --coded"));
    if (o.coded && !o.params.empty())
        throw UsageError(QStringLiteral("--param goes with -c"));
    return o;
}

// Values are read straight from the Value's variant. DateTime and Bool take their text from
// Value::toText, then get the same escaping as text.
void appendField(QByteArray& out, const Value& v)
{
    switch (v.type()) {
    case ValueType::Null: return;
    case ValueType::Int: appendNumber(out, std::get<std::int64_t>(v.storage())); return;
    case ValueType::Double: appendNumber(out, std::get<double>(v.storage())); return;
    case ValueType::Currency: appendCurrency(out, std::get<Currency>(v.storage()).units()); return;
    case ValueType::Date: appendDate(out, std::get<QDate>(v.storage())); return;
    case ValueType::Text: appendText(out, std::get<QString>(v.storage())); return;
    case ValueType::Bytes:
        // QByteArray::toHex gives lowercase digits: the bytes 0x01 0xAB are written as "\x01ab".
        out.append("\\x", 2);
        out.append(std::get<QByteArray>(v.storage()).toHex());
        return;
    case ValueType::DateTime:
    case ValueType::Bool: appendText(out, v.toText()); return;
    }
}

// Reads the raw cell's fields by type: num holds integers, currency units and Julian days; real
// holds doubles; bytes holds UTF-8 text. Other types build a Value and go through appendField, so
// the output matches.
void appendRawField(QByteArray& out, const proto::RawValue& v)
{
    switch (v.type) {
    case ValueType::Null: return;
    case ValueType::Int: appendNumber(out, v.num); return;
    case ValueType::Double: appendNumber(out, v.real); return;
    case ValueType::Currency: appendCurrency(out, v.num); return;
    case ValueType::Date: appendJulianDay(out, v.num); return;
    case ValueType::Text: appendUtf8Text(out, v.bytes); return;
    case ValueType::Bytes:
    case ValueType::DateTime:
    case ValueType::Bool: appendField(out, v.toValue()); return;
    }
}

namespace {

const QString kExits =
    QStringLiteral("Exit codes: 0 done, 1 connection or server error, 2 sign-on refused, 64 bad command line.");
// The trailing space lets each form's own options be appended directly to this shared sign-on
// part.
const QString kSignOn = QStringLiteral(
    "--host H --port P [--ca FILE] --user NAME --password-stdin [--app NAME] "
    "[--timeout SECONDS] ");

// The forms --help prints (and the manual page shows).
std::vector<UsageForm> usageForms()
{
    return {
        {kSignOn + QStringLiteral("-c SQL [--param NAME=VALUE ...]"),
         QStringLiteral("signs on to a zelmarcd server as the client does (the password is the first line of\n"
                        "standard input; --app names the application, ZCorpAcct unless given; --ca names a\n"
                        "CA certificate file to trust) and runs one SELECT. --param NAME=VALUE binds :NAME\n"
                        "as text; NAME=date:YYYY-MM-DD, NAME=int:N and NAME=num:X are typed. Rows are\n"
                        "printed as tab-separated text with a header line: null is empty, dates ISO,\n"
                        "currency with four decimals; \\, tab, newline and CR in text as \\\\, \\t, \\n, \\r.\n")
             + kExits},
        {kSignOn + QStringLiteral("--coded CODE [--text VALUE | --int VALUE ...]"),
         QStringLiteral("signs on likewise and sends one coded request with its parameters in order;\n"
                        "the reply is printed one parameter per line.\n")
             + kExits},
        {QStringLiteral("--help"), QStringLiteral("prints this text.")},
    };
}

}  // namespace

// usageLines and usageHelp both take the same forms, so the short usage text and --help always
// describe the same options.
QString usageText() { return usageLines(QStringLiteral("zsql"), usageForms()); }

QString helpText() { return usageHelp(QStringLiteral("zsql"), usageForms()); }

}  // namespace davu::zsql
