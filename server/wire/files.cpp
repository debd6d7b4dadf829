/*
 * Reduces a client's path to a bare file name, then resolves that name inside the files folder by
 * canonical path. The exact name is tried first, then a case-insensitive match among the folder's
 * entries.
 */
#include "server/wire/files.h"

#include <QDir>
#include <QFileInfo>

namespace davu::server {

QString requestedFileName(const QString& clientPath)
{
    // `cut` ends at the last separator of either kind: "C:\logos\Logo.BMP" gives "Logo.BMP", while
    // "a/" gives "" and so an empty result.
    qsizetype cut = -1;
    for (qsizetype i = 0; i < clientPath.size(); ++i)
        if (clientPath[i] == QLatin1Char('/') || clientPath[i] == QLatin1Char('\\'))
            cut = i;
    const QString name = clientPath.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QChar(0)))
        return {};
    return name;
}

namespace {
// The canonical path has every link and ".." resolved, so a link leading out of the root fails the
// prefix test. The added slash keeps a sibling such as "/srv/files2" from matching root
// "/srv/files". Directories are refused.
std::optional<QString> inside(const QString& root, const QString& candidate)
{
    const QFileInfo fi(candidate);
    if (!fi.exists())
        return std::nullopt;
    const QString canonical = fi.canonicalFilePath();
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (canonical.isEmpty() || !canonical.startsWith(prefix))
        return std::nullopt;
    if (!QFileInfo(canonical).isFile())
        return std::nullopt;
    return canonical;
}
}  // namespace

std::optional<QString> resolveServedFile(const QString& folder, const QString& name)
{
    if (folder.isEmpty() || name.isEmpty())
        return std::nullopt;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    const QDir dir(root);
    if (auto exact = inside(root, dir.filePath(name)))
        return exact;
    const QStringList entries = dir.entryList(QDir::Files | QDir::System | QDir::Hidden);
    // The first case-insensitive match in listing order decides; when it lies outside the root, no
    // other entry is tried.
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return inside(root, dir.filePath(e));
    return std::nullopt;
}

}  // namespace davu::server
