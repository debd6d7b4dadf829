// The administrator's commands of zelmarcd that work on the database
// directly: create the schema, load the demo data, set a password, copy the
// database. Each takes an SQLite file path or a postgresql:// URI. Each throws
// davu::Error naming what failed; main() turns that into a message and an exit
// code.
#pragma once

#include <QString>

namespace davu::server {

void initDatabase(const QString& dbPath);

struct DemoRequest {
    QString dbPath;
    QString size = QStringLiteral("small");
    quint64 seed = 1;
    QString filesDir;
};
void loadDemo(const DemoRequest& r);

// Stores the Argon2id hash of `password` for a corporate login (AR_CORPS, the
// login upper-cased) or a staff user (SY_USERS). Throws when no such login exists
// or the password is empty.
void setPassword(const QString& dbPath, const QString& login, bool staff, const QString& password);

// Copies every row from one database to another, empty one (either may be a
// file or a URI), with progress lines on standard error (server/admin/dbcopy.h).
void copyDatabase(const QString& from, const QString& to);

}  // namespace davu::server
