// The delivery signature: the stored point list of a signature redrawn as a
// one-bit picture of 144 x 126 pixels. Pure values: no window, no server; the
// invoice view and the headless picture both draw through DisplaySignImage.
//
// Blob format (SignBlob): three bytes a point, no header, no padding: x (column,
// 0 at the left), y (row, 0 at the top), and a code; 3 marks the last point of a
// stroke, 0 to 2 continue it. The drawing keeps one 2-bit code per canvas cell
// in a code map packed four to a byte, addressed by x + 144 * y alone, and joins
// consecutive points with lines unless the code that the map holds for the
// earlier point's cell (the last one written there) is 3.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <optional>

namespace davu {

inline constexpr int kSignWidth = 144;
inline constexpr int kSignHeight = 126;
inline constexpr int kSignCodeMapBytes = 10464;
inline constexpr int kSignEndOfStroke = 3;

// Stores `code` into bit pair `pair` (0 to 3: bits 0-1, 2-3, 4-5, 6-7) of `byte`
// and returns the new byte. Only the code's low two bits are stored: a code
// above 3 never spills into the other pairs (the cells of neighbouring
// positions), so code 7 stores 3 and code 4 stores 0.
std::uint8_t SetBits(std::uint8_t byte, int pair, int code);
// The code in bit pair `pair` of `byte` (0 to 3).
int GetBits(std::uint8_t byte, int pair);

// A 144 x 126 picture, one bit a pixel; true is black (ink), false white.
class SignatureBitmap {
public:
    SignatureBitmap() { bits_.fill(0); }
    bool black(int x, int y) const;
    // Sets the pixel black; positions outside the canvas are clipped.
    void plot(int x, int y);
    int blackCount() const;
    bool operator==(const SignatureBitmap& other) const = default;

private:
    std::array<std::uint8_t, (kSignWidth * kSignHeight + 7) / 8> bits_;
};

// Draws `count` points of `blob`. An empty blob draws nothing (nullopt: the
// picture stays empty); a count of zero or less gives a blank white picture. A
// blob shorter than 3 x count contributes the whole points it holds and
// nothing is read past its end. Lines include both end pixels; parts outside
// the canvas are clipped. A stroke of a single point draws nothing.
std::optional<SignatureBitmap> DisplaySignImage(QByteArrayView blob, int count);

}  // namespace davu
