#pragma once

// RAII owners of the FFmpeg objects the camera component uses, and the few calls
// whose form depends on the FFmpeg version. Every FFmpeg object of the component
// lives in one of these; nothing of FFmpeg leaks out of src/devices/camera.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

namespace vespin::ffmpeg {

struct InputDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;

// An output context together with the file it writes; the file is closed first,
// unless the context writes through an I/O context of its owner's.
struct OutputDeleter {
    void operator()(AVFormatContext* context) const {
        if (context->pb != nullptr && (context->oformat->flags & AVFMT_NOFILE) == 0 &&
            (context->flags & AVFMT_FLAG_CUSTOM_IO) == 0) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputDeleter>;

// Memory of FFmpeg's allocator.
struct AvFreeDeleter {
    void operator()(uint8_t* bytes) const { av_free(bytes); }
};
using AvBytesPtr = std::unique_ptr<uint8_t, AvFreeDeleter>;

// The bytes an I/O context's write call is handed: const from libavformat 61 on.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const uint8_t*;
#else
using WrittenBytes = uint8_t*;
#endif

struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

struct SwsDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

struct DictionaryDeleter {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

// An options dictionary handed to an open call: whatever the call leaves in it is
// freed with the owner.
class Options {
public:
    Options() = default;
    ~Options() { av_dict_free(&dictionary_); }
    Options(const Options&) = delete;
    Options& operator=(const Options&) = delete;

    void set(const char* key, const char* value) { av_dict_set(&dictionary_, key, value, 0); }
    AVDictionary** address() { return &dictionary_; }

private:
    AVDictionary* dictionary_ = nullptr;
};

inline FramePtr makeFrame() {
    return FramePtr(av_frame_alloc());
}
inline PacketPtr makePacket() {
    return PacketPtr(av_packet_alloc());
}

// The result of an FFmpeg call.
class Error {
public:
    Error() = default;
    explicit Error(int code) : code_(code) {}
    bool failed() const { return code_ < 0; }
    int code() const { return code_; }
    bool again() const { return code_ == AVERROR(EAGAIN); }
    bool endOfFile() const { return code_ == AVERROR_EOF; }
    bool exit() const { return code_ == AVERROR_EXIT; }
    std::string text() const {
        char buffer[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code_, buffer, sizeof buffer);
        return buffer;
    }

private:
    int code_ = 0;
};

}  // namespace vespin::ffmpeg
