/*
 * Copies every schema table from an SQLite file or a PostgreSQL database into another, empty one,
 * passing rows as CopyCell values in SQLite's storage classes. copyDatabase opens a Source and a
 * Target and calls begin on the target. Then, for each table in schemaTables() order, it calls
 * beginTable, feeds each row the source's readTable produces to the target's row, and calls
 * endTable. It finishes with commit, and any Error leads to rollback. Both sides list a table's
 * columns in the same t.columns order, so cells line up by position. On PostgreSQL, pgCopyField
 * builds the COPY text that goes in, and values come back through copyReadExpression and
 * cellFromPgText; all three choose their handling by the column's declared type.
 */
#include "server/admin/dbcopy.h"

#include "core/currency.h"
#include "core/errors.h"
#include "server/backend/postgres/pgconn.h"
#include "server/backend/postgres/pgschema.h"
#include "server/db/schema.h"

#include <QFileInfo>
#include <cmath>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace davu::server {

namespace {
enum class ColumnKind { Text, Integer, Double, Currency, Date, Timestamp, Blob };

// The match is exact after trimming and upper-casing: " smallint" is Integer, and any type not
// listed here, such as VARCHAR, falls to Text.
ColumnKind kindOf(const QString& declType)
{
    const QString t = declType.trimmed().toUpper();
    if (t == QLatin1String("SMALLINT") || t == QLatin1String("INTEGER"))
        return ColumnKind::Integer;
    if (t == QLatin1String("DOUBLE"))
        return ColumnKind::Double;
    if (t == QLatin1String("CURRENCY"))
        return ColumnKind::Currency;
    if (t == QLatin1String("DATE"))
        return ColumnKind::Date;
    if (t == QLatin1String("TIMESTAMP"))
        return ColumnKind::Timestamp;
    if (t == QLatin1String("BLOB"))
        return ColumnKind::Blob;
    return ColumnKind::Text;
}

// Backslash, newline, carriage return and tab are the bytes COPY's text
// format gives a meaning; everything else goes as it is.
QByteArray escaped(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size() + 8);
    // Example: the bytes a, tab, b become a, backslash, t, b; the eight bytes reserved above cover
    // a few escapes without regrowing.
    for (const char ch : in) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += ch;
        }
    }
    return out;
}

// A float as SQLite writes a REAL as text (15 significant digits, "2.0").
QByteArray sqliteRealText(double r)
{
    // Example: 2.0 prints as "2" and gets ".0", while 1e20 prints as "1e+20" and 0.5 as "0.5",
    // both kept as they are; the isfinite test keeps infinities and NaN from getting the suffix.
    QByteArray t = QByteArray::number(r, 'g', 15);
    if (std::isfinite(r) && !t.contains('.') && !t.contains('e'))
        t += ".0";
    return t;
}

// Every digit a double needs to read back as the same double.
QByteArray exactDouble(double r)
{
    if (std::isnan(r))
        return "NaN";
    if (std::isinf(r))
        return r > 0 ? "Infinity" : "-Infinity";
    // 17 significant digits read back as the same double: 0.1 becomes "0.10000000000000001"; the
    // NaN and infinity spellings are the ones readDouble matches.
    return QByteArray::number(r, 'g', 17);
}

// PostgreSQL's text of a float or numeric, read in the C locale whatever the
// process's locale is.
double readDouble(const QByteArray& text)
{
    // PostgreSQL's special spellings are matched before parsing; any other text that fails to
    // parse throws instead of becoming zero.
    if (text == "NaN")
        return std::nan("");
    if (text == "Infinity")
        return HUGE_VAL;
    if (text == "-Infinity")
        return -HUGE_VAL;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok)
        throw Error(QStringLiteral("unreadable number %1").arg(QString::fromLatin1(text)));
    return v;
}

QByteArray cellAsText(const CopyCell& c)
{
    // Gives a non-null cell as SQLite shows it as text: integers in decimal, floats through
    // sqliteRealText, and text and blob cells as their raw bytes.
    switch (c.kind) {
    case CopyCell::Int: return QByteArray::number(qlonglong(c.i));
    case CopyCell::Real: return sqliteRealText(c.r);
    default: return c.bytes;
    }
}
}  // namespace

QByteArray pgCopyField(const CopyCell& c, const QString& declType)
{
    // \N is COPY's NULL marker, so a NULL of any kind skips the type handling below.
    if (c.kind == CopyCell::Null)
        return "\\N";
    switch (kindOf(declType)) {
    case ColumnKind::Currency:
        // Only a float is converted to a four-place decimal; an integer or text stored in a money
        // column goes through unchanged apart from escaping.
        if (c.kind == CopyCell::Real) {
            // numeric(19,4) holds less than 10^15.
            if (!std::isfinite(c.r) || std::fabs(c.r) >= 1e15)
                throw Error(
                    QStringLiteral("money value %1 is out of range").arg(QString::fromLatin1(exactDouble(c.r))));
            return Currency::fromDouble(c.r).toString().toLatin1();
        }
        if (c.kind == CopyCell::Blob)
            throw Error(QStringLiteral("a blob in a money column"));
        return escaped(cellAsText(c));
    case ColumnKind::Integer:
        // llround rounds half away from zero, so 3.6 becomes 4 and -2.5 becomes -3; the 9.2e18
        // bound stays below 2^63 (about 9.22e18), so the result fits a qlonglong.
        if (c.kind == CopyCell::Real) {
            if (!std::isfinite(c.r) || std::fabs(c.r) >= 9.2e18)
                throw Error(QStringLiteral("value %1 is out of range for an integer")
                                .arg(QString::fromLatin1(exactDouble(c.r))));
            return QByteArray::number(qlonglong(std::llround(c.r)));
        }
        return escaped(cellAsText(c));
    case ColumnKind::Double:
        // A float keeps all 17 digits; an integer or text stored in a double column goes as its
        // text.
        if (c.kind == CopyCell::Real)
            return exactDouble(c.r);
        return escaped(cellAsText(c));
    // The field starts with two backslashes and an x, which COPY unescapes into bytea's hex
    // prefix; the bytes 01 and FF go as that prefix followed by 01ff, and a cell of any kind is
    // hexed from its text form.
    case ColumnKind::Blob: return "\\\\x" + cellAsText(c).toHex();
    case ColumnKind::Date:
    case ColumnKind::Timestamp:
    // Dates, timestamps and text go as the cell's own text, escaped, for PostgreSQL to parse.
    case ColumnKind::Text: break;
    }
    return escaped(cellAsText(c));
}

CopyCell cellFromPgText(const QByteArray& text, const QString& declType)
{
    switch (kindOf(declType)) {
    // Each value is turned back into the storage class SQLite uses for its declared type; a
    // numeric such as 12.3400 becomes the float 12.34.
    case ColumnKind::Integer: return CopyCell::integer(text.toLongLong());
    case ColumnKind::Double:
    case ColumnKind::Currency: return CopyCell::real(readDouble(text));
    // With bytea_output set to hex the text is a backslash-x prefix followed by hex digits; the
    // prefix is stripped before decoding, so 01ff yields the bytes 01 and FF.
    case ColumnKind::Blob: return CopyCell::blob(QByteArray::fromHex(text.startsWith("\\x") ? text.mid(2) : text));
    // Dates and timestamps come already formatted by copyReadExpression, so they stay text like
    // every other type.
    default: return CopyCell::text(text);
    }
}

QString copyReadExpression(const QString& column, const QString& declType)
{
    switch (kindOf(declType)) {
    // to_char gives fixed-width text that does not depend on the server's DateStyle; the quoted T
    // is copied as it is and MS adds three digits of milliseconds.
    case ColumnKind::Date: return QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(pgIdent(column));
    case ColumnKind::Timestamp:
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS')").arg(pgIdent(column));
    default: return pgIdent(column);
    }
}

namespace {
using RowSink = std::function<void(const std::vector<CopyCell>&)>;

QString sqliteIdent(const QString& name) { return pgIdent(name); }  // the same quoting rules

QString sqliteError(sqlite3* db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

class SqliteDb {
public:
    SqliteDb(const QString& path, bool write)
    {
        const QByteArray p = path.toUtf8();
        // A source opens read-only without CREATE, so a missing file fails instead of being made;
        // a target may create its file.
        const int flags = write ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READONLY;
        // sqlite3_open_v2 can return a handle even when it fails, so the message is read from that
        // handle before it is closed and the pointer cleared.
        if (sqlite3_open_v2(p.constData(), &db_, flags, nullptr) != SQLITE_OK) {
            const QString msg = sqliteError(db_);
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw Error(QStringLiteral("cannot open database %1: %2").arg(path, msg));
        }
        // Waits up to 10000 ms for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db_, 10000);
    }
    ~SqliteDb() { sqlite3_close_v2(db_); }
    sqlite3* get() const { return db_; }
    void exec(const char* sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
            // SQLite's own message is preferred and is freed with sqlite3_free because
            // sqlite3_exec allocated it.
            const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db_));
            sqlite3_free(message);
            throw Error(text);
        }
    }
    // True when the table exists and holds at least one row.
    bool hasRows(const QString& table)
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(sqliteIdent(table)).toUtf8();
        if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            return false;  // no such table yet
        // Any step result other than a row, an error included, counts as no rows.
        const bool rows = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return rows;
    }

private:
    sqlite3* db_ = nullptr;
};

QString selectList(const SchemaTable& t, bool postgres)
{
    // Source column list: PostgreSQL columns go through copyReadExpression so dates and timestamps
    // arrive as text, and SQLite columns are read as stored; the order is the same one columnNames
    // gives the targets.
    QStringList cols;
    for (const SchemaColumn& c : t.columns)
        cols << (postgres ? copyReadExpression(c.name, c.declType) : sqliteIdent(c.name));
    return cols.join(QLatin1String(", "));
}

QString columnNames(const SchemaTable& t)
{
    QStringList cols;
    for (const SchemaColumn& c : t.columns)
        cols << pgIdent(c.name);
    return cols.join(QLatin1String(", "));
}

// --- sources: one snapshot, read only ---

class Source {
public:
    virtual ~Source() = default;
    virtual void readTable(const SchemaTable& t, const RowSink& sink) = 0;
};

class SqliteSource : public Source {
public:
    // Every table is read inside this one read transaction, so all tables come from the same
    // snapshot; the destructor rolls it back because nothing was written.
    explicit SqliteSource(const QString& path) : db_(path, false) { db_.exec("BEGIN"); }
    ~SqliteSource() override
    {
        // Errors are swallowed because an exception must not leave a destructor.
        try {
            db_.exec("ROLLBACK");
        } catch (...) {}
    }

    void readTable(const SchemaTable& t, const RowSink& sink) override
    {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql =
            QStringLiteral("SELECT %1 FROM %2").arg(selectList(t, false), sqliteIdent(t.name)).toUtf8();
        if (sqlite3_prepare_v2(db_.get(), sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            throw Error(QStringLiteral("the source cannot be read: %1").arg(sqliteError(db_.get())));
        // The guard finalizes the statement on every exit, including the throw after the loop and
        // an exception from the sink.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        // One vector is reused for every row, and the sink sees it by reference, so the next row
        // overwrites what the sink was given.
        std::vector<CopyCell> row(t.columns.size());
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int i = 0; i < int(row.size()); ++i) {
                CopyCell& c = row[std::size_t(i)];
                // The kind comes from each value's own storage class, not from the declared type,
                // so one money column may yield integers, floats and text; pgCopyField converts by
                // declared type later.
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: c = CopyCell::integer(sqlite3_column_int64(st, i)); break;
                case SQLITE_FLOAT: c = CopyCell::real(sqlite3_column_double(st, i)); break;
                case SQLITE_TEXT:
                    c = CopyCell::text(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                                  sqlite3_column_bytes(st, i)));
                    break;
                case SQLITE_BLOB:
                    c = CopyCell::blob(
                        QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
                    break;
                default: c = CopyCell::null(); break;
                }
            }
            sink(row);
        }
        // The loop also stops on an error code; only SQLITE_DONE means the whole table was read.
        if (rc != SQLITE_DONE)
            throw Error(QStringLiteral("reading the source failed: %1").arg(sqliteError(db_.get())));
    }

private:
    SqliteDb db_;
};

class PgSource : public Source {
public:
    explicit PgSource(const QString& uri) : c_(uri)
    {
        // REPEATABLE READ gives every table the same snapshot and READ ONLY refuses writes; the
        // SET LOCAL settings end with this transaction.
        c_.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        // extra_float_digits = 3 makes float text carry enough digits to read back as the same
        // double, and hex bytea output is the form cellFromPgText decodes.
        c_.exec(QStringLiteral("SET LOCAL extra_float_digits = 3; SET LOCAL bytea_output = 'hex'"));
    }
    ~PgSource() override
    {
        try {
            c_.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {}
    }

    // A cursor keeps memory flat however large the table.
    void readTable(const SchemaTable& t, const RowSink& sink) override
    {
        // The cursor name is fixed, so it is closed at the end of each table before the next
        // DECLARE reuses it.
        c_.exec(QStringLiteral("DECLARE davu_copy NO SCROLL CURSOR FOR SELECT %1 FROM public.%2")
                    .arg(selectList(t, true), pgIdent(t.name)));
        std::vector<CopyCell> row(t.columns.size());
        for (;;) {
            // Rows come 5000 at a time; an empty batch means the cursor is exhausted.
            const PgResult r = c_.exec(QStringLiteral("FETCH FORWARD 5000 FROM davu_copy"));
            for (int i = 0; i < r.ntuples(); ++i) {
                // isNull is checked first because cellFromPgText requires non-NULL text.
                for (int j = 0; j < int(row.size()); ++j)
                    row[std::size_t(j)] = r.isNull(i, j)
                                              ? CopyCell::null()
                                              : cellFromPgText(r.utf8(i, j), t.columns[std::size_t(j)].declType);
                sink(row);
            }
            if (r.ntuples() == 0)
                break;
        }
        c_.exec(QStringLiteral("CLOSE davu_copy"));
    }

private:
    PgConn c_;
};

// --- targets: the schema, then every row in one transaction ---

QString refusal(const QString& table)
{
    return QStringLiteral("the target already holds rows (table %1); copy only into an empty database").arg(table);
}

class Target {
public:
    virtual ~Target() = default;
    virtual void begin() = 0;
    virtual void beginTable(const SchemaTable& t) = 0;
    virtual void row(const std::vector<CopyCell>& cells) = 0;
    virtual void endTable() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
};

class SqliteTarget : public Target {
public:
    explicit SqliteTarget(const QString& path) : db_(path, true) {}
    ~SqliteTarget() override { finalize(); }

    void begin() override
    {
        // Before anything is written: a refused target stays as it was.
        for (const SchemaTable& t : schemaTables())
            if (db_.hasRows(t.name))
                throw Error(refusal(t.name));
        // Tables are created before the write transaction opens, so a later rollback here undoes
        // only rows.
        createSchema(db_.get());
        // BEGIN IMMEDIATE takes the write lock at once, and the second check under that lock
        // catches rows that another connection wrote after the first check.
        db_.exec("BEGIN IMMEDIATE");
        open_ = true;
        for (const SchemaTable& t : schemaTables())
            if (db_.hasRows(t.name))
                throw Error(refusal(t.name));
    }
    void beginTable(const SchemaTable& t) override
    {
        // The previous table's statement is finalized before its handle is replaced.
        finalize();
        QStringList marks;
        // One placeholder per column; cell i of a row binds to parameter i + 1.
        for (std::size_t i = 0; i < t.columns.size(); ++i)
            marks << QStringLiteral("?");
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(sqliteIdent(t.name), columnNames(t), marks.join(QLatin1String(", ")))
                                   .toUtf8();
        if (sqlite3_prepare_v2(db_.get(), sql.constData(), -1, &insert_, nullptr) != SQLITE_OK)
            throw Error(sqliteError(db_.get()));
    }
    void row(const std::vector<CopyCell>& cells) override
    {
        // Every parameter is bound again on each row, so no value carries over from the previous
        // row.
        for (int i = 0; i < int(cells.size()); ++i) {
            const CopyCell& c = cells[std::size_t(i)];
            switch (c.kind) {
            case CopyCell::Null: sqlite3_bind_null(insert_, i + 1); break;
            case CopyCell::Int: sqlite3_bind_int64(insert_, i + 1, c.i); break;
            case CopyCell::Real: sqlite3_bind_double(insert_, i + 1, c.r); break;
            case CopyCell::Text:
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since the source overwrites the
                // row vector after this call.
                sqlite3_bind_text(insert_, i + 1, c.bytes.constData(), int(c.bytes.size()), SQLITE_TRANSIENT);
                break;
            case CopyCell::Blob:
                sqlite3_bind_blob(insert_, i + 1, c.bytes.constData(), int(c.bytes.size()), SQLITE_TRANSIENT);
                break;
            }
        }
        const int rc = sqlite3_step(insert_);
        // The statement is reset before the check so it is ready for the next row; the step's code
        // alone decides success.
        sqlite3_reset(insert_);
        if (rc != SQLITE_DONE)
            throw Error(sqliteError(db_.get()));
    }
    void endTable() override { finalize(); }
    void commit() override
    {
        // If COMMIT throws, open_ stays true, so rollback still ends the transaction.
        db_.exec("COMMIT");
        open_ = false;
    }
    void rollback() override
    {
        finalize();
        if (open_) {
            try {
                db_.exec("ROLLBACK");
            } catch (...) {}
            open_ = false;
        }
    }

private:
    void finalize()
    {
        sqlite3_finalize(insert_);
        insert_ = nullptr;
    }
    SqliteDb db_;
    sqlite3_stmt* insert_ = nullptr;
    bool open_ = false;
};

class PgTarget : public Target {
public:
    explicit PgTarget(const QString& uri) : c_(uri) {}

    void begin() override
    {
        // The schema and the emptiness check both run inside the transaction, and PostgreSQL DDL
        // is transactional, so a refused or failed copy leaves no schema behind either.
        c_.exec(QStringLiteral("BEGIN"));
        open_ = true;
        applyPostgresSchema(c_);
        for (const SchemaTable& t : schemaTables())
            if (c_.exec(QStringLiteral("SELECT 1 FROM public.%1 LIMIT 1").arg(pgIdent(t.name))).ntuples() > 0)
                throw Error(refusal(t.name));
    }
    void beginTable(const SchemaTable& t) override
    {
        // row() looks up each column's declared type by position through this pointer, so
        // beginTable must come first.
        table_ = &t;
        // The connection stays in COPY mode until putCopyEnd or abortCopy; copying_ records that
        // for rollback.
        c_.exec(QStringLiteral("COPY public.%1 (%2) FROM STDIN").arg(pgIdent(t.name), columnNames(t)));
        copying_ = true;
    }
    void row(const std::vector<CopyCell>& cells) override
    {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                buffer_ += '\t';
            // Example: an integer 7 and a NULL become 7, a tab, \N and a newline.
            buffer_ += pgCopyField(cells[i], table_->columns[i].declType);
        }
        buffer_ += '\n';
        // Rows collect until the buffer reaches 1 << 20 = 1048576 bytes and then go out in one
        // putCopyData call; endTable sends the rest.
        if (buffer_.size() >= 1 << 20)
            flush();
    }
    void endTable() override
    {
        flush();
        copying_ = false;
        c_.putCopyEnd();
    }
    void commit() override
    {
        c_.exec(QStringLiteral("COMMIT"));
        open_ = false;
        // Fresh tables have no statistics yet; the first sessions' plans need them.
        for (const SchemaTable& t : schemaTables())
            c_.exec(QStringLiteral("ANALYZE public.%1").arg(pgIdent(t.name)));
    }
    void rollback() override
    {
        // An open COPY is aborted first and its unsent rows are dropped, since the connection
        // cannot run ROLLBACK while in COPY mode.
        if (copying_) {
            buffer_.clear();
            copying_ = false;
            c_.abortCopy();
        }
        if (open_) {
            try {
                c_.exec(QStringLiteral("ROLLBACK"));
            } catch (...) {}
            open_ = false;
        }
    }

private:
    void flush()
    {
        // An empty buffer is not sent, so a table with no rows sends no data before its COPY end.
        if (!buffer_.isEmpty())
            c_.putCopyData(buffer_);
        buffer_.clear();
    }
    PgConn c_;
    const SchemaTable* table_ = nullptr;
    QByteArray buffer_;
    bool copying_ = false;
    bool open_ = false;
};

std::unique_ptr<Source> openSource(const QString& from)
{
    // isPostgresUri picks PostgreSQL; anything else is an SQLite path, and a source path must
    // already exist.
    if (isPostgresUri(from))
        return std::make_unique<PgSource>(from);
    if (!QFileInfo::exists(from))
        throw Error(QStringLiteral("no database %1").arg(from));
    return std::make_unique<SqliteSource>(from);
}

std::unique_ptr<Target> openTarget(const QString& to)
{
    if (isPostgresUri(to))
        return std::make_unique<PgTarget>(to);
    // An SQLite target path need not exist, because SqliteDb opens a target with CREATE.
    return std::make_unique<SqliteTarget>(to);
}

bool sameDatabase(const QString& a, const QString& b)
{
    // PostgreSQL URIs are compared as plain strings and SQLite paths by absolute path.
    if (isPostgresUri(a) || isPostgresUri(b))
        return a == b;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}
}  // namespace

CopyCounts copyDatabase(const CopyRequest& r)
{
    // Both ends are checked before either is opened, so a refused request touches neither
    // database.
    if (r.from.isEmpty() || r.to.isEmpty())
        throw Error(QStringLiteral("copy needs a source and a target"));
    if (sameDatabase(r.from, r.to))
        throw Error(QStringLiteral("the source and the target are the same database"));
    const auto say = [&](const QString& line) {
        if (r.progress)
            r.progress(line);
    };
    std::unique_ptr<Source> source = openSource(r.from);
    std::unique_ptr<Target> target = openTarget(r.to);
    CopyCounts counts;
    // table and rows live outside the loop so the catch can name the failing table and the rows
    // sent before the failure.
    QString table;
    std::int64_t rows = 0;
    try {
        target->begin();
        for (const SchemaTable& t : schemaTables()) {
            table = t.name;
            rows = 0;
            target->beginTable(t);
            source->readTable(t, [&](const std::vector<CopyCell>& cells) {
                target->row(cells);
                ++rows;
                // With progressEvery at 100000, lines come at rows 100000, 200000 and so on; zero
                // or less turns the periodic lines off.
                if (r.progressEvery > 0 && rows % r.progressEvery == 0)
                    say(QStringLiteral("copy: %1: %2 rows").arg(t.name).arg(rows));
            });
            target->endTable();
            say(QStringLiteral("copy: %1: %2 rows, done").arg(t.name).arg(rows));
            counts.rows += rows;
            ++counts.tables;
        }
        target->commit();
    } catch (const Error& e) {
        // The target rolls back before the rethrow; the source's snapshot ends in its destructor
        // as the unique_ptr unwinds.
        target->rollback();
        // An empty table name means begin() failed, for instance with the refusal, and that error
        // is rethrown unchanged.
        if (table.isEmpty())
            throw;
        throw Error(QStringLiteral("copying table %1 failed after %2 rows: %3; the target holds no rows")
                        .arg(table)
                        .arg(rows)
                        .arg(e.text()));
    }
    say(QStringLiteral("copy: %1 rows in %2 tables").arg(counts.rows).arg(counts.tables));
    return counts;
}

}  // namespace davu::server
