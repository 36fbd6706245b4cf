#pragma once

// The inside of one camera: a demux and decode thread on FFmpeg that connects to
// the camera, decodes its pictures, scales the newest one to the window's size,
// records the packets into a video file and writes snapshots.
//
// Threads: the control methods and drain() are called on the user-interface
// thread; run() is the body of the camera thread (one per camera). They meet only
// under mutex_ and through atomics. The camera thread tells the user-interface
// thread that something is waiting by posting one notice event to the receiver,
// after letting go of mutex_; at most one notice is pending at a time, and a
// picture that the user interface has not taken yet is replaced by the next one
// (never queued).
//
// The stream is shared (std::shared_ptr) by its window and its thread, so a thread
// that ends late never touches freed memory.

#include <QEvent>
#include <QImage>
#include <QSize>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "devices/camera/CameraAddress.h"

class QObject;
struct AVPacket;

namespace vespin {

// The camera control's event numbers, raised to the panel with its control id: the
// stream raises the first four, the camera's window the click.
enum class CameraEvent : int {
    PictureError = 1,
    ConnectionLost = 2,
    Busy = 3,
    Stopped = 4,
    Click = 20
};

// Times of the camera thread; tests shorten them.
struct CameraStreamTiming {
    std::chrono::milliseconds retryDelay{1000};   // between a failure and the next try
    std::chrono::milliseconds openLimit{10000};   // connecting and the first picture
    std::chrono::milliseconds stallLimit{10000};  // no packet for this long: lost
};

class CameraStream {
public:
    using Clock = std::chrono::steady_clock;

    using Timing = CameraStreamTiming;

    // The type of the notice event posted to the receiver.
    static QEvent::Type noticeEventType();
    // The receiver calls it first for every event it gets (declares the hand-over
    // of a notice made on the camera thread to ThreadSanitizer).
    static void received(QEvent* event);

    explicit CameraStream(Timing timing = {});
    ~CameraStream();
    CameraStream(const CameraStream&) = delete;
    CameraStream& operator=(const CameraStream&) = delete;

    // ---- User-interface thread ----

    // Where notices go; null detaches: once it returns no notice is posted to the
    // previous receiver any more.
    void setReceiver(QObject* receiver);

    void connectTo(const CameraAddress& address);  // connect (again) and show the picture
    void restart();                                // the picture again, same address
    void stopStreaming();                          // ends the stream; Stopped follows
    void stop();                                   // ends everything; Stopped follows
    void recordTo(const std::string& path);        // records from the next keyframe on
    void closeVideo();                             // closes the file being recorded
    void snapshotTo(const std::string& path);      // writes the newest picture as JPEG
    // The camera is going away: run() returns soon, as on a stop request (for a
    // thread whose stop token outlives the camera).
    void end();

    // The size pictures are scaled to; nothing is scaled while hidden or empty. An
    // MJPEG stream is decoded at the smallest size that still covers it.
    void setTargetSize(QSize size);
    void setShown(bool shown);

    struct Drained {
        std::optional<QImage> picture;    // the newest picture not taken yet
        std::vector<CameraEvent> events;  // in the order raised
    };
    // Takes what waits for the user interface and clears the pending notice.
    Drained drain();

    // ---- Any thread ----

    bool isRecording() const { return recording_.load(std::memory_order_acquire); }
    uint64_t picturesDecoded() const { return decoded_.load(std::memory_order_acquire); }
    uint64_t sessionsOpened() const { return opened_.load(std::memory_order_acquire); }
    int64_t packetsRecorded() const { return recordedPackets_.load(std::memory_order_acquire); }
    // The size of the last picture decoded (empty before the first).
    QSize decodedSize() const;

    // How many times an MJPEG stream of the given size is halved in its decoding
    // (0 full size, 1 half, 2 quarter, 3 eighth, at most maxReduction) for a window:
    // the most whose picture still covers the window; the most allowed when there is
    // no window to cover, none when the stream's size is unknown.
    static int decodeReduction(QSize stream, QSize window, int maxReduction);

    // ---- Camera thread ----

    // Runs until the stop is requested; ends within a few hundred milliseconds of it,
    // whatever the camera does, and closes a recording with its index.
    void run(std::stop_token stop);

private:
    struct Session;
    static int interruptCallback(void* opaque);

    void runSession(std::stop_token stop, uint64_t sessionId, const CameraAddress& address);
    // Applies the recording and snapshot requests (camera thread).
    void applyRequests(Session& session);
    // (Re)opens the session's decoder at the reduction; false when it cannot.
    static bool openDecoder(Session& session, int reduction);
    // Publishes the size of the picture just decoded when it changed.
    void noteDecodedSize(Session& session, QSize size);
    // Shows an MJPEG packet that is a whole JPEG through Qt's reader (libjpeg-turbo:
    // reduced decoding and the colour conversion in one pass); false to leave it
    // to FFmpeg (a grey picture, a stream without Huffman tables, an error).
    bool showJpeg(Session& session, const AVPacket& packet, QSize window);
    // Scales the newest picture to the size (none when empty) and hands it over.
    void deliverPicture(Session& session, QSize size);
    // A picture of the size that nobody but the session holds, to draw into; its
    // rows have room past their end.
    static QImage& freePicture(Session& session, QSize size);
    // A command of the user interface: applies change under mutex_, then wakes the
    // camera thread.
    template <typename Change>
    void command(Change&& change);
    // Applies change (returning whether something new waits for the user interface)
    // under mutex_, then posts the notice, unless one is pending, once mutex_ is
    // let go of. Camera thread, and setReceiver.
    template <typename Change>
    void handOver(Change&& change);
    void raise(CameraEvent event);
    void cancelSessionLocked();

    const Timing timing_;

    // Held while a notice is posted, so that setReceiver does not return during a
    // post to the receiver it replaces; taken before mutex_, never after it.
    std::mutex postMutex_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QObject* receiver_ = nullptr;              // guarded by mutex_, set under postMutex_ too
    bool noticePending_ = false;               // guarded by mutex_
    std::optional<QImage> picture_;            // guarded by mutex_
    std::vector<CameraEvent> events_;          // guarded by mutex_
    CameraAddress address_;                    // guarded by mutex_
    bool sessionWanted_ = false;               // guarded by mutex_
    bool stopReport_ = false;                  // guarded by mutex_: Stopped to raise
    Clock::time_point notBefore_{};            // guarded by mutex_
    std::optional<std::string> recordPath_;    // guarded by mutex_
    bool closeRecording_ = false;              // guarded by mutex_
    std::optional<std::string> snapshotPath_;  // guarded by mutex_
    QSize targetSize_;                         // guarded by mutex_
    bool shown_ = true;                        // guarded by mutex_
    bool ended_ = false;                       // guarded by mutex_
    QSize decodedSize_;                        // guarded by mutex_

    // Changes whenever the current session must end; read by FFmpeg's interrupt
    // callback on the camera thread.
    std::atomic<uint64_t> sessionId_{0};
    std::atomic<bool> recording_{false};
    std::atomic<uint64_t> decoded_{0};
    std::atomic<uint64_t> opened_{0};
    std::atomic<int64_t> recordedPackets_{0};
};

}  // namespace vespin
