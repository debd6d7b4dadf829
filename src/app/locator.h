// Server locator: turns the program file's name and the command line into a site
// code, and the site code into the endpoint of the site's middleware server, by
// way of the built-in endpoints, the INI files beside the program and the server
// directory service (whose answer is saved for the next start).
//
// It keeps no state and never fails: every path ends with an endpoint, the demo
// endpoint when nothing else answers. Connecting and signing on are the session's
// (app/session.h); the directory lookup borrows the session connection before the
// session uses it.
#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

namespace davu {

class Connection;

struct Endpoint {
    QString host;     // DNS name; may be empty
    QString address;  // dotted IPv4; may be empty
    int port = 0;     // 0: not found yet
};

// The built-in endpoints and the directory wait. Defaults are the build's
// (DAVU_DEMO_HOST, DAVU_QMX_HOST, DAVU_DIRECTORY_HOST); tests point them elsewhere.
struct LocatorConfig {
    QString demoHost;
    int demoPort = 9400;
    QString qmxHost;
    int qmxPort = 9401;
    QString directoryHost;
    int directoryPort = 9399;
    std::chrono::milliseconds directoryWait{10000};

    static LocatorConfig builtIn();
};

constexpr int kDirectoryPort = 9399;
inline constexpr char16_t kIniSection[] = u"Zelmarc";

// The first command-line argument that is not an option: arguments beginning
// with "--" and the values of --ca, --export, --user, --as-of and --config never
// count. Empty when there is none.
QString FirstSiteArgument(const QStringList& args);

// The site code: the program file's base name after `prefix` (matched without
// regard to case, at most 16 characters), else the first site argument, upper
// case; "TCP" and no site both give empty text. `args` are the arguments after
// the program.
QString GetSiteCode(const QString& prefix, const QString& programPath, const QStringList& args);

// The program's own INI file: its path with the extension replaced by ".ini"
// (".ini" appended when the name has none).
QString ProgramIniPath(const QString& programPath);
// The folder that holds the program, zDefault.ini and the site files.
QString ProgramFolder(const QString& programPath);

// Reads section "Zelmarc" keys "ZelmarcHost", "ZelmarcHostIP", "ZelmarcPort".
// Overwrites all three, whatever the file holds: a missing or unreadable file or
// key gives empty text or 0; a port that is not a whole number from 1 to 65535
// reads as 0.
Endpoint ReadServerIni(const QString& iniPath);
// Writes "ZelmarcHost" (when not empty), "ZelmarcHostIP" (when not empty) and
// "ZelmarcPort" into `iniPath`, keeping everything else in the file. False when
// the file could not be written; the caller carries on without it.
bool WriteServerIni(const QString& iniPath, const Endpoint& endpoint);

// Asks the directory service which server the site uses (coded message 9399).
// Leaves the connection's sign-on mode and connect action as they were and the
// connection closed, pointing at the directory. Port 0 when the service cannot
// be reached, fails or answers with fewer than two values.
Endpoint QueryServerDirectory(Connection& connection, const QString& siteCode,
                              const LocatorConfig& config = LocatorConfig::builtIn());

// The endpoint for a site code; the port is never 0.
Endpoint LocateServer(Connection& connection, const QString& siteCode, const QString& programPath,
                      const QStringList& args, const LocatorConfig& config = LocatorConfig::builtIn());

// The CA file named by key "ZelmarcCAFile" of section "Zelmarc" in the program's
// own INI file, else in zDefault.ini; a relative name is taken from the program's
// folder. Empty when neither names one.
QString ReadCaFile(const QString& programPath);

// The program's path as started (argv[0]), made absolute: a bare name is looked
// up on PATH. Symbolic links are kept, since their names carry the site code.
QString ProgramPathFromArgv0(const QString& argv0);

}  // namespace davu
