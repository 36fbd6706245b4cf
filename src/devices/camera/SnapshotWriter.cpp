/*
 * Saves one camera picture as a JPEG file. writeJpegSnapshot converts a decoded frame at its own
 * size to full-range 4:2:0 with a bilinear scaler. It then runs the frame through the MJPEG
 * encoder with a fixed quantizer and writes the single packet out. writeMjpegSnapshot first asks
 * isWholeJpeg whether the packet's bytes already form a file of their own, and copies them
 * unchanged when they do; otherwise it decodes the packet and hands the frame to
 * writeJpegSnapshot. Every failure returns false, and the owning pointers release the FFmpeg
 * objects on each path.
 */
#include "devices/camera/SnapshotWriter.h"

#include <cstdio>
#include <memory>

#include "devices/camera/FfmpegPtr.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace vespin {

namespace {

// Deleter for the unique_ptr, so the file is closed on every early return of writeFile.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, file.get()) == size;
    // Success needs every byte written and the close to succeed; release() hands the file to this
    // explicit fclose, so the deleter does not close it a second time.
    return std::fclose(file.release()) == 0 && written;
}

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
    // Full-range 4:2:0 is the only pixel format this encoder is given here; the scaler below
    // converts whatever format the frame holds into it.
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->time_base = av_make_q(1, 25);
    // With QSCALE the encoder uses global_quality as a fixed quantizer (scale 3 in lambda units)
    // instead of aiming at a bitrate; the picture repeats the value in its own quality field.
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
    // Converts every row, from 0 to frame.height, from the frame's format at the same width and
    // height; nothing is resized.
    sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, picture->data,
              picture->linesize);

    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    // For this encoder one picture in gives one packet out, so a single send and a single receive
    // suffice, with no flush.
    if (avcodec_send_frame(encoder.get(), picture.get()) < 0 ||
        avcodec_receive_packet(encoder.get(), packet.get()) < 0) {
        return false;
    }
    return writeFile(path, packet->data, static_cast<size_t>(packet->size));
}

bool writeMjpegSnapshot(const AVPacket& packet, const std::string& path) {
    if (packet.data == nullptr || packet.size <= 0) {
        return false;
    }
    const size_t size = static_cast<size_t>(packet.size);
    // Bytes that already stand alone go to disk as they are, at the camera's own quality.
    if (isWholeJpeg(packet.data, size)) {
        return writeFile(path, packet.data, size);
    }
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (codec == nullptr) {
        return false;
    }
    ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder) {
        return false;
    }
    // A single decoding thread keeps frame threading from holding the picture back, so the first
    // receive can return it.
    decoder->thread_count = 1;
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0 ||
        avcodec_send_packet(decoder.get(), &packet) < 0 ||
        avcodec_receive_frame(decoder.get(), frame.get()) < 0) {
        return false;
    }
    return writeJpegSnapshot(*frame, path);
}

bool isWholeJpeg(const uint8_t* data, size_t size) {
    constexpr uint8_t kStartOfImage = 0xD8;
    constexpr uint8_t kStartOfScan = 0xDA;
    constexpr uint8_t kHuffmanTables = 0xC4;
    // Needs the start-of-image marker in the first two bytes and room for at least one more marker
    // with its length.
    if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != kStartOfImage) {
        return false;
    }
    bool huffmanTables = false;
    size_t at = 2;
    // Walks the segments. Each begins with 0xFF and a marker, and most carry a two-byte big-endian
    // length that counts itself but not the marker. Example: FF D8, FF C4 00 04 xx xx, FF DA: at
    // starts at 2, the Huffman segment of length 4 moves it to 8, and the scan marker there
    // returns true. Running out of bytes before the scan returns false.
    while (at + 4 <= size) {
        if (data[at] != 0xFF) {
            return false;
        }
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;  // a fill byte
            continue;
        }
        if (marker == kStartOfScan) {
            return huffmanTables;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // markers without a segment
            continue;
        }
        const size_t length = (size_t{data[at + 2]} << 8) | data[at + 3];
        // The segment must fit in the buffer: its length counts from at+2, so it may be at most
        // size-at-2. The loop condition keeps that subtraction from wrapping.
        if (length < 2 || length > size - at - 2) {
            return false;
        }
        huffmanTables = huffmanTables || marker == kHuffmanTables;
        at += 2 + length;
    }
    return false;
}

}  // namespace vespin
