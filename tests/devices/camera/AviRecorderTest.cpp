#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "devices/camera/AviRecorder.h"

namespace vespin {
namespace {

using Bytes = std::vector<uint8_t>;

// The stream of a camera: MJPEG, 640 x 480 at 15 pictures a second.
struct CameraInput {
    CameraInput() {
        stream = avformat_new_stream(context.get(), nullptr);
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = AV_CODEC_ID_MJPEG;
        stream->codecpar->width = 640;
        stream->codecpar->height = 480;
        stream->avg_frame_rate = av_make_q(15, 1);
    }
    ffmpeg::OutputPtr context{avformat_alloc_context()};
    AVStream* stream = nullptr;
};

// Packets of these sizes, each with bytes of its own.
std::vector<Bytes> packetsOfSizes(const std::vector<int>& sizes) {
    std::vector<Bytes> packets;
    for (size_t n = 0; n < sizes.size(); ++n) {
        Bytes bytes(static_cast<size_t>(sizes[n]));
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<uint8_t>(i * 7 + n * 31);
        }
        packets.push_back(std::move(bytes));
    }
    return packets;
}

void record(AviRecorder& recorder, const std::vector<Bytes>& packets) {
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    auto arrival = AviRecorder::Clock::now();
    for (const Bytes& bytes : packets) {
        packet->data = const_cast<uint8_t*>(bytes.data());
        packet->size = static_cast<int>(bytes.size());
        packet->flags = AV_PKT_FLAG_KEY;
        recorder.write(*packet, arrival);
        arrival += std::chrono::milliseconds(66);
    }
    packet->data = nullptr;
    packet->size = 0;
}

// The file's packets as a player reads them, and the count its header gives.
struct ReadBack {
    std::vector<Bytes> packets;
    int64_t framesInHeader = -1;
};

ReadBack readBack(const std::string& path) {
    ReadBack result;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        return result;
    }
    const ffmpeg::InputPtr input(raw);
    if (input->nb_streams != 1) {
        return result;
    }
    result.framesInHeader = input->streams[0]->nb_frames;
    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        result.packets.emplace_back(packet->data, packet->data + packet->size);
        av_packet_unref(packet.get());
    }
    return result;
}

// One recorder writes file after file, as the panel's restarts have it: each file is
// whole, with every packet as it came, whatever their sizes against the pieces the
// file is written in (odd sizes are padded, a packet may span several pieces).
TEST(AviRecorderTest, FilesOneAfterAnotherKeepEveryPacketAsItCame) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CameraInput input;
    constexpr int kPiece = AviRecorder::kWriteBytes;
    const std::vector<std::vector<Bytes>> files = {
        packetsOfSizes({17000, 1, 18001, kPiece, 3, kPiece * 2 + 5, 18000, 10}),
        packetsOfSizes({}),
        packetsOfSizes(std::vector<int>(40, 18000)),
    };
    AviRecorder recorder;
    for (size_t f = 0; f < files.size(); ++f) {
        const std::string path = dir.filePath(QStringLiteral("%1.Avi").arg(f)).toStdString();
        ASSERT_TRUE(recorder.open(path, *input.stream)) << path;
        record(recorder, files[f]);
        EXPECT_EQ(recorder.packetsWritten(), static_cast<int64_t>(files[f].size()));
        recorder.close();
        const ReadBack back = readBack(path);
        EXPECT_EQ(back.framesInHeader, static_cast<int64_t>(files[f].size())) << path;
        EXPECT_TRUE(back.packets == files[f]) << path << ": " << back.packets.size() << " of "
                                              << files[f].size() << " packets read back";
    }
}

// A file that cannot be written (a full disk) closes the recording.
TEST(AviRecorderTest, AFailedWriteClosesTheRecording) {
    const CameraInput input;
    AviRecorder recorder;
    ASSERT_TRUE(recorder.open("/dev/full", *input.stream));
    record(recorder, packetsOfSizes(std::vector<int>(40, 18000)));
    EXPECT_FALSE(recorder.isOpen());
    EXPECT_LT(recorder.packetsWritten(), 40);
}

}  // namespace
}  // namespace vespin
