#include "devices/camera/SnapshotWriter.h"

#include <cstdio>
#include <memory>

#include "devices/camera/FfmpegPtr.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace vespin {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool writeJpegSnapshot(const AVFrame& frame, const std::string& path) {
    if (frame.width <= 0 || frame.height <= 0) {
        return false;
    }
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (codec == nullptr) {
        return false;
    }
    ffmpeg::CodecContextPtr encoder(avcodec_alloc_context3(codec));
    if (!encoder) {
        return false;
    }
    encoder->width = frame.width;
    encoder->height = frame.height;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->time_base = av_make_q(1, 25);
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * 3;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0) {
        return false;
    }

    ffmpeg::FramePtr picture = ffmpeg::makeFrame();
    picture->format = AV_PIX_FMT_YUVJ420P;
    picture->width = frame.width;
    picture->height = frame.height;
    picture->quality = encoder->global_quality;
    if (av_frame_get_buffer(picture.get(), 0) < 0) {
        return false;
    }
    ffmpeg::SwsPtr scaler(sws_getContext(
        frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width,
        frame.height, AV_PIX_FMT_YUVJ420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler) {
        return false;
    }
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, picture->data,
              picture->linesize);

    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    if (avcodec_send_frame(encoder.get(), picture.get()) < 0 ||
        avcodec_receive_packet(encoder.get(), packet.get()) < 0) {
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(packet->data, 1, static_cast<size_t>(packet->size),
                                     file.get()) == static_cast<size_t>(packet->size);
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace vespin
