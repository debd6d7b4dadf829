// A thin owning layer over libpq: one connection (PgConn), one result
// (PgResult), errors as davu::Error carrying PostgreSQL's own message. It does
// no SQL of its own beyond what the caller passes and keeps no state besides
// the connection; a PgConn is used by one thread at a time, as libpq requires.
// Translation of the client's SQL and the session's rules live elsewhere
// (server/backend/postgres/pgtranslate.h, pgsession.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/errors.h"

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace davu::server {

// True for a libpq connection URI ("postgresql://" or "postgres://"); any
// other --db is an SQLite file path.
bool isPostgresUri(const QString& db);

// The URI with any password (in the user-info part or a "password" query
// parameter) replaced by "***", for logs and messages.
QString maskedUri(const QString& uri);

// One parameter of PgConn::exec: text (nullopt is SQL NULL) or, with
// `binary`, raw bytes for a bytea parameter.
struct PgParam {
    std::optional<QByteArray> value;
    bool binary = false;

    static PgParam null() { return {}; }
    static PgParam text(const QString& s) { return {s.toUtf8(), false}; }
    static PgParam text(const QByteArray& utf8) { return {utf8, false}; }
    static PgParam bytes(const QByteArray& b) { return {b, true}; }
};

// A finished statement's result (text format). Owns the PGresult.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(PGresult* r) : r_(r) {}
    ~PgResult();
    PgResult(PgResult&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    PgResult& operator=(PgResult&& o) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int ntuples() const;
    int nfields() const;
    QString fname(int col) const;
    unsigned ftype(int col) const;  // the column's type OID
    int fmod(int col) const;        // the type modifier (-1 when none)
    bool isNull(int row, int col) const;
    // REQUIRES: row < ntuples(), col < nfields().
    QString text(int row, int col) const;      // null reads as an empty string
    QByteArray utf8(int row, int col) const;   // the raw text bytes
    QByteArray bytea(int row, int col) const;  // a bytea column's bytes, decoded
    // The command tag's row count (UPDATE, INSERT, COPY), 0 when there is none.
    qint64 affectedRows() const;
    PGresult* raw() const { return r_; }
    explicit operator bool() const { return r_ != nullptr; }
    // Gives up ownership.
    PGresult* release()
    {
        PGresult* r = r_;
        r_ = nullptr;
        return r;
    }

private:
    PGresult* r_ = nullptr;
};

// How long one wait for the database may last, and what else ends it early
// (a shutdown). The database's own statement deadline should end a statement
// first; this one holds when the database does not look at its clock, as in a
// single slow step of an expression.
struct PgWait {
    std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max();
    std::function<bool()> stop;  // looked at a few times a second; true ends the wait
};

// A wait ended before the database answered. The connection has then been
// closed: its statement may still be running and nothing else can be sent.
class PgWaitEnded : public ConnectionError {
public:
    PgWaitEnded(const QString& text, bool stopped) : ConnectionError(text), stopped_(stopped) {}
    bool stopped() const { return stopped_; }  // by PgWait::stop, not by the clock
private:
    bool stopped_;
};

class PgConn {
public:
    // Connects; throws davu::Error with libpq's reason (the URI's password
    // masked). `connectTimeoutSeconds` applies unless the URI sets its own.
    explicit PgConn(const QString& uri, int connectTimeoutSeconds = 10);
    ~PgConn();
    PgConn(const PgConn&) = delete;
    PgConn& operator=(const PgConn&) = delete;

    // Runs one or more statements without parameters; returns the last
    // result. Throws davu::Error with PostgreSQL's message on failure.
    PgResult exec(const QString& sql);
    // Runs one statement with $1, $2 ... parameters (text or bytea).
    PgResult exec(const QString& sql, const std::vector<PgParam>& params);

    // One statement with parameters whose results are read with next() (or,
    // for a COPY ... TO STDOUT, its rows with copyRow()).
    void send(const QString& sql, const std::vector<PgParam>& params);
    // The next result of the statement sent; then a null result. Throws
    // davu::Error with PostgreSQL's message (the statement's results are read
    // to their end first), PgWaitEnded when `wait` ends first.
    PgResult next(const PgWait& wait);
    // exec() within `wait`: send() and next() up to the end; the last result.
    PgResult exec(const QString& sql, const std::vector<PgParam>& params, const PgWait& wait);
    // Prepares `sql` (with `params` parameters $1..$n, their types left to the
    // server) as the unnamed statement and describes it: the result names its
    // columns and the types inferred for its parameters. Throws as next().
    PgResult describe(const QString& sql, int params, const PgWait& wait);
    // The rows of a COPY ... TO STDOUT sent with send(): each call gives the
    // next row in *row (its length; free it with PQfreemem), or 0 once the
    // statement has ended. Only one row is held at a time. Throws as next().
    // `wait` is asked for only when the row has not arrived yet: most rows lie
    // in libpq's buffer already, and taking them needs no look at the clock.
    int copyRow(char** row, const std::function<PgWait()>& wait);

    // COPY ... FROM STDIN: start with exec("COPY ..."), then send data in
    // pieces and finish. putCopyEnd throws with the server's message when the
    // COPY failed (bad data, constraint).
    void putCopyData(const QByteArray& data);
    qint64 putCopyEnd();
    // Ends a COPY in progress with an error, so that none of it is kept.
    void abortCopy();

    // The connection's last error message from libpq (trimmed).
    QString errorMessage() const;
    bool ok() const;
    PGconn* raw() const { return c_; }

private:
    PgResult check(PGresult* r);
    // One wait for more input from the database, within `wait`; false when the
    // connection broke (the next read reports it).
    bool awaitInput(const PgWait& wait);
    PGresult* take(const PgWait& wait);
    [[noreturn]] void giveUp(const QString& why, bool stopped);
    PGconn* c_ = nullptr;
};

// Quotes an identifier for PostgreSQL ("a""b"), case kept.
QString pgIdent(const QString& name);
// Quotes a text literal ('it''s'); standard_conforming_strings is assumed on.
QString pgLiteral(const QString& text);

}  // namespace davu::server
