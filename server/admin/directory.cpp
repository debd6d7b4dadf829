/*
 * Turns text lines of the form code, host, port into the site table and answers lookups by site
 * code; blank lines and lines starting with '#' are skipped. fromFile reads the whole file and
 * passes it to fromText. Codes are stored upper-cased, and find trims and upper-cases its argument
 * the same way, so "ab " finds a line written "AB".
 */
#include "server/admin/directory.h"

#include "core/errors.h"

#include <QFile>
#include <QRegularExpression>

namespace davu::server {

SiteDirectory SiteDirectory::fromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Error(QStringLiteral("cannot read sites file %1: %2").arg(path, f.errorString()));
    return fromText(QString::fromUtf8(f.readAll()), path);
}

SiteDirectory SiteDirectory::fromText(const QString& text, const QString& origin)
{
    SiteDirectory d;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(space, Qt::SkipEmptyParts);
        bool ok = false;
        // Exactly three fields and a port from 1 to 65535 are needed; the error gives the 1-based
        // line, counting blank and comment lines.
        const int port = parts.size() == 3 ? parts[2].toInt(&ok) : 0;
        if (!ok || port <= 0 || port > 65535)
            throw Error(QStringLiteral("%1, line %2: expected \"CODE host port\"").arg(origin).arg(i + 1));
        // A code listed twice keeps the later line's endpoint.
        d.sites_.insert(parts[0].toUpper(), SiteEndpoint{parts[1], port});
    }
    return d;
}

std::optional<SiteEndpoint> SiteDirectory::find(const QString& siteCode) const
{
    const auto it = sites_.constFind(siteCode.trimmed().toUpper());
    if (it == sites_.cend())
        return std::nullopt;
    return *it;
}

}  // namespace davu::server
