// Sessions side by side: TLS that a client must be able to verify, a long
// statement of one client that leaves the others served, idle sessions dropped,
// and a shutdown that ends even while a statement runs.
#include "tests/server/harness.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace davu;
using namespace davu::testing;

namespace {

TEST(Tls, AClientWithoutTheCertificateAuthorityCannotConnect)
{
    ZelmarcServer server;
    RawClient stranger(server, false);
    EXPECT_FALSE(stranger.encrypted());
    EXPECT_FALSE(stranger.tlsError().isEmpty());
    RawClient trusted(server);
    EXPECT_TRUE(trusted.encrypted()) << trusted.tlsError().toStdString();
}

TEST(Tls, CertsWritesTheKeyForItsOwnerAloneAndThePublicPartsForAll)
{
    QTemporaryDir dir;
    ASSERT_EQ(ZelmarcServer::run({QStringLiteral("certs"), QStringLiteral("--dir"), dir.path()}), 0);
    const struct {
        const char* file;
        mode_t mode;
    } files[] = {{"server.key", 0600}, {"server.pem", 0644}, {"ca.pem", 0644}};
    for (const auto& f : files) {
        struct stat st {};
        ASSERT_EQ(::stat(QDir(dir.path()).filePath(QString::fromLatin1(f.file)).toLocal8Bit().constData(), &st), 0)
            << f.file;
        EXPECT_EQ(st.st_mode & 0777, f.mode) << f.file;
    }
}

TEST(Sessions, ALongStatementOfOneClientDoesNotHoldUpAnother)
{
    ZelmarcServer server;
    auto slow = signedOn(server, kHarborLogin, kHarborPassword);
    slow->sendRaw(proto::encode(proto::Query{1, kLongCount, {}}));
    auto other = signedOn(server, kGreenLogin, kGreenPassword);
    const QueryResult r =
        other->query(QStringLiteral("SELECT \"Cust Acct\" FROM AR_CUSTS WHERE CorpAcctCode = 'GRNV'"));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows.size(), 1u);
    // The long statement is still running: nothing has come back for it yet.
    EXPECT_FALSE(slow->hasFrame(0));
    // The server's destructor stops it with SIGTERM and expects a clean exit.
}

TEST(Sessions, AnIdleSessionIsDroppedWithAReason)
{
    ServerSetup setup;
    setup.extraArgs = {QStringLiteral("--idle-timeout"), QStringLiteral("1")};
    ZelmarcServer server(setup);
    RawClient client(server);
    client.hello();
    const auto f = client.next();
    ASSERT_TRUE(f.has_value());
    ASSERT_EQ(f->type, proto::MsgType::ProtocolError);
    EXPECT_TRUE(proto::decodeProtocolError(f->body).text.contains(QStringLiteral("idle")));
    EXPECT_TRUE(client.closedByServer());
}

}  // namespace
