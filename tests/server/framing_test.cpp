// Frames that break the protocol: the server answers with a ProtocolError that
// says why, closes the connection, and goes on serving everyone else.
#include "tests/server/harness.h"

#include <gtest/gtest.h>

using namespace davu;
using namespace davu::testing;

namespace {

// Writes a frame header by hand: four bytes of big-endian length, then the type byte, then the
// body. The length counts the type byte plus the body but is taken as given, so it can disagree
// with the body; rawFrame(2, 0x55, "x") gives 00 00 00 02 55 78.
QByteArray rawFrame(std::uint32_t declaredLength, std::uint8_t type, const QByteArray& body)
{
    QByteArray f;
    f.append(char(declaredLength >> 24))
        .append(char(declaredLength >> 16))
        .append(char(declaredLength >> 8))
        .append(char(declaredLength));
    f.append(char(type));
    f.append(body);
    return f;
}

// A valid Hello, used for the case that sends it a second time.
QByteArray helloFrame()
{
    return proto::encode(proto::Hello{proto::kProtocolVersion, kCorpApp, QStringLiteral("3.21")});
}

// helloFirst decides whether the client completes Hello before sending the bytes; reason only has
// to appear somewhere in the ProtocolError text, in any case.
struct BadFrameCase {
    const char* name;
    bool helloFirst;
    QByteArray bytes;
    QString reason;  // part of the ProtocolError text
};

class BadFrames : public ::testing::TestWithParam<BadFrameCase> {};

// Every case gets a fresh server; the inner scope destroys the offending client before a second
// client connects, so the last query shows the server kept serving after closing the bad
// connection.
TEST_P(BadFrames, EndTheSessionWithAReason)
{
    const BadFrameCase& c = GetParam();
    // The frame limit is lowered to 4096 so FrameOverTheMaximum can declare 4097 bytes while
    // sending only a small body.
    ZelmarcServer server({{QStringLiteral("--max-frame"), QStringLiteral("4096")}});
    {
        RawClient client(server);
        ASSERT_TRUE(client.encrypted());
        if (c.helloFirst)
            client.hello();
        client.sendRaw(c.bytes);
        // The ProtocolError must be the very first frame received after the bad bytes, and the
        // server must then close the connection.
        const auto f = client.next();
        ASSERT_TRUE(f.has_value());
        ASSERT_EQ(f->type, proto::MsgType::ProtocolError);
        const QString text = proto::decodeProtocolError(f->body).text;
        EXPECT_TRUE(text.contains(c.reason, Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(client.closedByServer());
    }
    // The server is still there for the next client.
    RawClient next(server);
    next.hello();
    EXPECT_TRUE(next.query(QStringLiteral("SELECT Comp_Name FROM SY_Mastr")).ok);
}

// In ParameterCountBeyondTheBody the declared length 1+4+2+1 equals the type byte plus the seven
// body bytes, so the header is consistent and the error has to come from reading the body.
// EmptyFrame declares length 0, leaving not even a type byte.
INSTANTIATE_TEST_SUITE_P(
    Frames, BadFrames,
    ::testing::
        Values(
            BadFrameCase{"QueryBeforeHello", false, proto::encode(proto::Query{1, QStringLiteral("SELECT 1"), {}}),
                         QStringLiteral("Hello expected")},
            BadFrameCase{"SignOnBeforeHello", false, proto::encode(proto::SignOn{kHarborLogin, kHarborPassword}),
                         QStringLiteral("Hello expected")},
            BadFrameCase{"UnknownMessageType", true, rawFrame(2, 0x55, QByteArray(1, 'x')),
                         QStringLiteral("unknown message type 0x55")},
            BadFrameCase{"AServerMessageSentByTheClient", true,
                         proto::encode(proto::Verdict{true, QStringLiteral("ok"), QStringLiteral("X")}),
                         QStringLiteral("unknown message type 0x82")},
            BadFrameCase{"HelloTwice", true, helloFrame(), QStringLiteral("Hello sent twice")},
            BadFrameCase{"UnsupportedProtocolVersion", false,
                         proto::encode(proto::Hello{99, kCorpApp, QStringLiteral("3.21")}),
                         QStringLiteral("protocol version 99")},
            BadFrameCase{"HelloBodyCut", false, rawFrame(3, 0x01, QByteArray::fromHex("0001")),
                         QStringLiteral("insufficient data")},
            BadFrameCase{
                "QueryWithTrailingByte", true,
                [] {
                    // Starts from a valid Query, appends one zero byte and rewrites the header
                    // length as size minus 4, so the length agrees with the bytes sent and only
                    // the unread trailing byte is wrong; a 20-byte frame becomes 21 bytes with a
                    // declared length of 17.
                    QByteArray f = proto::encode(proto::Query{1, QStringLiteral("SELECT 1"), {}});
                    f.append('\0');
                    const std::uint32_t len = std::uint32_t(f.size() - 4);
                    f[0] = char(len >> 24);
                    f[1] = char(len >> 16);
                    f[2] = char(len >> 8);
                    f[3] = char(len);
                    return f;
                }(),
                QStringLiteral("unread bytes")},
            BadFrameCase{"ParameterCountBeyondTheBody", true,
                         rawFrame(1 + 4 + 2 + 1, 0x10,
                                  QByteArray::fromHex("00000001"
                                                      "0141"
                                                      "7f")),
                         QStringLiteral("insufficient data")},
            BadFrameCase{"EmptyFrame", true, QByteArray::fromHex("00000000"), QStringLiteral("empty frame")},
            BadFrameCase{"FrameOverTheMaximum", true, rawFrame(4097, 0x10, QByteArray(64, 'x')),
                         QStringLiteral("exceeds the maximum of 4096")}),
    [](const auto& info) { return std::string(info.param.name); });

// The client sends half a Query and disconnects when the scope ends, leaving the server with a
// partial frame; a new client must still get an answer.
TEST(TruncatedFrames, AClientThatLeavesInTheMiddleOfAFrameHarmsNoOne)
{
    ZelmarcServer server;
    {
        RawClient client(server);
        client.hello();
        const QByteArray f = proto::encode(proto::Query{1, QStringLiteral("SELECT Comp_Name FROM SY_Mastr"), {}});
        // Half the encoded size always cuts inside the frame, so the server never receives a
        // complete Query from this client.
        client.sendRaw(f.left(f.size() / 2));
    }
    RawClient next(server);
    next.hello();
    EXPECT_TRUE(next.query(QStringLiteral("SELECT Comp_Name FROM SY_Mastr")).ok);
}

}  // namespace
