// Edit boxes bound to one field of a record: the text a box starts with, and the
// value a typed text stands for. Both follow the user's locale: money shows the
// stored value exactly, with the locale's decimal separator and no grouping, and
// reads back what the locale writes. A box accepts what its field's type accepts;
// an empty box stands for an empty (null) value.
#pragma once

#include "core/value.h"

#include <QLocale>
#include <QString>
#include <optional>

class QLineEdit;

namespace davu::ui {

struct FieldBox {
    QLineEdit* box = nullptr;
    QString field;
    FieldType type = FieldType::String;
    QString shown;  // the text the box started with: a box still showing it was not changed
};

// Money exactly as stored: at least two decimals and as many more as the value
// has (up to four), the locale's decimal separator and minus sign, no grouping
// ("1234.5678", "12000.00"; "1234,5678" in German). Integers plainly.
QString boxText(const Value& v, FieldType type, const QLocale& locale);

// The value a typed text stands for, read in `locale`; nullopt when it is none,
// with `warning` (when given) set to the text that tells the user why.
// Money: an optional sign, digits, the locale's decimal separator and at most four
// decimals. Grouping is accepted only where it cannot be mistaken for decimals
// (well-placed groups of three, with decimals or in more than one group); a single
// separator followed by three digits ("1.500" in German, "1,500" in English)
// could be either and is refused. Small integers in their 16-bit range.
std::optional<Value> parseBox(const QString& text, FieldType type, const QLocale& locale, QString* warning = nullptr);

}  // namespace davu::ui
