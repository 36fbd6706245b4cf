#include "devices/camera/AviRecorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vespin {

namespace {

// The I/O context's calls, on the recorder's file descriptor.
int writeToFile(void* opaque, ffmpeg::WrittenBytes bytes, int size) {
    const int file = *static_cast<const int*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t written = ::write(file, bytes + done, static_cast<size_t>(size - done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written < 0 ? AVERROR(errno) : AVERROR(EIO);
        }
        done += static_cast<int>(written);
    }
    return size;
}

int64_t seekInFile(void* opaque, int64_t offset, int whence) {
    const int file = *static_cast<const int*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) {
        struct stat status {};
        return ::fstat(file, &status) == 0 ? static_cast<int64_t>(status.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : static_cast<int64_t>(position);
}

// A frame rate a player can live with: the stream's own when it gives a sane one,
// else 25.
AVRational frameRateOf(const AVStream& input) {
    for (const AVRational rate : {input.avg_frame_rate, input.r_frame_rate}) {
        if (rate.num > 0 && rate.den > 0) {
            const double fps = av_q2d(rate);
            if (fps >= 1.0 && fps <= 120.0) {
                return av_make_q(static_cast<int>(fps + 0.5), 1);
            }
        }
    }
    return av_make_q(25, 1);
}

}  // namespace

bool AviRecorder::open(const std::string& path, const AVStream& input) {
    close();
    AVFormatContext* raw = nullptr;
    if (avformat_alloc_output_context2(&raw, nullptr, "avi", path.c_str()) < 0 || raw == nullptr) {
        return false;
    }
    ffmpeg::OutputPtr output(raw);
    AVStream* stream = avformat_new_stream(output.get(), nullptr);
    if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, input.codecpar) < 0) {
        return false;
    }
    // The container picks its own tag for the codec.
    stream->codecpar->codec_tag = 0;
    const AVRational rate = frameRateOf(input);
    stream->time_base = av_inv_q(rate);
    stream->avg_frame_rate = rate;
    if (!buffer_) {
        buffer_.reset(static_cast<uint8_t*>(av_malloc(kWriteBytes)));
        if (!buffer_) {
            return false;
        }
    }
    file_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file_ < 0) {
        return false;
    }
    io_ = avio_alloc_context(buffer_.get(), kWriteBytes, 1, &file_, nullptr, &writeToFile,
                             &seekInFile);
    if (io_ == nullptr) {
        release();
        return false;
    }
    output->pb = io_;
    output->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The file is written as its buffer fills, never flushed a packet at a time: the
    // trailer's index is what makes the file whole either way.
    output->flush_packets = 0;
    if (avformat_write_header(output.get(), nullptr) < 0) {
        output.reset();
        release();
        return false;
    }
    timeBase_ = stream->time_base;
    packet_ = ffmpeg::makePacket();
    output_ = std::move(output);
    waitingForKeyframe_ = true;
    lastDts_ = -1;
    packets_ = 0;
    return true;
}

void AviRecorder::write(const AVPacket& packet, Clock::time_point arrival) {
    if (!output_) {
        return;
    }
    if (waitingForKeyframe_) {
        if ((packet.flags & AV_PKT_FLAG_KEY) == 0) {
            return;
        }
        waitingForKeyframe_ = false;
        start_ = arrival;
    }
    const double seconds = std::chrono::duration<double>(arrival - start_).count();
    int64_t dts = static_cast<int64_t>(seconds * timeBase_.den / timeBase_.num + 0.5);
    if (dts <= lastDts_) {
        dts = lastDts_ + 1;
    }
    lastDts_ = dts;
    // The packet's bytes, lent for the write: one stream has nothing to interleave,
    // so the muxer writes them before av_write_frame returns and keeps no reference.
    packet_->data = packet.data;
    packet_->size = packet.size;
    packet_->flags = packet.flags;
    packet_->stream_index = 0;
    packet_->pts = dts;
    packet_->dts = dts;
    packet_->duration = 1;
    packet_->pos = -1;
    const ffmpeg::Error written(av_write_frame(output_.get(), packet_.get()));
    packet_->data = nullptr;
    packet_->size = 0;
    if (written.failed()) {
        close();
        return;
    }
    ++packets_;
}

void AviRecorder::close() {
    if (!output_) {
        return;
    }
    // Even a file without a packet gets its index: it stays a valid file.
    av_write_trailer(output_.get());
    release();
}

void AviRecorder::release() {
    output_.reset();
    if (io_ != nullptr) {
        // Written out by the trailer; a buffer the context put in its place is its own.
        if (io_->buffer == buffer_.get()) {
            io_->buffer = nullptr;
        } else {
            (void)buffer_.release();  // freed by FFmpeg when it replaced it
            av_freep(&io_->buffer);
        }
        avio_context_free(&io_);
    }
    if (file_ >= 0) {
        ::close(file_);
        file_ = -1;
    }
    packet_.reset();
}

}  // namespace vespin
