// zelmarcd: the middleware server and its administrator's commands.
//   zelmarcd init --db FILE|URI
//   zelmarcd demo --db FILE|URI [--size small|large] [--seed N] [--files DIR]
//   zelmarcd copy --from FILE|URI --to FILE|URI
//   zelmarcd certs --dir DIR
//   zelmarcd webcat --db FILE --dir DIR [--url URL]
//   zelmarcd passwd --db FILE|URI --login NAME [--staff]  (password on stdin)
//   zelmarcd translate  (an SQL text on stdin, its PostgreSQL form on stdout)
//   zelmarcd serve --db FILE|URI --listen HOST:PORT --cert FILE --key FILE [...]
// See docs/server.md for every option of `serve`; --help prints them all.

#include "core/errors.h"
#include "core/usage.h"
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
// The commands and what they do: --help prints this table, a bad command line its
// usage lines, and the manual page zelmarcd(8) is written from --help.
std::vector<UsageForm> usageForms()
{
    // The defaults in parentheses restate the initializers of ServeOptions and the --listen
    // fallback in parseServeOptions (10485760 is 10 MiB, 67108864 is 64 MiB), so a changed default
    // there also needs changing here, or --help and the manual page go wrong.
    return {
        {QStringLiteral("init --db FILE|URI"),
         QStringLiteral("creates every missing table and index of the distributor's database and switches an\n"
                        "SQLite file to WAL; on PostgreSQL (a postgresql:// URI) creates the schema with its\n"
                        "roles, grants, policies and functions.")},
        {QStringLiteral("demo --db FILE|URI [--size small|large] [--seed N] [--files DIR]"),
         QStringLiteral("as init, then loads the demonstration data; the invoice logo goes into DIR.")},
        {QStringLiteral("copy --from FILE|URI --to FILE|URI"),
         QStringLiteral("creates the schema on the target and copies every row of the source into it in one\n"
                        "transaction (moving from SQLite to PostgreSQL); refuses a target that holds rows.")},
        {QStringLiteral("certs --dir DIR"),
         QStringLiteral("writes ca.pem, server.pem and server.key (mode 0600) for the demonstration: a new CA\n"
                        "and a server certificate it signs for localhost and 127.0.0.1.")},
        {QStringLiteral("webcat --db FILE --dir DIR [--url URL]"),
         QStringLiteral("writes the demonstration web catalogue (pictures, brochures, safety data sheets)\n"
                        "into DIR; --url points the system master record at the web server serving it.")},
        {QStringLiteral("passwd --db FILE|URI --login NAME [--staff]"),
         QStringLiteral("reads a password from standard input (not echoed at a terminal) and stores its\n"
                        "Argon2id hash for the corporate login NAME, or with --staff for the staff user.")},
        {QStringLiteral("translate"),
         QStringLiteral("reads a client's SQL text on standard input and prints the form a PostgreSQL-backed\n"
                        "server runs (the parameters' names on standard error), or why it is refused.")},
        {QStringLiteral("serve [--config FILE] --db FILE|URI --listen HOST:PORT --cert FILE --key FILE [OPTION ...]"),
         QStringLiteral(
             "runs the server in the foreground until SIGTERM or SIGINT; the first line on standard\n"
             "output is \"listening on HOST:PORT\", the log goes to standard error. The options, each\n"
             "also a \"name = value\" line of the --config file (the command line wins):\n"
             "  --db FILE|URI                   the distributor's database: SQLite file or PostgreSQL URI\n"
             "  --listen HOST:PORT              address and port (127.0.0.1:9400); * is every address\n"
             "  --cert FILE, --key FILE         PEM certificate (chain) and its unencrypted key\n"
             "  --files DIR                     folder of the files clients may download\n"
             "  --spool DIR                     spool folder of relayed mail\n"
             "  --smtp URL                      SMTP relay (smtp://HOST:PORT); without it mail stays spooled\n"
             "  --mail-from ADDRESS             envelope sender of relayed mail (zelmarcd@localhost)\n"
             "  --mail-domains DOMAIN,...       recipient domains any corporate login may mail\n"
             "  --mail-max-bytes BYTES          size of one relayed mail (10485760)\n"
             "  --mail-per-hour N               relayed mails per corporate login and hour (30)\n"
             "  --directory SITESFILE           directory mode: answers which server a site uses\n"
             "  --max-frame BYTES               largest frame accepted (67108864)\n"
             "  --max-frame-before-signon BYTES largest frame before a sign-on succeeds (65536)\n"
             "  --idle-timeout SECONDS          drops a silent session (900)\n"
             "  --greeting-timeout SECONDS      time for the TLS handshake and hello (10)\n"
             "  --statement-timeout SECONDS     time one statement may run (60)\n"
             "  --statement-memory MIB          memory one statement may allocate in SQLite (64)\n"
             "  --statement-temp MIB            temporary files of one statement (1024)\n"
             "  --max-sessions N                sessions at once (1000)\n"
             "  --max-sessions-per-peer N       sessions at once from one address (600)\n"
             "  --password-checks N             password checks at once (by the cores, 2 to 4)\n"
             "  --signon-failures N             failed sign-ons that block a peer or login (5)\n"
             "  --signon-window SECONDS         the window of that count (60)\n"
             "  --signon-block SECONDS          how long a block lasts (300)\n"
             "  --shutdown-grace SECONDS        how long shutdown waits for sessions (15)\n"
             "  --log-level LEVEL               debug, info, warning or error (info)")},
        {QStringLiteral("--help"), QStringLiteral("prints this text.")},
        {QStringLiteral("--version"), QStringLiteral("prints the program's version.")},
    };
}

// Exit code 2 marks a bad command line, apart from the 1 that main returns when a command throws;
// main uses it when no command is given, and run uses it for an unknown one.
int usageError()
{
    std::fputs(qPrintable(usageLines(QStringLiteral("zelmarcd"), usageForms())), stderr);
    return 2;
}

// Dispatches on the exact command word. Each branch parses only the options it knows and returns
// 0; every failure is a thrown Error that main turns into a message and exit code 1. translate
// reads no options, and serve parses its own through parseServeOptions.
int run(const QString& command, const QStringList& args)
{
    if (command == QLatin1String("init")) {
        // Without flags every option takes a value, so a trailing "--db" with nothing after it
        // throws before initDatabase runs.
        const ArgMap a(args);
        initDatabase(a.required(QStringLiteral("db")));
        return 0;
    }
    if (command == QLatin1String("demo")) {
        const ArgMap a(args);
        DemoRequest r;
        r.dbPath = a.required(QStringLiteral("db"));
        // Without --size the request keeps its own default, and the check below still applies to
        // it.
        r.size = a.value(QStringLiteral("size"), r.size);
        if (r.size != QLatin1String("small") && r.size != QLatin1String("large"))
            throw Error(QStringLiteral("option --size wants small or large"));
        // Without --seed the request keeps its default seed; a text such as "abc" leaves ok false
        // and is refused.
        if (a.has(QStringLiteral("seed"))) {
            bool ok = false;
            r.seed = a.value(QStringLiteral("seed")).toULongLong(&ok);
            if (!ok)
                throw Error(QStringLiteral("option --seed wants a number"));
        }
        // Empty when --files is not given.
        r.filesDir = a.value(QStringLiteral("files"));
        loadDemo(r);
        return 0;
    }
    if (command == QLatin1String("translate")) {
        // What a PostgreSQL-backed server runs for a client's text: for operators
        // comparing plans, and for the benchmarks' baselines.
        const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        // Reads all of standard input up to end of file. A refusal becomes an Error, so it reaches
        // standard error and exit code 1 like any other failure.
        const PgTranslation t = translateForPostgres(text, pgCatalog());
        if (!t.error.empty())
            throw Error(QString::fromStdString(t.error));
        // The SQL alone goes to standard output, so it can be piped on while the parameter list
        // stays on standard error.
        std::printf("%s\n", t.sql.c_str());
        // Parameters are numbered from 1 in the order of t.params; for params {"a","b"} this
        // prints "$1 = :a" and "$2 = :b".
        for (std::size_t i = 0; i < t.params.size(); ++i)
            std::fprintf(stderr, "$%zu = :%s\n", i + 1, t.params[i].c_str());
        return 0;
    }
    if (command == QLatin1String("copy")) {
        const ArgMap a(args);
        // The source is the first argument and the target the second.
        copyDatabase(a.required(QStringLiteral("from")), a.required(QStringLiteral("to")));
        return 0;
    }
    if (command == QLatin1String("webcat")) {
        const ArgMap a(args);
        const QString db = a.required(QStringLiteral("db"));
        // The catalogue is written before the master record is touched, so when writing throws,
        // pointDemoAtWebServer is never called.
        const WebCatalogueCounts n = writeDemoWebCatalogue(db, a.required(QStringLiteral("dir")));
        if (a.has(QStringLiteral("url")))
            pointDemoAtWebServer(db, a.value(QStringLiteral("url")));
        std::printf("web catalogue: %d pictures, %d brochures, %d safety data sheets, %d items left out\n", n.pictures,
                    n.brochures, n.safetySheets, n.missing);
        return 0;
    }
    if (command == QLatin1String("certs")) {
        const ArgMap a(args);
        writeDemoCertificates(a.required(QStringLiteral("dir")));
        return 0;
    }
    if (command == QLatin1String("passwd")) {
        // "staff" is the only flag, so "--staff" takes no value and is stored as "1"; below only
        // its presence is tested.
        const ArgMap a(args, {QStringLiteral("staff")});
        std::string line;
        {
            // Typed at a terminal, the password is not echoed.
            termios saved{};
            // Only when standard input is a terminal whose settings could be read is echo turned
            // off and a prompt shown; piped input is read as it comes.
            const bool tty = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
            if (tty) {
                termios quiet = saved;
                // Clears ECHO alone and leaves canonical mode, so getline still receives a whole
                // line ended by Enter.
                quiet.c_lflag &= tcflag_t(~ECHO);
                ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
                // The prompt goes to standard error, which keeps standard output free.
                std::fputs("Password: ", stderr);
            }
            // Only the first line is taken; an empty input gives an empty password.
            std::getline(std::cin, line);
            // The saved settings are put back straight after reading, and a newline is printed
            // because the user's Enter was not echoed.
            if (tty) {
                ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
                std::fputs("\n", stderr);
            }
        }
        QString password = QString::fromStdString(line);
        // getline already drops the "\n"; this loop also removes a "\r" left by CRLF input, so
        // "secret\r" becomes "secret".
        while (password.endsWith(QLatin1Char('\r')) || password.endsWith(QLatin1Char('\n')))
            password.chop(1);
        setPassword(a.required(QStringLiteral("db")), a.required(QStringLiteral("login")),
                    a.has(QStringLiteral("staff")), password);
        return 0;
    }
    if (command == QLatin1String("serve")) {
        // The log level is checked and set before serve starts, so its first log lines already
        // obey it.
        const ServeOptions o = parseServeOptions(args);
        LogLevel level;
        if (!parseLogLevel(o.logLevel, level))
            throw Error(QStringLiteral("option --log-level wants debug, info, warning or error"));
        setLogLevel(level);
        return serve(o);
    }
    // An unknown command prints the usage lines and exits with 2.
    return usageError();
}
}  // namespace

// --help and --version are recognised only as the first word and are answered before any other
// parsing; every other word is decoded with the local 8-bit encoding and passed to run.
int main(int argc, char** argv)
{
    // With no command at all, the usage lines go to standard error.
    if (argc < 2)
        return usageError();
    const QString command = QString::fromLocal8Bit(argv[1]);
    if (command == QLatin1String("--help")) {
        std::fputs(qPrintable(usageHelp(QStringLiteral("zelmarcd"), usageForms())), stdout);
        return 0;
    }
    if (command == QLatin1String("--version")) {
        std::printf("zelmarcd %s\n", DAVU_VERSION);
        return 0;
    }
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Both kinds of exception print "zelmarcd: " and their text, and exit with 1; other exception
    // types are not caught here.
    try {
        return run(command, args);
    } catch (const Error& e) {
        std::fprintf(stderr, "zelmarcd: %s\n", e.text().toUtf8().constData());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelmarcd: %s\n", e.what());
        return 1;
    }
}
