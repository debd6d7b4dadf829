/*
 * Turns a name into signature strokes in the three-byte point encoding, taking every shape choice
 * from the caller's DemoRandom, so the same generator state and name give the same blob.
 * drawDemoSignature plans the words, dots and underline, and writeLetter samples each letter as a
 * slanted trochoid into a StrokeWriter. The writer buffers one stroke, checks its points against
 * pixels that earlier strokes already coded, and on end() writes them with their codes. Points
 * added after the last end() never reach result().
 */
#include "server/db/demosignature.h"

#include "server/db/demorandom.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace davu::server {

namespace {

constexpr int kWidth = 144;
constexpr int kHeight = 126;

// Collects points and keeps the per-pixel code that a reader would see.
class StrokeWriter {
public:
    void add(double fx, double fy)
    {
        // Rounding and then clamping keeps an off-grid sample on the border instead of dropping
        // it: fx = 150.4 gives x = 143.
        const int x = std::clamp(int(std::lround(fx)), 0, kWidth - 1);
        const int y = std::clamp(int(std::lround(fy)), 0, kHeight - 1);
        if (!stroke_.empty() && stroke_.back().x == x && stroke_.back().y == y)
            return;
        // code_ holds only strokes that have already ended, so this test sees earlier strokes and
        // never the one being built.
        if (code_[index(x, y)] == kEnd)
            return;  // would turn an earlier stroke's end into a joint
        stroke_.push_back({x, y});
    }

    // Ends the stroke: its last point gets the end code on a pixel no earlier
    // point used, nudged to a neighbour when needed.
    void end(DemoRandom& random)
    {
        // A single surviving point leaves no trace, for example a dot whose second point was
        // filtered out.
        if (stroke_.size() < 2) {
            stroke_.clear();
            return;
        }
        Point last = stroke_.back();
        stroke_.pop_back();
        // The neighbours are tried straight ones first, then diagonals, and the first free pixel
        // outside this stroke wins. If none qualifies, the end code goes on the original pixel.
        if (code_[index(last.x, last.y)] != kFree || usedBy(last)) {
            static constexpr std::array<std::array<int, 2>, 8> kNear{
                {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}}};
            for (const auto& d : kNear) {
                const Point p{last.x + d[0], last.y + d[1]};
                if (p.x >= 0 && p.x < kWidth && p.y >= 0 && p.y < kHeight && code_[index(p.x, p.y)] == kFree
                    && !usedBy(p)) {
                    last = p;
                    break;
                }
            }
        }
        for (const Point& p : stroke_) {
            // This is one draw per continuing point, so every extra point shifts all later draws
            // from the shared DemoRandom.
            const auto code = static_cast<char>(random.between(0, 2));
            put(p, code);
        }
        put(last, kEnd);
        stroke_.clear();
    }

    DemoSignature result() const { return {blob_, int(blob_.size() / 3)}; }

private:
    struct Point {
        int x;
        int y;
    };
    static constexpr char kFree = -1;
    static constexpr char kEnd = 3;
    static int index(int x, int y) { return x + kWidth * y; }
    bool usedBy(const Point& p) const
    {
        for (const Point& q : stroke_)
            if (q.x == p.x && q.y == p.y)
                return true;
        return false;
    }
    void put(const Point& p, char code)
    {
        blob_.append(char(p.x)).append(char(p.y)).append(code);
        code_[index(p.x, p.y)] = code;
    }

    std::vector<Point> stroke_;
    // Holds the last code written to each pixel, or kFree where nothing was written. Later strokes
    // overwrite continuing codes, so only the end code is guarded.
    std::array<char, kWidth* kHeight> code_ = [] {
        std::array<char, kWidth * kHeight> a{};
        a.fill(kFree);
        return a;
    }();
    QByteArray blob_;
};

// One joined letter: a trochoid arc whose top loops back when `loop` exceeds
// the advance, slanted to the right, hanging below the line for descenders.
double writeLetter(StrokeWriter& out, DemoRandom& random, double x, double base, double height, bool descender,
                   double slant)
{
    const double width = random.uniform(6.0, 11.0);
    // advance · 2π equals width, so one full turn moves exactly one letter width; width 8 gives
    // advance ≈ 1.27.
    const double advance = width / (2 * std::numbers::pi);
    // The curve runs backwards where advance + loop·cos t < 0, near t = π, which happens only if
    // loop > advance. For example, height 10 and factor 0.25 give loop 2.5, which makes a closed
    // loop.
    const double loop = std::max(advance * 0.5, height * random.uniform(0.18, 0.34));
    const double wobble = random.uniform(-0.6, 0.6);
    // Samples t = 0, 0.3, …, 6.0, which is twenty-one points ending just short of 2π; the next
    // letter starts at x + width.
    for (double t = 0; t <= 2 * std::numbers::pi + 1e-9; t += 0.3) {
        const double lift = (1 - std::cos(t)) / 2;
        const double y = descender ? base + height * 0.8 * lift : base - height * lift;
        // slant · (base − y) shifts raised points to the right and a descender's lowered points to
        // the left.
        const double px = x + advance * t + loop * std::sin(t) + slant * (base - y) + wobble * std::sin(3 * t);
        out.add(px, y);
    }
    return x + width;
}

}  // namespace

DemoSignature drawDemoSignature(DemoRandom& random, const QString& name)
{
    StrokeWriter out;
    const double slant = random.uniform(0.15, 0.45);
    double base = random.uniform(68, 84);
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    double x = random.uniform(6, 16);
    // Spaces count toward the length: a 20-character name gives 118 / 160 ≈ 0.74, and fourteen or
    // fewer characters give 1.
    const double scale = std::min(1.0, 118.0 / std::max<qsizetype>(8, name.size() * 8));
    for (const QString& word : words) {
        // The capital: a tall loop started from the baseline.
        x = writeLetter(out, random, x, base, random.uniform(22, 36) * scale, false, slant);
        const int letters = std::min<int>(int(word.size()) - 1, 7);
        for (int i = 0; i < letters; ++i) {
            const bool tall = random.chance(0.15);
            const bool descender = !tall && random.chance(0.12);
            const double h = (tall ? random.uniform(16, 26) : random.uniform(7, 13)) * scale;
            x = writeLetter(out, random, x, base + random.uniform(-1.0, 1.0), h, descender, slant);
            if (x > 134)
                break;
        }
        out.end(random);
        if (random.chance(0.25)) {  // the dot of an i
            const double dx = x - random.uniform(6, 14);
            const double dy = base - random.uniform(16, 22);
            out.add(dx, dy);
            out.add(dx + 1.2, dy - 0.6);
            out.end(random);
        }
        x += random.uniform(5, 10);
        base += random.uniform(-3, 3);
        if (x > 128)
            break;
    }
    if (random.chance(0.4)) {  // an underline flourish, right to left
        const double y = base + random.uniform(8, 14);
        const double from = std::min(x, 136.0);
        const double to = random.uniform(8, 24);
        // If from is already left of to, no point is added and end() drops the empty stroke.
        for (double px = from; px >= to; px -= 3.0)
            out.add(px, y + 3 * std::sin((px - to) / 18.0));
        out.end(random);
    }
    return out.result();
}

}  // namespace davu::server
