// Money and days written as the tests read them: "1234.5678", day(2024, 3, 15).
#pragma once

#include "core/currency.h"

#include <QDate>
#include <QString>

namespace davu::test {

inline Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }
inline QDate day(int y, int m, int d) { return QDate(y, m, d); }

}  // namespace davu::test
