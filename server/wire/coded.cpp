/*
 * Three handlers for coded requests: each reads its request values by position and returns the
 * reply values, and a refusal is thrown as Error. relayMail first checks the shape of the request.
 * For corporate logins it then checks size, mail rights and quota, and only then builds the MIME
 * message, spools it and wakes the mailer.
 */
#include "server/wire/coded.h"

#include "core/errors.h"
#include "server/wire/files.h"
#include "server/log.h"
#include "server/mail/mail.h"
#include "server/mail/mailer.h"
#include "server/mail/mailrules.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>

namespace davu::server {

std::vector<Value> lookUpSite(const ServerContext& ctx, const std::vector<Value>& params, const QString& tag)
{
    // With no parameter, the empty site name is looked up.
    const QString site = params.empty() ? QString() : params[0].toText();
    const auto where = ctx.sites.find(site);
    logInfo(tag
            + QStringLiteral(": directory lookup of \"%1\": %2")
                  .arg(site, where ? where->host + QLatin1Char(':') + QString::number(where->port)
                                   : QStringLiteral("unknown")));
    if (where)
        return {Value(where->host), Value(std::int64_t(where->port))};
    // An unknown site replies null and port 0, in the same two-value shape as a known one.
    return {Value(), Value(std::int64_t(0))};
}

std::vector<Value> relayMail(ServerContext& ctx, const QString& user, const MailRights* rights,
                             const std::vector<Value>& params, const QString& tag)
{
    if (params.size() < 2 || params[0].type() != ValueType::Text)
        throw Error(QStringLiteral("relayed mail needs the mail text and the number of attached files"));
    const std::int64_t count = params[1].toInt();
    // The count must equal the number of values after the first two exactly: four values with
    // count 2 pass, while count 3 is refused as "announces 3 ... carries 2".
    if (count < 0 || std::uint64_t(count) != params.size() - 2)
        throw Error(QStringLiteral("relayed mail announces %1 attached files but carries %2")
                        .arg(count)
                        .arg(params.size() - 2));
    std::vector<QByteArray> files;
    for (size_t i = 2; i < params.size(); ++i) {
        // Null is accepted alongside bytes. Files are numbered from 1 in the message, so the value
        // at index 2 is file 1.
        if (params[i].type() != ValueType::Bytes && params[i].type() != ValueType::Null)
            throw Error(QStringLiteral("attached file %1 is not binary").arg(i - 1));
        files.push_back(params[i].toBytes());
    }
    if (rights) {
        // The size counts the UTF-8 bytes of the mail text plus the raw bytes of each file, and is
        // checked only for logins with rights.
        qint64 size = params[0].toText().toUtf8().size();
        for (const QByteArray& f : files)
            size += f.size();
        if (size > ctx.options.mailMaxBytes)
            throw Error(QStringLiteral("refused: the mail and its files take %1 bytes; the limit is %2 bytes")
                            .arg(size)
                            .arg(ctx.options.mailMaxBytes));
    }
    const RelayedMail mail = parseRelayedMail(params[0].toText());
    mailAddresses(mail.to);
    mailAddresses(mail.from);
    if (rights) {
        const QString refusal = checkMailRights(mail, *rights);
        if (!refusal.isEmpty())
            throw Error(refusal);
        // Taken only after the rights check, so a refused mail uses no quota. The key is
        // upper-cased, so logins differing only in case share one count.
        if (!ctx.mailQuota.take(user.toUpper(), ctx.options.mailPerHour))
            throw Error(QStringLiteral("refused: this login has sent its %1 mails of the past hour; try again later")
                            .arg(ctx.options.mailPerHour));
    }
    MimeContext mc;
    mc.sender = ctx.options.mailFrom;
    mc.signedOnUser = user;
    mc.date = QDateTime::currentDateTimeUtc();
    // A UTC stamp to the millisecond (yyyyMMddTHHmmsszzz), a dash and 16 hex digits of a random
    // UUID. It names the spooled file and is the local part of the Message-ID.
    const QString id = mc.date.toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz")) + QLatin1Char('-')
                       + QUuid::createUuid().toString(QUuid::Id128).left(16);
    mc.messageId = id + QStringLiteral("@zelmarcd");
    spoolMessage(ctx.options.spoolDir, id, buildMime(mail, files, mc));
    logInfo(tag + QStringLiteral(": mail %1 spooled for %2 with %3 attached files").arg(id, mail.to).arg(files.size()));
    // Without a mailer the mail stays in the spool.
    if (ctx.mailer)
        ctx.mailer->wake();
    return {Value(QStringLiteral("OK")), Value(id)};
}

std::vector<Value> fetchFile(const ServerContext& ctx, const std::vector<Value>& params, const QString& tag)
{
    const QString asked = params.empty() ? QString() : params[0].toText();
    const QString name = requestedFileName(asked);
    const auto path = resolveServedFile(ctx.options.filesDir, name);
    if (!path) {
        logInfo(tag + QStringLiteral(": file \"%1\" not served").arg(asked));
        return {Value(QStringLiteral("File not found")), Value(), Value(QByteArray())};
    }
    QFile f(*path);
    // The file must fit in one frame with 4096 bytes left for the rest of the reply; the size is
    // read before the file is opened.
    if (f.size() > qint64(ctx.options.maxFrame) - 4096)
        return {Value(QStringLiteral("File too large")), Value(), Value(QByteArray())};
    if (!f.open(QIODevice::ReadOnly))
        return {Value(QStringLiteral("File not readable")), Value(), Value(QByteArray())};
    const QByteArray data = f.readAll();
    logInfo(tag + QStringLiteral(": file %1 sent (%2 bytes)").arg(name).arg(data.size()));
    return {Value(QStringLiteral("OK")), Value(), Value(data)};
}

}  // namespace davu::server
