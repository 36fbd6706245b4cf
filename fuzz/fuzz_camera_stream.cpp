// A camera stream's opening and first pictures on arbitrary bytes, read through a
// custom AVIO read callback: the demuxers the cameras use (multipart JPEG for CGI
// cameras, bare MJPEG, H.264 as RTSP carries it), the decoder opened as the camera
// component opens it, and each picture scaled to the widget's RGB32 as it is shown.
// The first byte picks the demuxer. Bounded: at most 32 packets a run.

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "devices/camera/FfmpegPtr.h"

namespace {

struct Input {
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
};

int readInput(void* opaque, uint8_t* buffer, int wanted) {
    auto* input = static_cast<Input*>(opaque);
    const size_t n = std::min(size_t(wanted), input->size - input->offset);
    if (n == 0) {
        return AVERROR_EOF;
    }
    std::memcpy(buffer, input->data + input->offset, n);
    input->offset += n;
    return int(n);
}

struct AvioDeleter {
    void operator()(AVIOContext* context) const {
        if (context != nullptr) {
            av_freep(&context->buffer);
        }
        avio_context_free(&context);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vespin;
    if (size < 1) {
        return 0;
    }
    static const char* const kDemuxers[] = {"mpjpeg", "mjpeg", "h264"};
    const AVInputFormat* format = av_find_input_format(kDemuxers[data[0] % 3]);
    if (format == nullptr) {
        std::abort();  // the camera component needs all three
    }
    Input input{data + 1, size - 1};
    constexpr int kBufferBytes = 4096;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBufferBytes));
    std::unique_ptr<AVIOContext, AvioDeleter> io(
        avio_alloc_context(buffer, kBufferBytes, 0, &input, &readInput, nullptr, nullptr));
    if (!io) {
        av_free(buffer);
        return 0;
    }
    AVFormatContext* raw = avformat_alloc_context();
    raw->pb = io.get();
    raw->flags |= AVFMT_FLAG_NOBUFFER | AVFMT_FLAG_CUSTOM_IO;
    ffmpeg::Options options;
    options.set("probesize", "1000000");
    options.set("analyzeduration", "500000");
    options.set("fflags", "nobuffer");
    if (avformat_open_input(&raw, nullptr, format, options.address()) < 0) {
        return 0;  // the context is freed by the failed call
    }
    ffmpeg::InputPtr context(raw);
    if (avformat_find_stream_info(context.get(), nullptr) < 0) {
        return 0;
    }
    const AVCodec* codec = nullptr;
    const int videoIndex =
        av_find_best_stream(context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (videoIndex < 0 || codec == nullptr) {
        return 0;
    }
    ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder ||
        avcodec_parameters_to_context(decoder.get(), context->streams[videoIndex]->codecpar) < 0) {
        return 0;
    }
    decoder->flags |= AV_CODEC_FLAG_LOW_DELAY;
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        return 0;
    }
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    ffmpeg::SwsPtr scaler;
    const QSize shown(64, 48);
    for (int packets = 0; packets < 32 && av_read_frame(context.get(), packet.get()) >= 0;
         ++packets) {
        if (packet->stream_index == videoIndex &&
            avcodec_send_packet(decoder.get(), packet.get()) >= 0) {
            while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
                scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                                  static_cast<AVPixelFormat>(frame->format),
                                                  shown.width(), shown.height(), AV_PIX_FMT_RGB32,
                                                  SWS_BILINEAR, nullptr, nullptr, nullptr));
                if (scaler) {
                    QImage picture(shown, QImage::Format_RGB32);
                    uint8_t* planes[4] = {picture.bits(), nullptr, nullptr, nullptr};
                    int strides[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
                    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes,
                              strides);
                }
                av_frame_unref(frame.get());
            }
        }
        av_packet_unref(packet.get());
    }
    return 0;
}
