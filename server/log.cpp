#include "server/log.h"

#include <QDateTime>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace davu::server {

namespace {
std::atomic<int> g_level{int(LogLevel::Info)};
std::mutex g_mutex;

const char* levelName(LogLevel l)
{
    switch (l) {
    case LogLevel::Debug: return "DEBUG";
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARN";
    case LogLevel::Error: return "ERROR";
    }
    return "?";
}
}  // namespace

void setLogLevel(LogLevel level) { g_level = int(level); }

bool parseLogLevel(const QString& text, LogLevel& out)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("debug")) out = LogLevel::Debug;
    else if (t == QLatin1String("info")) out = LogLevel::Info;
    else if (t == QLatin1String("warning") || t == QLatin1String("warn")) out = LogLevel::Warning;
    else if (t == QLatin1String("error")) out = LogLevel::Error;
    else return false;
    return true;
}

QString escapeControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void logLine(LogLevel level, const QString& text)
{
    if (int(level) < g_level.load())
        return;
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' '
        + levelName(level) + ' ' + escapeControls(text).toUtf8() + '\n';
    std::lock_guard lock(g_mutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace davu::server
