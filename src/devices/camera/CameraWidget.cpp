/*
 * Shows one camera's picture in a child widget and forwards the camera control's calls to its
 * CameraFeed and PanTiltSender. The constructor starts two threads through the given starter: the
 * feed's run first, then the sender's run. Their handles go into threads_, and the destructor
 * stops and joins them. The feed posts notice events to this widget. event and takeNotice drain
 * them on the user-interface thread, keep the newest picture for paintEvent, and re-emit each
 * camera event as controlEvent with the control id. Recording and snapshot file names are built
 * from the time and the owner's label.
 */
#include "devices/camera/CameraWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <chrono>

#include "devices/camera/CameraFeed.h"
#include "devices/camera/CameraFileNames.h"
#include "devices/camera/CameraModuleLoader.h"
#include "devices/camera/CameraWorkers.h"
#include "devices/camera/PanTiltSender.h"
#include "model/PlanObject.h"

namespace vespin {

namespace {

// How long the destructor waits for the camera's threads once told to end.
constexpr std::chrono::milliseconds kEndWait{500};
// Zero serves both as the bound when the owner already waited and as the floor for a bound that
// has run out.
constexpr std::chrono::milliseconds kNoWait{0};

}  // namespace

// Delegates to the feed constructor with a feed opened from the process's camera module loader.
CameraWidget::CameraWidget(QWidget* view, PlanObject& owner, int controlId, const QString& name,
                           ConditionsSource conditions, CameraStream::Timing timing,
                           const ThreadStarter& starter)
    : CameraWidget(view, owner, controlId, name, std::move(conditions),
                   openCameraFeed(CameraModuleLoader::instance(), timing), starter) {}

CameraWidget::CameraWidget(QWidget* view, PlanObject& owner, int controlId, const QString& name,
                           ConditionsSource conditions, std::shared_ptr<CameraFeed> feed,
                           const ThreadStarter& starter)
    : QWidget(view),
      owner_(owner),
      controlId_(controlId),
      conditions_(std::move(conditions)),
      stream_(std::move(feed)),
      panTilt_(std::make_shared<PanTiltSender>()) {
    setObjectName(name);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Set before any thread starts, so the first notice already has a receiver.
    stream_->setReceiver(this);
    setGeometry(owner.rect.toQRect());
    stream_->setTargetSize(size());

    // Each lambda holds a shared_ptr copy, so the feed or sender outlives this widget if its
    // thread is left running after the wait.
    ThreadBody streamBody = [stream = stream_](std::stop_token stop) { stream->run(stop); };
    ThreadBody commandBody = [sender = panTilt_](std::stop_token stop) { sender->run(stop); };
    threads_.push_back(starter(name, std::move(streamBody)));
    threads_.push_back(starter(name + QStringLiteral(" pan-tilt"), std::move(commandBody)));
    // The starter may return null; those entries are removed so that endThreads, threadsEnded and
    // the destructor can dereference every handle.
    std::erase(threads_, nullptr);
}

CameraWidget::~CameraWidget() {
    // Cleared first so the feed stops posting notices to a widget that is being destroyed.
    stream_->setReceiver(nullptr);
    // Read before endThreads, which sets the flag itself.
    const bool waited = threadsEnding_;
    endThreads();
    // One bound for all the threads of the camera; none when the owner waited.
    const auto until = std::chrono::steady_clock::now() + (waited ? kNoWait : kEndWait);
    for (const auto& thread : threads_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        thread->stopAndJoin(std::max(left, kNoWait));
    }
}

void CameraWidget::endThreads() {
    threadsEnding_ = true;
    // Both objects are told to end before their threads are asked to stop, so each body can see
    // the end through either signal.
    stream_->end();
    panTilt_->end();
    for (const auto& thread : threads_) {
        thread->requestStop();
    }
}

bool CameraWidget::threadsEnded() const {
    // With no threads, all_of yields true, so a widget whose starter returned nothing counts as
    // ended.
    return std::all_of(threads_.begin(), threads_.end(),
                       [](const auto& thread) { return thread->hasEnded(); });
}

// ---- The control's methods ----

void CameraWidget::connectCamera(const QString& host, int port, const QString& user,
                                 const QString& password) {
    address_ = CameraAddress{host, port, user, password};
    stream_->connectTo(address_);
}

void CameraWidget::stopControl() {
    stream_->stop();
}

void CameraWidget::restartPicture() {
    stream_->restart();
}

void CameraWidget::stopStreaming() {
    stream_->stopStreaming();
}

void CameraWidget::closeVideo() {
    stream_->closeVideo();
}

void CameraWidget::sendPanTilt(int code) {
    const QString url = panTiltUrl(address_, code);
    // An empty URL means no command is sent to the sender.
    if (!url.isEmpty()) {
        panTilt_->send(url);
    }
}

void CameraWidget::snapshotTo(const QString& path) {
    stream_->snapshotTo(path.toStdString());
}

void CameraWidget::recordTo(const QString& path) {
    stream_->recordTo(path.toStdString());
}

// ---- Recording and snapshots ----

void CameraWidget::restartRecording(const Conditions& conditions, const QDateTime& now) {
    // Any open video is closed first, whether or not a new one starts, so at most one recording is
    // open.
    if (!recordingFile_.isEmpty()) {
        closeVideo();
    }
    // Only when all four conditions hold are recordingFile_ and lastStart_ updated. Otherwise they
    // keep the name and time of the closed video.
    if (!conditions.recordingFolder.isEmpty() && owner_.continuousRecording != 0 &&
        !conditions.viewNotReady && !conditions.viewBusy) {
        lastStart_ = now;
        recordingFile_ = videoFileName(now, owner_.label);
        recordTo(pathInFolder(conditions.recordingFolder, recordingFile_));
    }
}

void CameraWidget::takeSnapshot(const Conditions& conditions, const QDateTime& now) {
    snapshotFile_.clear();
    if (conditions.recordingFolder.isEmpty()) {
        return;
    }
    // Drops the milliseconds so the file name and lastStart_ agree: 12:00:05.734 becomes
    // 12:00:05.000.
    const QDateTime whole = now.addMSecs(-now.time().msec());
    lastStart_ = whole;
    snapshotFile_ = snapshotFileName(whole, owner_.label);
    snapshotTo(pathInFolder(conditions.recordingFolder, snapshotFile_));
}

void CameraWidget::stopRecording() {
    // The restart with the view stopping: closes the file and starts none.
    Conditions conditions = conditions_ ? conditions_() : Conditions{};
    // Forcing this flag fails the start condition in restartRecording, so only the close happens.
    conditions.viewNotReady = true;
    restartRecording(conditions, QDateTime::currentDateTime());
}

void CameraWidget::takeSnapshot() {
    takeSnapshot(conditions_ ? conditions_() : Conditions{}, QDateTime::currentDateTime());
}

// ---- Window ----

void CameraWidget::hideWindow() {
    hide();
    stream_->setShown(false);
}

void CameraWidget::showWindow() {
    stream_->setShown(true);
    show();
}

void CameraWidget::moveWindow(const Rect& rect) {
    setGeometry(rect.toQRect());
}

void CameraWidget::panTilt(GestureKind gesture) {
    // While moving, any gesture (a press too) sends Stop and clears the flag instead of starting a
    // new direction.
    if (moving_) {
        sendPanTilt(Stop);
        moving_ = false;
        return;
    }
    switch (gesture) {
        case GestureKind::SwipeUp:
            sendPanTilt(Up);
            break;
        case GestureKind::SwipeDown:
            sendPanTilt(Down);
            break;
        case GestureKind::SwipeRight:
            sendPanTilt(Right);
            break;
        case GestureKind::SwipeLeft:
            sendPanTilt(Left);
            break;
        // A press that is not stopping a move sends nothing and leaves moving_ false.
        case GestureKind::Press:
            return;
    }
    moving_ = true;
}

// ---- Events ----

bool CameraWidget::event(QEvent* event) {
    // Every event goes to the feed first, before the notice type is checked.
    stream_->received(event);
    if (event->type() == stream_->noticeEventType()) {
        takeNotice();
        return true;
    }
    return QWidget::event(event);
}

void CameraWidget::takeNotice() {
    CameraFeed::Drained drained = stream_->drain();
    // A drain without a picture leaves the last one on screen and skips the repaint.
    if (drained.picture) {
        picture_ = std::move(*drained.picture);
        update();
    }
    for (const CameraEvent e : drained.events) {
        // Events are emitted in drain order, with a zero argument.
        emit controlEvent(controlId_, static_cast<int>(e), 0);
    }
}

void CameraWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Black until the first picture arrives, which the opaque-paint attribute requires since
    // nothing else clears the background.
    if (picture_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (picture_.size() == size()) {
        painter.drawImage(0, 0, picture_);
    } else {
        // Resized since the picture was scaled; the next one has the new size.
        painter.drawImage(rect(), picture_);
    }
}

void CameraWidget::resizeEvent(QResizeEvent* event) {
    // The feed scales later pictures to the new size. Until one arrives, paintEvent stretches the
    // old picture.
    stream_->setTargetSize(size());
    QWidget::resizeEvent(event);
}

void CameraWidget::mousePressEvent(QMouseEvent* event) {
    // The picture takes the press; the click reaches the view as event 20.
    event->accept();
}

void CameraWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts as a click only for the left button and only inside the widget, so a press
    // dragged outside and released there sends nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit controlEvent(controlId_, static_cast<int>(CameraEvent::Click), 0);
    }
}

}  // namespace vespin
