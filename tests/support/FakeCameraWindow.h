#pragma once

#include <QStringList>
#include <vector>

#include "model/Rect.h"
#include "panel/CameraWindow.h"

namespace vespin {

// A camera window that only keeps its state and what was asked of it, for tests of
// the code that hides, shows, moves, zooms and commands camera windows.
class FakeCameraWindow : public CameraWindow {
public:
    bool isHidden() const override { return hidden; }
    void setHidden(bool value) override { hidden = value; }
    void hideWindow() override { visible = false; }
    void showWindow() override { visible = true; }
    void moveWindow(const Rect& value) override { rect = value; }
    void connectCamera(const QString& host, const int, const QString&, const QString&) override {
        connectedHost = host;
    }
    void stopRecording() override { calls << QStringLiteral("stopRecording"); }
    void stopStream() override { calls << QStringLiteral("stopStream"); }
    void closeStream() override { calls << QStringLiteral("closeStream"); }
    bool isBusy() const override { return busy; }
    void recordTo(const QString& path) override { calls << QStringLiteral("record ") + path; }
    void closeVideo() override { calls << QStringLiteral("closeVideo"); }
    void snapshotTo(const QString& path) override { calls << QStringLiteral("snapshot ") + path; }
    void takeSnapshot() override { calls << QStringLiteral("takeSnapshot"); }
    void panTilt(GestureKind gesture) override {
        if (moving) {
            panTiltCodes.push_back(1);
            moving = false;
            return;
        }
        switch (gesture) {
            case GestureKind::SwipeUp:
                panTiltCodes.push_back(0);
                break;
            case GestureKind::SwipeDown:
                panTiltCodes.push_back(2);
                break;
            case GestureKind::SwipeRight:
                panTiltCodes.push_back(4);
                break;
            case GestureKind::SwipeLeft:
                panTiltCodes.push_back(6);
                break;
            case GestureKind::Press:
                return;
        }
        moving = true;
    }
    bool isMoving() const override { return moving; }
    bool isZoomed() const override { return zoomed; }
    Rect savedRect() const override { return saved; }
    void setZoomed(bool value, const Rect& savedValue) override {
        zoomed = value;
        saved = savedValue;
    }

    bool hidden = false;
    bool visible = true;
    bool busy = false;
    bool moving = false;
    bool zoomed = false;
    Rect rect;
    Rect saved;
    QString connectedHost;
    QStringList calls;
    std::vector<int> panTiltCodes;
};

}  // namespace vespin
