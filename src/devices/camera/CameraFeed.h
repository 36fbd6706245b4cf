#pragma once

// The picture side of one camera as its window sees it: connect, stop, record,
// snapshot, the size pictures are scaled to, and what waits for the window. The
// camera module implements it on FFmpeg (CameraStream); the panel reaches it only
// through this interface, so the panel itself never maps FFmpeg.
//
// Threads: as CameraStream's. The control methods, drain(), noticeEventType() and
// received() are for the user-interface thread; run() is the body of the camera
// thread; the counters may be read from any thread. A feed is shared
// (std::shared_ptr) by its window and its thread.

#include <QEvent>
#include <QSize>
#include <cstdint>
#include <stop_token>
#include <string>

#include "devices/camera/CameraAddress.h"
#include "devices/camera/CameraStream.h"

class QObject;

namespace vespin {

class CameraFeed {
public:
    using Drained = CameraStream::Drained;

    virtual ~CameraFeed() = default;

    // ---- User-interface thread ----
    // The type of the notice event posted to the receiver; received() is called
    // first for every event the receiver gets.
    virtual QEvent::Type noticeEventType() const = 0;
    virtual void received(QEvent* event) = 0;
    virtual void setReceiver(QObject* receiver) = 0;
    virtual void connectTo(const CameraAddress& address) = 0;
    virtual void restart() = 0;
    virtual void stopStreaming() = 0;
    virtual void stop() = 0;
    virtual void recordTo(const std::string& path) = 0;
    virtual void closeVideo() = 0;
    virtual void snapshotTo(const std::string& path) = 0;
    virtual void end() = 0;
    virtual void setTargetSize(QSize size) = 0;
    virtual void setShown(bool shown) = 0;
    virtual Drained drain() = 0;

    // ---- Any thread ----
    virtual bool isRecording() const = 0;
    virtual uint64_t picturesDecoded() const = 0;
    virtual uint64_t sessionsOpened() const = 0;
    virtual int64_t packetsRecorded() const = 0;
    // The size the last picture was decoded at (reduced for a small window).
    virtual QSize decodedSize() const = 0;

    // ---- Camera thread ----
    virtual void run(std::stop_token stop) = 0;
};

}  // namespace vespin
