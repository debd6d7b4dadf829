// Edit boxes bound to one field of a record: the text a box starts with, and the
// value a typed text stands for. A box accepts what its field's type accepts:
// money as a number with at most the locale's grouping, small integers in their
// 16-bit range; an empty box stands for an empty (null) value.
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
};

// Money as plain decimals with two places ("12000.00"), integers plainly.
QString boxText(const Value& v, FieldType type);
// nullopt when the text is not a value of the type.
std::optional<Value> parseBox(const QString& text, FieldType type, const QLocale& locale);
// The warning for a text that parseBox refused.
QString invalidBoxText(const QString& text, FieldType type);

}  // namespace davu::ui
