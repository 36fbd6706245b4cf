#include "panel/PanelView.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "model/ObjectNature.h"
#include "panel/FontChooser.h"
#include "panel/GestureDispatcher.h"
#include "panel/LoadingSequence.h"
#include "panel/PanelInput.h"
#include "panel/PlanNavigator.h"
#include "panel/PlanRefresh.h"
#include "panel/PlanRenderer.h"
#include "panel/SleepController.h"
#include "panel/contract/CameraWindow.h"
#include "panel/contract/DeviceHooks.h"
#include "platform/DisplayPower.h"
#include "platform/OpenWindowCanceller.h"
#include "platform/UiUtils.h"

namespace vespin {

// Marks a handler of the view on the stack for its lifetime (see requestShutdown).
class PanelView::HandlerScope {
public:
    explicit HandlerScope(PanelView& view) : view_(view) { ++view_.handlerDepth_; }
    ~HandlerScope() { view_.leaveHandler(); }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    PanelView& view_;
};

// Hands edit mode its events (from the view's handlers and from the input's long
// press), each as a handler of the view: the menus and dialogs edit mode opens run
// in there.
class PanelView::EditEntry : public EditHandler {
public:
    explicit EditEntry(PanelView& view) : view_(view) {}

    void rightPress(int x, int y) override {
        run([x, y](EditHandler& edit) { edit.rightPress(x, y); });
    }
    void press(int x, int y) override {
        run([x, y](EditHandler& edit) { edit.press(x, y); });
    }
    void move(int x, int y) override {
        run([x, y](EditHandler& edit) { edit.move(x, y); });
    }
    void release(int x, int y) override {
        run([x, y](EditHandler& edit) { edit.release(x, y); });
    }
    void doubleClick(int x, int y) override {
        run([x, y](EditHandler& edit) { edit.doubleClick(x, y); });
    }

private:
    template <typename Call>
    void run(Call call) {
        // Nothing new starts once the stop has been asked for.
        if (view_.editHandler_ == nullptr || view_.stopRequested_) {
            return;
        }
        const HandlerScope scope(view_);
        call(*view_.editHandler_);
    }

    PanelView& view_;
};

PanelView::PanelView(QWidget* parent, const QString& configFolder, TickSource ticks, WaitFn wait)
    : QWidget(parent),
      configFolder_(WithTrailingSeparator(configFolder)),
      wait_(std::move(wait)),
      devices_(std::make_unique<DeviceHooks>()),
      displayPower_(createDisplayPower()),
      renderer_(std::make_unique<PlanRenderer>()),
      sleep_(std::make_unique<SleepController>(*this, *displayPower_, std::move(ticks))),
      navigator_(std::make_unique<PlanNavigator>(*this)),
      dispatcher_(std::make_unique<GestureDispatcher>(*navigator_)),
      input_(std::make_unique<PanelInput>(*this, *navigator_, *dispatcher_, *sleep_)),
      canceller_(std::make_unique<OpenWindowCanceller>()),
      editEntry_(std::make_unique<EditEntry>(*this)),
      sink_(*this),
      workers_(registry_.published(), sink_) {
    if (!wait_) {
        wait_ = [](int ms) { pumpMessagesFor(ms); };
    }
    notify_ = [this](const QString& text) {
        QMessageBox::warning(this, QStringLiteral("Vespin"), text);
    };
    // Paints cover their whole area: nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);

    idleTimer_.setInterval(kIdleTimerMs);
    connect(&idleTimer_, &QTimer::timeout, this, [this] { sleep_->checkIdle(); });
    minuteTimer_.setInterval(kMinuteTimerMs);
    connect(&minuteTimer_, &QTimer::timeout, this, [this] { invalidatePlan(); });
    recordTimer_.setSingleShot(false);
    connect(&recordTimer_, &QTimer::timeout, this, [this] { onRecordTimer(); });

    shortcuts_ = loadShortcuts(configFolder_, &shortcutError_);

    sleep_->recordActivity();
    idleTimer_.start();
    minuteTimer_.start();
}

PanelView::~PanelView() {
    // Workers read what the view owns: they end first.
    stopWorkersAndWait();
    idleTimer_.stop();
    minuteTimer_.stop();
    recordTimer_.stop();
    navigator_->reset(nullptr);
    selection_.clear();
}

void PanelView::setDeviceHooks(std::unique_ptr<DeviceHooks> hooks) {
    devices_ = hooks ? std::move(hooks) : std::make_unique<DeviceHooks>();
}

void PanelView::setDeviceGestures(DeviceGestures* gestures) {
    dispatcher_->setDeviceGestures(gestures);
}

void PanelView::setNotifier(NotifyFn notify) {
    notify_ = std::move(notify);
}

// ---- Start-up and loading ----

void PanelView::initialUpdate() {
    if (phase_ != Phase::Created) {
        return;
    }
    const HandlerScope scope(*this);
    clientRect_ = Rect::fromQRect(rect());
    input_->setClientRect(clientRect_);

    if (!shortcutError_.isEmpty()) {
        tell(std::exchange(shortcutError_, QString()));
    }
    runLoadingSequence();
    emit documentTitleChanged(devices_->documentTitle(settings_));

    // Not once the stop has been asked for: it would only join them again.
    if (phase_ == Phase::Shown && !stopRequested_ && !workers_.stopRequested()) {
        devices_->startWorkers(workers_);
    }
}

void PanelView::runLoadingSequence() {
    if ((phase_ != Phase::Created && phase_ != Phase::Shown) || stopRequested_) {
        return;
    }
    // A stop asked for while loading runs once the loading ends: the loading works
    // on the tree.
    const HandlerScope scope(*this);
    enterPhase(Phase::Loading);
    loadAll();
    enterPhase(Phase::Shown);
    emit loadingFinished();
}

void PanelView::loadAll() {
    setProgress(QStringLiteral("Chargement en cours"));
    wait(kLoadingPauseMs);

    clearLoadedTree();

    // A new load: updates still on their way for the old objects are dropped.
    registry_.beginLoad();
    sleep_->recordActivity();

    LoadingInputs inputs;
    inputs.configFolder = configFolder_;
    inputs.clientRect = clientRect_;
    inputs.progress = [this](const QString& text) { setProgress(text); };
    inputs.notify = [this](const QString& text) { tell(text); };
    inputs.devices = devices_.get();
    inputs.createFont = [](const FontDescriptor& font) { return createFont(font); };
    LoadedTree loaded = buildLoadedTree(inputs);

    root_ = std::move(loaded.root);
    settings_ = std::move(loaded.settings);
    if (!loaded.sleepImage.isEmpty()) {
        renderer_->setSleepPicture(loaded.sleepImage);
    } else {
        renderer_->resetSleepPicture();
    }
    selection_.clear();
    // Every rectangle of the new tree is in client pixels.
    navigator_->reset(root_.get());

    setProgress(QStringLiteral("Chargement des objets"));
    registry_.collect(root_.get());

    sleep_->recordActivity();
    setProgress(settings_.eedomusLanMode ? QStringLiteral("Chargement des états eedomus (LAN)")
                                         : QStringLiteral("Chargement des états eedomus (WAN)"));
    devices_->loadValueLists(registry_.allObjects(), settings_, workers_);

    setProgress(QStringLiteral("Chargement des caméras"));
    cameras_.createFor(
        registry_.allObjects(), [this](PlanObject& object, int controlId, const QString& name) {
            return devices_->createCameraWindow(*this, object, controlId, name, settings_);
        });

    if (!settings_.recordingFolder.isEmpty()) {
        recordTimer_.start(kRecordFirstMs);
    }

    setProgress(QStringLiteral("Préparation des plans"));
    preparePlan(*root_, clientRect_);
    showPlan(root_.get());
    invalidatePlan();

    sleep_->recordActivity();
    registry_.publish(settings_);
}

void PanelView::wait(int ms) {
    wait_(ms);
}

void PanelView::tell(const QString& text) {
    if (stopRequested_) {
        qWarning("vespin: %s", qUtf8Printable(text));
    } else if (notify_) {
        notify_(text);
    }
}

void PanelView::clearLoadedTree() {
    cameras_.destroyAll([this](int ms) { wait(ms); });
    devices_->clearCatalogue();
    // Nothing may point into the tree once it is gone.
    navigator_->reset(nullptr);
    selection_.clear();
    registry_.clear();
    renderer_->forgetSurfaces();
    root_.reset();
}

void PanelView::collectAllObjects() {
    registry_.collect(root_.get());
    registry_.publish(settings_);
}

void PanelView::publishEdits() {
    if (phase_ != Phase::Shown) {
        return;  // a loading or the stop publishes, or nothing is left to read
    }
    collectAllObjects();
    devices_->republished();
}

void PanelView::retire(PlanObject& object) {
    if (registry_.find(registry_.refOf(object)) != &object) {
        return;
    }
    selection_.forget(object);
    cameras_.retire(object);
    registry_.retire(object);
    registry_.publish(settings_);
}

void PanelView::setEditMode(bool editMode) {
    editMode_ = editMode;
    registry_.published().setEditMode(editMode);
}

void PanelView::enterPhase(Phase phase) {
    phase_ = phase;
    registry_.published().setNotReady(notReady());
}

bool PanelView::notReady() const {
    return phase_ != Phase::Shown || workers_.stopRequested();
}

bool PanelView::busy() const {
    return phase_ == Phase::Loading || phase_ == Phase::Stopping || phase_ == Phase::Stopped;
}

SleepStage PanelView::sleepStage() const {
    return sleep_->stage();
}

Plan* PanelView::currentPlan() const {
    return navigator_->currentPlan();
}

ViewState PanelView::paintState() const {
    ViewState state;
    state.currentPlan = navigator_->currentPlan();
    state.selectedObject = selection_.selected();
    state.popupObject = selection_.popup();
    state.popupRect = selection_.popupRect();
    state.clientRect = clientRect_;
    state.progressText = progressText_;
    state.notReady = notReady();
    state.editMode = editMode_;
    state.editFilter = editFilter_;
    state.sleep = sleep_->stage();
    return state;
}

void PanelView::setProgress(const QString& text) {
    progressText_ = text;
    emit progressShown(text);
    repaint();
}

void PanelView::showPlan(Plan* plan) {
    navigator_->showPlan(plan);
}

void PanelView::refreshPlanTree(Plan* plan) {
    PlanRefreshContext context;
    // The tree is in client pixels since its load.
    context.designRect = clientRect_;
    context.clientRect = clientRect_;
    context.baseFolder = configFolder_;
    context.createFont = [](const FontDescriptor& font) { return createFont(font); };
    vespin::refreshPlanTree(plan, context);
}

// ---- Shutdown ----

void PanelView::requestShutdown() {
    if (phase_ == Phase::Stopping || phase_ == Phase::Stopped) {
        return;
    }
    stopRequested_ = true;
    // Whatever is open over the panel closes as if cancelled, and its event loop
    // gives control back to the handler that opened it.
    canceller_->arm(window());
    if (handlerDepth_ > 0) {
        shutdownPending_ = true;
        return;
    }
    runShutdown();
}

void PanelView::leaveHandler() {
    if (--handlerDepth_ > 0 || !shutdownPending_) {
        return;
    }
    shutdownPending_ = false;
    if (phase_ != Phase::Stopping && phase_ != Phase::Stopped) {
        runShutdown();
    }
}

void PanelView::runShutdown() {
    enterPhase(Phase::Stopping);
    setProgress(QStringLiteral("Arrêt en cours..."));

    minuteTimer_.stop();
    idleTimer_.stop();
    input_->stopKeyTimer();
    recordTimer_.stop();

    // A worker left running by the deadline never reads the tree (only the control,
    // the published snapshot, the sink and its device's own state, which all stay
    // until the process leaves).
    stopWorkersAndWait();
    clearLoadedTree();
    shortcuts_.clear();

    enterPhase(Phase::Stopped);
    emit shutdownFinished();
    if (QWidget* frame = window(); frame != this) {
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
    }
}

void PanelView::stopWorkersAndWait() {
    if (workers_.stopRequested()) {
        return;
    }
    registry_.published().setNotReady(true);
    // The view keeps handling its events while it waits: a worker may be waiting
    // for one of its messages.
    const std::vector<QString> left = workers_.stopAndJoin(
        stopDeadline_, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
    for (const QString& name : left) {
        qWarning("vespin: the worker \"%s\" did not stop", qPrintable(name));
    }
}

void PanelView::setCameraWindowsVisible(bool visible) {
    cameras_.setPlanCamerasVisible(navigator_->currentPlan(), visible);
}

CameraWindow* PanelView::cameraOf(const PlanObject& object) {
    return cameras_.windowOf(object);
}

void PanelView::setPlanCamerasVisible(Plan* plan, bool visible) {
    cameras_.setPlanCamerasVisible(plan, visible);
}

// ---- Messages from the workers ----

bool PanelView::event(QEvent* event) {
    receivedByView(event);
    if (event->type() == DeliveryEvent::type()) {
        static_cast<DeliveryEvent*>(event)->run();
        return true;
    }
    switch (static_cast<int>(event->type())) {
        case static_cast<int>(PanelEventType::ViewCommand):
            if (auto* command = dynamic_cast<ViewCommandEvent*>(event)) {
                if (command->command() == static_cast<int>(ViewCommand::Shutdown)) {
                    requestShutdown();
                } else if (command->command() == static_cast<int>(ViewCommand::ShowRoot) &&
                           phase_ == Phase::Shown && navigator_->currentPlan() != nullptr) {
                    navigator_->showRootAfterWake();
                }
                return true;
            }
            break;
        case static_cast<int>(PanelEventType::SnapshotRequest):
            if (auto* request = dynamic_cast<SnapshotRequestEvent*>(event)) {
                onSnapshotRequest();
                request->markHandled();
                return true;
            }
            break;
        case static_cast<int>(PanelEventType::RelayState):
            if (auto* relay = dynamic_cast<RelayStateEvent*>(event)) {
                onUpdated(registry_.apply(relay->update()));
                return true;
            }
            break;
        case static_cast<int>(PanelEventType::Value):
            if (auto* value = dynamic_cast<ValueEvent*>(event)) {
                onUpdated(registry_.apply(value->update()));
                return true;
            }
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void PanelView::onUpdated(PlanObject* object) {
    if (object != nullptr && !sleep_->asleep()) {
        invalidate(object->rect);
    }
}

void PanelView::onSnapshotRequest() {
    for (const CameraBinding& camera : cameras_.bindings()) {
        camera.window->takeSnapshot();
    }
}

void PanelView::onRecordTimer() {
    recordTimer_.setInterval(kRecordRepeatMs);
    devices_->restartRecording(cameras_.bindings());
}

// ---- Painting ----

void PanelView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    renderer_->paint(painter, Rect::fromQRect(event->rect()), paintState());
}

void PanelView::invalidate(const Rect& rect) {
    update(rect.toQRect());
}

void PanelView::invalidateAll() {
    update();
}

void PanelView::invalidatePlan() {
    QRegion region(rect());
    if (const Plan* plan = navigator_->currentPlan()) {
        for (const auto& object : plan->objects) {
            const CameraWindow* camera = cameras_.windowOf(*object);
            if (camera != nullptr && !camera->isHidden()) {
                region -= object->rect.toQRect();
            }
        }
    }
    update(region);
}

void PanelView::repaintNow() {
    repaint();
}

void PanelView::preparePlan(Plan& plan, const Rect& clientRect) {
    renderer_->preparePlan(plan, clientRect);
}

// ---- Input ----

void PanelView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (editHandler_ != nullptr && phase_ == Phase::Shown && !notReady()) {
            const QPoint p = event->position().toPoint();
            editEntry_->rightPress(p.x(), p.y());
        }
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        input_->press(p.x(), p.y());
    }
}

void PanelView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    input_->move(p.x(), p.y());
}

void PanelView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        input_->release(p.x(), p.y());
    }
}

void PanelView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // A second right press soon after the first comes as a double click: it is
        // a right press all the same (the first enters edit mode, this one opens
        // the menu).
        mousePressEvent(event);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        input_->doubleClick(p.x(), p.y());
    }
}

void PanelView::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
    input_->keyPress(event->key());
}

bool PanelView::focusNextPrevChild(bool /*next*/) {
    return false;
}

// ---- PanelHost ----

void PanelView::capturePointer() {
    // Qt keeps the mouse with the widget that took the press until the release.
}

void PanelView::releasePointer() {}

void PanelView::postShowRoot() {
    QCoreApplication::postEvent(this,
                                new ViewCommandEvent(static_cast<int>(ViewCommand::ShowRoot)));
}

void PanelView::postShutdown() {
    QCoreApplication::postEvent(this,
                                new ViewCommandEvent(static_cast<int>(ViewCommand::Shutdown)));
}

void PanelView::togglePanelVisibility() {
    emit panelVisibilityToggleRequested();
}

void PanelView::closeMainWindow() {
    window()->close();
}

void PanelView::recordActivity() {
    sleep_->recordActivity();
}

EditHandler* PanelView::editHandler() {
    return editHandler_ != nullptr ? editEntry_.get() : nullptr;
}

void PanelView::postReload(std::function<void()> done) {
    // Queued: the caller may be inside a menu's or a dialog's own event loop.
    QMetaObject::invokeMethod(
        this,
        [this, done = std::move(done)] {
            // The stop frees the tree in its own order: no reload before it.
            if (stopRequested_) {
                return;
            }
            const HandlerScope scope(*this);
            runLoadingSequence();
            if (phase_ == Phase::Shown) {
                setPlanCamerasVisible(navigator_->currentPlan(), true);
                sleep_->recordActivity();
                emit documentTitleChanged(devices_->documentTitle(settings_));
            }
            if (done) {
                done();
            }
        },
        Qt::QueuedConnection);
}

void PanelView::openValuePopup(PlanObject& object, const Rect& popupRect) {
    selection_.openPopup(object, popupRect);
    invalidate(popupRect);
}

void PanelView::pickPopupValue(int x, int y) {
    // Any press closes the popup; one on an entry sends its value first.
    if (PlanObject* object = selection_.takePopup()) {
        dispatcher_->valuePopupPress(*object, x, y);
        invalidatePlan();
    }
}

}  // namespace vespin
