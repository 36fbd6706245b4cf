#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "model/Rect.h"
#include "panel/contract/CameraWindow.h"

namespace vespin {

// A camera window that only keeps its state and what was asked of it, for the code
// that hides, shows, moves, zooms, commands, stops and destroys camera windows. With
// a log, it writes its stop sequence and its destruction there, prefixed with its
// name.
class FakeCameraWindow : public CameraWindow {
public:
    FakeCameraWindow() = default;
    FakeCameraWindow(std::vector<QString>* log, QString name) : log_(log), name_(std::move(name)) {}
    ~FakeCameraWindow() override { note(QStringLiteral("destroyed")); }

    bool isHidden() const override { return hidden; }
    void setHidden(bool value) override { hidden = value; }
    void hideWindow() override { visible = false; }
    void showWindow() override { visible = true; }
    void moveWindow(const Rect& value) override { rect = value; }
    void connectCamera(const QString& host, const int, const QString&, const QString&) override {
        connectedHost = host;
    }
    void stopRecording() override { note(QStringLiteral("stopRecording")); }
    void stopStream() override { note(QStringLiteral("stopStream")); }
    void closeStream() override { note(QStringLiteral("closeStream")); }
    bool isBusy() const override { return busy; }
    void recordTo(const QString& path) override { calls << QStringLiteral("record ") + path; }
    void closeVideo() override { calls << QStringLiteral("closeVideo"); }
    void snapshotTo(const QString& path) override { calls << QStringLiteral("snapshot ") + path; }
    void takeSnapshot() override { ++snapshots; }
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
    int snapshots = 0;
    QString connectedHost;
    QStringList calls;
    std::vector<int> panTiltCodes;

private:
    void note(const QString& what) {
        if (log_ != nullptr) {
            log_->push_back(name_ + QLatin1Char(' ') + what);
        }
    }

    std::vector<QString>* log_ = nullptr;
    QString name_;
};

}  // namespace vespin
