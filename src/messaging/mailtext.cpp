/*
 * Formats the text of a relayed mail and reads the logo reply. relayedMailText strips each
 * attachment path to its file name with attachmentName and lists the names on one header line.
 * invoiceLogoFromReply accepts a reply only when its first value is the text "OK".
 */
#include "messaging/mailtext.h"

namespace davu {

QString attachmentName(const QString& path)
{
    // lastIndexOf gives -1 when a separator is absent, so the larger of the two marks the last
    // separator of either kind. For example, "C:\out\inv.pdf" cuts at 6 and gives "inv.pdf". A
    // path with no separator gives -1 + 1 = 0 and is returned whole.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString relayedMailText(const QString& subject, const QString& toAddress, const QString& fromAddress,
                        const QString& body, const QStringList& attachmentPaths)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("Subject: ") + subject + crlf + QStringLiteral("To: ") + toAddress + crlf
                   + QStringLiteral("From: ") + fromAddress + crlf;
    // The two attachment lines appear only when there are paths, with the names joined by commas
    // and no spaces.
    if (!attachmentPaths.isEmpty()) {
        QStringList names;
        names.reserve(attachmentPaths.size());
        for (const QString& p : attachmentPaths)
            names.push_back(attachmentName(p));
        text += QStringLiteral("Attachment: (Zelmarc will assign random FileNames)") + crlf
                + QStringLiteral("Attachment-name: ") + names.join(QLatin1Char(',')) + crlf;
    }
    // The empty line separates the header lines from the body.
    return text + crlf + body;
}

std::optional<QByteArray> invoiceLogoFromReply(const std::vector<Value>& reply)
{
    if (reply.empty() || reply[0].type() != ValueType::Text || reply[0].toText() != QStringLiteral("OK"))
        return std::nullopt;
    // An OK reply with fewer than three values gives empty bytes rather than nothing, so the
    // caller still writes a file.
    return reply.size() > 2 ? reply[2].toBytes() : QByteArray();
}

}  // namespace davu
