#pragma once

// Scales a decoded picture to a window's size as RGB32, one conversion a picture.
//
// swscale converts 4:2:0 to RGB with vectorised code only when the sizes are equal;
// a scaled conversion goes through its generic code, several times slower. A 4:2:0
// picture at least twice the window's size is therefore first halved (each plane's
// 2 x 2 blocks averaged) as many times as the halved picture still covers the
// window, then converted: at the window's size exactly, or scaled from the nearest
// size above it. Used by one thread at a time (the camera thread).

#include <QSize>

#include "devices/camera/FfmpegPtr.h"

class QImage;

namespace vespin {

class PictureScaler {
public:
    // Draws frame into picture, whose size is the window's; false when it cannot.
    bool scale(const AVFrame& frame, QImage& picture);

    // How many times a picture of the size and format is halved before it is
    // converted for the window: the most whose result still covers the window, while
    // each halving splits its planes evenly (4:2:0 only).
    static int halvings(QSize picture, int format, QSize window);

private:
    static constexpr int kMostHalvings = 3;
    ffmpeg::FramePtr halved_[kMostHalvings];
    ffmpeg::SwsPtr converter_;
};

}  // namespace vespin
