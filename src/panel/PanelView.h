#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "config/AppSettings.h"
#include "config/Configuration.h"
#include "config/Shortcuts.h"
#include "model/Plan.h"
#include "panel/CameraWindowSet.h"
#include "panel/EditFilter.h"
#include "panel/EditSeam.h"
#include "panel/ObjectRegistry.h"
#include "panel/Selection.h"
#include "panel/ViewEventSink.h"
#include "panel/ViewState.h"
#include "panel/contract/PanelEvents.h"
#include "panel/contract/WorkerControl.h"
#include "util/TextUtils.h"

namespace vespin {

class DeviceGestures;
class DeviceHooks;
class DisplayPower;
class GestureDispatcher;
class OpenWindowCanceller;
class PanelInput;
class PlanNavigator;
class PlanRenderer;
class SleepController;

// The panel view: owns the plan tree, the settings, the object registry, the camera
// windows and the worker threads, runs the loading sequence and the shutdown, and
// hands drawing, input, navigation and sleep to the classes it owns. Every method
// is for the user-interface thread; workers reach the view only through their
// WorkerSink, whose calls become the events of PanelEvents.h.
class PanelView : public QWidget, public EditSeam {
    Q_OBJECT

public:
    // Milliseconds of a free-running 32-bit tick counter.
    using TickSource = std::function<uint32_t()>;
    // A wait of so many milliseconds that keeps handling the thread's events.
    using WaitFn = std::function<void(int ms)>;

    // Where the view is in its life.
    enum class Phase {
        Created,   // before the first update
        Loading,   // the loading sequence runs
        Shown,     // a plan is shown, the workers run
        Stopping,  // the orderly stop runs
        Stopped,   // workers stopped, tree freed
    };

    static constexpr int kIdleTimerMs = 10000;      // timer 10
    static constexpr int kRecordFirstMs = 5000;     // timer 11 after loading
    static constexpr int kRecordRepeatMs = 120000;  // timer 11 afterwards
    static constexpr int kMinuteTimerMs = 60000;    // timer 13
    static constexpr int kLoadingPauseMs = 500;     // first step of the loading

    // The configuration files are read from configFolder (ending with a separator);
    // relative picture paths are taken from it too. An empty tick source uses the
    // monotonic clock; an empty wait handles events for the time asked
    // (pumpMessagesFor). Timers 10 and 13 start here.
    explicit PanelView(QWidget* parent = nullptr, const QString& configFolder = ProgramDirectory(),
                       TickSource ticks = {}, WaitFn wait = {});
    ~PanelView() override;

    // Devices; set before initialUpdate. The default does nothing.
    void setDeviceHooks(std::unique_ptr<DeviceHooks> hooks);
    // The device side of gestures; not owned, null for none.
    void setDeviceGestures(DeviceGestures* gestures);
    // Where loading problems are told (a message box by default).
    void setNotifier(NotifyFn notify);
    // Edit mode: the right button and, while edit mode is on, the left button go
    // to it. Not owned; null for none (the right button then does nothing).
    void setEditHandler(EditHandler* handler) { editHandler_ = handler; }

    // The first update, once the view has its final size: client and design
    // rectangles, thresholds, the loading sequence, the document title, the workers.
    void initialUpdate();
    // The loading sequence again (after a save). Ignored while loading, once a stop
    // has been asked for, and while stopping.
    void runLoadingSequence();

    // View message 1326 with 2: the orderly stop. Ends by emitting shutdownFinished
    // and posting a close request to window(). Safe to call at any time, twice is
    // once. The menus, dialogs and message boxes open over the panel are closed as
    // if cancelled, and any that opens later too; the loading's messages go to
    // stderr from then on. The stop runs at once, or, while a handler of the view
    // is on the stack (the first update, a loading, an edit-mode command, whose
    // windows run event loops of their own), as soon as the outermost one returns.
    void requestShutdown();
    // A stop has been asked for (it may not have run yet).
    bool stopRequested() const override { return stopRequested_; }
    Phase phase() const { return phase_; }
    bool isShutdownFinished() const { return phase_ == Phase::Stopped; }
    // Stops the workers and waits for them up to the stop deadline, handling events
    // meanwhile. For a close that bypasses requestShutdown; no-op once done.
    void stopWorkersAndWait();
    // The names of the workers that did not end by the deadline. They may still use
    // the view: the program must then leave without destroying it.
    std::vector<QString> workersLeftRunning() const { return workers_.leftRunning(); }
    // The worker threads, for what watches them (tests, diagnostics).
    const WorkerControl& workers() const { return workers_; }
    // How long the stop waits for the workers (3 s by default).
    void setStopDeadline(std::chrono::milliseconds deadline) { stopDeadline_ = deadline; }
    // Hides or shows the camera windows of the current plan (the frame hiding into
    // the notification area).
    void setCameraWindowsVisible(bool visible);
    // The frame hid into the notification area or came back; a hidden panel does not
    // put the screen to sleep.
    void setPanelHidden(bool hidden) { panelHidden_ = hidden; }

    // Shows the text on the progress screen and repaints at once.
    void setProgress(const QString& text);
    void showPlan(Plan* plan) override;
    // Keeps the flag that the workers read in step.
    void setEditMode(bool editMode) override;
    void setEditFilter(const EditFilter& filter) override { editFilter_ = filter; }
    // Rebuilds the object list and the uid index after objects were added, and
    // publishes them to the workers.
    void collectAllObjects();
    // Removes an object for good (edit mode): out of its plan, the object list, the
    // index, the view's references and the published snapshot; its camera window is
    // hidden. It stays alive until the next load.
    void retire(PlanObject& object) override;
    // Publishes the settings and the objects as they are now (collectAllObjects)
    // and lets the pollers begin their next pass.
    void publishEdits() override;

    Plan* root() const { return root_.get(); }
    const ObjectRegistry& registry() const { return registry_; }
    const std::vector<PlanObject*>& allObjects() const { return registry_.allObjects(); }
    const QString& configFolder() const { return configFolder_; }
    AppSettings& mutableSettings() { return settings_; }

    PlanRenderer& renderer() { return *renderer_; }
    PanelInput& input() { return *input_; }
    SleepController& sleepController() { return *sleep_; }
    QTimer& recordTimer() { return recordTimer_; }

    // What the panel shows, for the renderer: built anew for each paint.
    ViewState paintState() const;
    const QString& progressText() const { return progressText_; }
    // The loading or the stop runs (or has run).
    bool busy() const;
    SleepStage sleepStage() const;

    // PanelHost.
    const Rect& clientRect() const override { return clientRect_; }
    bool notReady() const override;
    bool editMode() const override { return editMode_; }
    const EditFilter& editFilter() const override { return editFilter_; }
    bool panelHidden() const override { return panelHidden_; }
    Selection& selection() override { return selection_; }
    const AppSettings& settings() const override { return settings_; }
    const std::vector<ShortcutEntry>& shortcuts() const override { return shortcuts_; }
    void capturePointer() override;
    void releasePointer() override;
    void invalidate(const Rect& rect) override;
    void invalidateAll() override;
    // The whole client area but the rects of the shown camera windows.
    void invalidatePlan() override;
    void repaintNow() override;
    void preparePlan(Plan& plan, const Rect& clientRect) override;
    CameraWindow* cameraOf(const PlanObject& object) override;
    void setPlanCamerasVisible(Plan* plan, bool visible) override;
    void refreshPlanTree(Plan* plan) override;
    void postShowRoot() override;
    void postShutdown() override;
    void togglePanelVisibility() override;
    void closeMainWindow() override;
    void pickPopupValue(int x, int y) override;
    // The "Par défaut" action: shows the object's value popup (its entries laid out
    // already) framed by popupRect until the next press.
    void openValuePopup(PlanObject& object, const Rect& popupRect);
    // Edit mode's entry points, each run as a handler of the view.
    EditHandler* editHandler() override;

    // EditSeam.
    Plan* rootPlan() override { return root_.get(); }
    Plan* currentPlan() const override;
    AppSettings& editableSettings() override { return settings_; }
    QString configurationFolder() const override { return configFolder_; }
    QStringList objectNatureNames() const override { return natureDisplayNames(); }
    QWidget* dialogParent() override { return this; }
    void recordActivity() override;
    void showDocumentTitle(const QString& title) override { emit documentTitleChanged(title); }
    void postReload(std::function<void()> done) override;

signals:
    // Each progress text, when it is shown.
    void progressShown(const QString& text);
    void loadingFinished();
    // The document title after loading (the eedomus base address).
    void documentTitleChanged(const QString& title);
    // Emitted once, at the end of the orderly stop (workers stopped, tree freed).
    void shutdownFinished();
    // The Previous object of the root with resident set: the frame hides or shows.
    void panelVisibilityToggleRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Every key comes to the view: Tab moves no focus.
    bool focusNextPrevChild(bool next) override;

private:
    class HandlerScope;
    class EditEntry;

    void wait(int ms);
    // Moves to the phase and tells the workers whether the panel is ready.
    void enterPhase(Phase phase);
    // A loading problem: a message box, or stderr once the stop has been asked for.
    void tell(const QString& text);
    // The outermost handler has returned: a stop asked for meanwhile runs.
    void leaveHandler();
    void loadAll();
    // Camera windows, catalogue, tree and object list of the previous load.
    void clearLoadedTree();
    void runShutdown();
    void onUpdated(PlanObject* object);
    void onSnapshotRequest();
    void onRecordTimer();

    QString configFolder_;
    Rect clientRect_;
    QString progressText_;
    bool editMode_ = false;
    bool panelHidden_ = false;
    EditFilter editFilter_;
    Selection selection_;
    AppSettings settings_;
    std::vector<ShortcutEntry> shortcuts_;
    QString shortcutError_;  // told at the first update, once a notifier is in place
    std::unique_ptr<Plan> root_;
    WaitFn wait_;
    std::unique_ptr<DeviceHooks> devices_;
    NotifyFn notify_;

    std::unique_ptr<DisplayPower> displayPower_;
    std::unique_ptr<PlanRenderer> renderer_;
    std::unique_ptr<SleepController> sleep_;
    std::unique_ptr<PlanNavigator> navigator_;
    std::unique_ptr<GestureDispatcher> dispatcher_;
    std::unique_ptr<PanelInput> input_;

    QTimer idleTimer_;    // 10
    QTimer recordTimer_;  // 11 (timer 12 belongs to the input)
    QTimer minuteTimer_;  // 13

    Phase phase_ = Phase::Created;
    bool stopRequested_ = false;
    // Handlers of the view on the stack (see requestShutdown); a stop asked for
    // meanwhile is pending until they have all returned.
    int handlerDepth_ = 0;
    bool shutdownPending_ = false;
    // Closes the windows open over the panel once the stop has been asked for.
    std::unique_ptr<OpenWindowCanceller> canceller_;
    EditHandler* editHandler_ = nullptr;
    std::unique_ptr<EditEntry> editEntry_;
    std::chrono::milliseconds stopDeadline_ = WorkerControl::kStopDeadline;

    // What the workers use, declared last: the control joins them before the rest
    // of the view goes.
    ObjectRegistry registry_;
    ViewEventSink sink_;
    WorkerControl workers_;
    // The camera windows go before the control: their threads are its workers, and
    // a window joins its own as it goes.
    CameraWindowSet cameras_;
};

}  // namespace vespin
