#include "devices/camera/CameraStream.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstdlib>

#include "devices/camera/AviRecorder.h"
#include "devices/camera/FfmpegPtr.h"
#include "devices/camera/FfmpegSupport.h"
#include "devices/camera/PictureScaler.h"
#include "devices/camera/SnapshotWriter.h"

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace vespin {

// What one connection holds; lives on the camera thread's stack.
struct CameraStream::Session {
    CameraStream* stream = nullptr;
    std::stop_token stop;
    uint64_t id = 0;
    Clock::time_point deadline;

    ffmpeg::InputPtr input;
    const AVCodec* codec = nullptr;
    ffmpeg::CodecContextPtr decoder;
    // An MJPEG stream is decoded at a reduced size (FFmpeg's lowres) when the window
    // is smaller than its pictures: the decoder is opened again when that changes.
    bool mjpeg = false;
    int maxReduction = 0;  // 0: no reduced decoding (H.264, ...)
    int reduction = 0;     // the open decoder's
    QSize streamSize;      // the full size of the stream's pictures
    QSize decodedSize;     // of the last picture decoded, as published
    ffmpeg::FramePtr frame = ffmpeg::makeFrame();
    ffmpeg::FramePtr newest = ffmpeg::makeFrame();  // the newest decoded picture
    // MJPEG: the packet of the newest picture, the camera's own JPEG (snapshots).
    ffmpeg::PacketPtr jpeg = ffmpeg::makePacket();
    bool hasPicture = false;
    PictureScaler scaler;
    // An MJPEG picture decoded by Qt's reader at a reduced size that is not the
    // window's, and the scaler that takes it to the window's size.
    QImage reducedPicture;
    ffmpeg::SwsPtr rgbScaler;
    // The pictures scaled for the window, reused once nobody else holds them (one
    // shown, one waiting, one being drawn): no large allocation per picture.
    std::array<QImage, 3> pictures;
    int videoIndex = -1;
    AviRecorder recorder;
};

namespace {

// A notice: "something waits in the stream". The hand-over of the event object
// itself goes through Qt's queue, whose lock ThreadSanitizer does not see (the
// system Qt is not built with it), so it is declared to it here and in received().
class NoticeEvent : public QEvent {
public:
    NoticeEvent() : QEvent(CameraStream::noticeEventType()) {
#if defined(__SANITIZE_THREAD__)
        __tsan_release(this);
#endif
    }
};

}  // namespace

QEvent::Type CameraStream::noticeEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void CameraStream::received([[maybe_unused]] QEvent* event) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(event);
#endif
}

CameraStream::CameraStream(Timing timing) : timing_(timing) {
    initialiseFfmpeg();
    noticeEventType();
}

CameraStream::~CameraStream() = default;

template <typename Change>
void CameraStream::command(Change&& change) {
    {
        std::lock_guard lock(mutex_);
        change();
    }
    changed_.notify_all();
}

template <typename Change>
void CameraStream::handOver(Change&& change) {
    std::lock_guard post(postMutex_);
    QObject* receiver = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (!change() || noticePending_ || receiver_ == nullptr) {
            return;
        }
        noticePending_ = true;
        receiver = receiver_;
    }
    // Qt's post queue has its own lock: none of ours is held across it but
    // postMutex_, which keeps the receiver from going meanwhile.
    QCoreApplication::postEvent(receiver, new NoticeEvent());
}

// ---- User-interface thread ----

void CameraStream::setReceiver(QObject* receiver) {
    handOver([&] {
        receiver_ = receiver;
        // A notice posted to an earlier receiver is gone with it.
        noticePending_ = false;
        return picture_ || !events_.empty();
    });
}

void CameraStream::cancelSessionLocked() {
    sessionId_.fetch_add(1, std::memory_order_acq_rel);
}

void CameraStream::connectTo(const CameraAddress& address) {
    command([&] {
        address_ = address;
        sessionWanted_ = true;
        cancelSessionLocked();
    });
}

void CameraStream::restart() {
    command([&] {
        sessionWanted_ = true;
        cancelSessionLocked();
    });
}

void CameraStream::stopStreaming() {
    command([&] {
        sessionWanted_ = false;
        stopReport_ = true;
        cancelSessionLocked();
    });
}

void CameraStream::stop() {
    command([&] {
        sessionWanted_ = false;
        stopReport_ = true;
        recordPath_.reset();
        closeRecording_ = true;
        snapshotPath_.reset();
        cancelSessionLocked();
    });
}

void CameraStream::end() {
    command([&] {
        ended_ = true;
        sessionWanted_ = false;
        cancelSessionLocked();
    });
}

void CameraStream::recordTo(const std::string& path) {
    command([&] {
        recordPath_ = path;
        closeRecording_ = false;
    });
}

void CameraStream::closeVideo() {
    command([&] {
        recordPath_.reset();
        closeRecording_ = true;
    });
}

void CameraStream::snapshotTo(const std::string& path) {
    command([&] { snapshotPath_ = path; });
}

void CameraStream::setTargetSize(QSize size) {
    std::lock_guard lock(mutex_);
    targetSize_ = size;
}

void CameraStream::setShown(bool shown) {
    std::lock_guard lock(mutex_);
    shown_ = shown;
}

QSize CameraStream::decodedSize() const {
    std::lock_guard lock(mutex_);
    return decodedSize_;
}

int CameraStream::decodeReduction(QSize stream, QSize window, int maxReduction) {
    if (stream.width() <= 0 || stream.height() <= 0) {
        return 0;
    }
    if (window.isEmpty()) {
        return std::max(maxReduction, 0);
    }
    int reduction = 0;
    while (reduction < maxReduction) {
        // The decoder rounds a reduced size up.
        const int next = reduction + 1;
        const int width = (stream.width() + (1 << next) - 1) >> next;
        const int height = (stream.height() + (1 << next) - 1) >> next;
        if (width < window.width() || height < window.height()) {
            break;
        }
        reduction = next;
    }
    return reduction;
}

CameraStream::Drained CameraStream::drain() {
    std::lock_guard lock(mutex_);
    Drained drained;
    drained.picture = std::move(picture_);
    picture_.reset();
    drained.events.swap(events_);
    noticePending_ = false;
    return drained;
}

void CameraStream::raise(CameraEvent event) {
    handOver([&] {
        events_.push_back(event);
        return true;
    });
}

// ---- Camera thread ----

int CameraStream::interruptCallback(void* opaque) {
    const auto* session = static_cast<const Session*>(opaque);
    return session->stop.stop_requested() ||
           session->stream->sessionId_.load(std::memory_order_acquire) != session->id ||
           Clock::now() > session->deadline;
}

void CameraStream::run(std::stop_token stop) {
    // Taking the lock first: a waiter is either before its check or asleep.
    std::stop_callback wakeOnStop(stop, [this] {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    });
    const auto ended = [this] {
        std::lock_guard lock(mutex_);
        return ended_;
    };
    while (!stop.stop_requested() && !ended()) {
        uint64_t sessionId = 0;
        CameraAddress address;
        bool report = false;
        bool start = false;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this, &stop] {
                return stop.stop_requested() || ended_ || sessionWanted_ || stopReport_ ||
                       closeRecording_ || snapshotPath_;
            });
            if (stop.stop_requested() || ended_) {
                break;
            }
            // Requests that need a picture are dropped while there is no stream.
            closeRecording_ = false;
            snapshotPath_.reset();
            report = std::exchange(stopReport_, false);
            if (!report && sessionWanted_) {
                // After a failure the next try waits a little (a dead camera is not
                // hammered); any new command or the stop cuts the wait short.
                const uint64_t seen = sessionId_.load(std::memory_order_acquire);
                changed_.wait_until(lock, notBefore_, [this, seen, &stop] {
                    return stop.stop_requested() ||
                           sessionId_.load(std::memory_order_acquire) != seen;
                });
                if (stop.stop_requested() || !sessionWanted_ || stopReport_ ||
                    sessionId_.load(std::memory_order_acquire) != seen) {
                    continue;
                }
                sessionId = seen;
                address = address_;
                start = true;
            }
        }
        if (report) {
            raise(CameraEvent::Stopped);
            continue;
        }
        if (start) {
            runSession(stop, sessionId, address);
        }
    }
    // Whoever waits for the control to stop (the panel's stop sequence) learns it has.
    raise(CameraEvent::Stopped);
}

void CameraStream::runSession(std::stop_token stop, uint64_t sessionId,
                              const CameraAddress& address) {
    Session session;
    session.stream = this;
    session.stop = stop;
    session.id = sessionId;
    session.deadline = Clock::now() + timing_.openLimit;

    const auto cancelled = [&] {
        return stop.stop_requested() || sessionId_.load(std::memory_order_acquire) != sessionId;
    };
    // The session ends on its own: the panel decides whether to try again. Not when a
    // command ended it, the command says what comes next.
    const auto failed = [&](CameraEvent event) {
        handOver([&] {
            if (stop.stop_requested() || sessionId_.load(std::memory_order_acquire) != sessionId) {
                return false;
            }
            notBefore_ = Clock::now() + timing_.retryDelay;
            sessionWanted_ = false;
            events_.push_back(event);
            return true;
        });
    };

    raise(CameraEvent::Busy);
    if (address.isEmpty()) {
        failed(CameraEvent::PictureError);
        return;
    }

    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
        failed(CameraEvent::PictureError);
        return;
    }
    raw->interrupt_callback.callback = &CameraStream::interruptCallback;
    raw->interrupt_callback.opaque = &session;
    // Low latency: no buffering beyond what a picture needs.
    raw->flags |= AVFMT_FLAG_NOBUFFER;
    ffmpeg::Options options;
    options.set("probesize", "1000000");
    options.set("analyzeduration", "500000");
    options.set("fflags", "nobuffer");
    options.set("rw_timeout", "5000000");
    options.set("reconnect", "0");
    const std::string url = streamUrl(address).toStdString();
    const AVInputFormat* format = nullptr;
    if (isCgiCamera(address)) {
        format = av_find_input_format("mpjpeg");
    } else if (url.rfind("rtsp", 0) == 0) {
        options.set("rtsp_transport", "tcp");
    }
    // On failure avformat_open_input frees the context itself.
    if (ffmpeg::Error(avformat_open_input(&raw, url.c_str(), format, options.address())).failed()) {
        failed(CameraEvent::PictureError);
        return;
    }
    session.input.reset(raw);
    if (avformat_find_stream_info(session.input.get(), nullptr) < 0 && cancelled()) {
        return;
    }
    const AVCodec* codec = nullptr;
    session.videoIndex =
        av_find_best_stream(session.input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (session.videoIndex < 0 || codec == nullptr) {
        failed(CameraEvent::PictureError);
        return;
    }
    const AVCodecParameters& parameters = *session.input->streams[session.videoIndex]->codecpar;
    session.codec = codec;
    session.mjpeg = codec->id == AV_CODEC_ID_MJPEG;
    session.maxReduction = session.mjpeg ? std::clamp<int>(codec->max_lowres, 0, 3) : 0;
    session.streamSize = QSize(parameters.width, parameters.height);
    // The window's size as the user interface last published it; none while hidden.
    const auto windowSize = [this] {
        std::lock_guard lock(mutex_);
        return shown_ ? targetSize_ : QSize();
    };
    // The reduction the window asks for, falling back to a full decode.
    const auto decoderFor = [&](QSize window) {
        const int reduction = decodeReduction(session.streamSize, window, session.maxReduction);
        return (reduction == session.reduction && session.decoder) ||
               openDecoder(session, reduction) || openDecoder(session, 0);
    };
    if (!decoderFor(windowSize())) {
        failed(CameraEvent::PictureError);
        return;
    }
    opened_.fetch_add(1, std::memory_order_acq_rel);

    ffmpeg::PacketPtr packet = ffmpeg::makePacket();
    bool lost = false;
    bool broken = false;
    while (!cancelled()) {
        session.deadline = Clock::now() + timing_.stallLimit;
        const ffmpeg::Error read(av_read_frame(session.input.get(), packet.get()));
        if (read.failed()) {
            lost = true;
            break;
        }
        const Clock::time_point arrival = Clock::now();
        if (packet->stream_index != session.videoIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        applyRequests(session);
        if (session.recorder.isOpen()) {
            session.recorder.write(*packet, arrival);
            recordedPackets_.store(session.recorder.packetsWritten(), std::memory_order_release);
            if (!session.recorder.isOpen()) {
                recording_.store(false, std::memory_order_release);
            }
        }
        // One reading of the window a picture: the decode and the scaling agree.
        const QSize window = windowSize();
        if (session.maxReduction > 0 && !decoderFor(window)) {
            broken = true;
            break;
        }
        if (session.mjpeg && !window.isEmpty() && showJpeg(session, *packet, window)) {
            session.hasPicture = true;
            decoded_.fetch_add(1, std::memory_order_acq_rel);
            av_packet_unref(session.jpeg.get());
            av_packet_move_ref(session.jpeg.get(), packet.get());
        } else if (avcodec_send_packet(session.decoder.get(), packet.get()) >= 0) {
            bool decoded = false;
            while (avcodec_receive_frame(session.decoder.get(), session.frame.get()) >= 0) {
                av_frame_unref(session.newest.get());
                av_frame_move_ref(session.newest.get(), session.frame.get());
                session.hasPicture = true;
                decoded = true;
                decoded_.fetch_add(1, std::memory_order_acq_rel);
                // The decoder's coded size is the stream's full size, whatever
                // the reduction.
                if (session.decoder->coded_width > 0 && session.decoder->coded_height > 0) {
                    session.streamSize =
                        QSize(session.decoder->coded_width, session.decoder->coded_height);
                }
                noteDecodedSize(session, QSize(session.newest->width, session.newest->height));
                deliverPicture(session, window);
            }
            if (decoded && session.mjpeg) {
                // Kept as received (a reference, not a copy) for a snapshot.
                av_packet_unref(session.jpeg.get());
                av_packet_move_ref(session.jpeg.get(), packet.get());
            }
        }
        av_packet_unref(packet.get());
        // A snapshot asked for before the first picture is written with it.
        applyRequests(session);
    }
    session.recorder.close();
    recording_.store(false, std::memory_order_release);
    if (lost) {
        failed(CameraEvent::ConnectionLost);
    } else if (broken) {
        failed(CameraEvent::PictureError);
    }
}

bool CameraStream::openDecoder(Session& session, int reduction) {
    const AVStream& video = *session.input->streams[session.videoIndex];
    ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(session.codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), video.codecpar) < 0) {
        return false;
    }
    decoder->flags |= AV_CODEC_FLAG_LOW_DELAY;
    decoder->thread_count = 1;
    decoder->lowres = reduction;
    if (avcodec_open2(decoder.get(), session.codec, nullptr) < 0) {
        return false;
    }
    // The pictures decoded before keep their buffers (counted references).
    session.decoder = std::move(decoder);
    session.reduction = reduction;
    return true;
}

void CameraStream::noteDecodedSize(Session& session, QSize size) {
    if (size != session.decodedSize) {
        session.decodedSize = size;
        std::lock_guard lock(mutex_);
        decodedSize_ = size;
    }
}

void CameraStream::applyRequests(Session& session) {
    std::optional<std::string> record;
    std::optional<std::string> snapshot;
    bool close = false;
    {
        std::lock_guard lock(mutex_);
        close = std::exchange(closeRecording_, false);
        record = std::move(recordPath_);
        recordPath_.reset();
        if (session.hasPicture) {
            snapshot = std::move(snapshotPath_);
            snapshotPath_.reset();
        }
    }
    if (close || record) {
        session.recorder.close();
        recording_.store(false, std::memory_order_release);
    }
    if (record) {
        const bool opened =
            session.recorder.open(*record, *session.input->streams[session.videoIndex]);
        recordedPackets_.store(0, std::memory_order_release);
        recording_.store(opened, std::memory_order_release);
    }
    if (snapshot) {
        // An MJPEG camera's own picture, else the newest picture encoded.
        if (session.mjpeg && session.jpeg->size > 0) {
            writeMjpegSnapshot(*session.jpeg, *snapshot);
        } else {
            writeJpegSnapshot(*session.newest, *snapshot);
        }
    }
}

namespace {

// A picture whose rows have room beyond its width, the last row's too: FFmpeg's
// converters write whole blocks of pixels, up to 8 past the end of a row whose
// width they do not divide (swscale of FFmpeg 5.1, YUV 4:2:0 at the same size).
qsizetype paddedStride(int width) {
    constexpr qsizetype kSlackPixels = 16;
    return ((width + kSlackPixels) * 4 + 63) & ~qsizetype{63};
}

QImage paddedPicture(QSize size) {
    const qsizetype stride = paddedStride(size.width());
    void* pixels = std::malloc(static_cast<size_t>(stride * size.height()));
    if (pixels == nullptr) {
        return {};
    }
    return QImage(
        static_cast<uchar*>(pixels), size.width(), size.height(), stride, QImage::Format_RGB32,
        [](void* data) { std::free(data); }, pixels);
}

}  // namespace

QImage& CameraStream::freePicture(Session& session, QSize size) {
    QImage* slot = nullptr;
    for (QImage& candidate : session.pictures) {
        if (candidate.size() == size && candidate.format() == QImage::Format_RGB32 &&
            candidate.bytesPerLine() == paddedStride(size.width()) && candidate.isDetached()) {
            slot = &candidate;
            break;
        }
    }
    for (auto it = session.pictures.begin(); slot == nullptr && it != session.pictures.end();
         ++it) {
        if (it->isNull() || it->isDetached()) {
            *it = paddedPicture(size);
            slot = &*it;
        }
    }
    if (slot == nullptr) {
        // Every slot is still held (a window that keeps old pictures): the oldest
        // slot gets a new picture, the holders keep theirs.
        std::rotate(session.pictures.begin(), session.pictures.begin() + 1, session.pictures.end());
        session.pictures.back() = paddedPicture(size);
        slot = &session.pictures.back();
    }
    // The user interface let go of these pixels (its release of the picture, seen
    // as the count of one above) before they are written again. ThreadSanitizer
    // models no fence and GCC warns of it there; it sees neither Qt's count nor the
    // pixels, which only the uninstrumented libraries touch, so the fence stays in
    // every build.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtsan"
#endif
    std::atomic_thread_fence(std::memory_order_acquire);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    return *slot;
}

void CameraStream::deliverPicture(Session& session, QSize size) {
    if (size.isEmpty()) {
        return;
    }
    QImage& picture = freePicture(session, size);
    if (picture.isNull() || !session.scaler.scale(*session.newest, picture)) {
        return;
    }
    handOver([&] {
        picture_ = picture;  // shared: the slot is free again once the window lets go of it
        return true;
    });
}

bool CameraStream::showJpeg(Session& session, const AVPacket& packet, QSize window) {
    if (packet.size <= 0 || !isWholeJpeg(packet.data, static_cast<size_t>(packet.size))) {
        return false;
    }
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(packet.data), packet.size);
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return false;
    }
    QImageReader reader(&buffer, "jpeg");
    const QSize full = reader.size();
    // A grey or unreadable picture is left to FFmpeg.
    if (full.isEmpty() || reader.imageFormat() != QImage::Format_RGB32) {
        return false;
    }
    session.streamSize = full;
    constexpr int kMostReduction = 3;  // libjpeg's 1/8
    const int reduction = decodeReduction(full, window, kMostReduction);
    const QSize reduced((full.width() + (1 << reduction) - 1) >> reduction,
                        (full.height() + (1 << reduction) - 1) >> reduction);
    reader.setScaledSize(reduced);
    QImage* shown = nullptr;
    if (reduced == window) {
        // Decoded straight into the window's picture: one pass.
        QImage& picture = freePicture(session, window);
        if (picture.isNull() || !reader.read(&picture)) {
            return false;
        }
        shown = &picture;
    } else {
        QImage& source = session.reducedPicture;
        if (source.size() != reduced || source.format() != QImage::Format_RGB32 ||
            source.bytesPerLine() != paddedStride(reduced.width())) {
            source = paddedPicture(reduced);
        }
        if (source.isNull() || !reader.read(&source) || source.format() != QImage::Format_RGB32) {
            return false;
        }
        session.rgbScaler.reset(
            sws_getCachedContext(session.rgbScaler.release(), reduced.width(), reduced.height(),
                                 AV_PIX_FMT_RGB32, window.width(), window.height(),
                                 AV_PIX_FMT_RGB32, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
        QImage& picture = freePicture(session, window);
        if (!session.rgbScaler || picture.isNull()) {
            return false;
        }
        const uint8_t* from[4] = {source.constBits(), nullptr, nullptr, nullptr};
        const int fromStrides[4] = {static_cast<int>(source.bytesPerLine()), 0, 0, 0};
        uint8_t* to[4] = {picture.bits(), nullptr, nullptr, nullptr};
        const int toStrides[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
        sws_scale(session.rgbScaler.get(), from, fromStrides, 0, reduced.height(), to, toStrides);
        shown = &picture;
    }
    noteDecodedSize(session, reduced);
    handOver([&] {
        picture_ = *shown;  // shared: the slot is free again once the window lets go of it
        return true;
    });
    return true;
}

}  // namespace vespin
