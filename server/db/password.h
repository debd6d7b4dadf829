// Password hashing for stored logins: Argon2id strings from libsodium
// (crypto_pwhash_str), interactive limits. A stored value that is not such a
// string never verifies, and neither does one made with other costs than these.
#pragma once

#include <QString>

namespace davu::server {

// Throws davu::Error when hashing fails (out of memory).
QString hashPassword(const QString& password);
bool verifyPassword(const QString& password, const QString& stored);
// True when the text is already an Argon2id hash string.
bool isPasswordHash(const QString& text);

}  // namespace davu::server
