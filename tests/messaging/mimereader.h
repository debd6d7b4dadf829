// Reads back a message that zelmarcd spooled: the headers (encoded words
// decoded), the text part and the attachments of a multipart/mixed message,
// base64 decoded. Just enough MIME for the server's own output; a message of
// another shape fails the test that reads it.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QMap>
#include <QString>
#include <QStringDecoder>
#include <vector>

namespace davu::test {

// One non-first part of a multipart message: the filename parameter of its Content-Disposition and
// its base64-decoded content.
struct MimeAttachment {
    QString fileName;
    QByteArray bytes;
};

struct MimeMessage {
    QMap<QString, QString> headers;  // by lower-case name
    QString body;
    std::vector<MimeAttachment> attachments;
    // Lower-cases the name so lookups ignore case; an absent header gives an empty string. Because
    // QMap::insert replaces, a repeated header keeps its last value.
    QString header(const char* name) const { return headers.value(QString::fromLatin1(name).toLower()); }
};

namespace mime {

// "=?UTF-8?B?...?=" words decoded; other text kept.
inline QString decodeWords(const QByteArray& value)
{
    QString out;
    qsizetype at = 0;
    bool afterWord = false;
    while (at < value.size()) {
        const qsizetype start = value.indexOf("=?", at);
        if (start < 0)
            break;
        // start finds "=?", q1 ends the charset, q2 ends the encoding and end is the "?=" after
        // the text; e.g. "=?UTF-8?Q?hi?=" gives 0, 7, 9 and 12, encoding "Q" and text "hi". The
        // charset is not looked at: everything is read as UTF-8, only "B" text is decoded, and
        // other text is kept as it is.
        const qsizetype q1 = value.indexOf('?', start + 2);
        const qsizetype q2 = q1 < 0 ? -1 : value.indexOf('?', q1 + 1);
        const qsizetype end = q2 < 0 ? -1 : value.indexOf("?=", q2 + 1);
        // An unclosed word stops the scan; the rest is added raw at the end.
        if (end < 0)
            break;
        const QString gap = QString::fromUtf8(value.mid(at, start - at));
        if (!(afterWord && gap.trimmed().isEmpty()))
            out += gap;  // blanks between two words vanish
        const QByteArray enc = value.mid(q1 + 1, q2 - q1 - 1).toUpper();
        const QByteArray text = value.mid(q2 + 1, end - q2 - 1);
        out += QString::fromUtf8(enc == "B" ? QByteArray::fromBase64(text) : text);
        // Skips the two characters of "?=".
        at = end + 2;
        afterWord = true;
    }
    return out + QString::fromUtf8(value.mid(at));
}

// Headers up to the first empty line; returns the offset after it.
inline qsizetype readHeaders(const QByteArray& text, qsizetype from, QMap<QString, QString>& headers)
{
    // With no empty line, the whole rest is headers and the returned offset is the end of the
    // text.
    const qsizetype end = text.indexOf("\r\n\r\n", from);
    const QByteArray block = text.mid(from, end < 0 ? -1 : end - from);
    QByteArrayList lines;
    for (const QByteArray& line : block.split('\n')) {
        QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        // A folded line (leading blank or tab) joins the previous one with a single blank; one at
        // the very start stands alone.
        if ((l.startsWith(' ') || l.startsWith('\t')) && !lines.isEmpty())
            lines.back() += ' ' + l.trimmed();
        else
            lines.push_back(l);
    }
    for (const QByteArray& l : lines) {
        const qsizetype colon = l.indexOf(':');
        // A line with no colon, or one starting with a colon, is skipped.
        if (colon > 0)
            headers.insert(QString::fromLatin1(l.left(colon)).toLower(), decodeWords(l.mid(colon + 1).trimmed()));
    }
    return end < 0 ? text.size() : end + 4;
}

// Finds name="..." and returns what lies up to the next double quote, or an empty string if the
// parameter is absent.
inline QString quotedParam(const QString& header, const QString& name)
{
    const qsizetype at = header.indexOf(name + QStringLiteral("=\""));
    if (at < 0)
        return {};
    const qsizetype start = at + name.size() + 2;
    return header.mid(start, header.indexOf(QLatin1Char('"'), start) - start);
}

}  // namespace mime

inline MimeMessage parseMime(const QByteArray& text)
{
    MimeMessage m;
    const qsizetype bodyAt = mime::readHeaders(text, 0, m.headers);
    const QString type = m.header("Content-Type");
    // Anything not multipart/mixed is read as one base64 body.
    if (!type.startsWith(QStringLiteral("multipart/mixed"))) {
        m.body = QString::fromUtf8(QByteArray::fromBase64(text.mid(bodyAt)));
        return m;
    }
    const QByteArray boundary = "--" + mime::quotedParam(type, QStringLiteral("boundary")).toLatin1();
    qsizetype at = text.indexOf(boundary + "\r\n", bodyAt);
    bool first = true;
    while (at >= 0) {
        // Skips the boundary and its CRLF, e.g. boundary "--b" at offset 10 gives a part start of
        // 15.
        const qsizetype partStart = at + boundary.size() + 2;
        const qsizetype next = text.indexOf("\r\n" + boundary, partStart);
        // The part keeps the CRLF before the next boundary; fromBase64 skips such characters in
        // its default mode.
        const QByteArray part = text.mid(partStart, (next < 0 ? text.size() : next + 2) - partStart);
        QMap<QString, QString> ph;
        const qsizetype contentAt = mime::readHeaders(part, 0, ph);
        const QByteArray bytes = QByteArray::fromBase64(part.mid(contentAt));
        // The first part is the text; every later part is an attachment.
        if (first)
            m.body = QString::fromUtf8(bytes);
        else
            m.attachments.push_back(
                {mime::quotedParam(ph.value(QStringLiteral("content-disposition")), QStringLiteral("filename")),
                 bytes});
        first = false;
        // A boundary followed by "--" closes the message.
        if (next < 0 || text.mid(next + 2 + boundary.size(), 2) == "--")
            break;
        // Points at the next boundary itself, past the CRLF in front of it.
        at = next + 2;
    }
    return m;
}

}  // namespace davu::test
