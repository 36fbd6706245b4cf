#pragma once

// Smooth scaling of a decoded picture: shrinking, each pixel of the result is the
// mean of the part of the picture it covers (an area average); enlarging, it is
// interpolated linearly between the source pixels around its centre.
//
// Qt's smooth scaling costs some 25 instructions a source pixel when it shrinks a
// picture. 32-bit pictures are scaled here instead, in two passes of fixed-point
// weights (one a direction), whose loops the compiler vectorises, in less than half
// the instructions; each direction is averaged or interpolated on its own, so a
// picture may be enlarged one way and shrunk the other. The weights are exact to
// 2^-16 of a pixel, so the result stays within rounding of the true average or
// interpolation (Qt's strays further: by up to about a level shrinking, and up to
// three or four enlarging, mostly low). Pixels stay 32-bit (RGB32 or premultiplied
// ARGB32: the averages of premultiplied pixels are the right ones). Other formats
// go to Qt's smooth scaling. Safe to call from any thread.

#include <QImage>
#include <QSize>

namespace vespin {

// The picture at size (a null image when size is empty or memory runs out).
QImage scaleSmoothly(const QImage& picture, QSize size);

}  // namespace vespin
