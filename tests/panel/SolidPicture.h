#pragma once

#include <QColor>
#include <QImage>

#include "model/Picture.h"

namespace vespin::test {

// A loaded picture of one colour, as a decoded file gives it.
inline Picture solidPicture(const QColor& color, int width = 64, int height = 64) {
    Picture picture;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    picture.bitmap = image;
    picture.loaded = 1;
    picture.width = width;
    picture.height = height;
    return picture;
}

}  // namespace vespin::test
