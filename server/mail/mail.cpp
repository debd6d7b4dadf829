#include "server/mail/mail.h"

#include "core/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

namespace davu::server {

namespace {
// A header value that cannot start a new header line.
QString oneLine(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (QChar c : v)
        out.append(c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0) || c == QLatin1Char('\t')
                       ? QLatin1Char(' ')
                       : c);
    return out.trimmed();
}

bool isAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 126 || c.unicode() < 32)
            return false;
    return true;
}

// Non-ASCII header text as RFC 2047 encoded-words, folded one to a line. A word
// carries at most 36 bytes of UTF-8 (60 characters encoded), never part of a
// character, so that every word stays under the 75 characters the RFC allows
// and a line with "Subject: " or "X-Davu-User: " under its 76.
QByteArray headerText(const QString& v)
{
    if (isAscii(v))
        return v.toLatin1();
    constexpr qsizetype kWordBytes = 36;
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < v.size();) {
        // One character: a surrogate pair stays whole.
        const qsizetype n = v.at(i).isHighSurrogate() && i + 1 < v.size() ? 2 : 1;
        const QByteArray ch = v.mid(i, n).toUtf8();
        i += n;
        if (chunk.size() + ch.size() > kWordBytes) {
            words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += ch;
    }
    if (!chunk.isEmpty())
        words << "=?UTF-8?B?" + chunk.toBase64() + "?=";
    return words.join("\r\n ");
}

// An attachment's file name inside a quoted parameter, where a line cannot be
// folded: one encoded-word when it is not plain ASCII.
QByteArray parameterText(const QString& v)
{
    return isAscii(v) ? v.toLatin1() : "=?UTF-8?B?" + v.toUtf8().toBase64() + "?=";
}

// The type of an attachment by its file name's extension; what is not known
// goes as application/octet-stream.
QByteArray attachmentType(const QString& name)
{
    static const QHash<QString, QByteArray> types{
        {QStringLiteral("pdf"), "application/pdf"}, {QStringLiteral("jpg"), "image/jpeg"},
        {QStringLiteral("jpeg"), "image/jpeg"},     {QStringLiteral("png"), "image/png"},
        {QStringLiteral("gif"), "image/gif"},       {QStringLiteral("txt"), "text/plain"},
        {QStringLiteral("csv"), "text/csv"},        {QStringLiteral("htm"), "text/html"},
        {QStringLiteral("html"), "text/html"},      {QStringLiteral("xml"), "application/xml"},
        {QStringLiteral("zip"), "application/zip"},
    };
    return types.value(QFileInfo(name).suffix().toLower(), QByteArrayLiteral("application/octet-stream"));
}

// An address header: each "Name <addr>" entry keeps its address as it is and
// gets its display name encoded when it is not plain ASCII (quoted otherwise), so
// that relays and the mail sender still find the addresses.
QByteArray addressHeader(const QString& value)
{
    QList<QByteArray> out;
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    for (QString entry : oneLine(value).split(separators, Qt::SkipEmptyParts)) {
        entry = entry.trimmed();
        const qsizetype lt = entry.lastIndexOf(QLatin1Char('<'));
        if (lt < 0 || !entry.endsWith(QLatin1Char('>'))) {
            out << entry.toUtf8();
            continue;
        }
        QString name = entry.left(lt).trimmed();
        const QByteArray addr = entry.mid(lt).toUtf8();
        if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
            name = name.mid(1, name.size() - 2);
        if (name.isEmpty())
            out << addr;
        else if (isAscii(name))
            out << "\"" + QString(name).remove(QLatin1Char('"')).remove(QLatin1Char('\\')).toLatin1() + "\" " + addr;
        else
            out << headerText(name) + " " + addr;
    }
    return out.join(", ");
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out.append(b64.mid(i, 76)).append("\r\n");
    return out;
}

QString safeFileName(const QString& name, int index)
{
    QString n = name;
    const qsizetype cut = std::max(n.lastIndexOf(QLatin1Char('/')), n.lastIndexOf(QLatin1Char('\\')));
    n = n.mid(cut + 1);
    QString clean;
    for (QChar c : n)
        if (c.unicode() >= 32 && c != QLatin1Char('"') && c.unicode() != 127)
            clean.append(c);
    clean = clean.trimmed();
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        clean = QStringLiteral("attachment-%1.bin").arg(index + 1);
    return clean;
}

// A mailbox of RFC 5321 in its plain form: a dot-string local part of at most
// 64 octets, "@", a domain of letter-digit-hyphen labels of at most 63 octets
// each and 255 in all. Left out, as no client address needs them: quoted local
// parts and address literals, and the atext characters '%' and '!', which
// relays may still read as routes to a further host (user%other@relay).
bool isMailbox(const QString& address)
{
    static const QRegularExpression form(QStringLiteral(
        "^[A-Za-z0-9#$&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9#$&'*+/=?^_`{|}~-]+)*"
        "@[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\z"));
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return at > 0 && at <= 64 && address.size() - at - 1 <= 255 && form.match(address).hasMatch();
}
}  // namespace

RelayedMail parseRelayedMail(const QString& text)
{
    RelayedMail m;
    qsizetype pos = 0;
    bool sawTo = false, sawFrom = false, sawBlank = false;
    while (pos < text.size()) {
        qsizetype eol = text.indexOf(QLatin1String("\r\n"), pos);
        qsizetype next = eol < 0 ? -1 : eol + 2;
        if (eol < 0) {  // tolerate bare LF line ends in the header part
            eol = text.indexOf(QLatin1Char('\n'), pos);
            next = eol < 0 ? -1 : eol + 1;
        } else {
            const qsizetype lf = text.indexOf(QLatin1Char('\n'), pos);
            if (lf >= 0 && lf < eol) {
                eol = lf;
                next = lf + 1;
            }
        }
        if (eol < 0)
            break;
        const QString line = text.mid(pos, eol - pos);
        pos = next;
        if (line.isEmpty()) {
            sawBlank = true;
            break;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString key = line.left(colon).trimmed().toLower();
        const QString value = line.mid(colon + 1).trimmed();
        if (key == QLatin1String("subject"))
            m.subject = value;
        else if (key == QLatin1String("to")) {
            m.to = value;
            sawTo = true;
        } else if (key == QLatin1String("from")) {
            m.from = value;
            sawFrom = true;
        } else if (key == QLatin1String("attachment-name"))
            m.attachmentNames = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    if (!sawBlank)
        throw Error(QStringLiteral("relayed mail has no empty line before its body"));
    if (!sawTo || m.to.isEmpty())
        throw Error(QStringLiteral("relayed mail has no recipient (To line)"));
    if (!sawFrom || m.from.isEmpty())
        throw Error(QStringLiteral("relayed mail has no sender (From line)"));
    m.body = text.mid(pos);
    return m;
}

QStringList mailAddresses(const QString& value)
{
    QStringList out;
    const QStringList parts = oneLine(value).split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts);
    for (QString p : parts) {
        p = p.trimmed();
        const qsizetype lt = p.lastIndexOf(QLatin1Char('<'));
        if (lt >= 0 && p.endsWith(QLatin1Char('>')))
            p = p.mid(lt + 1, p.size() - lt - 2).trimmed();
        if (!isMailbox(p))
            throw Error(QStringLiteral("\"%1\" is not a mail address").arg(p));
        // The relay speaks plain SMTP: a local part outside ASCII could only go
        // into the headers as raw 8-bit text, which relays mangle or refuse.
        if (!isAscii(p))
            throw Error(QStringLiteral("\"%1\" cannot be relayed: the part before \"@\" must be plain ASCII").arg(p));
        out << p;
    }
    if (out.isEmpty())
        throw Error(QStringLiteral("no mail address in \"%1\"").arg(oneLine(value)));
    return out;
}

QByteArray buildMime(const RelayedMail& mail, const std::vector<QByteArray>& attachments, const MimeContext& ctx)
{
    QByteArray out;
    auto header = [&out](const char* name, const QByteArray& value) {
        out.append(name).append(": ").append(value).append("\r\n");
    };
    header("From", addressHeader(mail.from));
    header("Sender", oneLine(ctx.sender).toUtf8());
    header("To", addressHeader(mail.to));
    header("Subject", headerText(oneLine(mail.subject)));
    header("Date",
           QLocale::c().toString(ctx.date.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss '+0000'")).toLatin1());
    header("Message-ID", "<" + oneLine(ctx.messageId).toLatin1() + ">");
    header("X-Davu-User", headerText(oneLine(ctx.signedOnUser)));
    header("MIME-Version", "1.0");

    const QByteArray bodyPart =
        "Content-Type: text/plain; charset=UTF-8\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n"
        + base64Lines(mail.body.toUtf8());
    if (attachments.empty()) {
        out.append(bodyPart);
        return out;
    }
    const QByteArray boundary = "=_davu_" + ctx.messageId.toLatin1().toHex().left(32);
    header("Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"");
    out.append("\r\nThis is a message with attachments in MIME format.\r\n");
    out.append("--" + boundary + "\r\n").append(bodyPart);
    for (size_t i = 0; i < attachments.size(); ++i) {
        const QString name = safeFileName(
            i < size_t(mail.attachmentNames.size()) ? mail.attachmentNames[qsizetype(i)] : QString(), int(i));
        const QByteArray quoted = parameterText(name);
        out.append("--" + boundary + "\r\n");
        out.append("Content-Type: " + attachmentType(name) + "; name=\"" + quoted + "\"\r\n");
        out.append("Content-Transfer-Encoding: base64\r\n");
        out.append("Content-Disposition: attachment; filename=\"" + quoted + "\"\r\n\r\n");
        out.append(base64Lines(attachments[i]));
    }
    out.append("--" + boundary + "--\r\n");
    return out;
}

QString spoolMessage(const QString& spoolDir, const QString& id, const QByteArray& message)
{
    if (spoolDir.isEmpty())
        throw Error(QStringLiteral("relayed mail is not configured on this server (no spool folder)"));
    if (!QFileInfo(spoolDir).isDir())
        throw Error(QStringLiteral("the mail spool folder is missing or not a folder"));
    const QString path = QDir(spoolDir).filePath(id + QStringLiteral(".eml"));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("the mail spool folder is not writable: %1").arg(f.errorString()));
    if (f.write(message) != message.size() || !f.commit()) {
        f.cancelWriting();
        throw Error(QStringLiteral("the message could not be written to the mail spool: %1").arg(f.errorString()));
    }
    return path;
}

}  // namespace davu::server
