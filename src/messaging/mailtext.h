// The text of a relayed mail as the middleware server reads it (coded message
// 8001): "Subject: ", "To: " and "From: " lines, the two attachment lines when
// files go with it, an empty line and the body exactly as given. Lines end in
// CRLF; nothing is added after the body. Also the reading of the logo reply
// (coded message 8005).
#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace davu {

// The file-name part of a path, after the last "/" or "\" (paths may come from
// either kind of system).
QString attachmentName(const QString& path);

// REQUIRES: nothing; header values are written as given (the server removes line
// breaks from them).
QString relayedMailText(const QString& subject, const QString& toAddress, const QString& fromAddress,
                        const QString& body, const QStringList& attachmentPaths = {});

// The logo's bytes from the reply to the logo request (0: status, 1: unused,
// 2: the bytes), or nothing unless the status is exactly "OK", case included.
std::optional<QByteArray> invoiceLogoFromReply(const std::vector<Value>& reply);

}  // namespace davu
