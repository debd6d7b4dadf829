/*
 * Renders a signature bitmap into a one-bit image of kSignWidth by kSignHeight, with palette index
 * 0 white and 1 black, setting each pixel from bitmap.black.
 */
#include "ui/receivables/signatureimage.h"

namespace davu::ui {

QImage signatureImage(const SignatureBitmap& bitmap)
{
    QImage image(kSignWidth, kSignHeight, QImage::Format_Mono);
    image.setColorCount(2);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < kSignHeight; ++y)
        for (int x = 0; x < kSignWidth; ++x)
            image.setPixel(x, y, bitmap.black(x, y) ? 1 : 0);
    return image;
}

}  // namespace davu::ui
