#include "panel/PanelRuntime.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <utility>

#include "config/FileUtils.h"
#include "panel/FontChooser.h"
#include "panel/PlanRefresh.h"
#include "panel/contract/DeviceHooks.h"
#include "panel/contract/PanelEvents.h"
#include "platform/UiUtils.h"
#include "util/MemoryTrim.h"
#include "util/TextUtils.h"

namespace vespin {

namespace {

// The label of a new root, before its file names it.
QString rootLabel() {
    return QStringLiteral("Plan de synthèse");
}

// A worker's update applied to its object, which is drawn again; one for an object a
// reload or an edit removed finds nothing.
template <typename Event>
bool applyUpdate(QEvent* event, ObjectRegistry& registry, PanelRuntime::Screen& screen) {
    auto* update = dynamic_cast<Event*>(event);
    if (update == nullptr) {
        return false;
    }
    if (PlanObject* object = registry.apply(update->update())) {
        screen.objectChanged(*object);
    }
    return true;
}

}  // namespace

PanelRuntime::HandlerScope::HandlerScope(PanelRuntime& runtime) : runtime_(runtime) {
    ++runtime_.handlerDepth_;
}

PanelRuntime::HandlerScope::~HandlerScope() {
    runtime_.leaveHandler();
}

PanelRuntime::PanelRuntime(const QString& configFolder, WaitFn wait)
    : configFolder_(withTrailingSeparator(configFolder)),
      wait_(std::move(wait)),
      devices_(std::make_unique<DeviceHooks>()),
      registry_(std::make_unique<ObjectRegistry>()),
      sink_(std::make_unique<ViewEventSink>(*this)),
      workers_(std::make_unique<WorkerControl>(registry_->published(), *sink_)) {
    if (!wait_) {
        wait_ = [](int ms) { pumpMessagesFor(ms); };
    }
    shortcuts_ = loadShortcuts(configFolder_, &shortcutError_);
}

PanelRuntime::~PanelRuntime() {
    // Workers read what the runtime owns: they end first. The control joins what is
    // left, then goes before the sink it posts to and the registry whose snapshot
    // it reads; the devices go before the tree their objects point into.
    stopWorkersAndWait();
    screen_ = &noScreen_;
    workers_.reset();
    sink_.reset();
    registry_.reset();
    devices_.reset();
    root_.reset();
}

void PanelRuntime::setDeviceHooks(std::unique_ptr<DeviceHooks> hooks) {
    devices_ = hooks ? std::move(hooks) : std::make_unique<DeviceHooks>();
}

// ---- Start-up and loading ----

void PanelRuntime::start(const Rect& clientRect) {
    if (phase_ != Phase::Created) {
        return;
    }
    const HandlerScope scope(*this);
    clientRect_ = clientRect;
    if (!shortcutError_.isEmpty()) {
        tell(std::exchange(shortcutError_, QString()));
    }
    runLoadingSequence();
    screen_->titleLoaded(documentTitle());

    // Not once the stop has been asked for: it would only join them again.
    if (phase_ == Phase::Shown && !stopRequested_ && !workers_->stopRequested()) {
        devices_->startWorkers(*workers_);
    }
}

void PanelRuntime::runLoadingSequence() {
    if ((phase_ != Phase::Created && phase_ != Phase::Shown) || stopRequested_) {
        return;
    }
    // A stop asked for while loading runs once the loading ends: the loading works
    // on the tree.
    const HandlerScope scope(*this);
    enterPhase(Phase::Loading);
    load();
    enterPhase(Phase::Shown);
    screen_->loadingEnded();
}

// The loading sequence, on the user-interface thread, the workers skipping their
// work meanwhile (not ready).
void PanelRuntime::load() {
    // The pause leaves the thread idle: a worker reads the configuration and
    // prepares the root's background meanwhile, and the screen does its own work
    // ahead, the first painting of its text included (it sets up the fonts); the
    // pause keeps its length.
    const auto pauseStart = std::chrono::steady_clock::now();
    if (screen_->drawsPlans()) {
        preload_.start(*workers_, configFolder_, clientRect_, rootLabel());
    }
    progress(QStringLiteral("Chargement en cours"));
    screen_->loadingPaused();
    const auto worked = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - pauseStart);
    wait(std::max(0, kLoadingPauseMs - static_cast<int>(worked.count())));

    clearTree();
    // A new load: updates still on their way for the old objects are dropped.
    registry_->beginLoad();
    screen_->activity();

    // A new root "Plan de synthèse" and the configuration read into it: the one the
    // preparation read during the pause when its files have not changed since.
    auto root = std::make_unique<Plan>();
    root->label = rootLabel();
    progress(QStringLiteral("Chargement de la configuration"));
    // The preparation has usually ended within the pause; when it has not, the waits
    // for it keep handling events, so that a stop is heard at once.
    const auto preloadDeadline = std::chrono::steady_clock::now() + BackgroundPreload::kWaitBound;
    const auto waitForPreload = [&](const auto& ready) {
        while (!ready() && !stopRequested_ && std::chrono::steady_clock::now() < preloadDeadline) {
            wait(kPreloadPollMs);
        }
    };
    waitForPreload([this] { return preload_.configurationEnded(); });
    ConfigurationReadAhead readAhead = preload_.takeConfiguration(clientRect_);
    AppSettings settings;
    Rect designRect = clientRect_;
    loadConfiguration(configFolder_, settings, designRect, root, &readAhead,
                      [this](const QString& text) { tell(text); });

    const QString sleepImage = resolvePath(settings.sleepImage, configFolder_);
    const bool sleepImageFound = !sleepImage.isEmpty() && fileExists(sleepImage);

    progress(settings.eedomusLanMode ? QStringLiteral("Chargement des données eedomus (LAN)")
                                     : QStringLiteral("Chargement des données eedomus (WAN)"));

    // From the designed screen to the client area: from now on every rectangle is
    // in client pixels.
    PlanRefreshContext context;
    context.designRect = designRect;
    context.clientRect = clientRect_;
    context.baseFolder = configFolder_;
    context.createFont = [](const FontDescriptor& font) { return createFont(font); };
    context.renderCache = screen_->renderCache();
    refreshPlanTree(root.get(), context);
    waitForPreload([this] { return preload_.ended(); });
    if (stopRequested_) {
        // The stop follows the loading: it does not wait for the preparation.
        preload_.cancel();
    } else if (screen_->drawsPlans()) {
        QImage surface = preload_.take(resolvePath(root->imagePath, configFolder_), clientRect_);
        if (!surface.isNull()) {
            screen_->backgroundPrepared(*root, clientRect_, std::move(surface));
        }
    }

    root_ = std::move(root);
    settings_ = std::move(settings);
    screen_->treeLoaded(*root_, sleepImageFound ? sleepImage : QString());

    progress(QStringLiteral("Chargement des objets"));
    registry_->collect(root_.get());

    screen_->activity();
    progress(settings_.eedomusLanMode ? QStringLiteral("Chargement des états eedomus (LAN)")
                                      : QStringLiteral("Chargement des états eedomus (WAN)"));
    devices_->loadValueLists(registry_->allObjects(), settings_, *workers_);

    progress(QStringLiteral("Chargement des caméras"));
    screen_->createCameraWindows(registry_->allObjects());
    if (!settings_.recordingFolder.isEmpty()) {
        screen_->startRecording();
    }

    progress(QStringLiteral("Préparation des plans"));
    screen_->showRoot(*root_);

    screen_->activity();
    registry_->publish(settings_);
    releaseFreedMemory();
}

void PanelRuntime::clearTree() {
    screen_->releaseTree();
    devices_->clearCatalogue();
    registry_->clear();
    root_.reset();
}

void PanelRuntime::enterPhase(Phase phase) {
    phase_ = phase;
    registry_->published().setNotReady(notReady());
}

void PanelRuntime::progress(const QString& text) {
    screen_->showProgress(text);
}

void PanelRuntime::tell(const QString& text) {
    if (stopRequested_) {
        qWarning("vespin: %s", qUtf8Printable(text));
    } else if (notify_) {
        notify_(text);
    }
}

bool PanelRuntime::notReady() const {
    return phase_ != Phase::Shown || workers_->stopRequested();
}

bool PanelRuntime::busy() const {
    return phase_ == Phase::Loading || phase_ == Phase::Stopping || phase_ == Phase::Stopped;
}

QString PanelRuntime::documentTitle() const {
    return devices_->documentTitle(settings_);
}

// ---- Edits ----

void PanelRuntime::setEditMode(bool editMode) {
    editMode_ = editMode;
    registry_->published().setEditMode(editMode);
}

void PanelRuntime::collectAllObjects() {
    registry_->collect(root_.get());
    registry_->publish(settings_);
}

void PanelRuntime::publishEdits() {
    if (phase_ != Phase::Shown) {
        return;  // a loading or the stop publishes, or nothing is left to read
    }
    collectAllObjects();
    devices_->republished();
}

void PanelRuntime::retire(PlanObject& object) {
    if (registry_->find(registry_->refOf(object)) != &object) {
        return;
    }
    screen_->objectRetired(object);
    registry_->retire(object);
    registry_->publish(settings_);
}

// ---- The stop ----

void PanelRuntime::requestShutdown() {
    if (phase_ == Phase::Stopping || phase_ == Phase::Stopped) {
        return;
    }
    stopRequested_ = true;
    // Whatever is open over the panel closes as if cancelled, and its event loop
    // gives control back to the handler that opened it.
    screen_->stopAsked();
    if (handlerDepth_ > 0) {
        shutdownPending_ = true;
        return;
    }
    runShutdown();
}

void PanelRuntime::leaveHandler() {
    if (--handlerDepth_ > 0 || !shutdownPending_) {
        return;
    }
    shutdownPending_ = false;
    if (phase_ != Phase::Stopping && phase_ != Phase::Stopped) {
        runShutdown();
    }
}

void PanelRuntime::runShutdown() {
    enterPhase(Phase::Stopping);
    progress(QStringLiteral("Arrêt en cours..."));
    screen_->stopping();

    // A worker left running by the deadline never reads the tree (only the control,
    // the published snapshot, the sink and its device's own state, which all stay
    // until the process leaves).
    stopWorkersAndWait();
    clearTree();
    shortcuts_.clear();

    enterPhase(Phase::Stopped);
    screen_->stopped();
}

void PanelRuntime::stopWorkersAndWait() {
    if (workers_->stopRequested()) {
        return;
    }
    registry_->published().setNotReady(true);
    // Events keep being handled during the wait: a worker may be waiting for one of
    // its messages.
    const std::vector<QString> left = workers_->stopAndJoin(
        stopDeadline_, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
    for (const QString& name : left) {
        qWarning("vespin: the worker \"%s\" did not stop", qPrintable(name));
    }
}

// ---- Messages from the workers ----

bool PanelRuntime::event(QEvent* event) {
    receivedByView(event);
    return handleWorkerMessage(event) || QObject::event(event);
}

bool PanelRuntime::handleWorkerMessage(QEvent* event) {
    if (event->type() == DeliveryEvent::type()) {
        static_cast<DeliveryEvent*>(event)->run();
        return true;
    }
    switch (static_cast<int>(event->type())) {
        case static_cast<int>(PanelEventType::SnapshotRequest):
            if (auto* request = dynamic_cast<SnapshotRequestEvent*>(event)) {
                screen_->snapshotsRequested();
                request->markHandled();
                return true;
            }
            break;
        case static_cast<int>(PanelEventType::RelayState):
            return applyUpdate<RelayStateEvent>(event, *registry_, *screen_);
        case static_cast<int>(PanelEventType::Value):
            return applyUpdate<ValueEvent>(event, *registry_, *screen_);
        default:
            break;
    }
    return false;
}

}  // namespace vespin
