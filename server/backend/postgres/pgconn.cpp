/*
 * Wraps libpq. Helpers recognise PostgreSQL URIs, mask their passwords and quote names and
 * literals. PgResult owns one PGresult and frees it. PgConn connects with a timeout and UTF8
 * encoding, then runs statements either at once (exec) or by send() followed by next() until a
 * null result. Each wait polls in 100 ms slices against a deadline and a stop test. A wait that
 * ends early closes the connection and throws PgWaitEnded. COPY is handled in both directions, and
 * every result of one statement must be read before another is sent.
 */
#include "server/backend/postgres/pgconn.h"

#include "core/errors.h"

#include <QRegularExpression>
#include <libpq-fe.h>
#include <cerrno>
#include <poll.h>

namespace davu::server {

bool isPostgresUri(const QString& db)
{
    return db.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || db.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString maskedUri(const QString& uri)
{
    // Textual rather than through QUrl: a URI that QUrl cannot parse must still
    // never show its password. The user-info password runs from the first ':'
    // after the scheme's "//" to an '@'; taking the last '@' of the whole text
    // (not the one before the path) also covers a password with a raw '/', '?'
    // or '@' in it, at worst masking more than the password.
    QString out = uri;
    const int start = out.indexOf(QLatin1String("//"));
    if (start >= 0) {
        const int at = out.lastIndexOf(QLatin1Char('@'));
        if (at > start) {
            const int colon = out.indexOf(QLatin1Char(':'), start + 2);
            if (colon >= 0 && colon < at)
                out.replace(colon + 1, at - colon - 1, QStringLiteral("***"));
        }
    }
    // The query form: "?password=x&sslmode=require" becomes "?password=***&sslmode=require". The
    // regex is compiled once.
    static const QRegularExpression param(QStringLiteral("([?&]password=)[^&#]*"),
                                          QRegularExpression::CaseInsensitiveOption);
    out.replace(param, QStringLiteral("\\1***"));
    return out;
}

QString pgIdent(const QString& name)
{
    QString q = name;
    // Doubling quotes keeps the name inside one identifier: a"b becomes "a""b".
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString pgLiteral(const QString& text)
{
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// --- PgResult ---

PgResult::~PgResult()
{
    if (r_)
        PQclear(r_);
}

PgResult& PgResult::operator=(PgResult&& o) noexcept
{
    if (this != &o) {
        // Frees this object's own result before taking `o`'s. The self check keeps x =
        // std::move(x) from freeing the result it still holds.
        if (r_)
            PQclear(r_);
        r_ = o.r_;
        o.r_ = nullptr;
    }
    return *this;
}

// Only these two accept an empty result, which reads as zero rows and fields.
int PgResult::ntuples() const { return r_ ? PQntuples(r_) : 0; }
int PgResult::nfields() const { return r_ ? PQnfields(r_) : 0; }
QString PgResult::fname(int col) const { return QString::fromUtf8(PQfname(r_, col)); }
unsigned PgResult::ftype(int col) const { return PQftype(r_, col); }
int PgResult::fmod(int col) const { return PQfmod(r_, col); }
bool PgResult::isNull(int row, int col) const { return PQgetisnull(r_, row, col) != 0; }

QString PgResult::text(int row, int col) const
{
    return QString::fromUtf8(PQgetvalue(r_, row, col), PQgetlength(r_, row, col));
}

QByteArray PgResult::utf8(int row, int col) const
{
    return QByteArray(PQgetvalue(r_, row, col), PQgetlength(r_, row, col));
}

QByteArray PgResult::bytea(int row, int col) const
{
    // A binary-format column already holds the raw bytes. Text format carries the escaped form,
    // which PQunescapeBytea decodes into memory that must go back through PQfreemem.
    if (PQfformat(r_, col) == 1)
        return utf8(row, col);
    size_t n = 0;
    unsigned char* p = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r_, row, col)), &n);
    if (!p)
        throw Error(QStringLiteral("cannot decode a bytea value of column %1").arg(fname(col)));
    QByteArray out(reinterpret_cast<const char*>(p), qsizetype(n));
    PQfreemem(p);
    return out;
}

qint64 PgResult::affectedRows() const
{
    if (!r_)
        return 0;
    const char* n = PQcmdTuples(r_);
    // An empty count in the command tag reads as 0.
    return (n && *n) ? QByteArray(n).toLongLong() : 0;
}

// --- PgConn ---

PgConn::PgConn(const QString& uri, int connectTimeoutSeconds)
{
    const QByteArray u = uri.toUtf8();
    const QByteArray timeout = QByteArray::number(connectTimeoutSeconds);
    // expand_dbname: the "dbname" value is the whole URI; keywords after it
    // (the timeout, the client encoding) apply unless the URI names them.
    const char* keys[] = {"connect_timeout", "client_encoding", "dbname", nullptr};
    const char* values[] = {timeout.constData(), "UTF8", u.constData(), nullptr};
    c_ = PQconnectdbParams(keys, values, 1);
    if (!c_)
        throw Error(QStringLiteral("cannot connect to %1: out of memory").arg(maskedUri(uri)));
    // The message is read before PQfinish, because it belongs to the connection being closed.
    if (PQstatus(c_) != CONNECTION_OK) {
        const QString why = errorMessage();
        PQfinish(c_);
        c_ = nullptr;
        throw Error(QStringLiteral("cannot connect to %1: %2").arg(maskedUri(uri), why));
    }
    // Notices (NOTICE: relation exists, skipping) are not the server's log.
    PQsetNoticeProcessor(
        c_, [](void*, const char*) {}, nullptr);
}

PgConn::~PgConn()
{
    if (c_)
        PQfinish(c_);
}

bool PgConn::ok() const { return c_ && PQstatus(c_) == CONNECTION_OK; }

QString PgConn::errorMessage() const { return c_ ? QString::fromUtf8(PQerrorMessage(c_)).trimmed() : QString(); }

PgResult PgConn::check(PGresult* r)
{
    // Wrapped first, so the PGresult is freed even when this throws.
    PgResult result(r);
    // A null result, as from a lost connection, counts as a failure. The message is taken from the
    // primary field, then the connection's error, then a fixed text.
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_COPY_IN || st == PGRES_EMPTY_QUERY)
        return result;
    QString msg = r ? QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) : QString();
    if (msg.isEmpty())
        msg = errorMessage();
    if (msg.isEmpty())
        msg = QStringLiteral("statement failed");
    throw Error(msg);
}

PgResult PgConn::exec(const QString& sql)
{
    const QByteArray s = sql.toUtf8();
    return check(PQexec(c_, s.constData()));
}

namespace {
// The parameters as libpq takes them; the values stay owned by `params`.
struct ParamArrays {
    // Holds pointers into the caller's QByteArrays, valid only while `params` lives. A missing
    // value is passed as a null pointer, which libpq sends as SQL NULL.
    explicit ParamArrays(const std::vector<PgParam>& params)
        : values(params.size()), lengths(params.size()), formats(params.size())
    {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const PgParam& p = params[i];
            values[i] = p.value ? p.value->constData() : nullptr;
            lengths[i] = p.value ? int(p.value->size()) : 0;
            formats[i] = p.binary ? 1 : 0;
        }
    }
    int count() const { return int(values.size()); }
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};
}  // namespace

PgResult PgConn::exec(const QString& sql, const std::vector<PgParam>& params)
{
    const QByteArray s = sql.toUtf8();
    const ParamArrays a(params);
    return check(
        PQexecParams(c_, s.constData(), a.count(), nullptr, a.values.data(), a.lengths.data(), a.formats.data(), 0));
}

void PgConn::send(const QString& sql, const std::vector<PgParam>& params)
{
    const QByteArray s = sql.toUtf8();
    const ParamArrays a(params);
    if (!PQsendQueryParams(c_, s.constData(), a.count(), nullptr, a.values.data(), a.lengths.data(), a.formats.data(),
                           0))
        throw Error(errorMessage());
}

void PgConn::giveUp(const QString& why, bool stopped)
{
    // Nothing more can be sent while the abandoned statement may still run, so the connection is
    // closed. ok() is false from then on.
    PQfinish(c_);
    c_ = nullptr;
    throw PgWaitEnded(why, stopped);
}

bool PgConn::awaitInput(const PgWait& wait)
{
    constexpr auto kTick = std::chrono::milliseconds(100);
    // Stop is tested before the clock, so a shutdown past the deadline is still reported as
    // stopped.
    if (wait.stop && wait.stop())
        giveUp(QStringLiteral("the wait for the database was given up"), true);
    const auto left = wait.until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        giveUp(QStringLiteral("the database did not answer in time"), false);
    pollfd p{PQsocket(c_), POLLIN, 0};
    // Waiting at most 100 ms keeps the stop test running about ten times a second. With 250 ms
    // left, successive calls wait 100, 100, then 50 ms.
    const auto slice = std::min<std::chrono::steady_clock::duration>(left, kTick);
    // EINTR is not a failure: revents stays 0 and the caller simply loops again.
    if (::poll(&p, 1, int(std::chrono::ceil<std::chrono::milliseconds>(slice).count())) < 0 && errno != EINTR)
        return false;
    // A timeout (no revents) returns true so that the caller rechecks. Arriving data is read in,
    // and a broken connection returns false.
    return !p.revents || PQconsumeInput(c_);
}

PGresult* PgConn::take(const PgWait& wait)
{
    while (PQisBusy(c_))
        if (!awaitInput(wait))
            break;  // PQgetResult below reports the broken connection
    return PQgetResult(c_);
}

PgResult PgConn::next(const PgWait& wait)
{
    PgResult r(take(wait));
    // A null result ends the statement, so it reads as success and is returned null, which ends
    // the caller's loop.
    const ExecStatusType st = r.raw() ? PQresultStatus(r.raw()) : PGRES_COMMAND_OK;
    if (st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE || st == PGRES_NONFATAL_ERROR) {
        // Nothing more may be sent before the statement's results end.
        while (PGresult* rest = take(wait))
            PQclear(rest);
        // Ownership passes to check(), which frees the result as it throws.
        return check(r.release());
    }
    return r;
}

PgResult PgConn::exec(const QString& sql, const std::vector<PgParam>& params, const PgWait& wait)
{
    send(sql, params);
    PgResult last;
    // Keeps the last non-null result. A single statement gives its only result.
    while (PgResult r = next(wait))
        last = std::move(r);
    return last;
}

// Uses the unnamed statement "", which each call replaces. The prepare's results are drained
// before the describe, because libpq allows only one command in flight.
PgResult PgConn::describe(const QString& sql, int params, const PgWait& wait)
{
    const QByteArray s = sql.toUtf8();
    if (!PQsendPrepare(c_, "", s.constData(), params, nullptr))
        throw Error(errorMessage());
    while (PgResult r = next(wait)) {}
    if (!PQsendDescribePrepared(c_, ""))
        throw Error(errorMessage());
    PgResult described;
    while (PgResult r = next(wait))
        described = std::move(r);
    return described;
}

int PgConn::copyRow(char** row, const std::function<PgWait()>& wait)
{
    std::optional<PgWait> until;
    for (;;) {
        // Asynchronous mode: 0 means no complete row yet, -1 means the COPY has ended, and -2
        // means an error.
        const int n = PQgetCopyData(c_, row, 1);
        if (n > 0)
            return n;
        // The deadline is asked for once per call and reused while that row is awaited.
        if (!until)
            until = wait();
        if (n == 0) {
            if (awaitInput(*until))
                continue;
        } else if (n == -1) {
            // The COPY's end, or an error the database sent instead of more rows:
            // the statement's own result says which (next() throws an error).
            while (PgResult r = next(*until)) {}
            return 0;
        }
        // Reached on -2, or when waiting finds the connection broken.
        throw Error(errorMessage().isEmpty() ? QStringLiteral("the connection to the database was lost")
                                             : errorMessage());
    }
}

void PgConn::putCopyData(const QByteArray& data)
{
    // Anything but 1, queued, is treated as failure.
    if (PQputCopyData(c_, data.constData(), int(data.size())) != 1)
        throw Error(QStringLiteral("sending rows failed: %1").arg(errorMessage()));
}

qint64 PgConn::putCopyEnd()
{
    if (PQputCopyEnd(c_, nullptr) != 1)
        throw Error(QStringLiteral("ending the copy failed: %1").arg(errorMessage()));
    qint64 rows = 0;
    std::optional<Error> failure;
    // Results are read until none remain even after a failure, so the connection is idle for the
    // next command. Only the first error is kept, and row counts are summed.
    while (PGresult* r = PQgetResult(c_)) {
        PgResult res(r);
        if (PQresultStatus(r) == PGRES_COMMAND_OK)
            rows += res.affectedRows();
        else if (!failure) {
            // The context names the table, line and column of bad data.
            QString msg = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
            if (const char* where = PQresultErrorField(r, PG_DIAG_CONTEXT))
                msg += QStringLiteral(" (%1)").arg(QString::fromUtf8(where).trimmed());
            failure = Error(msg);
        }
    }
    if (failure)
        throw *failure;
    return rows;
}

void PgConn::abortCopy()
{
    // The error text makes the server fail the COPY, so none of it is kept. Its results are then
    // discarded, and they are left unread if the end could not be sent.
    if (PQputCopyEnd(c_, "copy abandoned") == 1)
        while (PGresult* r = PQgetResult(c_))
            PQclear(r);
}

}  // namespace davu::server
