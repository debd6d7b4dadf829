/*
 * Derives a site code from the program's file name or command line and resolves it to a middleware
 * endpoint in a fixed order: built-in codes, a host:port code, the INI files beside the program,
 * the directory service over the session's connection, and the demo endpoint last. INI access goes
 * through IniFile, so a missing or unreadable file reads as empty and the search moves on to the
 * next source. A directory answer is written back to the program's own INI file, where the next
 * start finds it.
 */
#include "app/locator.h"

#include "app/inifile.h"
#include "core/errors.h"
#include "net/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef DAVU_DEMO_HOST
// The build can predefine these hosts; without that, every built-in endpoint points at the local
// machine.
#define DAVU_DEMO_HOST "localhost"
#endif
#ifndef DAVU_QMX_HOST
#define DAVU_QMX_HOST "localhost"
#endif
#ifndef DAVU_DIRECTORY_HOST
#define DAVU_DIRECTORY_HOST "localhost"
#endif

namespace davu {

namespace {

constexpr int kMaxSiteFromName = 16;

// A port is a whole number from 1 to 65535 written in decimal digits; anything
// else is 0, which the locator reads as "not found".
int parsePort(const QString& text)
{
    const QString t = text.trimmed();
    // At most five characters, so "00080" gives 80, while "65536", "123456" and "0" all give 0;
    // signs and inner spaces fail the digit check.
    if (t.isEmpty() || t.size() > 5)
        return 0;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return 0;
    const int port = t.toInt();
    return port <= 65535 ? port : 0;
}

bool takesValue(const QString& option)
{
    // These options take the next argument as their value; any other "--" option stands alone.
    static const QStringList withValue = {QStringLiteral("--ca"),        QStringLiteral("--export"),
                                          QStringLiteral("--user"),      QStringLiteral("--as-of"),
                                          QStringLiteral("--config"),    QStringLiteral("--app"),
                                          QStringLiteral("--signature"), QStringLiteral("--out")};
    return withValue.contains(option);
}

Endpoint demoEndpoint(const LocatorConfig& c) { return {c.demoHost, {}, c.demoPort}; }

// The site code names a file in the program's folder; one that would reach
// outside it is not read.
bool isPlainFileName(const QString& name)
{
    // Rejects both kinds of separator and the two dot names, so "a/b" or "..\x" never becomes a
    // file name.
    return !name.contains(u'/') && !name.contains(u'\\') && name != u".." && name != u".";
}

}  // namespace

LocatorConfig LocatorConfig::builtIn()
{
    LocatorConfig c;
    c.demoHost = QStringLiteral(DAVU_DEMO_HOST);
    c.qmxHost = QStringLiteral(DAVU_QMX_HOST);
    c.directoryHost = QStringLiteral(DAVU_DIRECTORY_HOST);
    return c;
}

QString FirstSiteArgument(const QStringList& args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a.startsWith(u"--")) {
            // In "--user bob acme", "bob" is skipped as the value and "acme" is returned.
            if (takesValue(a))
                ++i;
            continue;
        }
        return a;
    }
    return {};
}

QString GetSiteCode(const QString& prefix, const QString& programPath, const QStringList& args)
{
    QString base = QFileInfo(programPath).fileName();
    // Cuts at the first dot, so "progacme.v2.exe" gives "progacme"; ProgramIniPath cuts at the
    // last dot instead.
    const qsizetype dot = base.indexOf(u'.');
    if (dot >= 0)
        base.truncate(dot);

    QString site;
    // With prefix "prog", the base name "ProgAcme" gives "ACME". A base name equal to the prefix
    // gives empty text, so the argument decides.
    if (base.size() >= prefix.size() && base.left(prefix.size()).toUpper() == prefix.toUpper())
        site = base.mid(prefix.size(), kMaxSiteFromName).toUpper();

    const QString arg = FirstSiteArgument(args);
    // The file name wins; the argument is used only when the name yields no site.
    if (site.isEmpty() && !arg.isEmpty())
        site = arg.toUpper();
    // "TCP" from either source means no site, which sends LocateServer to the INI files.
    if (site == u"TCP")
        site.clear();
    return site;
}

QString ProgramFolder(const QString& programPath) { return QFileInfo(programPath).absolutePath(); }

QString ProgramIniPath(const QString& programPath)
{
    const QFileInfo fi(programPath);
    QString name = fi.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at index 0 is kept, so ".prog" becomes ".prog.ini" and not ".ini".
    if (dot > 0)
        name.truncate(dot);
    return QDir(fi.absolutePath()).filePath(name + QStringLiteral(".ini"));
}

Endpoint ReadServerIni(const QString& iniPath)
{
    const IniFile ini = IniFile::load(iniPath);
    const QString section = QString::fromUtf16(kIniSection);
    Endpoint e;
    e.host = ini.value(section, QStringLiteral("ZelmarcHost"));
    e.address = ini.value(section, QStringLiteral("ZelmarcHostIP"));
    e.port = parsePort(ini.value(section, QStringLiteral("ZelmarcPort")));
    return e;
}

bool WriteServerIni(const QString& iniPath, const Endpoint& endpoint)
{
    IniFile ini = IniFile::load(iniPath);
    // load returns no lines both for a missing file and for one it could not read or decode; an
    // existing file of non-zero size with no lines is the second case.
    if (QFileInfo(iniPath).exists() && ini.lines().isEmpty() && QFileInfo(iniPath).size() > 0)
        return false;  // there, but unreadable: never overwrite what we cannot keep
    const QString section = QString::fromUtf16(kIniSection);
    if (!endpoint.host.isEmpty())
        ini.setValue(section, QStringLiteral("ZelmarcHost"), endpoint.host);
    if (!endpoint.address.isEmpty())
        ini.setValue(section, QStringLiteral("ZelmarcHostIP"), endpoint.address);
    // The port is written whatever its value, including 0.
    ini.setValue(section, QStringLiteral("ZelmarcPort"), QString::number(endpoint.port));
    return ini.save(iniPath);
}

Endpoint QueryServerDirectory(Connection& connection, const QString& siteCode, const LocatorConfig& config)
{
    // The lookup reuses the session connection, so its sign-on mode, connect action and timeout
    // are saved here and restored at the end; host and port stay pointed at the directory.
    const auto savedMode = connection.signOnMode();
    const auto savedAction = connection.connectAction();
    const auto savedTimeout = connection.timeout();
    connection.setSignOnMode(Connection::SignOnMode::None);
    connection.setConnectAction(Connection::ConnectAction::None);
    connection.setHost(config.directoryHost);
    connection.setPort(config.directoryPort);
    connection.setTimeout(config.directoryWait);

    Endpoint e;
    try {
        if (connection.openAndWait(config.directoryWait)) {
            const std::vector<Value> reply = connection.request(kDirectoryPort, {Value(siteCode)});
            // A shorter reply leaves e empty with port 0.
            if (reply.size() >= 2) {
                e.host = reply[0].toText();
                // A port the service cannot mean (negative, too large, not a
                // number) is no answer.
                const std::int64_t port = reply[1].isNull() ? 0 : reply[1].toInt();
                // A port such as -1 or 70000 becomes 0, and the host is then cleared, so a half
                // answer is never returned.
                e.port = (port > 0 && port <= 65535) ? int(port) : 0;
                if (e.port == 0)
                    e.host.clear();
            }
        }
    } catch (const std::exception&) {
        // Unreachable, refused or failed: no answer.
        e = {};
    }
    // Closing runs even after a failed lookup; a failure while closing is ignored, because the
    // answer is already decided.
    try {
        connection.closeAndWait();
    } catch (const std::exception&) {}
    // The connection reports its state, errors and closing through queued
    // signals. Deliver the lookup's now, while it still looks like a lookup, so
    // that the session's listeners can tell them from the session's own.
    QCoreApplication::sendPostedEvents(&connection, QEvent::MetaCall);
    connection.setTimeout(savedTimeout);
    connection.setSignOnMode(savedMode);
    connection.setConnectAction(savedAction);
    return e;
}

Endpoint LocateServer(Connection& connection, const QString& siteCode, const QString& programPath,
                      const QStringList& args, const LocatorConfig& config)
{
    const QString ownIni = ProgramIniPath(programPath);
    const QDir folder(ProgramFolder(programPath));

    Endpoint e;
    // Each later step runs only while e.port is 0, so the first source that yields a port ends the
    // search; DEMO and QMX yield one at once.
    if (siteCode == u"DEMO")
        e = demoEndpoint(config);
    if (siteCode == u"QMX")
        e = {config.qmxHost, {}, config.qmxPort};
    // A code with a colon is an address and a port: "HOST:9500" gives address "HOST" and port
    // 9500, while "HOST:ABC" gives port 0 and moves on to the later steps.
    if (siteCode.contains(u':')) {
        const qsizetype colon = siteCode.indexOf(u':');
        const int port = parsePort(siteCode.mid(colon + 1));
        e = port > 0 ? Endpoint{{}, siteCode.left(colon), port} : Endpoint{};
    }
    // No site: the own INI file, then zDefault.ini, then demo; this branch always ends with a
    // port, so the directory is not asked.
    if (e.port == 0 && siteCode.isEmpty()) {
        e = ReadServerIni(ownIni);
        if (e.port == 0)
            e = ReadServerIni(folder.filePath(QStringLiteral("zDefault.ini")));
        if (e.port == 0)
            e = demoEndpoint(config);
    }
    // A code that is not the first site argument, such as one taken from the program's name, is
    // looked up in the program's own INI file first.
    if (e.port == 0 && siteCode != FirstSiteArgument(args).toUpper())
        e = ReadServerIni(ownIni);
    // Next comes a file named after the code: "ACME" reads ACME.ini in the program's folder.
    if (e.port == 0 && !siteCode.isEmpty() && isPlainFileName(siteCode))
        e = ReadServerIni(folder.filePath(siteCode + QStringLiteral(".ini")));
    if (e.port == 0) {
        e = QueryServerDirectory(connection, siteCode, config);
        if (e.port > 0)
            WriteServerIni(ownIni, {e.host, {}, e.port});
    }
    // When the directory gives nothing, the demo endpoint keeps the returned port from ever being
    // 0.
    if (e.port == 0)
        e = demoEndpoint(config);
    return e;
}

QString ReadCaFile(const QString& programPath)
{
    const QDir folder(ProgramFolder(programPath));
    const QString section = QString::fromUtf16(kIniSection);
    for (const QString& ini : {ProgramIniPath(programPath), folder.filePath(QStringLiteral("zDefault.ini"))}) {
        const QString file = IniFile::load(ini).value(section, QStringLiteral("ZelmarcCAFile"));
        if (!file.isEmpty())
            return QDir::cleanPath(folder.absoluteFilePath(file));
    }
    return {};
}

QString ProgramPathFromArgv0(const QString& argv0)
{
    if (argv0.isEmpty())
        return {};
    // A bare name is looked up on PATH the way a shell would; if it is not found, it is taken
    // relative to the working directory.
    if (!argv0.contains(u'/')) {
        const QString found = QStandardPaths::findExecutable(argv0);
        if (!found.isEmpty())
            return found;
    }
    return QDir::cleanPath(QDir::current().absoluteFilePath(argv0));
}

}  // namespace davu
