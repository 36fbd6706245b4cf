#pragma once

#include "model/Rect.h"
#include "panel/CameraWindow.h"

namespace vespin {

// A camera window that only keeps its state, for tests of the code that hides,
// shows and moves camera windows.
class FakeCameraWindow : public CameraWindow {
public:
    bool isHidden() const override { return hidden; }
    void setHidden(bool value) override { hidden = value; }
    void hideWindow() override { visible = false; }
    void showWindow() override { visible = true; }
    void moveWindow(const Rect& value) override { rect = value; }
    void stopRecording() override {}
    void stopStream() override {}
    void closeStream() override {}
    bool isBusy() const override { return false; }
    void takeSnapshot() override {}

    bool hidden = false;
    bool visible = true;
    Rect rect;
};

}  // namespace vespin
