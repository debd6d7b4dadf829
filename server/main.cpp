// zelmarcd: the middleware server and its administrator's commands.
//   zelmarcd init --db FILE|URI
//   zelmarcd demo --db FILE|URI [--size small|large] [--seed N] [--files DIR]
//   zelmarcd copy --from FILE|URI --to FILE|URI
//   zelmarcd certs --dir DIR
//   zelmarcd webcat --db FILE --dir DIR [--url URL]
//   zelmarcd passwd --db FILE|URI --login NAME [--staff]  (password on stdin)
//   zelmarcd translate  (an SQL text on stdin, its PostgreSQL form on stdout)
//   zelmarcd serve --db FILE|URI --listen HOST:PORT --cert FILE --key FILE [...]
// See docs/server.md for every option of `serve`.

#include "core/errors.h"
#include "server/admin/admin.h"
#include "server/backend/postgres/pgcatalog.h"
#include "server/admin/certs.h"
#include "server/db/demowebcat.h"
#include "server/log.h"
#include "server/options.h"
#include "server/serve.h"

#include <QStringList>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace davu;
using namespace davu::server;

namespace {
const char* kUsage =
    "usage: zelmarcd init --db FILE|URI\n"
    "       zelmarcd demo --db FILE|URI [--size small|large] [--seed N] [--files DIR]\n"
    "       zelmarcd copy --from FILE|URI --to FILE|URI\n"
    "       zelmarcd certs --dir DIR\n"
    "       zelmarcd webcat --db FILE --dir DIR [--url URL]\n"
    "       zelmarcd passwd --db FILE|URI --login NAME [--staff]   (password on standard input)\n"
    "       zelmarcd translate   (SQL text as clients send it on standard input)\n"
    "       zelmarcd serve --db FILE|URI --listen HOST:PORT --cert FILE --key FILE [--files DIR]\n"
    "                [--spool DIR] [--smtp URL] [--mail-from ADDRESS] [--directory SITESFILE]\n"
    "                [--config FILE] [--max-frame BYTES] [--idle-timeout SECONDS] [--log-level LEVEL]\n"
    "                [--max-frame-before-signon BYTES] [--greeting-timeout SECONDS] [--max-sessions N]\n"
    "                [--max-sessions-per-peer N] [--password-checks N] [--shutdown-grace SECONDS]\n"
    "                [--signon-failures N] [--signon-window SECONDS] [--signon-block SECONDS]\n"
    "                [--mail-domains DOMAIN,...] [--mail-max-bytes BYTES] [--mail-per-hour N]\n";

int run(const QString& command, const QStringList& args)
{
    if (command == QLatin1String("init")) {
        const ArgMap a(args);
        initDatabase(a.required(QStringLiteral("db")));
        return 0;
    }
    if (command == QLatin1String("demo")) {
        const ArgMap a(args);
        DemoRequest r;
        r.dbPath = a.required(QStringLiteral("db"));
        r.size = a.value(QStringLiteral("size"), r.size);
        if (r.size != QLatin1String("small") && r.size != QLatin1String("large"))
            throw Error(QStringLiteral("option --size wants small or large"));
        if (a.has(QStringLiteral("seed"))) {
            bool ok = false;
            r.seed = a.value(QStringLiteral("seed")).toULongLong(&ok);
            if (!ok) throw Error(QStringLiteral("option --seed wants a number"));
        }
        r.filesDir = a.value(QStringLiteral("files"));
        loadDemo(r);
        return 0;
    }
    if (command == QLatin1String("translate")) {
        // What a PostgreSQL-backed server runs for a client's text: for operators
        // comparing plans, and for the benchmarks' baselines.
        const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        const PgTranslation t = translateForPostgres(text, pgCatalog());
        if (!t.error.empty())
            throw Error(QString::fromStdString(t.error));
        std::printf("%s\n", t.sql.c_str());
        for (std::size_t i = 0; i < t.params.size(); ++i)
            std::fprintf(stderr, "$%zu = :%s\n", i + 1, t.params[i].c_str());
        return 0;
    }
    if (command == QLatin1String("copy")) {
        const ArgMap a(args);
        copyDatabase(a.required(QStringLiteral("from")), a.required(QStringLiteral("to")));
        return 0;
    }
    if (command == QLatin1String("webcat")) {
        const ArgMap a(args);
        const QString db = a.required(QStringLiteral("db"));
        const WebCatalogueCounts n = writeDemoWebCatalogue(db, a.required(QStringLiteral("dir")));
        if (a.has(QStringLiteral("url")))
            pointDemoAtWebServer(db, a.value(QStringLiteral("url")));
        std::printf("web catalogue: %d pictures, %d brochures, %d safety data sheets, %d items left out\n",
                    n.pictures, n.brochures, n.safetySheets, n.missing);
        return 0;
    }
    if (command == QLatin1String("certs")) {
        const ArgMap a(args);
        writeDemoCertificates(a.required(QStringLiteral("dir")));
        return 0;
    }
    if (command == QLatin1String("passwd")) {
        const ArgMap a(args, {QStringLiteral("staff")});
        std::string line;
        {
            // Typed at a terminal, the password is not echoed.
            termios saved{};
            const bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
            if (tty) {
                termios quiet = saved;
                quiet.c_lflag &= tcflag_t(~ECHO);
                ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
                std::fputs("Password: ", stderr);
            }
            std::getline(std::cin, line);
            if (tty) {
                ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
                std::fputs("\n", stderr);
            }
        }
        QString password = QString::fromStdString(line);
        while (password.endsWith(QLatin1Char('\r')) || password.endsWith(QLatin1Char('\n')))
            password.chop(1);
        setPassword(a.required(QStringLiteral("db")), a.required(QStringLiteral("login")), a.has(QStringLiteral("staff")), password);
        return 0;
    }
    if (command == QLatin1String("serve")) {
        const ServeOptions o = parseServeOptions(args);
        LogLevel level;
        if (!parseLogLevel(o.logLevel, level))
            throw Error(QStringLiteral("option --log-level wants debug, info, warning or error"));
        setLogLevel(level);
        return serve(o);
    }
    std::fputs(kUsage, stderr);
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    try {
        return run(QString::fromLocal8Bit(argv[1]), args);
    } catch (const Error& e) {
        std::fprintf(stderr, "zelmarcd: %s\n", e.text().toUtf8().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelmarcd: %s\n", e.what());
        return 1;
    }
}
