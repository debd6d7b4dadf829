// The client's messaging services through the middleware server, over the system
// data module's connection: mail that the server relays (coded message 8001), with
// or without files, and the download of the company logo printed on invoices and
// statements (8005). They belong to TdmSY's family of shared routines and take it
// as their first argument; this library sits above the data layer, so TdmSY itself
// does not know them.
//
// Errors are not caught: a lost connection, a refused message or an unreadable
// attachment rise to the caller's error display. Only the logo's own status is
// a normal answer. UI thread only; each call blocks until the server answers.
#pragma once

#include <QString>
#include <QStringList>

namespace davu {

class TdmSY;

// Sends the mail without attachments (count parameter 0). True once the server
// has answered; its answer is not examined.
bool OvZSendMailMsg(TdmSY& sy, const QString& subject, const QString& fromAddress, const QString& toAddress,
                    const QString& body);

// Sends the mail with every file of `attachments` read whole, in order, one
// binary parameter each. Every file is read before anything is sent, so a
// missing or unreadable file (davu::Error naming it) sends nothing. The files
// are left where they are.
bool OvZSendMailMsgWithAtts(TdmSY& sy, const QString& subject, const QString& fromAddress, const QString& toAddress,
                            const QString& body, const QStringList& attachments);

// The server-side path of the logo and the file it is stored in.
inline constexpr char16_t kInvoiceLogoServerPath[] = u"\\orvex\\invclogo.jpg";
inline constexpr char16_t kInvoiceLogoFile[] = u"InvcLogo.jpg";

// Downloads the logo into "InvcLogo.jpg" in the working directory when the
// server's status is exactly "OK"; the file is replaced whole (written beside it
// and renamed), so a failed write leaves the old file or none. False, and no
// file written, for any other status. The progress text "Downloading Company
// Logo..." is cleared on every path, errors included.
bool OvZGetInvoiceLogo(TdmSY& sy);

// Fetches the logo with OvZGetInvoiceLogo unless "InvcLogo.jpg" is already in the
// working directory; its result is not checked (a missing logo only leaves the
// logo box empty). Every document printed, faxed or saved calls this first.
void EnsureInvoiceLogo(TdmSY& sy);

}  // namespace davu
