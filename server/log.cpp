/*
 * Formats leveled log lines and writes them to standard error. logLine drops a line below the
 * current level, escapes it through escapeControls, cuts it to kMaxLogLineChars and prefixes a UTC
 * timestamp and the level name. The level is atomic, so setLogLevel and logLine may run on
 * different threads.
 */
#include "server/log.h"

#include <QDateTime>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace davu::server {

namespace {
// Held as an int so the filter in logLine is a plain integer load; Debug 0 through Error 3 keep
// their order.
std::atomic<int> g_level{int(LogLevel::Info)};
// Serializes the write and the flush so lines from different threads never interleave.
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
    if (t == QLatin1String("debug"))
        out = LogLevel::Debug;
    else if (t == QLatin1String("info"))
        out = LogLevel::Info;
    else if (t == QLatin1String("warning") || t == QLatin1String("warn"))
        out = LogLevel::Warning;
    else if (t == QLatin1String("error"))
        out = LogLevel::Error;
    else
        return false;
    return true;
}

QString escapeControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Not text[i], text[++i]: arguments are read in no fixed order.
            u = QChar::surrogateToUcs4(text[i], text[i + 1]);
            // Skips the low surrogate just combined; a lone surrogate falls through as its own
            // unit and gets escaped.
            ++i;
        }
        const auto category = QChar::category(u);
        const bool invisible = category == QChar::Other_Control || category == QChar::Other_Format
                               || category == QChar::Other_Surrogate || category == QChar::Separator_Line
                               || category == QChar::Separator_Paragraph;
        if (u == '\\')
            out += QLatin1String("\\\\");
        else if (invisible && u < 0x100)
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else if (invisible)
            out += QStringLiteral("\\u{%1}").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            out += QString::fromUcs4(&u, 1);
    }
    return out;
}

void logLine(LogLevel level, const QString& text)
{
    // Filtering comes first, so a dropped line costs no escaping or formatting.
    if (int(level) < g_level.load())
        return;
    QString body = escapeControls(text);
    if (body.size() > kMaxLogLineChars) {
        // Keeps a surrogate pair whole: when character 1024 is a high surrogate, the cut falls at
        // 1023. A 1500-character body ends in "... [476 more characters]".
        const qsizetype cut = body[kMaxLogLineChars - 1].isHighSurrogate() ? kMaxLogLineChars - 1 : kMaxLogLineChars;
        body = body.left(cut) + QStringLiteral("... [%1 more characters]").arg(body.size() - cut);
    }
    const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' '
                            + levelName(level) + ' ' + body.toUtf8() + '\n';
    std::lock_guard lock(g_mutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace davu::server
