// The server's files folder, from which clients download files such as the
// invoice logo. A client names a file by a path of its own; only the last path
// component counts, and the file must lie inside the folder after every link has
// been resolved. Names match case-insensitively when no file has the exact name,
// because clients ask in whatever case their platform ignores.
#pragma once

#include <QString>
#include <optional>

namespace davu::server {

// The last component of a client's path ('/' and '\' both separate). Empty when
// the result is "", "." or "..".
QString requestedFileName(const QString& clientPath);

// The canonical path of the named file inside `folder`, or nullopt when there is
// no such regular file inside it.
std::optional<QString> resolveServedFile(const QString& folder, const QString& name);

}  // namespace davu::server
