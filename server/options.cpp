/*
 * Turns command words into option maps, and those into ServeOptions. ArgMap pairs each --name with
 * the word after it, or with "1" for a declared flag. readConfigFile reads "key = value" lines
 * into a map of the same shape. parseServeOptions lays the command-line values over the file's,
 * refuses any name outside kServeKeys, then converts and range-checks each value present, leaving
 * the ServeOptions defaults for absent ones. Every refusal is a thrown davu::Error that names the
 * option.
 */
#include "server/options.h"

#include "core/errors.h"

#include <QFile>
#include <QMap>
#include <algorithm>

namespace davu::server {

// Example: {"--db","x.db","--staff"} with flags {"staff"} gives db = "x.db" and staff = "1". A
// repeated option replaces its earlier value, and the word after a non-flag option is taken
// unchecked, so "--db --listen" sets db to "--listen".
ArgMap::ArgMap(const QStringList& args, const QStringList& flags)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // The size test refuses a bare "--", which would give an empty name.
        if (!a.startsWith(QLatin1String("--")) || a.size() < 3)
            throw Error(QStringLiteral("unexpected argument \"%1\"").arg(a));
        const QString name = a.mid(2);
        if (flags.contains(name)) {
            values_.insert(name, QStringLiteral("1"));
            continue;
        }
        if (i + 1 >= args.size())
            throw Error(QStringLiteral("option --%1 needs a value").arg(name));
        values_.insert(name, args[++i]);
    }
}

QString ArgMap::required(const QString& name) const
{
    const QString v = values_.value(name);
    // An option given with an empty value, as in --db "", counts as missing too.
    if (v.isEmpty())
        throw Error(QStringLiteral("option --%1 is required").arg(name));
    return v;
}

QMap<QString, QString> readConfigFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Error(QStringLiteral("cannot read config file %1: %2").arg(path, f.errorString()));
    QMap<QString, QString> out;
    int lineNo = 0;
    while (!f.atEnd()) {
        ++lineNo;
        // Lines are trimmed first, so indented comments are skipped; a '#' after a value stays
        // part of that value.
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Refuses a line without '=' (index -1) and one starting with '=' (index 0, an empty key).
        if (eq <= 0)
            throw Error(QStringLiteral("config file %1, line %2: expected key = value").arg(path).arg(lineNo));
        QString key = line.left(eq).trimmed();
        if (key.startsWith(QLatin1String("--")))
            key = key.mid(2);
        out.insert(key, line.mid(eq + 1).trimmed());
    }
    return out;
}

namespace {
// Every name accepted from the file or the command line. "config" is listed so that --config
// itself passes the unknown-option check; a new option needs an entry here as well as its parsing
// below.
const QStringList kServeKeys = {
    QStringLiteral("db"),
    QStringLiteral("listen"),
    QStringLiteral("cert"),
    QStringLiteral("key"),
    QStringLiteral("files"),
    QStringLiteral("spool"),
    QStringLiteral("smtp"),
    QStringLiteral("mail-from"),
    QStringLiteral("directory"),
    QStringLiteral("max-frame"),
    QStringLiteral("idle-timeout"),
    QStringLiteral("log-level"),
    QStringLiteral("config"),
    QStringLiteral("max-frame-before-signon"),
    QStringLiteral("greeting-timeout"),
    QStringLiteral("max-sessions"),
    QStringLiteral("max-sessions-per-peer"),
    QStringLiteral("password-checks"),
    QStringLiteral("shutdown-grace"),
    QStringLiteral("signon-failures"),
    QStringLiteral("signon-window"),
    QStringLiteral("signon-block"),
    QStringLiteral("mail-domains"),
    QStringLiteral("mail-max-bytes"),
    QStringLiteral("mail-per-hour"),
    QStringLiteral("statement-timeout"),
    QStringLiteral("statement-memory"),
    QStringLiteral("statement-temp"),
};

// Splits at the last colon, so "[::1]:9400" gives host "::1" once the brackets are stripped.
// ":9400" and text with no colon are refused. Port 0 passes this check; serve prints the port the
// listener actually received.
void parseListen(const QString& text, ServeOptions& o)
{
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        throw Error(QStringLiteral("option --listen wants HOST:PORT, not \"%1\"").arg(text));
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535)
        throw Error(QStringLiteral("option --listen has an invalid port in \"%1\"").arg(text));
    if (host == QLatin1String("localhost"))
        o.listenHost = QHostAddress(QHostAddress::LocalHost);
    else if (host == QLatin1String("*"))
        o.listenHost = QHostAddress(QHostAddress::Any);
    else if (!o.listenHost.setAddress(host))
        throw Error(QStringLiteral("option --listen has an invalid address \"%1\"").arg(host));
    o.listenPort = quint16(port);
}

// Refuses zero, negative numbers, non-digits and values beyond long long; "15" gives 15, "0" is
// refused.
long long positive(const QString& name, const QString& text)
{
    bool ok = false;
    const long long v = text.toLongLong(&ok);
    if (!ok || v <= 0)
        throw Error(QStringLiteral("option --%1 wants a positive number, not \"%2\"").arg(name, text));
    return v;
}
}  // namespace

ServeOptions parseServeOptions(const QStringList& args)
{
    // No flags here, so every serve option needs a value.
    const ArgMap cli(args);
    QMap<QString, QString> v;
    // The file is read first and the command line inserted over it, so the command line wins for
    // any key both give.
    if (cli.has(QStringLiteral("config")))
        v = readConfigFile(cli.value(QStringLiteral("config")));
    for (const QString& name : cli.names())
        v.insert(name, cli.value(name));
    // Names from both sources are checked, so a misspelt key in the file is refused just like one
    // on the command line.
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        if (!kServeKeys.contains(it.key()))
            throw Error(QStringLiteral("unknown option --%1").arg(it.key()));

    ServeOptions o;
    o.directoryFile = v.value(QStringLiteral("directory"));
    // In directory mode --db may be left out; otherwise it is required.
    if (o.directoryFile.isEmpty()) {
        o.db = v.value(QStringLiteral("db"));
        if (o.db.isEmpty())
            throw Error(QStringLiteral("option --db is required"));
    }
    o.cert = v.value(QStringLiteral("cert"));
    o.key = v.value(QStringLiteral("key"));
    // Both are required in directory mode as well.
    if (o.cert.isEmpty() || o.key.isEmpty())
        throw Error(QStringLiteral("options --cert and --key are required (TLS is always on)"));
    parseListen(v.value(QStringLiteral("listen"), QStringLiteral("127.0.0.1:9400")), o);
    o.filesDir = v.value(QStringLiteral("files"));
    o.spoolDir = v.value(QStringLiteral("spool"));
    o.smtpUrl = v.value(QStringLiteral("smtp"));
    o.mailFrom = v.value(QStringLiteral("mail-from"), o.mailFrom);
    if (v.contains(QStringLiteral("max-frame"))) {
        const long long m = positive(QStringLiteral("max-frame"), v.value(QStringLiteral("max-frame")));
        if (m < 1024 || m > 0x7fffffffLL)
            throw Error(QStringLiteral("option --max-frame must lie between 1024 and 2147483647 bytes"));
        o.maxFrame = std::uint32_t(m);
    }
    // Values above one week (604800 seconds) are cut down to it rather than refused.
    if (v.contains(QStringLiteral("idle-timeout")))
        o.idleTimeoutSeconds = int(std::min<long long>(
            positive(QStringLiteral("idle-timeout"), v.value(QStringLiteral("idle-timeout"))), 86400 * 7));
    // Checked against o.maxFrame, which already holds --max-frame because that was parsed above;
    // moving this block earlier would compare against the default.
    if (v.contains(QStringLiteral("max-frame-before-signon"))) {
        const long long m =
            positive(QStringLiteral("max-frame-before-signon"), v.value(QStringLiteral("max-frame-before-signon")));
        if (m < 1024 || m > o.maxFrame)
            throw Error(QStringLiteral("option --max-frame-before-signon must lie between 1024 bytes and --max-frame"));
        o.maxFrameBeforeSignOn = std::uint32_t(m);
    }
    // Covers a lowered --max-frame given without this option: --max-frame 4096 pulls the default
    // 65536 down to 4096.
    o.maxFrameBeforeSignOn = std::min(o.maxFrameBeforeSignOn, o.maxFrame);
    // Whole numbers within a sane range; the name of the option in every refusal.
    const struct {
        const char* name;
        int* target;
        long long max;
    } counts[] = {
        {"greeting-timeout", &o.greetingTimeoutSeconds, 3600},
        {"max-sessions", &o.maxSessions, 100000},
        {"max-sessions-per-peer", &o.maxSessionsPerPeer, 100000},
        {"password-checks", &o.passwordChecks, 64},
        {"shutdown-grace", &o.shutdownGraceSeconds, 3600},
        {"signon-failures", &o.signOnFailures, 1000},
        {"signon-window", &o.signOnWindowSeconds, 86400},
        {"signon-block", &o.signOnBlockSeconds, 86400 * 7},
        {"mail-per-hour", &o.mailPerHour, 100000},
        {"statement-memory", &o.statementMemoryMiB, 65536},
        {"statement-temp", &o.statementTempMiB, 1 << 20},
    };
    for (const auto& c : counts) {
        const QString name = QLatin1String(c.name);
        if (v.contains(name))
            *c.target = int(std::min(positive(name, v.value(name)), c.max));
    }
    // No upper bound here, unlike the counts above.
    if (v.contains(QStringLiteral("mail-max-bytes")))
        o.mailMaxBytes = positive(QStringLiteral("mail-max-bytes"), v.value(QStringLiteral("mail-max-bytes")));
    if (v.contains(QStringLiteral("mail-domains"))) {
        // Empty pieces such as the middle of "a.com,,b.com" are skipped, and each name is trimmed
        // and lowercased, so " Example.COM" gives "example.com". A piece of spaces only, or one
        // holding '@' or an inner space, is refused.
        for (const QString& d : v.value(QStringLiteral("mail-domains")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString domain = d.trimmed().toLower();
            if (domain.isEmpty() || domain.contains(QLatin1Char('@')) || domain.contains(QLatin1Char(' ')))
                throw Error(
                    QStringLiteral("option --mail-domains wants domain names separated by commas, not \"%1\"").arg(d));
            o.mailDomains << domain;
        }
    }
    // Cut to one day (86400 seconds) rather than refused.
    if (v.contains(QStringLiteral("statement-timeout")))
        o.statementTimeoutSeconds = int(std::min<long long>(
            positive(QStringLiteral("statement-timeout"), v.value(QStringLiteral("statement-timeout"))), 86400));
    // Not validated here; the serve branch of main checks it.
    o.logLevel = v.value(QStringLiteral("log-level"), o.logLevel);
    return o;
}

}  // namespace davu::server
