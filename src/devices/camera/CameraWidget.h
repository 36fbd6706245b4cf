#pragma once

// One camera on the panel: a child widget of the view over its object's rect that
// shows the live picture, and the camera control behind it (connect, stop, restart,
// record, snapshot, pan-tilt). It raises the control's events (CameraEvent) with its
// control id first, on the user-interface thread, through controlEvent.
//
// Threads: every method is for the user-interface thread. The picture comes from
// the camera's own thread (CameraStream) and the pan-tilt requests go out on a
// small command thread (PanTiltSender); both are run by the starter the widget is
// given (the panel's worker owner, through CameraWorkers), which hands back their
// handles. endThreads
// asks both to end; the destructor joins them (bounded wait, none once endThreads
// was called: its caller waited already).

#include <QDateTime>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "devices/camera/CameraAddress.h"
#include "devices/camera/CameraFeed.h"
#include "devices/camera/CameraStream.h"
#include "panel/contract/CameraWindow.h"

namespace vespin {

class CameraThreadHandle;
class PanTiltSender;
class PlanObject;

class CameraWidget : public QWidget, public CameraWindow {
    Q_OBJECT

public:
    // Pan-tilt codes of the camera's command page.
    enum PanTiltCode : int { Up = 0, Stop = 1, Down = 2, Right = 4, Left = 6 };

    // What a recording or snapshot needs to know of the panel.
    struct Conditions {
        QString recordingFolder;
        bool viewNotReady = false;
        bool viewBusy = false;
    };
    using ConditionsSource = std::function<Conditions()>;
    // Starts a thread body for the camera (name, body) and returns its handle.
    using ThreadBody = std::function<void(std::stop_token)>;
    using ThreadStarter =
        std::function<std::unique_ptr<CameraThreadHandle>(const QString& name, ThreadBody body)>;

    // The picture comes from feed; the overload with timing takes a feed of the
    // process's camera module (one that never connects when it is unavailable).
    CameraWidget(QWidget* view, PlanObject& owner, int controlId, const QString& name,
                 ConditionsSource conditions, std::shared_ptr<CameraFeed> feed,
                 const ThreadStarter& starter);
    CameraWidget(QWidget* view, PlanObject& owner, int controlId, const QString& name,
                 ConditionsSource conditions, CameraStream::Timing timing,
                 const ThreadStarter& starter);
    ~CameraWidget() override;

    PlanObject& owner() const { return owner_; }
    int controlId() const { return controlId_; }
    const CameraAddress& address() const { return address_; }
    const QString& recordingFile() const { return recordingFile_; }
    const QString& snapshotFile() const { return snapshotFile_; }
    const QDateTime& lastStart() const { return lastStart_; }
    bool isControlBusy() const { return controlBusy_; }
    void setControlBusy(bool busy) { controlBusy_ = busy; }
    const QImage& picture() const { return picture_; }
    const CameraFeed& stream() const { return *stream_; }
    const PanTiltSender& panTiltSender() const { return *panTilt_; }

    // ---- The control's methods ----
    void connectCamera(const QString& host, int port, const QString& user,
                       const QString& password) override;  // 103
    void stopControl();                                    // 104
    void restartPicture();                                 // 107
    void stopStreaming();                                  // 108
    void closeVideo() override;                            // 112
    void sendPanTilt(int code);                            // 114
    void snapshotTo(const QString& path) override;         // 133
    void recordTo(const QString& path) override;           // 134

    // ---- Recording and snapshots of the panel ----
    // Closes the current video, then starts the next one when the folder is set,
    // the owner records continuously and the view is neither loading nor stopping.
    void restartRecording(const Conditions& conditions, const QDateTime& now);
    void takeSnapshot(const Conditions& conditions, const QDateTime& now);

    // ---- CameraWindow ----
    bool isHidden() const override { return hiddenFlag_; }
    void setHidden(bool hidden) override { hiddenFlag_ = hidden; }
    void hideWindow() override;
    void showWindow() override;
    void moveWindow(const Rect& rect) override;
    void stopRecording() override;
    void stopStream() override { stopStreaming(); }
    void closeStream() override { stopControl(); }
    bool isBusy() const override { return controlBusy_; }
    void endThreads() override;
    bool threadsEnded() const override;
    void takeSnapshot() override;
    void panTilt(GestureKind gesture) override;
    bool isMoving() const override { return moving_; }
    bool isZoomed() const override { return zoomed_; }
    Rect savedRect() const override { return savedRect_; }
    void setZoomed(bool zoomed, const Rect& savedRect) override {
        zoomed_ = zoomed;
        savedRect_ = savedRect;
    }

signals:
    void controlEvent(int controlId, int event, int argument);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void takeNotice();

    PlanObject& owner_;
    const int controlId_;
    ConditionsSource conditions_;
    std::shared_ptr<CameraFeed> stream_;
    std::shared_ptr<PanTiltSender> panTilt_;
    std::vector<std::unique_ptr<CameraThreadHandle>> threads_;  // picture, then pan-tilt
    bool threadsEnding_ = false;

    CameraAddress address_;
    QString recordingFile_;
    QString snapshotFile_;
    QDateTime lastStart_;
    bool moving_ = false;
    bool hiddenFlag_ = false;
    bool controlBusy_ = false;
    bool zoomed_ = false;
    Rect savedRect_;
    QImage picture_;
};

}  // namespace vespin
