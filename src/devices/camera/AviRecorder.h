#pragma once

// Records a camera stream into an AVI file by remuxing its packets, without
// decoding or encoding them. Used by one thread at a time (the camera thread).

#include <chrono>
#include <string>

#include "devices/camera/FfmpegPtr.h"

namespace vespin {

class AviRecorder {
public:
    using Clock = std::chrono::steady_clock;

    AviRecorder() = default;
    ~AviRecorder() { close(); }
    AviRecorder(const AviRecorder&) = delete;
    AviRecorder& operator=(const AviRecorder&) = delete;

    // Creates the file for the input's video stream and writes its header; false
    // (and nothing open) when the file or the header cannot be written. The first
    // packet written is the next keyframe.
    bool open(const std::string& path, const AVStream& input);
    // Writes one packet of the input stream; timestamps follow the wall clock (a
    // live camera's own are often missing or restart), in the stream's frame rate.
    // A write failure closes the file.
    void write(const AVPacket& packet, Clock::time_point arrival);
    // Writes the trailer (the index) and closes the file; nothing when not open.
    void close();

    bool isOpen() const { return output_ != nullptr; }
    int64_t packetsWritten() const { return packets_; }

    // The file is written in pieces of this size, through one buffer that the
    // recorder keeps from file to file: a fresh one would be paged in again for
    // every file.
    static constexpr int kWriteBytes = 256 * 1024;

private:
    // Frees the contexts and closes the file, writing nothing more.
    void release();

    int file_ = -1;
    ffmpeg::AvBytesPtr buffer_;  // kept from file to file
    AVIOContext* io_ = nullptr;  // writes buffer_ into file_; freed after output_
    ffmpeg::OutputPtr output_;
    ffmpeg::PacketPtr packet_;
    AVRational timeBase_{1, 25};
    bool waitingForKeyframe_ = true;
    Clock::time_point start_;
    int64_t lastDts_ = -1;
    int64_t packets_ = 0;
};

}  // namespace vespin
