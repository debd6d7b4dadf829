// Leveled logging of the server to standard error, one line per event, safe from
// any thread. Callers never pass a password or a password column's value: the log
// says who did what, not with which secret. Whatever a client sent may appear
// in a line: it is escaped, never trusted to be one line.
#pragma once

#include <QString>

namespace davu::server {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Lines below this level are dropped. Default Info.
void setLogLevel(LogLevel level);
// Reads "debug", "info", "warning" or "error"; false for anything else.
bool parseLogLevel(const QString& text, LogLevel& out);

// Lines are cut after this many characters (escapes counted), so that what a
// client sends (a name, a text) costs the log a bounded amount however long it is.
constexpr qsizetype kMaxLogLineChars = 1024;

// Writes one line, cut after kMaxLogLineChars with a note of how much was left
// out. Invisible characters are escaped (escapeControls).
void logLine(LogLevel level, const QString& text);
// The text with every character that would not show as itself escaped: control
// characters (line breaks above all, which could forge a line) as \xNN below
// U+0100, format characters (U+202E turns a line around), line and paragraph
// separators and lone surrogates as \u{NNNN}; a backslash is doubled, so that
// no escape can be read two ways.
QString escapeControls(const QString& text);
inline void logDebug(const QString& t) { logLine(LogLevel::Debug, t); }
inline void logInfo(const QString& t) { logLine(LogLevel::Info, t); }
inline void logWarning(const QString& t) { logLine(LogLevel::Warning, t); }
inline void logError(const QString& t) { logLine(LogLevel::Error, t); }

}  // namespace davu::server
