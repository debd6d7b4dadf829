/*
 * Makes a demo certificate authority and a server certificate for localhost signed by it, then
 * writes both certificates and the server's private key as PEM files. The OpenSSL objects are held
 * in unique_ptrs with their free functions, so a throw from fail at any step releases them. The CA
 * must be finished and signed first, because the server certificate takes its issuer name from the
 * CA's subject and its authority key identifier from the CA's subject key identifier.
 */
#include "server/admin/certs.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <memory>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace davu::server {

namespace {
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

[[noreturn]] void fail(const char* step)
{
    char buf[256] = {0};
    // ERR_get_error takes the earliest error queued on this thread, and ERR_error_string_n cuts
    // its text to fit the 256 bytes.
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    throw Error(
        QStringLiteral("certificate generation failed at %1: %2").arg(QLatin1String(step), QString::fromLatin1(buf)));
}

KeyPtr newKey()
{
    KeyPtr k(EVP_EC_gen("P-256"));
    if (!k)
        fail("key generation");
    return k;
}

void addExt(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are both given so that values such as hash and keyid come from the right
    // certificate; for the CA, both are the CA itself.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        fail("extension");
    X509_add_ext(cert, ext, -1);
    // X509_add_ext stores its own copy, so the extension built here is freed at once.
    X509_EXTENSION_free(ext);
}

CertPtr newCert(EVP_PKEY* key, const char* commonName, X509* issuer, long days)
{
    CertPtr c(X509_new());
    if (!c)
        fail("certificate");
    X509_set_version(c.get(), 2);  // v3
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        fail("serial number");
    // Clearing the top bit keeps the 128-bit serial positive, so it encodes in at most 16 octets
    // with no leading zero byte.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(c.get()));
    BN_free(bn);
    // The certificate is valid from an hour before now, so a verifier whose clock runs up to an
    // hour behind still accepts it. It ends days × 86400 seconds later: 3650 days for the CA and
    // 825 for the server.
    X509_gmtime_adj(X509_getm_notBefore(c.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c.get()), days * 24 * 3600);
    X509_set_pubkey(c.get(), key);
    X509_NAME* name = X509_get_subject_name(c.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Davu demo"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // With no issuer the certificate is self-signed in name: its issuer is its own subject, which
    // already holds the O and CN entries set just above.
    X509_set_issuer_name(c.get(), issuer ? X509_get_subject_name(issuer) : name);
    return c;
}

QByteArray pem(const std::function<int(BIO*)>& write, const char* step)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        fail(step);
    char* data = nullptr;
    // data points into the BIO's own buffer, so it is copied into the QByteArray before bio is
    // freed on return.
    const long n = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(n));
}

void writeFile(const QString& path, const QByteArray& data, QFile::Permissions perms)
{
    QFile f(path);
    // Any old file is removed first, because NewOnly refuses to open a file that already exists.
    QFile::remove(path);
    // Created with its final permissions before any byte of a key is written.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, perms) || f.write(data) != data.size() || !f.flush())
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    // open applies the process umask to perms, so the permissions are set again here to be exact.
    f.setPermissions(perms);
}
}  // namespace

void writeDemoCertificates(const QString& dir)
{
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("cannot create folder %1").arg(dir));
    KeyPtr caKey = newKey();
    CertPtr ca = newCert(caKey.get(), "Davu Demo CA", nullptr, 3650);
    addExt(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExt(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    addExt(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    if (!X509_sign(ca.get(), caKey.get(), EVP_sha256()))
        fail("signing the CA");

    KeyPtr key = newKey();
    CertPtr cert = newCert(key.get(), "localhost", ca.get(), 825);
    addExt(cert.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExt(cert.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExt(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    addExt(cert.get(), ca.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    addExt(cert.get(), ca.get(), NID_subject_key_identifier, "hash");
    // keyid:always needs the CA's subject key identifier, which is why the CA was given one above;
    // without it this extension fails.
    addExt(cert.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    if (!X509_sign(cert.get(), caKey.get(), EVP_sha256()))
        fail("signing the server certificate");

    const QDir d(dir);
    // Both certificates are readable by all and writable by the owner; the key is readable and
    // writable by its owner alone.
    const auto pub = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    writeFile(d.filePath(QStringLiteral("ca.pem")),
              pem([&](BIO* b) { return PEM_write_bio_X509(b, ca.get()); }, "CA PEM"), pub);
    writeFile(d.filePath(QStringLiteral("server.pem")),
              pem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); }, "server PEM"), pub);
    writeFile(d.filePath(QStringLiteral("server.key")),
              pem([&](BIO* b) { return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr); },
                  "key PEM"),
              QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace davu::server
