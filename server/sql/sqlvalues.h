// The bridge between SQLite and the wire's typed values: declared column types
// become field types, stored cells become Values of those types, and request
// parameters are bound by name. What a client may run at all is decided in
// server/backend/sqlite/authorizer.h, not here.
#pragma once

#include "core/value.h"
#include "protocol/messages.h"

#include <sqlite3.h>

namespace davu::server {

// A column's declared type as written in the schema ("VARCHAR(30)", "CURRENCY",
// ...). Unknown or missing declarations give nullopt; the caller then falls back to
// the storage class of the first row.
std::optional<proto::Column> columnFromDeclType(const QString& name, const char* decltype_);
// Field type for an expression column from the storage class of its first value.
proto::Column columnFromStorage(const QString& name, int sqliteType);

// True for any column whose name contains "password" (case-insensitive): such a
// column is never sent to a client.
bool isPasswordColumn(const QString& name);

// Reads cell `i` of the current row as a value of the column's type. A NULL cell
// stays null; text that does not read as a date gives null.
Value readCell(sqlite3_stmt* st, int i, const proto::Column& column);

// A cell of the current row as rowWireBound read it: its storage class and,
// when stored as text, its UTF-8 bytes (valid until the statement steps again).
struct StoredCell {
    int storage = SQLITE_NULL;
    const char* text = nullptr;
    int bytes = 0;
};

// Encodes cell `i` of the current row straight into `w`: the same bytes as
// w.value(readCell(...)), without building a Value for the common types.
void writeCell(proto::Writer& w, sqlite3_stmt* st, int i, const proto::Column& column);
// The same, with the cell already read (as rowWireBound noted it for the
// current row): a text cell is not asked for its bytes twice.
void writeCell(proto::Writer& w, sqlite3_stmt* st, int i, const proto::Column& column, const StoredCell& cell);

// Encodes text beginning "YYYY-MM-DD" as a Date value (the same bytes as
// w.value(QDate)); false, writing nothing, when it is no valid date.
bool writeIsoDate(proto::Writer& w, const char* text, int length);

// Largest magnitude of a currency value that may be written, in ten-thousandths:
// 2^53, the last integer a double holds exactly.
constexpr std::int64_t kMaxStoredCurrencyUnits = std::int64_t(1) << 53;

// Why a parameter's value cannot be stored, or empty when it can: money beyond
// kMaxStoredCurrencyUnits, or a double that is no number (NaN, an infinity),
// which no money or number column holds. Both engines refuse such a value
// when they bind it.
QString unstorableValue(const Value& v);

// An upper bound of the bytes that the current row takes on the wire (hidden
// columns go as empty text). Does not expand lazily built values. With
// `cells`, notes each shown cell there (one per column).
std::size_t rowWireBound(sqlite3_stmt* st, const std::vector<bool>& hidden, StoredCell* cells = nullptr);

// Binds every parameter by its name (":Name"; names arrive without the colon).
// Dates bind as 'YYYY-MM-DD', date-times as ISO text in UTC, currency as a double,
// bools as 0/1. A parameter the SQL does not name is ignored; one the SQL names but
// the request leaves out stays NULL. A value that cannot be stored
// (unstorableValue) is refused. Throws davu::ServerError when binding fails.
void bindParams(sqlite3_stmt* st, const proto::Params& params);
void bindValue(sqlite3_stmt* st, int index, const Value& v);

// ISO text of a date-time as stored: UTC, "YYYY-MM-DDTHH:MM:SS.zzz".
QString storedDateTime(const QDateTime& dt);

}  // namespace davu::server
