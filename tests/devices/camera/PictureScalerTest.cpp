#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <cstdlib>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "devices/camera/FfmpegPtr.h"
#include "devices/camera/PictureScaler.h"

using namespace vespin;

namespace {

// A 4:2:0 picture with smooth gradients and a few sharp edges in every plane, as a
// camera's would have.
ffmpeg::FramePtr testFrame(int width, int height, AVPixelFormat format = AV_PIX_FMT_YUV420P) {
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    frame->width = width;
    frame->height = height;
    frame->format = format;
    EXPECT_GE(av_frame_get_buffer(frame.get(), 0), 0);
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane == 0 ? width : (width + 1) / 2;
        const int h = plane == 0 ? height : (height + 1) / 2;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int value = plane == 0 ? 16 + 200 * x / w : 128 + (plane == 1 ? 90 : -90) * y / h;
                if ((x / 24 + y / 24) % 5 == 0) {
                    value = plane == 0 ? 235 : 255 - value;  // blocks of another colour
                }
                frame->data[plane][y * frame->linesize[plane] + x] = static_cast<uint8_t>(value);
            }
        }
    }
    return frame;
}

// The picture a careful conversion gives: swscale's bicubic with full chroma.
QImage reference(const AVFrame& frame, QSize window) {
    QImage picture(window, QImage::Format_RGB32);
    SwsContext* context =
        sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                       window.width(), window.height(), AV_PIX_FMT_RGB32,
                       SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP,
                       nullptr, nullptr, nullptr);
    uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(context, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(context);
    return picture;
}

}  // namespace

TEST(PictureScalerTest, HalvingsAreTheMostWhoseResultStillCoversTheWindow) {
    const struct {
        QSize picture;
        AVPixelFormat format;
        QSize window;
        int expected;
    } cases[] = {
        {{640, 480}, AV_PIX_FMT_YUV420P, {640, 480}, 0},   // the window's size
        {{640, 480}, AV_PIX_FMT_YUV420P, {320, 240}, 1},   // exactly half
        {{640, 480}, AV_PIX_FMT_YUVJ420P, {320, 240}, 1},  // full range too
        {{640, 480}, AV_PIX_FMT_YUV420P, {321, 240}, 0},   // one pixel more than half
        {{640, 480}, AV_PIX_FMT_YUV420P, {320, 241}, 0},
        {{640, 480}, AV_PIX_FMT_YUV420P, {300, 200}, 1},  // then scaled from 320x240
        {{640, 480}, AV_PIX_FMT_YUV420P, {160, 120}, 2},
        {{640, 480}, AV_PIX_FMT_YUV420P, {40, 30}, 3},  // never more than three
        {{1280, 720}, AV_PIX_FMT_YUV420P, {320, 180}, 2},
        {{1920, 1080}, AV_PIX_FMT_YUV420P, {480, 270}, 2},
        {{1920, 1080}, AV_PIX_FMT_YUV420P, {240, 135}, 2},  // 480x270: chroma of 135 rows
        {{642, 480}, AV_PIX_FMT_YUV420P, {320, 240}, 0},    // chroma would not split evenly
        {{640, 482}, AV_PIX_FMT_YUV420P, {320, 240}, 0},
        {{640, 480}, AV_PIX_FMT_YUV422P, {320, 240}, 0},  // 4:2:0 only
        {{640, 480}, AV_PIX_FMT_NV12, {320, 240}, 0},
        {{640, 480}, AV_PIX_FMT_YUV420P, {0, 0}, 0},  // no window
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureScaler::halvings(c.picture, c.format, c.window), c.expected)
            << c.picture.width() << "x" << c.picture.height() << " "
            << av_get_pix_fmt_name(c.format) << " in " << c.window.width() << "x"
            << c.window.height();
    }
}

TEST(PictureScalerTest, EveryPathGivesThePictureACarefulConversionGives) {
    const struct {
        QSize picture;
        QSize window;
    } cases[] = {
        {{640, 480}, {320, 240}},  // halved, converted at the same size
        {{640, 480}, {160, 120}},  // halved twice
        {{640, 480}, {250, 190}},  // halved, then scaled
        {{640, 480}, {640, 480}},  // converted only
        {{640, 480}, {480, 360}},  // scaled only
        {{642, 482}, {321, 241}},  // not halvable: scaled only
    };
    PictureScaler scaler;  // one scaler through all the sizes, as a camera's
    for (const auto& c : cases) {
        const ffmpeg::FramePtr frame = testFrame(c.picture.width(), c.picture.height());
        QImage picture(c.window, QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        ASSERT_TRUE(scaler.scale(*frame, picture));
        const QImage expected = reference(*frame, c.window);
        double total = 0;
        int unwritten = 0;
        for (int y = 0; y < c.window.height(); ++y) {
            for (int x = 0; x < c.window.width(); ++x) {
                const QRgb a = picture.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                unwritten += a == QColor(Qt::magenta).rgb() ? 1 : 0;
                for (const int shift : {0, 8, 16}) {
                    total += std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
                }
            }
        }
        const double mean = total / (3.0 * c.window.width() * c.window.height());
        // The edges of the blocks differ with the filter; the picture as a whole may not.
        EXPECT_LT(mean, 4.0) << c.picture.width() << "x" << c.picture.height() << " in "
                             << c.window.width() << "x" << c.window.height();
        EXPECT_EQ(unwritten, 0) << c.picture.width() << "x" << c.picture.height() << " in "
                                << c.window.width() << "x" << c.window.height();
    }
}
