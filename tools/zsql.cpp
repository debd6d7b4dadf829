// zsql: a console that signs on to a zelmarcd server the way the client does and
// runs one SELECT (rows to standard output as tab-separated text, streamed as
// they arrive) or one coded request (reply parameters one per line). Errors go
// to standard error with the server's own text.
#include "net/connection.h"
#include "tools/zsqlargs.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

using namespace davu;

namespace {

// These values are the exit codes that kExits in zsqlargs.cpp prints in the help text.
enum Exit { kOk = 0, kFailed = 1, kRefused = 2, kUsage = 64 };

void fail(const QString& text) { std::fprintf(stderr, "zsql: %s\n", text.toLocal8Bit().constData()); }

// Writes rows as they come; only one chunk is held at a time.
class TsvSink : public RowSink {
public:
    // Reserves a quarter more than the flush threshold, because a whole chunk is appended before
    // the size check and so can push the buffer past kFlushAt.
    TsvSink() { out_.reserve(kFlushAt + (kFlushAt >> 2)); }
    // Column names go through appendField, so the header line is escaped exactly like text cells.
    void begin(const std::vector<proto::Column>& columns) override
    {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i)
                out_.append('\t');
            zsql::appendField(out_, Value(columns[i].name));
        }
        out_.append('\n');
    }
    // Cells are printed where they lie in the received chunk: no Value per cell.
    void rawRows(const proto::RawValue* cells, std::uint32_t rows, std::size_t columns) override
    {
        const proto::RawValue* cell = cells;
        for (std::uint32_t r = 0; r < rows; ++r) {
            for (std::size_t i = 0; i < columns; ++i, ++cell) {
                if (i)
                    out_.append('\t');
                zsql::appendRawField(out_, *cell);
            }
            out_.append('\n');
        }
        if (out_.size() >= kFlushAt)
            flush();
    }
    void end(std::uint64_t) override { flush(); }
    // A short write throws Error. The signOnVerdict handler in main catches it and exits with code
    // 1.
    void flush()
    {
        if (!out_.isEmpty()
            && std::fwrite(out_.constData(), 1, std::size_t(out_.size()), stdout) != std::size_t(out_.size()))
            throw Error(QStringLiteral("cannot write to standard output"));
        out_.truncate(0);  // keeps the buffer for the next rows
    }

private:
    static constexpr qsizetype kFlushAt = 1 << 20;
    QByteArray out_;
};

// Runs inside the signOnVerdict handler, after sign-on has succeeded. The coded path prints each
// reply parameter on its own line; the SELECT path passes the options' name/value pairs to the
// query as proto::Params.
int run(Connection& c, const zsql::Options& o)
{
    if (o.coded) {
        const auto reply = c.request(o.code, o.codedParams);
        QByteArray out;
        for (const auto& v : reply) {
            zsql::appendField(out, v);
            out.append('\n');
        }
        std::fwrite(out.constData(), 1, std::size_t(out.size()), stdout);
        return kOk;
    }
    proto::Params params;
    for (const auto& [name, value] : o.params)
        params.push_back({name, value});
    TsvSink sink;
    c.query(o.sql, params, sink);
    // Writes whatever rows are still buffered; calling flush on an empty buffer does nothing.
    sink.flush();
    return kOk;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zsql::Options o;
    try {
        // Skips the program name.
        o = zsql::parseArgs(app.arguments().mid(1));
    } catch (const zsql::UsageError& e) {
        fail(e.text());
        std::fputs(qPrintable(zsql::usageText()), stderr);
        return kUsage;
    }
    if (o.help) {
        std::fputs(qPrintable(zsql::helpText()), stdout);
        return kOk;
    }
    std::string line;
    if (!std::getline(std::cin, line)) {
        fail(QStringLiteral("no password on standard input"));
        return kUsage;
    }
    // A line ending in CRLF would otherwise leave the CR as part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const QString password = QString::fromStdString(line);

    Connection c;
    c.setHost(o.host);
    c.setPort(o.port);
    c.setCaFile(o.caFile);
    c.setAppName(o.app);
    c.setTimeout(o.timeout);
    // The sign-on prompt supplies the credentials only once; a second request gets false instead
    // of a retry with the same password.
    bool asked = false;
    c.setSignOnPrompt([&](QString& user, QString& pw) {
        if (asked)
            return false;
        asked = true;
        user = o.user;
        pw = password;
        return true;
    });

    // Several signals can fire for one failure, such as an error followed by disconnected. Only
    // the first exit code is kept, and stdout is flushed before the event loop ends.
    bool done = false;
    auto finish = [&](int code) {
        if (done)
            return;
        done = true;
        std::fflush(stdout);
        QCoreApplication::exit(code);
    };
    QObject::connect(&c, &Connection::socketError, &app, [&](const QString& text) {
        fail(text);
        finish(kFailed);
    });
    QObject::connect(&c, &Connection::disconnected, &app, [&] {
        fail(c.errorText().isEmpty() ? QStringLiteral("Connection to the server was lost") : c.errorText());
        finish(kFailed);
    });
    QObject::connect(&c, &Connection::signOnCancelled, &app, [&] {
        fail(QStringLiteral("sign-on refused"));
        finish(kRefused);
    });
    QObject::connect(&c, &Connection::signOnVerdict, &app, [&](bool ok) {
        if (!ok) {
            const QString why = c.signOnMessage();
            fail(why.isEmpty() ? QStringLiteral("sign-on refused") : QStringLiteral("sign-on refused: %1").arg(why));
            finish(kRefused);
            return;
        }
        int code = kFailed;
        try {
            code = run(c, o);
        } catch (const Error& e) {
            fail(e.text());
        }
        finish(code);
    });
    // Starts the connection. exec returns the code that finish passed to QCoreApplication::exit.
    c.activate();
    const int code = app.exec();
    return code;
}
