#pragma once

#include <QString>
#include <vector>

#include "model/Rect.h"
#include "panel/contract/CameraWindow.h"

namespace vespin {

// A camera window that only keeps its state, for the code that hides, shows, moves,
// stops and destroys camera windows. With a log, it writes its stop sequence and
// its destruction there, prefixed with its name.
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
    void stopRecording() override { note(QStringLiteral("stopRecording")); }
    void stopStream() override { note(QStringLiteral("stopStream")); }
    void closeStream() override { note(QStringLiteral("closeStream")); }
    bool isBusy() const override { return false; }
    void takeSnapshot() override { ++snapshots; }

    bool hidden = false;
    bool visible = true;
    Rect rect;
    int snapshots = 0;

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
