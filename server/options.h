// Command-line options of the `serve` command and the optional config file that
// carries the same options as "key = value" lines. An option on the command line
// overrides the file. Parsing only: nothing here opens a socket or a database.
#pragma once

#include <QHostAddress>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace davu::server {

struct ServeOptions {
    QString db;
    QHostAddress listenHost = QHostAddress::LocalHost;
    quint16 listenPort = 9400;
    QString cert;
    QString key;
    QString filesDir;
    QString spoolDir;
    QString smtpUrl;
    QString mailFrom = QStringLiteral("zelmarcd@localhost");  // envelope sender of relayed mail
    QString directoryFile;                                    // non-empty: directory mode
    std::uint32_t maxFrame = 64u * 1024u * 1024u;
    std::uint32_t maxFrameBeforeSignOn = 64u * 1024u;  // until a sign-on succeeds
    int idleTimeoutSeconds = 900;
    int greetingTimeoutSeconds = 10;  // TLS handshake and Hello, from the connect
    int maxSessions = 1000;           // in total; more connections are refused
    int maxSessionsPerPeer = 600;     // from one peer address
    int passwordChecks = 0;           // Argon2id checks at once; 0: by the cores (2 to 4)
    int shutdownGraceSeconds = 15;    // sessions still running after it: exit code 1
    int signOnFailures = 5;           // failures within the window that block
    int signOnWindowSeconds = 60;
    int signOnBlockSeconds = 300;
    QStringList mailDomains;                 // recipient domains any corporate login may mail
    qint64 mailMaxBytes = 10 * 1024 * 1024;  // one relayed mail, text and files together
    int mailPerHour = 30;                    // relayed mails per corporate login and hour
    // Time a statement (or an UPDATE batch) may spend in the database engine.
    int statementTimeoutSeconds = 60;
    int statementMemoryMiB = 64;  // what one signed-on statement may allocate in the engine
    int statementTempMiB = 1024;  // what its temporary files may hold
    QString logLevel = QStringLiteral("info");
};

// Generic "--name value" / "--flag" parsing shared by every command. Values are
// looked up by name without the dashes.
class ArgMap {
public:
    // Throws davu::Error for a word that is not an option or an option without a
    // value (flags named in `flags` take none).
    ArgMap(const QStringList& args, const QStringList& flags = {});
    bool has(const QString& name) const { return values_.contains(name); }
    QString value(const QString& name, const QString& fallback = {}) const { return values_.value(name, fallback); }
    // Throws davu::Error naming the option when it is missing.
    QString required(const QString& name) const;
    QStringList names() const { return values_.keys(); }
private:
    QMap<QString, QString> values_;
};

// Reads "key = value" lines ('#' starts a comment line). Throws davu::Error when
// the file cannot be read or a line has no '='.
QMap<QString, QString> readConfigFile(const QString& path);

// Builds the serve options from the config file (when --config is given) and the
// command line. Throws davu::Error naming the option that is missing or invalid.
ServeOptions parseServeOptions(const QStringList& args);

}  // namespace davu::server
