#include "devices/camera/AviRecorder.h"

namespace vespin {

namespace {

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
    if (avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        return false;
    }
    // The file is written as its buffer fills, never flushed a packet at a time: the
    // trailer's index is what makes the file whole either way.
    output->flush_packets = 0;
    if (avformat_write_header(output.get(), nullptr) < 0) {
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
    output_.reset();
    packet_.reset();
}

}  // namespace vespin
