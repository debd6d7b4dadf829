/*
 * Computes catalogue addresses from the system master's settings, with no I/O. catalogueRoots
 * fixes the two roots for a workstation, documentCandidates and msdsCandidate build full addresses
 * under them, and documentExists judges a HEAD answer's status line.
 */
#include "webcat/catalogue.h"

#include "core/text.h"

namespace davu::webcat {

Roots catalogueRoots(const Settings& s, const QString& localAddress)
{
    Roots r{s.intranetServer, s.publicServer};
    // A workstation on the local network swaps the intranet server for the LAN address.
    if (!IsRemoteAddress(localAddress, s.localIPNetworkMask))
        r.intranet = s.serverLanAddress;
    r.intranet = AddTrailingSlash(r.intranet);
    r.publicRoot = AddTrailingSlash(r.publicRoot);
    return r;
}

QString documentPath(const QString& supplier, const QString& part, const QString& extension)
{
    const QString s = CleanCode(supplier);
    const QString p = CleanCode(part);
    if (s.isEmpty() || p.isEmpty())
        return {};
    // Where cleaning leaves them unchanged, supplier "ABC", part "123" and ".jpg" give
    // "ABC/123/123.jpg".
    return s + QLatin1Char('/') + p + QLatin1Char('/') + p + extension;
}

QStringList documentCandidates(const Settings& s, const Roots& roots, const QString& supplier, const QString& part,
                               const QString& extension)
{
    const QString path = documentPath(supplier, part, extension);
    if (path.isEmpty())
        return {};
    QStringList out;
    // The flags must be exactly "Y"; any other text means off.
    if (s.webCatLocalSysFlag == u"Y" && !roots.intranet.isEmpty())
        out << roots.intranet + path;
    if (s.webCatSysFlag == u"Y" && !roots.publicRoot.isEmpty())
        out << roots.publicRoot + path;
    return out;
}

QString msdsCandidate(const Settings& s, const Roots& roots, const QString& msdsRequired, const QString& msdsCode)
{
    if (msdsRequired != u"Y" || msdsCode.isEmpty() || s.webCatLocalSysFlag != u"Y")
        return {};
    // Unlike documentCandidates, the intranet root is not checked here, so an empty root yields
    // the relative "msds/<code>.pdf".
    return roots.intranet + QStringLiteral("msds/") + msdsCode + QStringLiteral(".pdf");
}

bool documentExists(const QString& statusLine)
{
    // contains, not startsWith, so leading text before the status does not matter.
    return statusLine.contains(QStringLiteral("HTTP/1.1 200"), Qt::CaseInsensitive);
}

}  // namespace davu::webcat
