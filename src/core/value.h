// Value: one typed cell as it travels between server, wire, queries and local
// tables (null, integer, double, currency, date, date-time, text, bytes, bool), and
// FieldType: the declared kinds of a dataset's fields. Conversions between them
// are defined here once so that every layer converts the same way.
#pragma once

#include "core/currency.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <variant>

namespace davu {

enum class ValueType : std::uint8_t {
    Null = 0,
    Int = 1,
    Double = 2,
    Currency = 3,
    Date = 4,
    DateTime = 5,
    Text = 6,
    Bytes = 7,
    Bool = 8,
};

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : v_(std::int64_t(v)) {}
    Value(std::int64_t v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(Currency v) : v_(v) {}
    Value(QDate v) : v_(v)
    {
        if (!v.isValid())
            v_ = std::monostate{};
    }
    Value(QDateTime v) : v_(v)
    {
        if (!v.isValid())
            v_ = std::monostate{};
    }
    Value(QString v) : v_(std::move(v)) {}
    Value(const char* v) : v_(QString::fromUtf8(v)) {}
    Value(QByteArray v) : v_(std::move(v)) {}
    Value(bool v) : v_(v) {}

    ValueType type() const { return static_cast<ValueType>(v_.index()); }
    bool isNull() const { return v_.index() == 0; }

    // Conversions. A null converts to 0, empty text, an invalid date or false.
    // Text converts to numbers and dates when it reads as one (dates as ISO
    // YYYY-MM-DD), else to 0 / invalid.
    std::int64_t toInt() const;
    double toDouble() const;
    Currency toCurrency() const;
    QDate toDate() const;
    QDateTime toDateTime() const;
    QString toText() const;  // dates as YYYY-MM-DD, currency as "1234.5000"
    QByteArray toBytes() const;
    bool toBool() const;

    friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

    using Storage =
        std::variant<std::monostate, std::int64_t, double, Currency, QDate, QDateTime, QString, QByteArray, bool>;
    const Storage& storage() const { return v_; }

private:
    Storage v_;
};

// Declared field types of queries and local tables.
enum class FieldType : std::uint8_t {
    String,    // text of at most `size` characters
    SmallInt,  // 16-bit signed
    Integer,   // 32-bit signed
    Float,     // double
    Currency,  // fixed point, four decimals
    Date,
    DateTime,
    Memo,  // long text
    Binary,
    Boolean,
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;  // characters for String; 0 otherwise
};

// Converts a value into a declared field's type: strings cut to `size`,
// integers range-checked (throws DataError when out of range for SmallInt/Integer),
// nulls stay null. Throws DataError when text cannot be read as the target type.
Value convertToField(const Value& v, const FieldDef& f);

const char* fieldTypeName(FieldType t);

}  // namespace davu
