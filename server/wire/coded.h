// The coded messages that do more than keep a session alive: relayed mail into
// the spool, a file from the files folder, and the directory's site lookup. Each
// takes the request's values and returns the reply's; a refusal is a thrown
// davu::Error whose text the session sends back.
#pragma once

#include "core/value.h"
#include "server/wire/context.h"

#include <QString>
#include <vector>

namespace davu::server {

struct MailRights;

// 8001: mail text, number of files, the files. Reply: "OK", spool id. With
// `rights` (corporate logins) the sender, recipients, size and hourly quota are
// checked before anything is spooled.
std::vector<Value> relayMail(ServerContext& ctx, const QString& user, const MailRights* rights,
                             const std::vector<Value>& params, const QString& tag);
// 8005: a client path. Reply: status ("OK" or why not), null, the bytes.
std::vector<Value> fetchFile(const ServerContext& ctx, const std::vector<Value>& params, const QString& tag);
// 9399: a site code. Reply: host and port, or null and 0 for an unknown site.
std::vector<Value> lookUpSite(const ServerContext& ctx, const std::vector<Value>& params, const QString& tag);

}  // namespace davu::server
