// The signature drawing, pixel by pixel against small hand-worked point lists,
// and the code map's bit pairs.
#include "corp/signature.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace davu {
namespace {

struct P {
    int x, y, code;
};

// The blob exactly as long as its points, so that a read past its end is caught
// by the address sanitizer.
std::vector<char> blobOf(const std::vector<P>& points)
{
    std::vector<char> b;
    for (const P& p : points) {
        b.push_back(char(p.x));
        b.push_back(char(p.y));
        b.push_back(char(p.code));
    }
    return b;
}

using Pixels = std::set<std::pair<int, int>>;

Pixels hLine(int x0, int x1, int y)
{
    Pixels s;
    for (int x = x0; x <= x1; ++x)
        s.insert({x, y});
    return s;
}

Pixels vLine(int x, int y0, int y1)
{
    Pixels s;
    for (int y = y0; y <= y1; ++y)
        s.insert({x, y});
    return s;
}

Pixels operator+(Pixels a, const Pixels& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// Every pixel of the canvas compared; the message lists the first differences.
::testing::AssertionResult drawsExactly(const std::optional<SignatureBitmap>& bitmap, const Pixels& expected)
{
    if (!bitmap)
        return ::testing::AssertionFailure() << "no picture";
    std::ostringstream diff;
    int wrong = 0;
    for (int y = 0; y < kSignHeight; ++y)
        for (int x = 0; x < kSignWidth; ++x) {
            const bool want = expected.count({x, y}) > 0;
            if (bitmap->black(x, y) != want && ++wrong <= 10)
                diff << " (" << x << "," << y << ")" << (want ? " white" : " black");
        }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ:" << diff.str();
}

// Draws `count` points of the blob of `points` (all of them by default).
std::optional<SignatureBitmap> draw(const std::vector<P>& points, std::optional<int> count = std::nullopt)
{
    const std::vector<char> blob = blobOf(points);
    return DisplaySignImage(QByteArrayView(blob.data(), qsizetype(blob.size())), count.value_or(int(points.size())));
}

struct DrawCase {
    const char* name;
    std::vector<P> points;
    Pixels expected;
};

class Drawing : public ::testing::TestWithParam<DrawCase> {};

TEST_P(Drawing, DrawsExactlyThesePixels) { EXPECT_TRUE(drawsExactly(draw(GetParam().points), GetParam().expected)); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Drawing,
    ::testing::Values(
        DrawCase{"ThreePointExampleIsOneLineAndNothingForTheThird",
                 {{10, 10, 0}, {20, 10, 3}, {30, 30, 0}},
                 hLine(10, 20, 10)},
        DrawCase{"StrokesSeparatedByAnEndAreNotJoined",
                 {{5, 5, 0}, {8, 5, 3}, {5, 20, 0}, {5, 23, 3}},
                 hLine(5, 8, 5) + vLine(5, 20, 23)},
        DrawCase{"LaterPointOnTheSameCellOverwritesTheEnd",
                 {{10, 10, 0}, {12, 10, 3}, {12, 14, 0}, {14, 14, 3}, {12, 10, 0}},
                 hLine(10, 12, 10) + vLine(12, 10, 14) + hLine(12, 14, 14)},
        DrawCase{"SinglePointStrokeDrawsNothing",
                 {{40, 40, 3}, {10, 10, 0}, {12, 12, 3}},
                 Pixels{{10, 10}, {11, 11}, {12, 12}}},
        DrawCase{"OnlySinglePointStrokes", {{40, 40, 3}, {60, 60, 3}}, Pixels{}},
        DrawCase{"LineLeavingTheRightEdgeIsClipped", {{140, 10, 0}, {150, 10, 3}}, hLine(140, 143, 10)},
        DrawCase{"LineLeavingTheBottomIsClipped", {{10, 120, 0}, {10, 200, 3}}, vLine(10, 120, 125)},
        DrawCase{"LineWhollyOutsideDrawsNothing", {{200, 10, 0}, {250, 10, 3}}, Pixels{}},
        DrawCase{"ContinuingCodesOneAndTwoJoin", {{3, 3, 1}, {6, 3, 2}, {6, 6, 3}}, hLine(3, 6, 3) + vLine(6, 3, 6)},
        // Code 12 would put 3 into the next cell's bit pair if it were stored
        // unmasked, ending the stroke at (21, 20); masked it is 0 and leaves
        // the neighbour alone.
        DrawCase{"CodeAboveThreeLeavesTheNeighbouringCellAlone",
                 {{21, 20, 0}, {21, 25, 3}, {20, 20, 12}, {20, 30, 3}},
                 vLine(21, 20, 25) + vLine(20, 20, 30)},
        DrawCase{"CodeSevenEndsAStrokeAsThree",
                 {{30, 30, 0}, {33, 30, 7}, {40, 40, 0}, {40, 42, 3}},
                 hLine(30, 33, 30) + vLine(40, 40, 42)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignatureDrawing, EmptyBlobGivesNoPicture) { EXPECT_FALSE(DisplaySignImage(QByteArrayView(), 5).has_value()); }

TEST(SignatureDrawing, ZeroOrNegativeCountGivesABlankPicture)
{
    const std::vector<P> points{{10, 10, 0}, {20, 10, 3}};
    for (int count : {0, -1, -32768}) {
        const auto bitmap = draw(points, count);
        ASSERT_TRUE(bitmap.has_value()) << count;
        EXPECT_EQ(bitmap->blackCount(), 0) << count;
    }
}

TEST(SignatureDrawing, ShortBlobDrawsTheWholePointsItHolds)
{
    // Three points promised, two and one byte held: the line of the two.
    std::vector<char> blob = blobOf({{10, 10, 0}, {20, 10, 0}});
    blob.push_back(char(30));
    EXPECT_TRUE(
        drawsExactly(DisplaySignImage(QByteArrayView(blob.data(), qsizetype(blob.size())), 3), hLine(10, 20, 10)));
    // A count far above what the blob holds reads nothing beyond it.
    EXPECT_TRUE(drawsExactly(draw({{10, 10, 0}, {20, 10, 0}}, 32767), hLine(10, 20, 10)));
}

TEST(SignatureDrawing, FewerPointsThanTheBlobHoldsDrawsOnlyThose)
{
    EXPECT_TRUE(drawsExactly(draw({{10, 10, 0}, {20, 10, 0}, {20, 30, 3}}, 2), hLine(10, 20, 10)));
}

TEST(SignatureDrawing, PointOutsideTheCanvasSharesTheCodeOfALaterRow)
{
    // (150, 0) and (6, 1) share a code cell. The end code of (150, 0) is
    // overwritten by the 0 of (6, 1), so the two strokes are joined: a line
    // runs from (150, 0) to (6, 1) across the top two rows.
    const auto bitmap = draw({{140, 0, 0}, {150, 0, 3}, {6, 1, 0}, {6, 4, 3}});
    ASSERT_TRUE(bitmap.has_value());
    for (int x = 6; x < kSignWidth; ++x)
        EXPECT_TRUE(bitmap->black(x, 0) || bitmap->black(x, 1)) << x;
    for (int y = 1; y <= 4; ++y)
        EXPECT_TRUE(bitmap->black(6, y)) << y;
    EXPECT_FALSE(bitmap->black(5, 1));
}

TEST(SignatureDrawing, LargestCoordinatesStayInsideTheCodeMap)
{
    const auto bitmap = draw({{255, 255, 3}, {255, 255, 0}, {143, 125, 0}, {143, 125, 3}});
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_TRUE(bitmap->black(143, 125)) << "the line from (255,255) enters at the corner";
}

struct BitsCase {
    const char* name;
    std::uint8_t byte;
    int pair;
    int code;
    std::uint8_t result;
};

class CodeMapBits : public ::testing::TestWithParam<BitsCase> {};

TEST_P(CodeMapBits, SetBitsChangesOnlyItsPair)
{
    const BitsCase& c = GetParam();
    EXPECT_EQ(SetBits(c.byte, c.pair, c.code), c.result);
    EXPECT_EQ(GetBits(SetBits(c.byte, c.pair, c.code), c.pair), c.code & 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, CodeMapBits,
                         ::testing::Values(BitsCase{"PairZero", 0x00, 0, 3, 0x03},
                                           BitsCase{"PairOne", 0x00, 1, 2, 0x08}, BitsCase{"PairTwo", 0x00, 2, 1, 0x10},
                                           BitsCase{"PairThree", 0x00, 3, 3, 0xC0},
                                           BitsCase{"ClearsItsPairOnly", 0xFF, 1, 0, 0xF3},
                                           BitsCase{"OverwritesAnEnd", 0x0C, 1, 1, 0x04},
                                           BitsCase{"CodeAboveThreeIsMasked", 0x00, 0, 7, 0x03},
                                           BitsCase{"HighCodeLeavesHigherPairs", 0x30, 1, 0xFF, 0x3C},
                                           BitsCase{"TopPairDropsNothingElse", 0x01, 3, 0x0E, 0x81}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodeMapBits, GetBitsReadsEachPair)
{
    EXPECT_EQ(GetBits(0b11'10'01'00, 0), 0);
    EXPECT_EQ(GetBits(0b11'10'01'00, 1), 1);
    EXPECT_EQ(GetBits(0b11'10'01'00, 2), 2);
    EXPECT_EQ(GetBits(0b11'10'01'00, 3), 3);
}

}  // namespace
}  // namespace davu
