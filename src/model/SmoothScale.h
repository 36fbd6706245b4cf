#pragma once

// Smooth scaling of a decoded picture: each pixel of the result is the mean of the
// part of the picture it covers (an area average).
//
// Qt's smooth scaling costs some 25 instructions a source pixel when it shrinks a
// picture. A picture shrunk in both directions is averaged here instead, in two
// passes of fixed-point weights (rows then columns), whose loops the compiler
// vectorises, in less than half the instructions; the weights are exact to 2^-16
// of a pixel, so the result stays within rounding of the true area average (Qt's
// strays a little further, by up to about a level). Pixels stay 32-bit
// (RGB32 or premultiplied ARGB32: the averages of premultiplied pixels are the
// right ones). Other formats, and pictures made larger in either direction, go to
// Qt's smooth scaling. Safe to call from any thread.

#include <QImage>
#include <QSize>

namespace vespin {

// The picture at size (a null image when size is empty or memory runs out).
QImage scaleSmoothly(const QImage& picture, QSize size);

}  // namespace vespin
