#include "server/backend/postgres/pgsession.h"

#include "core/errors.h"
#include "server/backend/batch.h"
#include "server/backend/postgres/pgcatalog.h"
#include "server/backend/postgres/pgcopy.h"
#include "server/backend/postgres/pgschema.h"
#include "server/backend/postgres/pgtranslate.h"
#include "server/backend/postgres/pgvalues.h"
#include "server/sessionslot.h"
#include "server/sql/sqlrules.h"
#include "server/sql/sqltokens.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace davu::server {

namespace {
// How long past the statement deadline the server waits for an answer before it
// gives the connection up: PostgreSQL looks at its clock between steps of a
// statement, and a single step (one call of a function on long texts) can run on.
constexpr auto kDeadlineSlack = std::chrono::milliseconds(500);

std::vector<PgParam> bindByName(const std::vector<std::string>& names, const proto::Params& request)
{
    std::vector<PgParam> out;
    for (const std::string& n : names) {
        const QString name = QString::fromStdString(n);
        PgParam p = PgParam::null();
        for (const auto& r : request)
            if (r.name == name) {
                p = pg::pgParam(r.value);
                break;
            }
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<PgParam> texts(const QStringList& args)
{
    std::vector<PgParam> out;
    for (const QString& a : args)
        out.push_back(PgParam::text(a));
    return out;
}

// The rows of a COPY (SELECT ...) TO STDOUT, one at a time as they arrive.
class PgRows final : public RowSource {
public:
    // No row may hold more than `maxRowBytes` of text: libpq holds a row whole
    // (and its input buffer once more) before the server can look at it, so the
    // bound keeps one row within the statement's share of memory.
    PgRows(PgSession& s, qint64 maxRowBytes, std::vector<proto::Column> columns)
        : s_(s), maxRowBytes_(maxRowBytes), columns_(std::move(columns))
    {}
    ~PgRows() override
    {
        freeRow();
        if (streaming_ && s_.statementUnderWay())
            s_.abandonStatement();  // rows still on their way: the connection is given up
    }

    // Reads the COPY's start.
    void start()
    {
        streaming_ = true;
        const PgResult r = read([&] { return s_.next(waited_); });
        if (!r || PQresultStatus(r.raw()) != PGRES_COPY_OUT)
            throw ServerError(QStringLiteral("the database sent no rows"));
    }

    const std::vector<proto::Column>& columns() const override { return columns_; }

    bool next() override
    {
        freeRow();
        if (!streaming_)
            return false;
        int n = 0;
        try {
            n = s_.copyRow(&row_, waited_);  // adds its own wait, if any, to waited_
        } catch (...) {
            streaming_ = false;
            throw;
        }
        if (n == 0) {
            streaming_ = false;
            return false;
        }
        if (n > maxRowBytes_)
            throw ServerError(QStringLiteral("a row of the result needs more than %1 KiB").arg(maxRowBytes_ >> 10));
        if (!pg::splitCopyRow(row_, n, int(columns_.size()), fields_, scratch_))
            throw ServerError(QStringLiteral("a row of the result could not be read"));
        return true;
    }

    std::size_t rowWireBound(const std::vector<bool>& hidden) override
    {
        constexpr std::size_t kCellOverhead = 16;
        std::size_t total = 0;
        for (std::size_t i = 0; i < hidden.size(); ++i) {
            total += kCellOverhead;
            if (!hidden[i])
                total += std::size_t(fields_[i].length);
        }
        return total;
    }

    void writeCell(proto::Writer& w, int i) override
    {
        const pg::CopyField& f = fields_[std::size_t(i)];
        pg::writePgCell(w, f.text, f.length, columns_[std::size_t(i)]);
    }

private:
    void freeRow()
    {
        if (row_)
            PQfreemem(row_);
        row_ = nullptr;
    }

    // One wait for the database. Only this time counts against the statement
    // deadline, not the time the client takes to read: the deadline of each wait
    // is what is left of it.
    template <typename F>
    auto read(F&& f) -> decltype(f())
    {
        const auto begun = std::chrono::steady_clock::now();
        try {
            auto r = f();
            waited_ += std::chrono::steady_clock::now() - begun;
            return r;
        } catch (...) {
            streaming_ = false;
            throw;
        }
    }

    PgSession& s_;
    const qint64 maxRowBytes_;
    const std::vector<proto::Column> columns_;
    char* row_ = nullptr;  // the current row as libpq gave it
    std::vector<pg::CopyField> fields_;
    std::string scratch_;
    bool streaming_ = false;
    std::chrono::steady_clock::duration waited_{};
};
}  // namespace

PgSession::PgSession(QString uri, SessionSlot& slot, const std::atomic<bool>& stopping, const DbLimits& limits)
    : uri_(std::move(uri)), slot_(slot), stopping_(stopping), limits_(limits)
{}

PgSession::~PgSession()
{
    slot_.setInterrupter({});
    if (cancel_)
        PQfreeCancel(cancel_);
}

bool PgSession::open(QString& error)
{
    if (conn_)
        return true;
    try {
        conn_ = std::make_unique<PgConn>(uri_);
    } catch (const Error& e) {
        error = e.text();
        return false;
    }
    cancel_ = PQgetCancel(conn_->raw());
    PGcancel* cancel = cancel_;
    slot_.setInterrupter([cancel] {
        char buf[256];
        PQcancel(cancel, buf, sizeof buf);
    });
    try {
        conn_->exec(QStringLiteral("SET DateStyle = 'ISO, YMD'; SET TimeZone = 'UTC'; SET bytea_output = 'hex'; "
                                   "SET extra_float_digits = 1; SET application_name = 'zelmarcd'; "
                                   "SET statement_timeout = %1")
                        .arg(limits_.statementTimeout.count()));
    } catch (const Error& e) {
        error = e.text();
        return false;
    }
    return true;
}

bool PgSession::usable() const { return conn_ && conn_->ok(); }

QString PgSession::clientText(const QString& message) const
{
    if (!usable())
        return QStringLiteral("the connection to the database was lost: %1")
            .arg(conn_ ? conn_->errorMessage().simplified() : QStringLiteral("not connected"));
    if (message.contains(QLatin1String("statement timeout")))
        return deadlineText();
    if (message.contains(QLatin1String("canceling statement due to user request")))
        return QStringLiteral("the server is shutting down");
    return message.section(QLatin1Char('\n'), 0, 0).trimmed();
}

void PgSession::exec(const char* sql) { run(sql, {}); }

PgWait PgSession::waitFor(std::chrono::steady_clock::duration spent) const
{
    PgWait w;
    w.until = std::chrono::steady_clock::now() + limits_.statementTimeout + kDeadlineSlack - spent;
    w.stop = [this] { return stopping_.load() || slot_.cancelled.load(); };
    return w;
}

QString PgSession::deadlineText() const
{
    return QStringLiteral("the statement ran longer than %1 seconds and was stopped")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(limits_.statementTimeout).count());
}

void PgSession::abandonStatement()
{
    slot_.setInterrupter({});
    if (cancel_) {
        // The statement stops at once, not only when it next writes to the
        // closed connection.
        char reason[256];
        PQcancel(cancel_, reason, sizeof reason);
        PQfreeCancel(cancel_);
    }
    cancel_ = nullptr;
    conn_.reset();
    inQuery_ = false;
    if (!stopping_.load() && !slot_.cancelled.load()) {
        QString ignored;  // a session whose database is gone ends (usable())
        open(ignored);
    }
}

void PgSession::abandon(const PgWaitEnded& e)
{
    abandonStatement();
    throw ServerError(e.stopped() ? QStringLiteral("the server is shutting down") : deadlineText());
}

PgResult PgSession::run(const std::string& sql, const std::vector<PgParam>& params)
{
    try {
        return conn_->exec(QString::fromStdString(sql), params, waitFor());
    } catch (const PgWaitEnded& e) {
        abandon(e);
    } catch (const Error& e) {
        throw ServerError(clientText(e.text()));
    }
}

void PgSession::send(const std::string& sql)
{
    try {
        conn_->send(QString::fromStdString(sql), {});
    } catch (const Error& e) {
        throw ServerError(clientText(e.text()));
    }
}

int PgSession::copyRow(char** row, std::chrono::steady_clock::duration& waited)
{
    // The clock is read only when the row has not arrived yet: a row taken
    // from what libpq has already received waits for nothing.
    std::optional<std::chrono::steady_clock::time_point> begun;
    try {
        const int n = conn_->copyRow(row, [&] {
            begun = std::chrono::steady_clock::now();
            return waitFor(waited);
        });
        if (begun)
            waited += std::chrono::steady_clock::now() - *begun;
        return n;
    } catch (const PgWaitEnded& e) {
        abandon(e);
    } catch (const Error& e) {
        throw ServerError(clientText(e.text()));
    }
}

PgResult PgSession::describe(const std::string& sql, int params)
{
    try {
        return conn_->describe(QString::fromStdString(sql), params, waitFor());
    } catch (const PgWaitEnded& e) {
        abandon(e);
    } catch (const Error& e) {
        throw ServerError(clientText(e.text()));
    }
}

PgResult PgSession::next(std::chrono::steady_clock::duration spent)
{
    try {
        return conn_->next(waitFor(spent));
    } catch (const PgWaitEnded& e) {
        abandon(e);
    } catch (const Error& e) {
        throw ServerError(clientText(e.text()));
    }
}

QStringList PgSession::column(const char* sql, const QStringList& args)
{
    const PgResult r = run(sql, texts(args));
    QStringList out;
    for (int i = 0; i < r.ntuples(); ++i)
        out << (r.isNull(i, 0) ? QString() : r.text(i, 0));
    return out;
}

bool PgSession::statementUnderWay() const { return usable() && PQtransactionStatus(conn_->raw()) == PQTRANS_ACTIVE; }

void PgSession::rollbackQuietly()
{
    // Rows still on their way cannot be ended but by reading them all, which
    // nothing would bound: the connection is given up instead.
    if (statementUnderWay())
        abandonStatement();
    else if (usable() && PQtransactionStatus(conn_->raw()) != PQTRANS_IDLE)
        PQclear(PQexec(conn_->raw(), "ROLLBACK"));
}

SignOnOutcome PgSession::checkCredentials(const QString& appName, const QString& user, const QString& password)
{
    const LoginLookup lookup = [this](bool corporate, const QString& login) {
        StoredLogin row;
        const PgResult r = corporate ? run(
                               "SELECT \"CorpAcctLogin\", \"CorpAcctPassword\", \"CorpAcctCode\", \"CorpDeptCode\" "
                               "FROM public.\"AR_CORPS\" WHERE \"CorpAcctLogin\" = $1",
                               texts({login.toUpper()}))
                                     : run(
                                         "SELECT \"User Name\", \"UserPassword\" FROM public.\"SY_USERS\" "
                                         "WHERE lower(\"User Name\") = lower($1) LIMIT 1",
                                         texts({login}));
        if (r.ntuples() == 0)
            return row;
        auto cell = [&](int i) { return i < r.nfields() ? r.text(0, i) : QString(); };
        row.found = true;
        row.login = cell(0);
        row.hash = cell(1);
        row.acct = cell(2);
        row.dept = cell(3);
        return row;
    };
    return server::checkCredentials(lookup, appName, user, password);
}

bool PgSession::isStaffAdministrator(const QString& user)
{
    return !column("SELECT 1 FROM public.\"SY_USERS\" WHERE lower(\"User Name\") = lower($1) AND \"Supervisor?\" = 'Y'",
                   {user})
                .isEmpty();
}

bool PgSession::systemLocked()
{
    return !column("SELECT 1 FROM public.\"SY_Mastr\" WHERE \"System Locked?\" = 'Y'", {}).isEmpty();
}

void PgSession::confine(const Identity& who)
{
    who_ = who;
    signedOn_ = true;
}

void PgSession::beginClientTransaction(bool readOnly, bool preSignOn)
{
    exec(readOnly ? "BEGIN TRANSACTION READ ONLY" : "BEGIN");
    // Before sign-on: the staff role, without an account; the tokens have
    // already been held to the system master.
    const PgStatement setup = sessionSetup(signedOn_ && !preSignOn ? who_ : Identity{});
    run(setup.sql.toStdString(), setup.params);
    // Reads see password columns through the client views (always NULL);
    // writes go to the tables themselves.
    if (!readOnly)
        exec("SET LOCAL search_path = public");
}

std::unique_ptr<RowSource> PgSession::query(const QString& sql, const proto::Params& params, ReadMode mode)
{
    if (!usable())
        throw ServerError(clientText(QString()));
    const bool preSignOn = mode == ReadMode::PreSignOn;
    if (preSignOn) {
        // Before sign-on every refusal says the same, as on SQLite: nothing
        // about the schema or the engine is told to a stranger.
        try {
            return readQuery(sql, params, true);
        } catch (const ServerError&) {
            if (!usable())
                throw;
            throw ServerError(QStringLiteral("sign-on required"));
        }
    }
    return readQuery(sql, params, false);
}

std::unique_ptr<RowSource> PgSession::readQuery(const QString& sql, const proto::Params& params, bool preSignOn)
{
    const QByteArray text = sql.toUtf8();
    const std::string_view view(text.constData(), std::size_t(text.size()));
    const SqlTokens tokens = tokenizeSql(view);
    ShapeContext shape;
    shape.preSignOn = preSignOn;
    shape.corporate = signedOn_ && who_.corporate;
    if (const std::string why = shapeRefusal(tokens, shape); !why.empty())
        throw ServerError(QString::fromStdString(why));
    PgTranslateOptions options;
    options.preSignOn = preSignOn;
    const PgTranslation t = translateForPostgres(view, pgCatalog(), options);
    if (!t.error.empty())
        throw ServerError(QString::fromStdString(t.error));
    if (t.isUpdate)
        throw ServerError(QStringLiteral("only SELECT statements may be run as queries"));
    const std::vector<PgParam> args = bindByName(t.params, params);

    beginClientTransaction(true, preSignOn);
    inQuery_ = true;
    try {
        // Described first: the columns, and the types the parameters take.
        const PgResult described = describe(t.sql, int(args.size()));
        std::vector<proto::Column> columns;
        for (int i = 0; i < described.nfields(); ++i)
            columns.push_back(pg::columnFromPgType(described.fname(i), described.ftype(i), described.fmod(i)));
        std::vector<std::string> literals;
        for (std::size_t i = 0; i < args.size(); ++i)
            literals.push_back(pg::paramLiteral(args[i], PQparamtype(described.raw(), int(i))));
        const std::string inlined = pg::inlineParams(t.sql, literals);
        if (inlined.empty())
            throw ServerError(QStringLiteral("the statement's parameters could not be bound"));
        // The rows stream within one statement; its deadline is kept by the row
        // source, which counts only the time spent waiting for the database.
        exec("SET LOCAL statement_timeout = 0");
        send("COPY (" + inlined + ") TO STDOUT");
        // A quarter of the statement's memory for one row (it is held two or
        // three times on its way); before sign-on, the system master's row.
        const qint64 maxRow = preSignOn ? qint64(1) << 20 : limits_.statementMemoryBytes / 4;
        auto rows = std::make_unique<PgRows>(*this, maxRow, std::move(columns));
        rows->start();
        return rows;
    } catch (...) {
        endQuery();
        throw;
    }
}

void PgSession::endQuery()
{
    if (!inQuery_)
        return;
    inQuery_ = false;
    rollbackQuietly();  // read only: ending it closes the cursor
}

std::vector<std::int64_t> PgSession::runBatch(const proto::Execute& batch, bool honourSystemLock)
{
    std::vector<std::int64_t> changed;
    if (batch.statements.empty())
        return changed;
    checkBatchLimits(batch);
    if (!usable())
        throw ServerError(clientText(QString()));
    ShapeContext shape;
    shape.corporate = who_.corporate;
    const std::vector<BatchStatement> prepared = hashBatchPasswords(shape, batch, passwordHasher_);

    struct Translated {
        PgTranslation t;
        std::vector<PgParam> args;
    };
    std::vector<Translated> statements;
    for (std::size_t i = 0; i < batch.statements.size(); ++i) {
        const QByteArray text = batch.statements[i].sql.toUtf8();
        const std::string_view view(text.constData(), std::size_t(text.size()));
        // The translator holds a batch to plain UPDATEs (no RETURNING either).
        Translated tr;
        tr.t = translateForPostgres(view, pgCatalog(), {});
        if (!tr.t.error.empty())
            throw ServerError(QString::fromStdString(tr.t.error));
        if (!tr.t.isUpdate)
            throw ServerError(QStringLiteral("only UPDATE statements may be run in a batch"));
        tr.args = bindByName(tr.t.params, prepared[i].params);
        statements.push_back(std::move(tr));
    }

    const auto deadline = std::chrono::steady_clock::now() + limits_.statementTimeout;
    try {
        beginClientTransaction(false, false);
        if (honourSystemLock && !column("SELECT 1 FROM \"SY_Mastr\" WHERE \"System Locked?\" = 'Y'", {}).isEmpty())
            throw ServerError(QStringLiteral("The Database Server is not currently available."));
        for (std::size_t i = 0; i < statements.size(); ++i) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                throw ServerError(deadlineText());
            exec(("SET LOCAL statement_timeout = " + QByteArray::number(qlonglong(left.count()))).constData());
            const std::int64_t n = run(statements[i].t.sql, statements[i].args).affectedRows();
            if (batch.requireRows && n == 0)
                throw ServerError(QStringLiteral("no row changed: %1").arg(batch.statements[i].sql.simplified()));
            changed.push_back(n);
        }
        // Nothing commits once the session has been given up on: its client
        // will never hear of it.
        if (slot_.cancelled.load() || stopping_.load())
            throw ServerError(QStringLiteral("the server is shutting down"));
        exec("COMMIT");
    } catch (...) {
        rollbackQuietly();
        throw;
    }
    return changed;
}

MailRights PgSession::corporateMailRights(const QString& login, const QString& corpAcct, const QStringList& domains)
{
    const MailFactLookup lookup = [this](MailFact fact, const QString& arg) {
        switch (fact) {
        case MailFact::DomainName: return column("SELECT \"Domain_Name\" FROM public.\"SY_Mastr\" LIMIT 1", {});
        case MailFact::AccountLogins:
            return column("SELECT \"CorpAcctLogin\" FROM public.\"AR_CORPS\" WHERE \"CorpAcctCode\" = $1", {arg});
        case MailFact::LoginAddresses:
            return column("SELECT \"Mail Address\" FROM public.\"EM_USERS\" WHERE \"Mail ID\" = $1", {arg});
        case MailFact::AlertAddresses:
            return column("SELECT \"CAAlertToAddress\" FROM public.\"AR_CORPS\" WHERE \"CorpAcctCode\" = $1", {arg});
        case MailFact::FaxAddress: return column("SELECT \"FaxAddress\" FROM public.\"SY_Mastr\" LIMIT 1", {});
        }
        return QStringList();
    };
    return server::corporateMailRights(lookup, login, corpAcct, domains);
}

}  // namespace davu::server
