// Currency: money as a fixed-point value with four decimals, held in an int64 of
// ten-thousandths. Sums are exact; every conversion that can lose digits names its
// rounding. Formatting for people takes a QLocale from the caller.
#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

class QLocale;

namespace davu {

// Rounds a / b to the nearest integer, halves to even. REQUIRES: b != 0.
std::int64_t divRoundHalfEven(__int128 a, __int128 b);

// Rounds x to `decimals` places, halves to even, deciding the half case on the
// decimal text of x (so 0.00005 and 2.5 behave as written, not as stored in binary).
double roundHalfEven(double x, int decimals);

// The shortest plain decimal ("3", "0.3", "1234567.25") that reads back as x
// rounded to `decimals` places, halves to even: 2.9999999999999996 and 0.1 + 0.2
// print "3" and "0.3" at four places. No exponent, no grouping, "." as separator,
// never "-0".
QString shortestDecimal(double x, int decimals);

// The number of decimals of the locale's currency (2 for dollars and euros, 0 for
// yen), at most four.
int currencyDecimals(const QLocale& locale);

class Currency {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromUnits(std::int64_t units)
    {
        Currency c;
        c.units_ = units;
        return c;
    }
    static constexpr Currency fromWhole(std::int64_t whole) { return fromUnits(whole * kScale); }
    // Nearest four-decimal value, halves to even.
    static Currency fromDouble(double v);
    // Parses "-1234.5", "1234.50001" (rounded half-even), "12". nullopt on junk.
    static std::optional<Currency> parse(QStringView text);

    constexpr std::int64_t units() const { return units_; }
    double toDouble() const { return double(units_) / kScale; }
    // Plain decimal with four places, "." as separator, no grouping: "1234.5000".
    QString toString() const;
    // Locale money text with two decimals ("%.2n" style grouping), halves to even.
    QString toDisplay(const QLocale& locale, int decimals = 2) const;
    // The locale's money form: its currency symbol, grouping, form for negative
    // amounts and number of currency decimals, halves to even ("$1,234.57",
    // "1.234,57 €", "￥1,235").
    QString toMoney(const QLocale& locale) const;

    // this × factor rounded to four decimals, halves to even.
    Currency multipliedBy(double factor) const;
    // this × num / den rounded to four decimals, halves to even. REQUIRES: den != 0.
    Currency mulDiv(std::int64_t num, std::int64_t den) const;
    // Nearest whole number of this value, halves to even.
    std::int64_t roundToWhole() const;

    constexpr Currency operator-() const { return fromUnits(-units_); }
    constexpr Currency& operator+=(Currency o)
    {
        units_ += o.units_;
        return *this;
    }
    constexpr Currency& operator-=(Currency o)
    {
        units_ -= o.units_;
        return *this;
    }
    friend constexpr Currency operator+(Currency a, Currency b) { return a += b; }
    friend constexpr Currency operator-(Currency a, Currency b) { return a -= b; }
    friend constexpr auto operator<=>(Currency, Currency) = default;
    friend constexpr bool operator==(Currency, Currency) = default;

private:
    std::int64_t units_ = 0;
};

}  // namespace davu
