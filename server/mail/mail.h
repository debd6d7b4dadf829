// Relayed mail: the client's mail text (Subject/To/From lines, optional
// attachment lines, an empty line, the body) becomes a MIME message that is
// written atomically into the spool folder, from where the mail sender
// (server/mail/mailer.h) delivers it. The client's header values are untrusted: line
// breaks are removed, addresses are checked, and the server names itself as the
// Sender and records the signed-on user.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace davu::server {

struct RelayedMail {
    QString subject;
    QString to;
    QString from;
    QStringList attachmentNames;  // as the client named them, possibly fewer than the files
    QString body;
};

// Throws davu::Error when a required line (To, From) is missing or the text has
// no empty line before the body.
RelayedMail parseRelayedMail(const QString& text);

// The bare addresses ("a@b.example") of a To or From value: entries separated by
// ',' or ';', each either "addr" or "Name <addr>". Throws davu::Error naming an
// entry that is not a plain RFC 5321 mailbox (see isMailbox in mail.cpp).
QStringList mailAddresses(const QString& value);

struct MimeContext {
    QString sender;        // the server's own address (Sender header, envelope)
    QString signedOnUser;  // recorded in X-Davu-User
    QDateTime date;
    QString messageId;  // without angle brackets
};

// The whole message, CRLF line ends, attachments base64 with the client's file
// names (reduced to a safe last path component; missing names get
// "attachment-N.bin").
QByteArray buildMime(const RelayedMail& mail, const std::vector<QByteArray>& attachments, const MimeContext& ctx);

// Writes `message` into `spoolDir` as "<id>.eml" through a temporary file and a
// rename, so a reader never sees half a message. Throws davu::Error (nothing is
// left behind) when the folder is missing or not writable.
QString spoolMessage(const QString& spoolDir, const QString& id, const QByteArray& message);

}  // namespace davu::server
