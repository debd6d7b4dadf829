#include "corp/signature.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace davu {

std::uint8_t SetBits(std::uint8_t byte, int pair, int code)
{
    const int shift = 2 * (pair & 3);
    const unsigned cleared = byte & ~(3u << shift);
    return std::uint8_t(cleared | ((unsigned(code) & 3u) << shift));
}

int GetBits(std::uint8_t byte, int pair) { return (byte >> (2 * (pair & 3))) & 3; }

bool SignatureBitmap::black(int x, int y) const
{
    if (x < 0 || x >= kSignWidth || y < 0 || y >= kSignHeight)
        return false;
    const int i = x + kSignWidth * y;
    return (bits_[std::size_t(i / 8)] >> (i % 8)) & 1;
}

void SignatureBitmap::plot(int x, int y)
{
    if (x < 0 || x >= kSignWidth || y < 0 || y >= kSignHeight)
        return;
    const int i = x + kSignWidth * y;
    bits_[std::size_t(i / 8)] |= std::uint8_t(1u << (i % 8));
}

int SignatureBitmap::blackCount() const
{
    int n = 0;
    for (std::uint8_t b : bits_)
        n += std::popcount(b);
    return n;
}

namespace {

// Bresenham's line, both end pixels included; the bitmap clips what falls
// outside the canvas. Coordinates are bytes, so a line is at most 256 steps.
void drawLine(SignatureBitmap& bitmap, int x0, int y0, int x1, int y1)
{
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        bitmap.plot(x0, y0);
        if (x0 == x1 && y0 == y1)
            return;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

struct Point {
    int x, y, code;
};

Point pointAt(QByteArrayView blob, int i)
{
    const auto* p = reinterpret_cast<const unsigned char*>(blob.data()) + 3 * std::size_t(i);
    return {p[0], p[1], p[2]};
}

int cellOf(int x, int y) { return x + kSignWidth * y; }

}  // namespace

std::optional<SignatureBitmap> DisplaySignImage(QByteArrayView blob, int count)
{
    if (blob.isEmpty())
        return std::nullopt;
    SignatureBitmap bitmap;
    // Only the whole points the blob holds are read.
    const int points = std::clamp<qsizetype>(count, 0, blob.size() / 3);

    // First pass: the code map, where a later point on a cell overwrites the
    // code of an earlier one. The largest cell, 255 + 144 * 255, lies inside it.
    std::array<std::uint8_t, kSignCodeMapBytes> codes{};
    for (int i = 0; i < points; ++i) {
        const Point p = pointAt(blob, i);
        const int cell = cellOf(p.x, p.y);
        auto& byte = codes[std::size_t(cell / 4)];
        byte = SetBits(byte, cell % 4, p.code);
    }

    // Second pass: join each point to the previous one unless the map ends the
    // stroke at the previous point's cell.
    std::optional<Point> previous;
    for (int i = 0; i < points; ++i) {
        const Point p = pointAt(blob, i);
        if (previous)
            drawLine(bitmap, previous->x, previous->y, p.x, p.y);
        const int cell = cellOf(p.x, p.y);
        if (GetBits(codes[std::size_t(cell / 4)], cell % 4) == kSignEndOfStroke)
            previous.reset();
        else
            previous = p;
    }
    return bitmap;
}

}  // namespace davu
