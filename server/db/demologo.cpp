/*
 * Draws the demo distributor's invoice logo into a 480 by 150 white image and saves it as a JPEG.
 * writeDemoLogo paints three rounded blocks as an emblem. It then draws two words through
 * drawWord, which fills one square for each '#' of the 5 by 7 patterns in glyphs(), and underlines
 * them. The painter is closed before the image is written.
 */
#include "server/db/demologo.h"

#include "core/errors.h"

#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <array>
#include <map>

namespace davu::server {

namespace {

// Five-by-seven block letters for the letters the logo needs.
const std::map<QChar, std::array<const char*, 7>>& glyphs()
{
    // Each string is one row, with '#' filled and '.' blank. Only these ten letters can be drawn.
    static const std::map<QChar, std::array<const char*, 7>> kGlyphs{
        {u'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {u'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {u'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {u'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {u'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
        {u'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {u'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {u'N', {"#...#", "##..#", "##..#", "#.#.#", "#..##", "#..##", "#...#"}},
        {u'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {u'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    };
    return kGlyphs;
}

// Draws the word with its top-left at x,y, each glyph cell being cell pixels square. A character
// missing from the map leaves a blank of the same width.
void drawWord(QPainter& p, const QString& word, int x, int y, int cell, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const QChar c : word) {
        const auto it = glyphs().find(c);
        if (it != glyphs().end()) {
            // Each square is half a pixel larger than its cell, so filled neighbours overlap and
            // join without seams under antialiasing.
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (it->second[row][col] == '#')
                        p.drawRect(QRectF(x + col * cell, y + row * cell, cell + 0.5, cell + 0.5));
        }
        // The advance is five columns plus one blank column. At cell 6, BLUESTONE runs from x 140
        // to 458, inside the 480-pixel width.
        x += 6 * cell;
    }
}

}  // namespace

void writeDemoLogo(const QString& path)
{
    QImage image(480, 150, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in this block so that it is finished before the image is written.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Emblem: three stacked stones.
        const std::array<QColor, 3> stones{QColor(0x1f, 0x4e, 0x8c), QColor(0x3a, 0x78, 0xc2),
                                           QColor(0x8f, 0xb8, 0xe8)};
        p.setPen(QPen(QColor(0x12, 0x2c, 0x50), 2));
        for (int i = 0; i < 3; ++i) {
            p.setBrush(stones[size_t(i)]);
            // Each stone sits 30 pixels higher, 10 further right and 22 narrower than the one
            // below it: widths 96, 74 and 52.
            p.drawRoundedRect(QRectF(18 + i * 10, 98 - i * 30, 96 - i * 22, 34), 14, 14);
        }
        drawWord(p, QStringLiteral("BLUESTONE"), 140, 34, 6, QColor(0x1f, 0x4e, 0x8c));
        drawWord(p, QStringLiteral("SUPPLY"), 142, 88, 4, QColor(0x55, 0x5f, 0x6b));
        p.setPen(QPen(QColor(0x3a, 0x78, 0xc2), 3));
        p.drawLine(QPointF(142, 124), QPointF(462, 124));
    }
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    // The error names the path and the writer's own message.
    if (!writer.write(image))
        throw Error(QStringLiteral("writing the invoice logo %1 failed: %2").arg(path, writer.errorString()));
}

}  // namespace davu::server
