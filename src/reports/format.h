// Value formats of the printed documents. A format text names one of a few fixed
// display rules; the rule is applied to a Value and returns the text to print.
// Pure functions: the locale comes from the caller (the documents print in
// US English whatever the machine's locale is).
//
//   "$#,0.00;($#,0.00)"  money: $1,234.50, negatives in parentheses ($12.00)
//   "#,0.00;(#,0.00)"    the same without the dollar sign
//   "#0.00%"             two decimals and a literal percent; 7.25 prints 7.25%
//   "d-mmm-yyyy"         5-Mar-2002
//   ""                   numbers in their shortest plain form to four decimals
//                        (12, 1.5, 0.3333; 2.9999999999999996 prints 3), the rest as stored
//
// A null value prints as empty text under every format. An unknown format text
// prints the value as if no format were given.
#pragma once

#include "core/value.h"

#include <QLocale>
#include <QString>

namespace davu::reports {

inline constexpr char16_t kFormatMoney[] = u"$#,0.00;($#,0.00)";
inline constexpr char16_t kFormatAmount[] = u"#,0.00;(#,0.00)";
inline constexpr char16_t kFormatPercent[] = u"#0.00%";
inline constexpr char16_t kFormatDate[] = u"d-mmm-yyyy";

QString formatValue(const Value& value, QStringView format, const QLocale& locale);

// The locale the documents print in.
QLocale documentLocale();

}  // namespace davu::reports
