// Splitting a byte stream into frames: any split of the input gives the same
// frames, and a declared length of zero or above the maximum is refused before
// the body is waited for.
#include "core/errors.h"
#include "protocol/messages.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace davu;
using namespace davu::proto;

namespace {

// Two frames back to back, a Hello then a SignOn, so a split can fall inside either header, inside
// either body or on the boundary between the two frames.
QByteArray twoFrames() { return encode(Hello{1, "ZCorpAcct", "3.21"}) + encode(SignOn{"HARBORHQ", "secret"}); }

struct SplitCase {
    const char* name;
    int step;  // bytes fed at a time
};

class FrameSplits : public ::testing::TestWithParam<SplitCase> {};

// The size is checked with ASSERT so the test stops before indexing a vector that is too short,
// and each frame's body is decoded to prove it is intact.
void expectTwoFrames(const std::vector<FrameReader::Frame>& frames)
{
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].type, MsgType::Hello);
    EXPECT_EQ(decodeHello(frames[0].body).appName, QStringLiteral("ZCorpAcct"));
    EXPECT_EQ(frames[1].type, MsgType::SignOn);
    EXPECT_EQ(decodeSignOn(frames[1].body).user, QStringLiteral("HARBORHQ"));
}

TEST_P(FrameSplits, GiveTheSameFrames)
{
    const QByteArray stream = twoFrames();
    FrameReader r;
    std::vector<FrameReader::Frame> frames;
    // With a step of 3 the last piece is shorter, since mid stops at the end of the stream. next()
    // is drained after every feed because one piece may complete no frame, one or both.
    for (qsizetype i = 0; i < stream.size(); i += GetParam().step) {
        r.feed(stream.mid(i, GetParam().step));
        while (auto f = r.next())
            frames.push_back(*f);
    }
    expectTwoFrames(frames);
    // Zero shows that no bytes of either frame are still held back after both have been returned.
    EXPECT_EQ(r.buffered(), 0);
}

// The same pieces read from a device straight into the reader.
TEST_P(FrameSplits, GiveTheSameFramesReadFromADevice)
{
    QByteArray stream = twoFrames();
    QBuffer device(&stream);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    FrameReader r;
    std::vector<FrameReader::Frame> frames;
    while (device.bytesAvailable() > 0) {
        // Each round must take at least one byte while the device still has some; otherwise the
        // outer loop would never end, so the ASSERT stops the test instead.
        ASSERT_GT(r.readFrom(device, GetParam().step), 0);
        while (auto f = r.next())
            frames.push_back(*f);
    }
    expectTwoFrames(frames);
    EXPECT_EQ(r.buffered(), 0);
}

// A step of 1 << 20 (1,048,576) exceeds the stream, so one piece carries everything. A step of 5
// covers the four length bytes plus the type byte. The lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Streams, FrameSplits,
                         ::testing::Values(SplitCase{"ByteByByte", 1}, SplitCase{"ThreeAtATime", 3},
                                           SplitCase{"HeaderSized", 5}, SplitCase{"AllAtOnce", 1 << 20}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HeaderCase {
    const char* name;
    QByteArray header;
    std::uint32_t max;
};

class BadHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BadHeaders, AreRefusedBeforeTheBodyArrives)
{
    // Only the four length bytes are fed, so the throw must come from the header alone and not
    // from a missing body.
    FrameReader r(GetParam().max);
    r.feed(GetParam().header);
    EXPECT_THROW(r.next(), ProtocolError);
}

// The length is read big-endian: 00000400 below is accepted as 1024, so 00000401 is 1025, one past
// a maximum of 1024.
INSTANTIATE_TEST_SUITE_P(Headers, BadHeaders,
                         ::testing::Values(HeaderCase{"ZeroLength", QByteArray::fromHex("00000000"), kDefaultMaxFrame},
                                           HeaderCase{"OneOverTheMaximum", QByteArray::fromHex("00000401"), 1024},
                                           HeaderCase{"AllOnes", QByteArray::fromHex("ffffffff"), kDefaultMaxFrame}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameReaderLimits, AFrameOfExactlyTheMaximumIsAccepted)
{
    FrameReader r(1024);
    // The declared 0x400 = 1024 bytes cover the type byte plus 1023 body bytes, which is why the
    // returned body is 1023 long.
    QByteArray frame = QByteArray::fromHex("00000400");
    frame.append(char(MsgType::Error));
    frame.append(QByteArray(1023, 'x'));
    r.feed(frame);
    const auto f = r.next();
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->body.size(), 1023);
}

TEST(FrameReaderLimits, AnIncompleteFrameWaitsForMoreBytes)
{
    const QByteArray frame = encode(ErrorMsg{1, "partial"});
    FrameReader r;
    // The last byte is held back, so next() returns nothing instead of throwing. The buffered
    // bytes are kept, and the final byte then completes the frame.
    r.feed(frame.left(frame.size() - 1));
    EXPECT_FALSE(r.next().has_value());
    r.feed(frame.right(1));
    EXPECT_TRUE(r.next().has_value());
}

}  // namespace
