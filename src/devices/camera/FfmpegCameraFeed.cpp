/*
 * Adapts a CameraStream to the CameraFeed interface so CameraWidget can be given a feed that is
 * not backed by a stream. Each override forwards to the stream it owns, built with the given
 * timing. The notice type and received are forwarded to CameraStream's static members, not to this
 * instance. makeFfmpegCameraFeed returns the adapter as a shared_ptr, so the widget and its
 * picture thread can both hold it.
 */
#include "devices/camera/FfmpegCameraFeed.h"

namespace vespin {

namespace {

class StreamFeed final : public CameraFeed {
public:
    explicit StreamFeed(CameraStreamTiming timing) : stream_(timing) {}

    // The notice event type comes from CameraStream's static member, so every feed of this kind
    // reports the same type.
    QEvent::Type noticeEventType() const override { return CameraStream::noticeEventType(); }
    void received(QEvent* event) override { CameraStream::received(event); }
    void setReceiver(QObject* receiver) override { stream_.setReceiver(receiver); }
    void connectTo(const CameraAddress& address) override { stream_.connectTo(address); }
    void restart() override { stream_.restart(); }
    void stopStreaming() override { stream_.stopStreaming(); }
    void stop() override { stream_.stop(); }
    void recordTo(const std::string& path) override { stream_.recordTo(path); }
    void closeVideo() override { stream_.closeVideo(); }
    void snapshotTo(const std::string& path) override { stream_.snapshotTo(path); }
    void end() override { stream_.end(); }
    void setTargetSize(QSize size) override { stream_.setTargetSize(size); }
    void setShown(bool shown) override { stream_.setShown(shown); }
    Drained drain() override { return stream_.drain(); }

    bool isRecording() const override { return stream_.isRecording(); }
    uint64_t picturesDecoded() const override { return stream_.picturesDecoded(); }
    uint64_t sessionsOpened() const override { return stream_.sessionsOpened(); }
    int64_t packetsRecorded() const override { return stream_.packetsRecorded(); }
    QSize decodedSize() const override { return stream_.decodedSize(); }

    // The body of the picture thread. It blocks in the stream's run until the token asks for a
    // stop.
    void run(std::stop_token stop) override { stream_.run(std::move(stop)); }

private:
    CameraStream stream_;
};

}  // namespace

// A new stream per call; no state is shared between feeds.
std::shared_ptr<CameraFeed> makeFfmpegCameraFeed(CameraStreamTiming timing) {
    return std::make_shared<StreamFeed>(timing);
}

}  // namespace vespin
