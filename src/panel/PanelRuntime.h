#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "config/AppSettings.h"
#include "config/Configuration.h"
#include "config/Shortcuts.h"
#include "model/Plan.h"
#include "model/Rect.h"
#include "panel/BackgroundPreload.h"
#include "panel/ObjectRegistry.h"
#include "panel/ViewEventSink.h"
#include "panel/contract/WorkerControl.h"

namespace vespin {

class DeviceHooks;
class ObjectRenderCache;
class PlanObject;

// What runs the panel, without a widget: the plan tree and the settings, the object
// registry and what it publishes to the workers, the worker control, the device
// hooks, the phase, and the loading and stop sequences, each written once here in
// the order it runs. Whatever shows the panel (the view) implements Screen and is
// told each step that concerns it; without one the runtime works alone (tools,
// tests). The workers' messages come to it as events (ViewEventSink). Every method
// is for the user-interface thread.
class PanelRuntime : public QObject {
    Q_OBJECT

public:
    // A wait of so many milliseconds that keeps handling the thread's events.
    using WaitFn = std::function<void(int ms)>;

    // Where the panel is in its life.
    enum class Phase {
        Created,   // before the first loading
        Loading,   // the loading sequence runs
        Shown,     // a plan is shown, the workers run
        Stopping,  // the orderly stop runs
        Stopped,   // workers stopped, tree freed
    };

    static constexpr int kLoadingPauseMs = 500;  // first step of the loading
    // How often the loading looks whether the background's preparation has ended.
    static constexpr int kPreloadPollMs = 5;

    // The steps of the sequences that concern the screen, in the order they come.
    // Each does nothing by default.
    class Screen {
    public:
        virtual ~Screen() = default;
        virtual void showProgress(const QString& /*text*/) {}
        // The loading counts as user activity for the sleep timer.
        virtual void activity() {}
        // The tree is about to go: the camera windows and whatever points into it.
        virtual void releaseTree() {}
        // Where the objects' fonts and pictures go as the tree is refreshed (null:
        // nowhere).
        virtual ObjectRenderCache* renderCache() { return nullptr; }
        // A new tree is in, every rectangle in client pixels; the sleep picture to
        // use (empty for the built-in one).
        virtual void treeLoaded(Plan& /*root*/, const QString& /*sleepImage*/) {}
        // The camera windows of the load's IpCamera objects.
        virtual void createCameraWindows(const std::vector<PlanObject*>& /*objects*/) {}
        // Recording is configured: the recordings start (timer 11).
        virtual void startRecording() {}
        // A screen that draws plans has the root's background prepared while the
        // loading pauses (BackgroundPreload), and is handed the surface before
        // showRoot when it matches the loaded root.
        virtual bool drawsPlans() const { return false; }
        // The loading pauses: what the screen can do ahead of the loading, on this
        // thread, is done now; the pause waits only what is left of its length.
        virtual void loadingPaused() {}
        virtual void backgroundPrepared(const Plan& /*root*/, const Rect& /*rect*/,
                                        QImage /*surface*/) {}
        virtual void showRoot(Plan& /*root*/) {}
        virtual void loadingEnded() {}
        // The document title once loaded (the eedomus base address).
        virtual void titleLoaded(const QString& /*title*/) {}
        // A stop has been asked for: what is open over the panel closes.
        virtual void stopAsked() {}
        // The stop begins: the timers stop.
        virtual void stopping() {}
        // The stop has ended: workers stopped, tree freed.
        virtual void stopped() {}
        // An object leaves the tree for good (edit mode).
        virtual void objectRetired(PlanObject& /*object*/) {}
        // A worker changed the object's value or state.
        virtual void objectChanged(PlanObject& /*object*/) {}
        // A worker asked for a snapshot of every camera.
        virtual void snapshotsRequested() {}
    };

    // Marks a handler of the panel on the stack for its lifetime (see
    // requestShutdown): the first update, a loading, an edit-mode command.
    class HandlerScope {
    public:
        explicit HandlerScope(PanelRuntime& runtime);
        ~HandlerScope();
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

    private:
        PanelRuntime& runtime_;
    };

    // The configuration files are read from configFolder (a separator is added);
    // relative picture paths are taken from it too. An empty wait handles events
    // for the time asked (pumpMessagesFor). The shortcuts are read here.
    explicit PanelRuntime(const QString& configFolder, WaitFn wait = {});
    // Stops the workers, then frees in this order: the control, the sink, the
    // registry, the device hooks, the tree.
    ~PanelRuntime() override;

    // Not owned; null for none. Set before the first loading.
    void setScreen(Screen* screen) { screen_ = screen != nullptr ? screen : &noScreen_; }
    // Devices; set before the first loading. The default does nothing.
    void setDeviceHooks(std::unique_ptr<DeviceHooks> hooks);
    DeviceHooks& devices() { return *devices_; }
    // Where loading problems are told; none by default.
    void setNotifier(NotifyFn notify) { notify_ = std::move(notify); }
    // How long the stop waits for the workers (3 s by default).
    void setStopDeadline(std::chrono::milliseconds deadline) { stopDeadline_ = deadline; }

    // The first loading over a client area of that size, then the workers. Once.
    void start(const Rect& clientRect);
    // The loading sequence again (after a save). Ignored while loading, once a stop
    // has been asked for, and while stopping.
    void runLoadingSequence();
    // The orderly stop (view message 1326 with 2). Safe to call at any time, twice
    // is once. It runs at once, or, while a handler is on the stack, as soon as the
    // outermost one returns. The loading's messages go to stderr from now on.
    void requestShutdown();
    // Stops the workers and waits for them up to the stop deadline, handling events
    // meanwhile. For a close that bypasses requestShutdown; no-op once done.
    void stopWorkersAndWait();

    Phase phase() const { return phase_; }
    // A stop has been asked for (it may not have run yet).
    bool stopRequested() const { return stopRequested_; }
    bool isShutdownFinished() const { return phase_ == Phase::Stopped; }
    // The progress screen hides the plan: before the first loading, while loading,
    // once the stop began or the workers were stopped.
    bool notReady() const;
    // The loading or the stop runs (or has run).
    bool busy() const;
    // The names of the workers that did not end by the deadline. They may still use
    // the runtime: the program must then leave without destroying it.
    std::vector<QString> workersLeftRunning() const { return workers_->leftRunning(); }
    // The worker threads, for what watches them (tests, diagnostics).
    const WorkerControl& workers() const { return *workers_; }

    Plan* root() const { return root_.get(); }
    const Rect& clientRect() const { return clientRect_; }
    const QString& configFolder() const { return configFolder_; }
    const AppSettings& settings() const { return settings_; }
    AppSettings& editableSettings() { return settings_; }
    const std::vector<ShortcutEntry>& shortcuts() const { return shortcuts_; }
    const ObjectRegistry& registry() const { return *registry_; }
    const std::vector<PlanObject*>& allObjects() const { return registry_->allObjects(); }
    QString documentTitle() const;

    // Edit mode on or off, also for the workers.
    void setEditMode(bool editMode);
    bool editMode() const { return editMode_; }
    // Rebuilds the object list and the uid index after objects were added, and
    // publishes them to the workers.
    void collectAllObjects();
    // Removes an object for good (edit mode): out of its plan, the object list, the
    // index, the screen's references and the published snapshot. It stays alive
    // until the next load.
    void retire(PlanObject& object);
    // Publishes the settings and the objects as they are now (collectAllObjects)
    // and lets the pollers begin their next pass. Only while a plan is shown.
    void publishEdits();

    // A wait that keeps handling the thread's events.
    void wait(int ms) { wait_(ms); }
    // The workers' messages (value, relay state, snapshot request, delivery), also
    // when they were sent to the view. False for any other event.
    bool handleWorkerMessage(QEvent* event);

protected:
    bool event(QEvent* event) override;

private:
    void enterPhase(Phase phase);
    void progress(const QString& text);
    // A loading problem: to the notifier, or stderr once the stop has been asked for.
    void tell(const QString& text);
    // The outermost handler has returned: a stop asked for meanwhile runs.
    void leaveHandler();
    void load();
    // Camera windows, catalogue, tree and object list of the previous load.
    void clearTree();
    void runShutdown();

    Screen noScreen_;
    Screen* screen_ = &noScreen_;
    QString configFolder_;
    WaitFn wait_;
    NotifyFn notify_;
    Rect clientRect_;
    AppSettings settings_;
    std::vector<ShortcutEntry> shortcuts_;
    QString shortcutError_;  // told at the start, once a notifier is in place
    std::unique_ptr<Plan> root_;
    BackgroundPreload preload_;
    std::unique_ptr<DeviceHooks> devices_;
    bool editMode_ = false;

    Phase phase_ = Phase::Created;
    bool stopRequested_ = false;
    // Handlers on the stack (see requestShutdown); a stop asked for meanwhile is
    // pending until they have all returned.
    int handlerDepth_ = 0;
    bool shutdownPending_ = false;
    std::chrono::milliseconds stopDeadline_ = WorkerControl::kStopDeadline;

    // What the workers use; the destructor frees them in its own order.
    std::unique_ptr<ObjectRegistry> registry_;
    std::unique_ptr<ViewEventSink> sink_;
    std::unique_ptr<WorkerControl> workers_;
};

}  // namespace vespin
