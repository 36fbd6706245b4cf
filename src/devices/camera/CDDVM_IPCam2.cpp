/*
 * CDDVM_IPCam2 is a widget that shows a camera's picture and turns the view's calls into calls on
 * a CameraStream and a PanTiltSender. The constructor hands each of these to a thread through the
 * starter. The stream posts notices to the widget: event() catches them, and takeNotice drains the
 * newest picture and the stream's events. The recording and snapshot calls build file names from
 * the time and the owner's label, then pass paths to the stream. The destructor detaches the
 * widget from the stream, ends both objects and joins the threads within one shared bound.
 */
#include "devices/camera/CDDVM_IPCam2.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <chrono>

#include "devices/camera/CameraFileNames.h"
#include "devices/camera/CameraWorkers.h"
#include "devices/camera/PanTiltSender.h"
#include "model/PlanObject.h"

namespace vespin {

namespace {

// How long the destructor waits for the camera's threads once told to end.
constexpr std::chrono::milliseconds kEndWait{500};
constexpr std::chrono::milliseconds kNoWait{0};

}  // namespace

CDDVM_IPCam2::CDDVM_IPCam2(QWidget* view, PlanObject& owner, int controlId, const QString& name,
                           ConditionsSource conditions, CameraStream::Timing timing,
                           const ThreadStarter& starter)
    : QWidget(view),
      owner_(owner),
      controlId_(controlId),
      conditions_(std::move(conditions)),
      stream_(std::make_shared<CameraStream>(timing)),
      panTilt_(std::make_shared<PanTiltSender>()) {
    setObjectName(name);
    setAttribute(Qt::WA_OpaquePaintEvent);
    stream_->setReceiver(this);
    setGeometry(owner.rect.toQRect());
    stream_->setTargetSize(size());

    // Each lambda holds its own shared_ptr copy, so the stream and the sender stay alive as long
    // as their thread body runs.
    ThreadBody streamBody = [stream = stream_](std::stop_token stop) { stream->run(stop); };
    ThreadBody commandBody = [sender = panTilt_](std::stop_token stop) { sender->run(stop); };
    threads_.push_back(starter(name, std::move(streamBody)));
    threads_.push_back(starter(name + QStringLiteral(" pan-tilt"), std::move(commandBody)));
    // The starter may return null; those entries are dropped, so the loops over threads_ never
    // dereference null.
    std::erase(threads_, nullptr);
}

CDDVM_IPCam2::~CDDVM_IPCam2() {
    stream_->setReceiver(nullptr);
    // Read before endThreads, which always sets the flag. It is true only if the owner had already
    // called endThreads.
    const bool waited = threadsEnding_;
    endThreads();
    // One bound for all the threads of the camera; none when the owner waited.
    const auto until = std::chrono::steady_clock::now() + (waited ? kNoWait : kEndWait);
    // With two threads, if the first join takes 300 ms, the second gets 200 ms. Once the bound has
    // passed, left is negative and is clamped to zero.
    for (const auto& thread : threads_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        thread->stopAndJoin(std::max(left, kNoWait));
    }
}

void CDDVM_IPCam2::endThreads() {
    threadsEnding_ = true;
    stream_->end();
    panTilt_->end();
    for (const auto& thread : threads_) {
        thread->requestStop();
    }
}

bool CDDVM_IPCam2::threadsEnded() const {
    // True when no thread was started, since all_of on an empty range is true.
    return std::all_of(threads_.begin(), threads_.end(),
                       [](const auto& thread) { return thread->hasEnded(); });
}

// ---- The control's methods ----

void CDDVM_IPCam2::connectCamera(const QString& host, int port, const QString& user,
                                 const QString& password) {
    address_ = CameraAddress{host, port, user, password};
    stream_->connectTo(address_);
}

void CDDVM_IPCam2::stopControl() {
    stream_->stop();
}

void CDDVM_IPCam2::restartPicture() {
    stream_->restart();
}

void CDDVM_IPCam2::stopStreaming() {
    stream_->stopStreaming();
}

void CDDVM_IPCam2::closeVideo() {
    stream_->closeVideo();
}

void CDDVM_IPCam2::sendPanTilt(int code) {
    const QString url = panTiltUrl(address_, code);
    // An empty URL from panTiltUrl means nothing is sent.
    if (!url.isEmpty()) {
        panTilt_->send(url);
    }
}

void CDDVM_IPCam2::snapshotTo(const QString& path) {
    stream_->snapshotTo(path.toStdString());
}

void CDDVM_IPCam2::recordTo(const QString& path) {
    stream_->recordTo(path.toStdString());
}

// ---- Recording and snapshots ----

void CDDVM_IPCam2::restartRecording(const Conditions& conditions, const QDateTime& now) {
    if (!recordingFile_.isEmpty()) {
        closeVideo();
    }
    // A file is started only when there is a folder, continuous recording is set, and the view is
    // neither not ready nor busy. A closed file is therefore not always replaced.
    if (!conditions.recordingFolder.isEmpty() && owner_.continuousRecording != 0 &&
        !conditions.viewNotReady && !conditions.viewBusy) {
        lastStart_ = now;
        recordingFile_ = videoFileName(now, owner_.label);
        recordTo(pathInFolder(conditions.recordingFolder, recordingFile_));
    }
}

void CDDVM_IPCam2::takeSnapshot(const Conditions& conditions, const QDateTime& now) {
    snapshotFile_.clear();
    if (conditions.recordingFolder.isEmpty()) {
        return;
    }
    // Milliseconds are dropped, so 12:00:05.734 becomes 12:00:05.000 both for the file name and
    // for lastStart_.
    const QDateTime whole = now.addMSecs(-now.time().msec());
    lastStart_ = whole;
    snapshotFile_ = snapshotFileName(whole, owner_.label);
    snapshotTo(pathInFolder(conditions.recordingFolder, snapshotFile_));
}

void CDDVM_IPCam2::stopRecording() {
    // The restart with the view stopping: closes the file and starts none.
    Conditions conditions = conditions_ ? conditions_() : Conditions{};
    // With viewNotReady forced, the restart only closes the current file.
    conditions.viewNotReady = true;
    restartRecording(conditions, QDateTime::currentDateTime());
}

void CDDVM_IPCam2::takeSnapshot() {
    takeSnapshot(conditions_ ? conditions_() : Conditions{}, QDateTime::currentDateTime());
}

// ---- Window ----

void CDDVM_IPCam2::hideWindow() {
    hide();
    stream_->setShown(false);
}

void CDDVM_IPCam2::showWindow() {
    stream_->setShown(true);
    show();
}

void CDDVM_IPCam2::moveWindow(const Rect& rect) {
    setGeometry(rect.toQRect());
}

void CDDVM_IPCam2::panTilt(GestureKind gesture) {
    // Any gesture while moving, Press included, sends Stop. A Press while still sends nothing and
    // leaves moving_ false.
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
        case GestureKind::Press:
            return;
    }
    moving_ = true;
}

// ---- Events ----

bool CDDVM_IPCam2::event(QEvent* event) {
    CameraStream::received(event);
    if (event->type() == CameraStream::noticeEventType()) {
        takeNotice();
        return true;
    }
    return QWidget::event(event);
}

void CDDVM_IPCam2::takeNotice() {
    CameraStream::Drained drained = stream_->drain();
    // Only the newest picture drained replaces picture_. Each event goes out as controlEvent with
    // 0 as its last argument.
    if (drained.picture) {
        picture_ = std::move(*drained.picture);
        update();
    }
    for (const CameraStream::Event e : drained.events) {
        emit controlEvent(controlId_, static_cast<int>(e), 0);
    }
}

void CDDVM_IPCam2::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // When the sizes match the image is copied unscaled; otherwise it is stretched to the widget.
    if (picture_.size() == size()) {
        painter.drawImage(0, 0, picture_);
    } else {
        // Resized since the picture was scaled; the next one has the new size.
        painter.drawImage(rect(), picture_);
    }
}

void CDDVM_IPCam2::resizeEvent(QResizeEvent* event) {
    // The stream scales later pictures to this size. paintEvent stretches any picture still at the
    // old size.
    stream_->setTargetSize(size());
    QWidget::resizeEvent(event);
}

void CDDVM_IPCam2::mousePressEvent(QMouseEvent* event) {
    // The picture takes the press; the click reaches the view as event 20.
    event->accept();
}

void CDDVM_IPCam2::mouseReleaseEvent(QMouseEvent* event) {
    // A click counts only for a left release inside the widget. A press dragged outside and
    // released there gives nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit controlEvent(controlId_, Click, 0);
    }
}

}  // namespace vespin
