/*
 * Converts between binary doubles, decimal text and a fixed-point money value held as a signed
 * count of ten-thousandths. Every conversion that drops digits ends in divRoundHalfEven, which
 * does the division in 128-bit integers. Doubles are first turned into a decimal mantissa and
 * scale by decimalOf, from their shortest round-trip text. That way halves are judged on the
 * digits a person wrote, not on the stored binary value. The locale-facing formatters round to the
 * locale's decimals first and only then hand a double to QLocale.
 */
#include "core/currency.h"

#include <algorithm>

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace davu {

// Works in 128 bits, so a product of two int64 values can be divided without overflow. Example:
// 7/2 gives 4 and 5/2 gives 2 (ties go to the even quotient), and -7/2 gives -4.
std::int64_t divRoundHalfEven(__int128 a, __int128 b)
{
    // Making the divisor positive lets the remainder correction below assume b > 0.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    __int128 q = a / b;
    __int128 r = a % b;
    // C++ division truncates toward zero: -7/2 gives q=-3, r=-1, which becomes q=-4, r=1.
    if (r < 0) {
        r += b;
        q -= 1;
    }  // floor division: 0 <= r < b
    __int128 twice = r * 2;
    // More than half rounds up; exactly half rounds up only when q is odd, so the result is even.
    if (twice > b || (twice == b && (q & 1) != 0))
        q += 1;
    return static_cast<std::int64_t>(q);
}

namespace {
// Scaled decimal digits of x, taken from its shortest round-trip text so that the
// binary error of a literal like 2432.45 does not decide a half.
std::optional<std::pair<__int128, int>> decimalOf(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    // Shortest representation that reads back the same value.
    char buf[64];
    // One byte is held back so the terminator always fits after the longest text to_chars can
    // write.
    const auto res = std::to_chars(buf, buf + sizeof buf - 1, x);
    *res.ptr = '\0';
    const char* p = buf;
    bool neg = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    __int128 mant = 0;
    int scale = 0;  // value = mant * 10^-scale
    bool frac = false;
    // Digits are gathered with the point dropped: "2432.45" gives mant 243245, scale 2.
    for (; *p && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            frac = true;
            continue;
        }
        mant = mant * 10 + (*p - '0');
        if (frac)
            ++scale;
    }
    // An exponent shifts the scale: "5e-05" gives mant 5, scale 5, and "1e+20" gives scale -20,
    // which the range check below rejects.
    if (*p == 'e' || *p == 'E')
        scale -= std::atoi(p + 1);
    if (scale < -18 || scale > 30)
        return std::nullopt;
    return std::make_pair(neg ? -mant : mant, scale);
}

// Callers keep n within the range an __int128 can hold; n <= 0 gives 1.
__int128 pow10i(int n)
{
    __int128 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}
}  // namespace

double roundHalfEven(double x, int decimals)
{
    auto d = decimalOf(x);
    if (!d)
        return x;
    auto [mant, scale] = *d;
    // Already at most `decimals` places: there is nothing to round, and x is returned as it is.
    if (scale <= decimals)
        return x;
    // Example: 2.345 to 2 places gives mant 2345, scale 3, and 2345/10 = 234.5 rounds to the even
    // 234, so the result is 2.34.
    const std::int64_t q = divRoundHalfEven(mant, pow10i(scale - decimals));
    return double(q) / double(pow10i(decimals));
}

QString shortestDecimal(double x, int decimals)
{
    if (!std::isfinite(x))
        return QString::number(x);
    double r = roundHalfEven(x, decimals);
    // -0.0 compares equal to 0, so this turns a negative zero into positive zero.
    if (r == 0)
        r = 0;  // no "-0"
    return QString::number(r, 'f', QLocale::FloatingPointShortest);
}

// A non-finite or out-of-range value gives zero. Example: 0.00015 gives 15/10 = 1.5, which rounds
// to 2 units, while 0.00005 gives 0.5, which rounds to 0.
Currency Currency::fromDouble(double v)
{
    auto d = decimalOf(v);
    if (!d)
        return Currency();
    auto [mant, scale] = *d;
    if (scale <= 4)
        return fromUnits(static_cast<std::int64_t>(mant * pow10i(4 - scale)));
    return fromUnits(divRoundHalfEven(mant, pow10i(scale - 4)));
}

std::optional<Currency> Currency::parse(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool neg = false;
    // A single leading sign is allowed; "+" and "-" alone fail later, with no digits.
    if (text[0] == u'-' || text[0] == u'+') {
        neg = text[0] == u'-';
        ++i;
    }
    __int128 mant = 0;
    int scale = 0;
    bool frac = false, digits = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && !frac) {
            frac = true;
            continue;
        }
        // Rejects a second point, letters, and digits outside ASCII that QChar::isDigit accepts.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        // Stops before the next multiply by ten could come near the 128-bit limit.
        if (mant > (__int128(1) << 100))
            return std::nullopt;
        mant = mant * 10 + (c.unicode() - '0');
        digits = true;
        if (frac)
            ++scale;
    }
    if (!digits)
        return std::nullopt;
    if (neg)
        mant = -mant;
    // The mantissa stays below 2^100 * 10, so beyond 36 dropped places it is less
    // than half a unit: zero, without a power of ten that no integer holds.
    const __int128 units = scale <= 4       ? mant * pow10i(4 - scale)
                           : scale - 4 > 36 ? 0
                                            : divRoundHalfEven(mant, pow10i(scale - 4));
    if (units > INT64_MAX || units < INT64_MIN)
        return std::nullopt;
    return fromUnits(static_cast<std::int64_t>(units));
}

QString Currency::toString() const
{
    // The magnitude is taken in unsigned arithmetic, so INT64_MIN can be negated. Example: -12345
    // units print as "-1.2345".
    const std::uint64_t mag = units_ < 0 ? std::uint64_t(0) - std::uint64_t(units_) : std::uint64_t(units_);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%llu.%04llu", units_ < 0 ? "-" : "",
                  static_cast<unsigned long long>(mag / kScale), static_cast<unsigned long long>(mag % kScale));
    return QString::fromLatin1(buf);
}

QString Currency::toDisplay(const QLocale& locale, int decimals) const
{
    const std::int64_t div = std::int64_t(pow10i(4 - decimals));
    // With 2 decimals the divisor is 100: 12345 units give 123 (1.23), and 12350 give 123.5, which
    // becomes the even 124 (1.24).
    const std::int64_t r = divRoundHalfEven(units_, div);
    return locale.toString(double(r) / double(pow10i(decimals)), 'f', decimals);
}

int currencyDecimals(const QLocale& locale)
{
    // The locale's own currency form of zero, without a symbol: its digits after
    // the decimal separator are the currency's decimals ("0.00", "0", "0,000").
    const QString zero = locale.toCurrencyString(0.0, QString());
    const qsizetype at = zero.indexOf(locale.decimalPoint());
    if (at < 0)
        return 0;
    int n = 0;
    for (qsizetype i = at + locale.decimalPoint().size(); i < zero.size() && zero[i] == locale.zeroDigit().front(); ++i)
        ++n;
    // Capped at four because no Currency holds more places than that.
    return std::min(n, 4);
}

QString Currency::toMoney(const QLocale& locale) const
{
    const int decimals = currencyDecimals(locale);
    // Rounds in integers before the double is made, so QLocale gets a value that already has the
    // currency's number of decimals.
    const std::int64_t r = divRoundHalfEven(units_, std::int64_t(pow10i(4 - decimals)));
    return locale.toCurrencyString(double(r) / double(pow10i(decimals)), locale.currencySymbol(), decimals);
}

// A factor that decimalOf rejects (infinite, NaN or out of range) gives zero. Example: 10000 units
// times 1.5 gives mant 15, scale 1, and 150000/10 = 15000 units.
Currency Currency::multipliedBy(double factor) const
{
    auto d = decimalOf(factor);
    if (!d)
        return Currency();
    auto [mant, scale] = *d;
    const __int128 prod = __int128(units_) * mant;
    if (scale >= 0)
        return fromUnits(divRoundHalfEven(prod, pow10i(scale)));
    // A negative scale means the factor is a whole number with trailing zeros, which are
    // multiplied back in.
    return fromUnits(static_cast<std::int64_t>(prod * pow10i(-scale)));
}

Currency Currency::mulDiv(std::int64_t num, std::int64_t den) const
{
    // Example: 10000 units times 1/3 is 3333.33, which gives 3333 units.
    return fromUnits(divRoundHalfEven(__int128(units_) * num, den));
}

// Example: 25000 units (2.5) give 2, and 35000 units give 4.
std::int64_t Currency::roundToWhole() const { return divRoundHalfEven(units_, kScale); }

}  // namespace davu
