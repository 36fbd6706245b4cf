#pragma once

#include "model/Rect.h"

namespace vespin {

class PlanObject;

// A live camera picture: a child window of the view placed on its object's rect.
// The camera component implements it; the view owns the windows (through
// CameraWindowSet, keyed by object). User-interface thread only.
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

    // The stop sequence before the window is destroyed: stop recording, stop the
    // stream, close the connection; busy stays true while the component still works.
    virtual void stopRecording() = 0;
    virtual void stopStream() = 0;
    virtual void closeStream() = 0;
    virtual bool isBusy() const = 0;

    // View message 1329.
    virtual void takeSnapshot() = 0;
};

// A camera window with the object it shows.
struct CameraBinding {
    PlanObject* object = nullptr;
    CameraWindow* window = nullptr;
};

}  // namespace vespin
