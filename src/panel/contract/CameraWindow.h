#pragma once

#include <QString>

#include "model/ObjectNature.h"
#include "model/Rect.h"

namespace vespin {

class PlanObject;

// A live camera picture: a child window of the view placed on its object's rect.
// The camera component implements it; the view owns the windows (through
// CameraWindowSet, keyed by object). User-interface thread only. The operations
// with a body do nothing by default (a window with no camera component behind it).
class CameraWindow {
public:
    virtual ~CameraWindow() = default;

    // The hidden flag: set by navigation when it hides the window, cleared when it
    // shows it. A hidden camera takes no pad presses and the view paints over its
    // rect.
    virtual bool isHidden() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual void hideWindow() = 0;
    virtual void showWindow() = 0;
    // Moves the window onto the rectangle without repainting it at once.
    virtual void moveWindow(const Rect& rect) = 0;

    // Connects to the camera and shows its live picture; the address is kept for
    // the reconnections.
    virtual void connectCamera(const QString& /*host*/, int /*port*/, const QString& /*user*/,
                               const QString& /*password*/) {}

    // The stop sequence before the window is destroyed: stop recording, stop the
    // stream, close the connection; busy stays true while the component still works.
    // None of them waits: the cameras stop in parallel.
    virtual void stopRecording() = 0;
    virtual void stopStream() = 0;
    virtual void closeStream() = 0;
    virtual bool isBusy() const = 0;
    // Last of the stop sequence: the window's threads are told to end (no wait);
    // threadsEnded says once they all have. A window destroyed after that does not
    // wait for them again.
    virtual void endThreads() {}
    virtual bool threadsEnded() const { return true; }

    // Records the stream into a video file at the path (until closeVideo), or writes
    // the newest picture to the path; the component reports no result.
    virtual void recordTo(const QString& /*path*/) {}
    virtual void closeVideo() {}
    virtual void snapshotTo(const QString& /*path*/) {}

    // View message 1329.
    virtual void takeSnapshot() = 0;

    // Pan-tilt: while a move is in progress any gesture stops it; otherwise a swipe
    // starts a move in its direction (a press does nothing here).
    virtual void panTilt(GestureKind /*gesture*/) {}
    virtual bool isMoving() const { return false; }

    // The picture shown enlarged by a press: the object's normal rect is kept here.
    virtual bool isZoomed() const { return false; }
    virtual Rect savedRect() const { return {}; }
    virtual void setZoomed(bool /*zoomed*/, const Rect& /*savedRect*/) {}
};

// A camera window with the object it shows.
struct CameraBinding {
    PlanObject* object = nullptr;
    CameraWindow* window = nullptr;
};

}  // namespace vespin
