#include "server/db/password.h"

#include "core/errors.h"

#include <sodium.h>

namespace davu::server {

namespace {
void initSodium()
{
    static const int rc = sodium_init();
    if (rc < 0)
        throw Error(QStringLiteral("libsodium could not be initialised"));
}
}  // namespace

QString hashPassword(const QString& password)
{
    initSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw Error(QStringLiteral("password hashing failed (out of memory)"));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString& password, const QString& stored)
{
    initSodium();
    if (!isPasswordHash(stored))
        return false;
    const QByteArray pw = password.toUtf8();
    const QByteArray st = stored.toLatin1();
    // A hash made with other costs than the server's own is refused unchecked:
    // a planted hash with a huge memory or time cost would otherwise make every
    // wrong sign-on of that login as expensive as its maker chose.
    if (crypto_pwhash_str_needs_rehash(st.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return false;
    return crypto_pwhash_str_verify(st.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}

bool isPasswordHash(const QString& text)
{
    return text.startsWith(QLatin1String("$argon2id$")) && text.size() < int(crypto_pwhash_STRBYTES);
}

}  // namespace davu::server
