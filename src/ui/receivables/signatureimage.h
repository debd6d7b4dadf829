// The signature bitmap as a Qt image: 144 x 126, one bit a pixel, white
// background, black ink. For the invoice view's picture and the headless PNG.
#pragma once

#include "corp/signature.h"

#include <QImage>

namespace davu::ui {

QImage signatureImage(const SignatureBitmap& bitmap);

}  // namespace davu::ui
