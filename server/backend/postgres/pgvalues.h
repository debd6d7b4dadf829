// The bridge between PostgreSQL and the wire's typed values: result column types
// (type OID and modifier) become field types, cells in PostgreSQL's text output
// become Values of those types, and request parameters become text (or binary
// bytea) parameters whose types the server infers from where they stand, as
// SQLite takes a bound value for whatever it is compared with. Pure functions.
#pragma once

#include "core/value.h"
#include "protocol/messages.h"
#include "server/backend/postgres/pgconn.h"

#include <QByteArray>
#include <optional>

namespace davu::server::pg {

// Type OIDs of the built-in types the schema uses.
enum Oid : unsigned {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

// The field type of a result column. numeric(p,4) is money (the schema's
// CURRENCY); other numerics are floats, as SQLite reports a computed REAL.
// Types the schema never produces are sent as text.
proto::Column columnFromPgType(const QString& name, unsigned oid, int typmod);

// A cell of PostgreSQL's text output (null: a SQL NULL) as a value of `column`'s type.
Value valueFromPgText(const char* text, int length, const proto::Column& column);

// Encodes a cell (null: a SQL NULL) straight into `w`: the same bytes as
// w.value(valueFromPgText(...)), without building a Value for text, whole
// numbers, money and dates.
void writePgCell(proto::Writer& w, const char* text, int length, const proto::Column& column);

// A value as a parameter whose type the server infers from where it stands
// (bytes go as a binary bytea). Text as a parameter: dates 'YYYY-MM-DD', date-times in UTC,
// money with four decimals, bools 1/0, bytes in binary.
server::PgParam pgParam(const Value& v);

// A date-time of PostgreSQL's text output ("2026-12-13 07:24:31.5"), taken as UTC.
QDateTime parsePgTimestamp(const QString& text);

}  // namespace davu::server::pg
