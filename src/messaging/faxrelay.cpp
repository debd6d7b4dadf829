/*
 * Pure string builders for a fax. They produce the CRLF instruction lines that head a relayed fax
 * mail, the mailbox to send it to, and the four @@ command texts a fax printer reads from the
 * page.
 */
#include "messaging/faxrelay.h"

namespace davu::faxrelay {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

QString relayBody(const FaxRequest& r)
{
    // The name is placed between the quotes as given. For example, number "5550100" and name
    // "Sales" give FAXNUMBER: 5550100,"Sales" followed by CRLF.
    QString body = u"FAXNUMBER: "_qs + r.faxNumber + u",\""_qs + r.faxToName + u"\""_qs + kCrLf;
    if (r.confirmFax)
        body += u"CONFIRMSEND: True"_qs + kCrLf;
    // Without a cover page the body ends here, so the comments are not sent at all.
    if (!r.sendCoverPage)
        return body + u"NOCOVERPAGE: True"_qs + kCrLf;
    switch (r.coverPageOption) {
    case 1: body += u"COVERPAGE: For Your Information.cpe"_qs + kCrLf; break;
    case 2: body += u"COVERPAGE: Confidential.cpe"_qs + kCrLf; break;
    case 3: body += u"COVERPAGE: Urgent!.cpe"_qs + kCrLf; break;
    // Any option outside 1 to 3 writes no COVERPAGE line.
    default: break;  // the relay's default cover page
    }
    // The comments follow the last instruction line with no CRLF added after them.
    return body + r.comments;
}

QString relayMailbox(const QString& faxAddress, const QString& domainName)
{
    return faxAddress.isEmpty() ? u"fax@"_qs + domainName : faxAddress;
}

FaxCommands printerCommands(const FaxRequest& r, Document document, const QString& key)
{
    // For example, an invoice with key "1001" gives "@@Ref Invc 1001@@", and a statement gives
    // "@@Ref Stmnt 1001@@".
    const QString ref = document == Document::Invoice ? u"@@Ref Invc "_qs : u"@@Ref Stmnt "_qs;
    return {u"@@Number "_qs + r.faxNumber + u"@@"_qs, ref + key + u"@@"_qs,
            u"@@SenderName "_qs + r.faxFromName + u"@@"_qs, u"@@Addressee "_qs + r.faxToName + u"@@"_qs};
}

}  // namespace davu::faxrelay
