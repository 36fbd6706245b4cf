/*
 * Runs the panel widget. The constructor wires the owned helpers together, starts the idle and
 * minute timers and reads the shortcuts. initialUpdate records the client rectangle, runs the
 * loading sequence and only then starts the device workers. requestShutdown stops the timers,
 * stops and joins the workers while still handling events, and then frees the camera windows and
 * the tree. Workers reach the view only through posted events handled in event(); those events
 * name objects by generation-stamped refs, so updates meant for an earlier load are dropped.
 */
#include "panel/CNimboView.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "config/UiUtils.h"
#include "model/ObjectNature.h"
#include "panel/CameraWindow.h"
#include "panel/DeviceHooks.h"
#include "panel/FontChooser.h"
#include "panel/GestureDispatcher.h"
#include "panel/LoadingSequence.h"
#include "panel/PanelInput.h"
#include "panel/PlanNavigator.h"
#include "panel/PlanRefresh.h"
#include "panel/PlanRenderer.h"
#include "panel/SleepController.h"
#include "platform/DisplayPower.h"

namespace vespin {

// Members are built in their declaration order. That order puts displayPower_ before sleep_,
// navigator_ before dispatcher_, and all of these before input_. Each helper keeps references to
// the ones it is given, so reordering the declarations would hand them unbuilt objects.
CNimboView::CNimboView(QWidget* parent, const QString& configFolder, TickSource ticks)
    : QWidget(parent),
      configFolder_(WithTrailingSeparator(configFolder)),
      natureNames_(natureDisplayNames()),
      devices_(std::make_unique<DeviceHooks>()),
      displayPower_(createDisplayPower()),
      renderer_(std::make_unique<PlanRenderer>()),
      sleep_(std::make_unique<SleepController>(*this, *displayPower_, std::move(ticks))),
      navigator_(std::make_unique<PlanNavigator>(*this)),
      dispatcher_(std::make_unique<GestureDispatcher>(*navigator_)),
      input_(std::make_unique<PanelInput>(*this, *navigator_, *dispatcher_, *sleep_)) {
    // The default notifier is a warning box parented to the view; setNotifier replaces it.
    notify_ = [this](const QString& text) {
        QMessageBox::warning(this, QStringLiteral("Vespin"), text);
    };
    // Paints cover their whole area: nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Strong focus lets key presses reach keyPressEvent, and focusNextPrevChild returning false
    // keeps Tab here as well.
    setFocusPolicy(Qt::StrongFocus);

    idleTimer_.setInterval(kIdleTimerMs);
    // Every 10000 ms the sleep controller checks how long the panel has been idle.
    connect(&idleTimer_, &QTimer::timeout, this, [this] { sleep_->checkIdle(); });
    minuteTimer_.setInterval(kMinuteTimerMs);
    // Once a minute the plan is redrawn, leaving out the areas covered by visible camera windows.
    connect(&minuteTimer_, &QTimer::timeout, this, [this] { invalidatePlan(); });
    // The record timer is not started here; onRecordTimer switches it to the long repeat interval
    // after its first timeout.
    recordTimer_.setSingleShot(false);
    connect(&recordTimer_, &QTimer::timeout, this, [this] { onRecordTimer(); });

    // A shortcut loading error is kept in shortcutError_ until initialUpdate, because the notifier
    // may still be replaced before then.
    shortcuts_ = loadShortcuts(configFolder_, &shortcutError_);

    // Activity is recorded before the idle timer starts, so idleness is counted from construction.
    sleep_->recordActivity();
    idleTimer_.start();
    minuteTimer_.start();
}

CNimboView::~CNimboView() {
    // Workers read what the view owns: they end first.
    stopWorkersAndWait();
    idleTimer_.stop();
    minuteTimer_.stop();
    recordTimer_.stop();
    state_.currentPlan = nullptr;
    state_.selectedObject = nullptr;
    state_.popupObject = nullptr;
    state_.pressedPadObject = nullptr;
    for (PlanObject* object : allObjects_) {
        object->camera = nullptr;
    }
    allObjects_.clear();
    objectsByUid_.clear();
}

void CNimboView::setDeviceHooks(std::unique_ptr<DeviceHooks> hooks) {
    // A null argument falls back to a default DeviceHooks, so devices_ is never null and every
    // devices_-> call stays valid.
    devices_ = hooks ? std::move(hooks) : std::make_unique<DeviceHooks>();
}

void CNimboView::setDeviceGestures(DeviceGestures* gestures) {
    dispatcher_->setDeviceGestures(gestures);
}

void CNimboView::setNotifier(NotifyFn notify) {
    notify_ = std::move(notify);
}

// ---- Start-up and loading ----

void CNimboView::initialUpdate() {
    // The first update runs only once, and not at all on a view that has started stopping.
    if (initialised_ || shutdownStarted_) {
        return;
    }
    initialised_ = true;
    state_.clientRect = Rect::fromQRect(rect());
    // The design rectangle starts out equal to the client rectangle.
    state_.designRect = state_.clientRect;
    input_->setClientRect(state_.clientRect);

    if (!shortcutError_.isEmpty() && notify_) {
        // std::exchange empties shortcutError_, so the error is told only once.
        notify_(std::exchange(shortcutError_, QString()));
    }
    runLoadingSequence();
    emit documentTitleChanged(devices_->documentTitle(settings_));

    // Not once the stop has begun: nobody would join them.
    if (!shutdownStarted_ && !workers_.stopRequested()) {
        // The workers get the stop control, the published snapshot holder and the view as the
        // target of their posted events.
        devices_->startWorkers(WorkerContext{workers_, published_, this});
        workersStarted_ = true;
    }
}

void CNimboView::runLoadingSequence() {
    // loading_ blocks a nested reload and makes requestShutdown defer. A shutdown asked for during
    // the run starts right after loadingFinished is emitted.
    if (loading_ || shutdownStarted_) {
        return;
    }
    loading_ = true;
    LoadingSequence(*this).run();
    loading_ = false;
    emit loadingFinished();
    if (shutdownPending_) {
        shutdownPending_ = false;
        runShutdown();
    }
}

void CNimboView::pump(int ms) {
    pumpMessagesFor(ms);
}

void CNimboView::clearLoadedTree() {
    // Camera windows go first because their stop waits pump events; the plain pointers are cleared
    // afterwards.
    cameras_.destroyAll(allObjects_, [this](int ms) { pump(ms); });
    devices_->clearCatalogue();
    // Nothing may point into the tree once it is gone.
    state_.currentPlan = nullptr;
    state_.selectedObject = nullptr;
    state_.popupObject = nullptr;
    state_.pressedPadObject = nullptr;
    allObjects_.clear();
    objectsByUid_.clear();
    eedomusIdList_.clear();
    root_.reset();
}

void CNimboView::collectAllObjects() {
    // Without a root, the list and the uid index both end up empty. When two objects share a uid,
    // the index keeps the later one.
    allObjects_ = root_ ? vespin::collectAllObjects(*root_) : std::vector<PlanObject*>{};
    objectsByUid_.clear();
    objectsByUid_.reserve(static_cast<qsizetype>(allObjects_.size()));
    for (PlanObject* object : allObjects_) {
        objectsByUid_.insert(object->uid, object);
    }
    eedomusIdList_ = buildEedomusIdList(allObjects_);
}

PlanObject* CNimboView::findObject(const ObjectRef& ref) const {
    // A ref from another load yields null even if its uid is reused. For example, {uid 7,
    // generation 2} while generation_ is 3 finds nothing.
    if (ref.generation != generation_) {
        return nullptr;
    }
    return objectsByUid_.value(ref.uid, nullptr);
}

void CNimboView::publishSnapshot() {
    // Workers get a fresh, separate snapshot holding copied fields of device objects, so they
    // never read the tree itself.
    auto snapshot = std::make_shared<PublishedSnapshot>();
    snapshot->generation = generation_;
    snapshot->settings = settings_;
    snapshot->eedomusIdList = eedomusIdList_;
    for (const PlanObject* object : allObjects_) {
        // The six listed natures break out of the switch and are published; every other nature
        // skips to the next object.
        switch (object->nature) {
            case ObjectNature::Eedomus:
            case ObjectNature::IpCamera:
            case ObjectNature::IpxLamp:
            case ObjectNature::IpxGate:
            case ObjectNature::IpxShutter:
            case ObjectNature::IpxMode:
                break;
            default:
                continue;
        }
        PublishedObject published;
        published.ref = refOf(*object);
        published.nature = object->nature;
        published.eedomusPeriphId = object->eedomusPeriphId;
        published.ipxBoard = object->ipxBoard;
        published.ipxRelay = object->ipxRelay;
        published.value = object->value;
        published.continuousRecording = object->continuousRecording;
        snapshot->objects.push_back(published);
    }
    published_.publish(std::move(snapshot));
}

void CNimboView::setEditMode(bool editMode) {
    state_.editMode = editMode ? 1 : 0;
    published_.setEditMode(editMode);
}

void CNimboView::setNotReady(bool notReady) {
    state_.notReady = notReady ? 1 : 0;
    published_.setNotReady(notReady);
}

void CNimboView::setProgress(const QString& text) {
    state_.progressText = text;
    emit progressShown(text);
    // repaint rather than update, so the text appears at once even while the loading keeps the
    // event loop busy.
    repaint();
}

void CNimboView::showPlan(Plan* plan) {
    navigator_->showPlan(plan);
}

void CNimboView::refreshPlanTree(Plan* plan) {
    PlanRefreshContext context;
    context.designRect = state_.designRect;
    context.clientRect = state_.clientRect;
    context.baseFolder = configFolder_;
    context.createFont = [](const FontDescriptor& font) { return createFont(font); };
    vespin::refreshPlanTree(plan, context);
}

// ---- Shutdown ----

void CNimboView::requestShutdown() {
    // Calling twice acts once.
    if (shutdownStarted_) {
        return;
    }
    if (loading_) {
        // The loading works on the tree; the stop follows it.
        shutdownPending_ = true;
        return;
    }
    runShutdown();
}

void CNimboView::runShutdown() {
    shutdownStarted_ = true;
    // The not-ready flag is raised first, so workers see it before anything is torn down.
    setNotReady(true);
    setProgress(QStringLiteral("Arrêt en cours..."));
    state_.busy = 1;

    // Timers stop before the tree is freed, so no tick can reach freed objects.
    minuteTimer_.stop();
    idleTimer_.stop();
    input_->stopKeyTimer();
    recordTimer_.stop();

    // Workers must be stopped before clearLoadedTree, since a worker may still be asking the view
    // for snapshots.
    stopWorkersAndWait();
    clearLoadedTree();
    shortcuts_.clear();

    shutdownFinished_ = true;
    emit shutdownFinished();
    // The close request is queued so that it runs after the current handler returns. It is skipped
    // when the view is its own top-level window.
    if (QWidget* frame = window(); frame != this) {
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
    }
}

void CNimboView::stopWorkersAndWait() {
    if (workersJoined_) {
        return;
    }
    setNotReady(true);
    // The outer loop wakes the workers again every 500 ms. The inner loop alternates 10 ms of
    // event handling with a 10 ms wait, so a worker blocked on the view can finish.
    workers_.requestStop();
    // A worker may be waiting for the view (a snapshot request): keep handling
    // events, and signal the wake flags again at each step.
    while (workers_.anyRunning()) {
        workers_.wakeAll();
        const QDeadlineTimer step(kShutdownStepMs);
        while (workers_.anyRunning() && !step.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            workers_.waitAllStopped(std::chrono::milliseconds(10));
        }
    }
    if (!workersJoined_) {
        workersJoined_ = true;
        devices_->joinWorkers();
    }
}

void CNimboView::setCameraWindowsVisible(bool visible) {
    CameraWindowSet::setPlanCamerasVisible(state_.currentPlan, visible);
}

// ---- Messages from the workers ----

bool CNimboView::event(QEvent* event) {
    receivedByView(event);
    switch (static_cast<int>(event->type())) {
        case static_cast<int>(PanelEventType::ViewCommand):
            // The dynamic_cast rejects a foreign event that happens to share the type number; such
            // an event falls through to QWidget::event.
            if (auto* command = dynamic_cast<ViewCommandEvent*>(event)) {
                if (command->command() == static_cast<int>(ViewCommand::Shutdown)) {
                    requestShutdown();
                } else if (command->command() == static_cast<int>(ViewCommand::ShowRoot) &&
                           !loading_ && !shutdownStarted_ && state_.currentPlan != nullptr) {
                    navigator_->showRootAfterWake();
                }
                return true;
            }
            break;
        case static_cast<int>(PanelEventType::SnapshotRequest):
            if (dynamic_cast<SnapshotRequestEvent*>(event) != nullptr) {
                onSnapshotRequest();
                return true;
            }
            break;
        case static_cast<int>(PanelEventType::RelayState):
            if (auto* relay = dynamic_cast<RelayStateEvent*>(event)) {
                onRelayState(relay->update());
                return true;
            }
            break;
        case static_cast<int>(PanelEventType::Value):
            if (auto* value = dynamic_cast<ValueEvent*>(event)) {
                onValue(value->update());
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void CNimboView::onRelayState(const RelayStateUpdate& change) {
    PlanObject* object = findObject(change.object);
    if (object == nullptr) {
        return;
    }
    object->lastRelay = change.relay;
    object->value = change.value;
    // The value is always stored, but only redrawn when sleepState is 0; the next paint after
    // waking shows it.
    if (state_.sleepState == 0) {
        invalidate(object->rect);
    }
}

void CNimboView::onValue(const ValueUpdate& change) {
    PlanObject* object = findObject(change.object);
    if (object == nullptr) {
        return;
    }
    object->value = change.value;
    object->valueText = change.text;
    if (state_.sleepState == 0) {
        invalidate(object->rect);
    }
}

void CNimboView::onSnapshotRequest() {
    for (PlanObject* object : allObjects_) {
        // Only camera objects that have a window are asked for a snapshot.
        if (object->nature == ObjectNature::IpCamera && object->camera != nullptr) {
            object->camera->takeSnapshot();
        }
    }
}

void CNimboView::onRecordTimer() {
    // Whatever the first interval was, every later timeout comes after kRecordRepeatMs, that is
    // 120000 ms.
    recordTimer_.setInterval(kRecordRepeatMs);
    devices_->restartRecording(allObjects_);
}

// ---- Painting ----

void CNimboView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Only the exposed rectangle is passed on. Because of WA_OpaquePaintEvent, the renderer must
    // fill all of it.
    renderer_->paint(painter, Rect::fromQRect(event->rect()), state_);
}

void CNimboView::invalidate(const Rect& rect) {
    update(rect.toQRect());
}

void CNimboView::invalidateAll() {
    update();
}

void CNimboView::invalidatePlan() {
    // For example, on an 800x480 view with one visible camera at 100,100 of size 320x240, the
    // update region is the whole view minus that rectangle. The camera window then paints its own
    // content.
    QRegion region(rect());
    if (state_.currentPlan != nullptr) {
        for (const auto& object : state_.currentPlan->objects) {
            if (object->nature == ObjectNature::IpCamera && object->camera != nullptr &&
                !object->camera->isHidden()) {
                region -= object->rect.toQRect();
            }
        }
    }
    update(region);
}

void CNimboView::repaintNow() {
    repaint();
}

void CNimboView::preparePlan(Plan& plan, const Rect& clientRect) {
    renderer_->preparePlan(plan, clientRect);
}

// ---- Input ----

void CNimboView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Only the left button counts. The logical position is rounded to whole pixels before the
        // input sees it.
        const QPoint p = event->position().toPoint();
        input_->press(p.x(), p.y());
    }
}

void CNimboView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    input_->move(p.x(), p.y());
}

void CNimboView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        input_->release(p.x(), p.y());
    }
}

void CNimboView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        input_->doubleClick(p.x(), p.y());
    }
}

void CNimboView::keyPressEvent(QKeyEvent* event) {
    // The base handler runs first, and then the input gets the key code.
    QWidget::keyPressEvent(event);
    input_->keyPress(event->key());
}

bool CNimboView::focusNextPrevChild(bool /*next*/) {
    return false;
}

// ---- PanelHost ----

void CNimboView::capturePointer() {
    // Qt keeps the mouse with the widget that took the press until the release.
}

void CNimboView::releasePointer() {}

void CNimboView::postShowRoot() {
    // The event is posted rather than handled here, so ShowRoot runs after the current handler,
    // through event() and its checks.
    QCoreApplication::postEvent(this,
                                new ViewCommandEvent(static_cast<int>(ViewCommand::ShowRoot)));
}

void CNimboView::postShutdown() {
    // Shutdown is posted too, so it starts from the event loop and not from inside an input
    // handler.
    QCoreApplication::postEvent(this,
                                new ViewCommandEvent(static_cast<int>(ViewCommand::Shutdown)));
}

void CNimboView::togglePanelVisibility() {
    emit panelVisibilityToggleRequested();
}

void CNimboView::closeMainWindow() {
    window()->close();
}

bool CNimboView::openObjectDialog(PlanObject& /*copy*/) {
    // The object dialog comes with edit mode.
    return false;
}

void CNimboView::pickPopupValue(int /*x*/, int /*y*/) {
    // The value popup comes with the value lists: for now a press just closes it.
    if (state_.popupObject != nullptr) {
        // Clearing the popup object and redrawing the plan removes the popup from the screen.
        state_.popupObject = nullptr;
        invalidatePlan();
    }
}

}  // namespace vespin
