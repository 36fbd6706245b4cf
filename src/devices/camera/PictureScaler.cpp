/*
 * Converts a decoded frame into a window-sized RGB32 QImage. For YUV 4:2:0 frames, halvings
 * decides how many times to average the frame down first. Each level's result goes into its own
 * reused frame in halved_, and each level feeds the next. A single cached swscale context then
 * converts the last level to the window's size. A PictureScaler keeps these buffers between calls,
 * so it serves one thread.
 */
#include "devices/camera/PictureScaler.h"

#include <QImage>

namespace vespin {

namespace {

bool isHalvable(int format) {
    return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

// Each pixel of to (width x height) is the rounded mean of a 2 x 2 block of from.
// Plain loops the compiler vectorises (this file is built with vectorisation on).
void halvePlane(const uint8_t* from, int fromStride, uint8_t* to, int toStride, int width,
                int height) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* top = from + static_cast<ptrdiff_t>(2 * y) * fromStride;
        const uint8_t* bottom = top + fromStride;
        uint8_t* row = to + static_cast<ptrdiff_t>(y) * toStride;
        for (int x = 0; x < width; ++x) {
            const int sum = top[2 * x] + top[2 * x + 1] + bottom[2 * x] + bottom[2 * x + 1];
            // Adding 2 before the shift rounds to nearest. For example, the values 1, 2, 2, 2 add
            // up to 7, and (7 + 2) >> 2 = 2, the rounded value of 1.75.
            row[x] = static_cast<uint8_t>((sum + 2) >> 2);
        }
    }
}

// A frame of the size and format, reusing the one given when it fits.
AVFrame* frameOf(ffmpeg::FramePtr& slot, int width, int height, int format) {
    // Each slot of halved_ serves one halving level. A stream of unchanged size therefore reuses
    // the same buffers and allocates nothing after its first picture.
    if (slot && slot->width == width && slot->height == height && slot->format == format) {
        return slot.get();
    }
    slot = ffmpeg::makeFrame();
    if (!slot) {
        return nullptr;
    }
    slot->width = width;
    slot->height = height;
    slot->format = format;
    // Any failure leaves the slot empty, so the next call allocates again instead of using a frame
    // without buffers.
    if (av_frame_get_buffer(slot.get(), 0) < 0) {
        slot.reset();
        return nullptr;
    }
    return slot.get();
}

}  // namespace

int PictureScaler::halvings(QSize picture, int format, QSize window) {
    if (!isHalvable(format) || window.isEmpty()) {
        return 0;
    }
    int count = 0;
    QSize size = picture;
    // A 4:2:0 picture halves evenly while its chroma planes do: sides multiple of 4.
    while (count < kMostHalvings && size.width() % 4 == 0 && size.height() % 4 == 0 &&
           size.width() / 2 >= window.width() && size.height() / 2 >= window.height()) {
        size /= 2;
        ++count;
    }
    return count;
}

bool PictureScaler::scale(const AVFrame& frame, QImage& picture) {
    const QSize window = picture.size();
    const int count = halvings(QSize(frame.width, frame.height), frame.format, window);
    const AVFrame* source = &frame;
    for (int i = 0; i < count; ++i) {
        const int width = source->width / 2;
        const int height = source->height / 2;
        AVFrame* halved = frameOf(halved_[i], width, height, source->format);
        // A reused frame may still share its buffer with an earlier user. Making it writable gives
        // it its own buffer before it is overwritten.
        if (halved == nullptr || av_frame_make_writable(halved) < 0) {
            return false;
        }
        halvePlane(source->data[0], source->linesize[0], halved->data[0], halved->linesize[0],
                   width, height);
        // Planes 1 and 2 are the chroma planes, at half the luma's sides. The halved chroma is
        // therefore width/2 by height/2, which the multiple-of-4 rule keeps whole.
        for (int plane = 1; plane <= 2; ++plane) {
            halvePlane(source->data[plane], source->linesize[plane], halved->data[plane],
                       halved->linesize[plane], width / 2, height / 2);
        }
        source = halved;
    }
    // Ownership of the old context passes to sws_getCachedContext. It hands back the same context
    // when the sizes and formats match, and a new one otherwise.
    converter_.reset(sws_getCachedContext(converter_.release(), source->width, source->height,
                                          static_cast<AVPixelFormat>(source->format),
                                          window.width(), window.height(), AV_PIX_FMT_RGB32,
                                          SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    if (!converter_) {
        return false;
    }
    // RGB32 is one packed plane written straight into the image's memory. The image's own bytes
    // per line is used as the stride because its rows may be padded.
    uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(converter_.get(), source->data, source->linesize, 0, source->height, planes, strides);
    return true;
}

}  // namespace vespin
