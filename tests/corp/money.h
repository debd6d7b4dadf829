// Money written as the tests read it: "1234.5678".
#pragma once

#include "core/currency.h"

#include <QString>

namespace davu::test {

inline Currency money(const char* text) { return *Currency::parse(QString::fromLatin1(text)); }

}  // namespace davu::test
