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
#include "panel/ObjectRenderCache.h"
#include "panel/PanelFonts.h"
#include "panel/PanelInput.h"
#include "panel/PanelPictures.h"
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

// Hands edit mode its events (from the view's handlers and from the input's long
// press), each as a handler of the panel: the menus and dialogs edit mode opens run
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
        if (view_.editHandler_ == nullptr || view_.stopRequested()) {
            return;
        }
        const PanelRuntime::HandlerScope scope(*view_.runtime_);
        call(*view_.editHandler_);
    }

    PanelView& view_;
};

PanelView::PanelView(QWidget* parent, const QString& configFolder, TickSource ticks, WaitFn wait)
    : QWidget(parent),
      runtime_(std::make_unique<PanelRuntime>(configFolder, std::move(wait))),
      displayPower_(createDisplayPower()),
      renderer_(std::make_unique<PlanRenderer>()),
      sleep_(std::make_unique<SleepController>(*this, *displayPower_, std::move(ticks))),
      navigator_(std::make_unique<PlanNavigator>(*this)),
      dispatcher_(std::make_unique<GestureDispatcher>(*navigator_)),
      input_(std::make_unique<PanelInput>(*this, *navigator_, *dispatcher_, *sleep_)),
      canceller_(std::make_unique<OpenWindowCanceller>()),
      editEntry_(std::make_unique<EditEntry>(*this)) {
    runtime_->setScreen(this);
    runtime_->setNotifier([this](const QString& text) {
        QMessageBox::warning(this, QStringLiteral("Vespin"), text);
    });
    // Paints cover their whole area: nothing is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);

    idleTimer_.setInterval(kIdleTimerMs);
    connect(&idleTimer_, &QTimer::timeout, this, [this] { sleep_->checkIdle(); });
    minuteTimer_.setInterval(kMinuteTimerMs);
    connect(&minuteTimer_, &QTimer::timeout, this, [this] { invalidatePlan(); });
    recordTimer_.setSingleShot(false);
    connect(&recordTimer_, &QTimer::timeout, this, [this] { onRecordTimer(); });

    sleep_->recordActivity();
    idleTimer_.start();
    minuteTimer_.start();
}

PanelView::~PanelView() {
    // Workers read what the runtime owns: they end first.
    runtime_->stopWorkersAndWait();
    idleTimer_.stop();
    minuteTimer_.stop();
    recordTimer_.stop();
    navigator_->reset(nullptr);
    selection_.clear();
    // The camera windows' threads are workers of the runtime's control, and a window
    // joins its own as it goes: the windows go before the runtime.
    cameras_.clear();
    runtime_->setScreen(nullptr);
    runtime_.reset();
}

void PanelView::setDeviceGestures(DeviceGestures* gestures) {
    dispatcher_->setDeviceGestures(gestures);
}

void PanelView::initialUpdate() {
    if (runtime_->phase() != PanelRuntime::Phase::Created) {
        return;
    }
    const Rect clientRect = Rect::fromQRect(rect());
    input_->setClientRect(clientRect);
    // The frame is shown by now: on Wayland its surface holds the idle inhibitor.
    displayPower_->attachWindow(window()->windowHandle());
    runtime_->start(clientRect);
}

// ---- The runtime's steps ----

ObjectRenderCache* PanelView::renderCache() {
    return &renderer_->objectCache();
}

void PanelView::releaseTree() {
    cameras_.destroyAll([this](int ms) { runtime_->wait(ms); });
    // Nothing may point into the tree once it is gone.
    navigator_->reset(nullptr);
    selection_.clear();
    renderer_->forgetSurfaces();
    renderer_->objectCache().clear();
}

void PanelView::treeLoaded(Plan& root, const QString& sleepImage) {
    if (!sleepImage.isEmpty()) {
        renderer_->setSleepPicture(sleepImage);
    } else {
        renderer_->resetSleepPicture();
    }
    selection_.clear();
    navigator_->reset(&root);
    const AppSettings& settings = runtime_->settings();
    displayPower_->setMonitorCommands(settings.monitorOffCommand, settings.monitorOnCommand);
}

void PanelView::createCameraWindows(const std::vector<PlanObject*>& objects) {
    cameras_.createFor(objects, [this](PlanObject& object, int controlId, const QString& name) {
        return runtime_->devices().createCameraWindow(*this, object, controlId, name,
                                                      runtime_->settings());
    });
}

void PanelView::startRecording() {
    recordTimer_.start(kRecordFirstMs);
}

void PanelView::loadingPaused() {
    renderer_->pictures().decodeAhead();
    renderer_->fonts().prepare();
}

void PanelView::backgroundPrepared(const Plan& root, const Rect& rect, QImage surface) {
    renderer_->offerBackground(root, rect, std::move(surface));
}

void PanelView::showRoot(Plan& root) {
    preparePlan(root, clientRect());
    showPlan(&root);
    invalidatePlan();
}

void PanelView::stopAsked() {
    canceller_->arm(window());
}

void PanelView::stopping() {
    minuteTimer_.stop();
    idleTimer_.stop();
    input_->stopKeyTimer();
    recordTimer_.stop();
}

void PanelView::stopped() {
    emit shutdownFinished();
    if (QWidget* frame = window(); frame != this) {
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
    }
}

void PanelView::objectRetired(PlanObject& object) {
    selection_.forget(object);
    cameras_.retire(object);
}

void PanelView::objectChanged(PlanObject& object) {
    if (!sleep_->asleep()) {
        invalidate(object.rect);
    }
}

void PanelView::snapshotsRequested() {
    for (const CameraBinding& camera : cameras_.bindings()) {
        camera.window->takeSnapshot();
    }
}

// ---- What is shown ----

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
    state.popupLayout = selection_.popupLayout();
    state.clientRect = clientRect();
    state.progressText = progressText_;
    state.notReady = notReady();
    state.editMode = editMode();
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

void PanelView::retire(PlanObject& object) {
    // Not drawn again, whether the load made it or edit mode did.
    renderer_->objectCache().forget(object);
    runtime_->retire(object);
}

void PanelView::refreshPlanTree(Plan* plan) {
    // The tree is in client pixels since its load.
    PlanRefreshContext context;
    context.designRect = clientRect();
    context.clientRect = clientRect();
    context.baseFolder = runtime_->configFolder();
    context.createFont = [](const FontDescriptor& font) { return createFont(font); };
    context.renderCache = &renderer_->objectCache();
    vespin::refreshPlanTree(plan, context);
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
    // The workers post to the runtime; what was sent to the view goes there too.
    if (runtime_->handleWorkerMessage(event)) {
        return true;
    }
    if (event->type() == toQEventType(PanelEventType::ViewCommand)) {
        if (auto* command = dynamic_cast<ViewCommandEvent*>(event)) {
            if (command->command() == static_cast<int>(ViewCommand::Shutdown)) {
                runtime_->requestShutdown();
            } else if (command->command() == static_cast<int>(ViewCommand::ShowRoot) &&
                       runtime_->phase() == PanelRuntime::Phase::Shown &&
                       navigator_->currentPlan() != nullptr) {
                navigator_->showRootAfterWake();
            }
            return true;
        }
    }
    return QWidget::event(event);
}

void PanelView::onRecordTimer() {
    recordTimer_.setInterval(kRecordRepeatMs);
    runtime_->devices().restartRecording(cameras_.bindings());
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
        if (editHandler_ != nullptr && runtime_->phase() == PanelRuntime::Phase::Shown &&
            !notReady()) {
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
            if (runtime_->stopRequested()) {
                return;
            }
            const PanelRuntime::HandlerScope scope(*runtime_);
            runtime_->runLoadingSequence();
            if (runtime_->phase() == PanelRuntime::Phase::Shown) {
                setPlanCamerasVisible(navigator_->currentPlan(), true);
                sleep_->recordActivity();
                emit documentTitleChanged(runtime_->documentTitle());
            }
            if (done) {
                done();
            }
        },
        Qt::QueuedConnection);
}

void PanelView::openValuePopup(PlanObject& object, const ValuePopupLayout& layout) {
    selection_.openPopup(object, layout);
    invalidate(layout.frame);
}

void PanelView::cameraClicked(const PlanObject& object) {
    // The point is taken now: the object may be gone by the time the click is handled.
    const Rect& r = object.rect;
    const int x = r.left + r.width() / 2;
    const int y = r.top + r.height() / 2;
    QMetaObject::invokeMethod(
        this,
        [this, x, y] {
            input_->press(x, y);
            input_->release(x, y);
        },
        Qt::QueuedConnection);
}

PlanObject* PanelView::hitTest(int x, int y) {
    return input_->hitTest(x, y);
}

void PanelView::pickPopupValue(int x, int y) {
    // Any press closes the popup; one on an entry sends its value first.
    if (auto [object, layout] = selection_.takePopup(); object != nullptr) {
        dispatcher_->valuePopupPress(*object, layout, x, y);
        invalidatePlan();
    }
}

}  // namespace vespin
