// Copying the distributor's database between SQLite and PostgreSQL, in any
// direction (`zelmarcd copy --from SOURCE --to TARGET`). Every table of the
// schema is copied row for row: NULLs, money to four decimals, dates and
// date-times in the target's own form (SQLite's stored texts on SQLite, date
// and timestamp on PostgreSQL), blobs and password hashes byte for byte. The
// target gets the schema first and must hold no rows; all of its writes are
// one transaction, so a copy that fails leaves it without rows. The source is
// read in one snapshot and never written.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

namespace davu::server {

// One value on its way between the two databases, in SQLite's storage
// classes: what the target needs is decided from the column's declared type.
struct CopyCell {
    enum Kind { Null, Int, Real, Text, Blob };
    Kind kind = Null;
    std::int64_t i = 0;
    double r = 0;
    QByteArray bytes;  // Text (UTF-8) and Blob

    static CopyCell null() { return {}; }
    static CopyCell integer(std::int64_t v)
    {
        CopyCell c;
        c.kind = Int;
        c.i = v;
        return c;
    }
    static CopyCell real(double v)
    {
        CopyCell c;
        c.kind = Real;
        c.r = v;
        return c;
    }
    static CopyCell text(const QByteArray& v)
    {
        CopyCell c;
        c.kind = Text;
        c.bytes = v;
        return c;
    }
    static CopyCell blob(const QByteArray& v)
    {
        CopyCell c;
        c.kind = Blob;
        c.bytes = v;
        return c;
    }
};

// The field of a PostgreSQL COPY text row for `cell` in a column of
// `declType` (as in db/schema.sql), escaped (\N for NULL). Money is the exact
// decimal of the stored value rounded to four places, integers stored as
// floats are rounded, floats keep every digit, blobs go as \\x hex. Throws
// davu::Error for a value the column cannot take (a non-finite money value).
QByteArray pgCopyField(const CopyCell& cell, const QString& declType);

// A value read from PostgreSQL as text (the column read as copyReadExpression
// gives it) turned into the cell SQLite stores for `declType`. REQUIRES: the
// text is not NULL.
CopyCell cellFromPgText(const QByteArray& text, const QString& declType);

// The expression that reads `column` of PostgreSQL for the copy: date-times as
// SQLite's stored text ("YYYY-MM-DDTHH:MM:SS.zzz"), dates as "YYYY-MM-DD".
QString copyReadExpression(const QString& column, const QString& declType);

struct CopyRequest {
    QString from;  // an SQLite file path or a postgresql:// URI
    QString to;
    // Called with a line of progress now and then (every `progressEvery` rows
    // of a table and at each table's end).
    std::function<void(const QString&)> progress;
    std::int64_t progressEvery = 100000;
};

struct CopyCounts {
    int tables = 0;
    std::int64_t rows = 0;
};

// Throws davu::Error naming the table (and row) that failed, or why the
// target was refused; the target then holds no rows.
CopyCounts copyDatabase(const CopyRequest& request);

}  // namespace davu::server
