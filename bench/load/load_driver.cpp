// Many corporate sessions at once against one zelmarcd, each doing what the
// client does at start-up: TLS, hello, the system master before sign-on, the
// sign-on, the user, billing-option and warehouse queries, the account's own
// record and the location defaults, then the locations and the invoice history
// of its account. The SQL texts are the client's own (the system and corporate
// data modules). All sessions stay connected until the last one has started up.
//
//   load_driver HOST PORT CAFILE SESSIONS LOGINS [DEADLINE_SECONDS [RAMP]]
//
// LOGINS holds "login<TAB>password" lines, used in turn. At most RAMP sessions
// (default: all) are starting up at any moment; a session's times run from its
// own connect, and every session stays connected and signed on to the end. Prints one line of
// key=value figures: sessions, ok, errors, wall time, and the start-up time
// (connect to the last row of the invoice history) and sign-on time (sign-on
// sent to verdict) as p50/p99 in seconds. Exit status 0 when every session
// started up without an error within the deadline.
#include "core/errors.h"
#include "corp/corptables.h"
#include "data/tdmsy.h"
#include "dataset/helpers.h"
#include "protocol/messages.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace davu;

namespace {

struct Login {
    QString user, password;
};

// The client's start-up queries in the order it runs them. `where` marks the
// template queries whose WHERE line becomes the account's own.
struct Step {
    QString name;
    QStringList sql;
    bool where = false;
    enum class Param { None, UserName, CorpAcct, HistDate } param = Param::None;
};

std::vector<Step> startupSteps(const TdmSY& sy)
{
    using P = Step::Param;
    return {
        {QStringLiteral("user"), sy.qrecSyUsers.sql(), false, P::UserName},
        {QStringLiteral("billing options"), sy.qrecObCBOpt.sql()},
        {QStringLiteral("warehouses"), sy.qryICWHous.sql()},
        {QStringLiteral("location defaults"), corp::corpDefaultsSql()},
        {QStringLiteral("account"), corp::corpRecordSql(), false, P::CorpAcct},
        {QStringLiteral("locations"), corp::locationSql(), true},
        {QStringLiteral("invoice history"), corp::invoiceSql(), true, P::HistDate},
    };
}

struct Shared {
    QString host;
    quint16 port = 0;
    QSslConfiguration tls;
    QStringList masterSql;
    std::vector<Step> steps;
    QDate today = QDate::currentDate();
    int running = 0;
    std::function<void()> startedUp;  // one session has finished (well or not)
};

class Session : public QObject {
public:
    Session(Shared& shared, Login login) : s_(shared), login_(std::move(login))
    {
        socket_.setSslConfiguration(s_.tls);
        connect(&socket_, &QSslSocket::encrypted, this, [this] {
            socket_.write(proto::encode(
                proto::Hello{proto::kProtocolVersion, QStringLiteral("ZCorpAcct"), QStringLiteral("3.21")}));
        });
        connect(&socket_, &QSslSocket::readyRead, this, [this] { read(); });
        connect(&socket_, &QAbstractSocket::errorOccurred, this, [this] {
            if (!finished_)
                fail(QStringLiteral("socket: ") + socket_.errorString());
        });
        connect(&socket_, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& e) {
            fail(QStringLiteral("TLS: ") + (e.isEmpty() ? QString() : e.first().errorString()));
        });
    }

    void start()
    {
        ++s_.running;
        clock_.start();
        socket_.connectToHostEncrypted(s_.host, s_.port);
    }
    void close() { socket_.disconnectFromHost(); }

    bool ok() const { return finished_ && error_.isEmpty(); }
    QString error() const { return error_; }
    double startupSeconds() const { return startupNs_ / 1e9; }
    double signOnSeconds() const { return signOnNs_ / 1e9; }

private:
    void read()
    {
        reader_.feed(socket_.readAll());
        try {
            while (auto f = reader_.next()) {
                if (finished_)
                    return;
                handle(*f);
            }
        } catch (const Error& e) {
            fail(e.text());
        }
    }

    void handle(const proto::FrameReader::Frame& f)
    {
        switch (f.type) {
        case proto::MsgType::HelloReply: send(s_.masterSql.join(u'\n'), {}); return;
        case proto::MsgType::Verdict: {
            signOnNs_ = clock_.nsecsElapsed() - signOnSentNs_;
            const proto::Verdict v = proto::decodeVerdict(f.body);
            if (!v.ok)
                return fail(QStringLiteral("sign-on refused: ") + v.message);
            return next();
        }
        case proto::MsgType::RowsBegin: columns_ = proto::decodeRowsBegin(f.body).columns; return;
        case proto::MsgType::RowsChunk: {
            const proto::RowsChunk c = proto::decodeRowsChunk(f.body, columns_.size());
            if (step_ == accountStep() && c.rows > 0)
                keepAccount(c.values);
            return;
        }
        case proto::MsgType::RowsEnd:
            if (step_ < 0) {  // the system master: now sign on
                signOnSentNs_ = clock_.nsecsElapsed();
                socket_.write(proto::encode(proto::SignOn{login_.user, login_.password}));
                step_ = 0;
                return;
            }
            ++step_;
            return next();
        case proto::MsgType::Error: return fail(QStringLiteral("server error: ") + proto::decodeError(f.body).text);
        case proto::MsgType::ProtocolError:
            return fail(QStringLiteral("protocol error: ") + proto::decodeProtocolError(f.body).text);
        default: return fail(QStringLiteral("unexpected frame 0x%1").arg(int(f.type), 0, 16));
        }
    }

    int accountStep() const
    {
        for (std::size_t i = 0; i < s_.steps.size(); ++i)
            if (s_.steps[i].param == Step::Param::CorpAcct)
                return int(i);
        return -1;
    }

    void keepAccount(const std::vector<Value>& row)
    {
        for (std::size_t i = 0; i < columns_.size() && i < row.size(); ++i) {
            const QString& n = columns_[i].name;
            if (n.compare(u"CorpAcctCode", Qt::CaseInsensitive) == 0)
                acct_ = row[i].toText();
            else if (n.compare(u"CorpDeptCode", Qt::CaseInsensitive) == 0)
                dept_ = row[i].toText();
            else if (n.compare(u"CAInvcHistoryDays", Qt::CaseInsensitive) == 0)
                histDays_ = row[i].toInt();
        }
    }

    void next()
    {
        if (step_ >= int(s_.steps.size())) {
            startupNs_ = clock_.nsecsElapsed();
            return finish();
        }
        const Step& st = s_.steps[std::size_t(step_)];
        QStringList sql = st.sql;
        if (st.where)
            sql[FindWhereLine(sql)] = BuildCorpWhere(acct_, dept_);
        proto::Params params;
        switch (st.param) {
        case Step::Param::None: break;
        case Step::Param::UserName: params.push_back({QStringLiteral("UserName"), Value(login_.user.toUpper())}); break;
        case Step::Param::CorpAcct: params.push_back({QStringLiteral("CorpAcct"), Value(login_.user.toUpper())}); break;
        case Step::Param::HistDate:
            params.push_back({QStringLiteral("HistDate"), Value(s_.today.addDays(-histDays_))});
            break;
        }
        send(sql.join(u'\n'), params);
    }

    void send(const QString& sql, const proto::Params& params)
    {
        socket_.write(proto::encode(proto::Query{++id_, sql, params}));
    }

    void fail(const QString& why)
    {
        if (finished_)
            return;
        error_ = why.isEmpty() ? QStringLiteral("failed") : why;
        finish();
    }

    void finish()
    {
        finished_ = true;
        --s_.running;
        if (s_.startedUp)
            s_.startedUp();
    }

    Shared& s_;
    Login login_;
    QSslSocket socket_;
    proto::FrameReader reader_;
    std::vector<proto::Column> columns_;
    QElapsedTimer clock_;
    qint64 signOnSentNs_ = 0, signOnNs_ = 0, startupNs_ = 0;
    int step_ = -1;  // -1: the system master before sign-on
    std::uint32_t id_ = 0;
    QString acct_, dept_;
    std::int64_t histDays_ = 0;
    bool finished_ = false;
    QString error_;
};

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, std::size_t(q * double(v.size() - 1) + 0.5));
    return v[i];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 6 || argc > 8) {
        std::fputs("usage: load_driver HOST PORT CAFILE SESSIONS LOGINS [DEADLINE_SECONDS [RAMP]]\n", stderr);
        return 64;
    }
    Shared shared;
    shared.host = QString::fromLocal8Bit(argv[1]);
    shared.port = quint16(QString::fromLocal8Bit(argv[2]).toUInt());
    shared.tls = QSslConfiguration::defaultConfiguration();
    shared.tls.addCaCertificates(QString::fromLocal8Bit(argv[3]));
    const int count = QString::fromLocal8Bit(argv[4]).toInt();
    const int deadline = argc >= 7 ? QString::fromLocal8Bit(argv[6]).toInt() : 600;
    const int ramp = argc >= 8 ? std::max(1, QString::fromLocal8Bit(argv[7]).toInt()) : count;

    std::vector<Login> logins;
    QFile f(QString::fromLocal8Bit(argv[5]));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[5]);
        return 64;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split('\t');
        if (parts.size() == 2)
            logins.push_back({QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1])});
    }
    if (logins.empty() || count < 1) {
        std::fputs("no logins or no sessions\n", stderr);
        return 64;
    }

    TdmSY sy;  // the client's own SQL texts
    shared.masterSql = sy.qrecSyMaster.sql();
    shared.steps = startupSteps(sy);

    std::vector<std::unique_ptr<Session>> sessions;
    for (int i = 0; i < count; ++i)
        sessions.push_back(std::make_unique<Session>(shared, logins[std::size_t(i) % logins.size()]));
    bool timedOut = false;
    std::size_t started = 0, done = 0;
    shared.startedUp = [&] {
        if (++done == sessions.size())
            app.quit();
        else if (started < sessions.size())
            sessions[started++]->start();
    };
    QTimer::singleShot(deadline * 1000, &app, [&] {
        timedOut = true;
        app.quit();
    });
    QElapsedTimer wall;
    wall.start();
    while (started < sessions.size() && int(started) < ramp)
        sessions[started++]->start();
    app.exec();
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;

    std::vector<double> startup, signOn;
    int ok = 0;
    QStringList errors;
    for (const auto& s : sessions) {
        if (s->ok()) {
            ++ok;
            startup.push_back(s->startupSeconds());
            signOn.push_back(s->signOnSeconds());
        } else if (errors.size() < 5) {
            errors << (s->error().isEmpty() ? QStringLiteral("did not finish in time") : s->error());
        }
    }
    double startupSum = 0, signOnSum = 0;
    for (double v : startup)
        startupSum += v;
    for (double v : signOn)
        signOnSum += v;
    std::printf(
        "sessions=%d ok=%d errors=%d wall=%.3f startup_p50=%.3f startup_p99=%.3f signon_p50=%.3f "
        "signon_p99=%.3f signon_share=%.3f\n",
        count, ok, count - ok, wallSeconds, quantile(startup, 0.5), quantile(startup, 0.99), quantile(signOn, 0.5),
        quantile(signOn, 0.99), startupSum > 0 ? signOnSum / startupSum : 0.0);
    for (const QString& e : errors)
        std::fprintf(stderr, "error: %s\n", qPrintable(e));
    for (auto& s : sessions)
        s->close();
    return ok == count && !timedOut ? 0 : 1;
}
