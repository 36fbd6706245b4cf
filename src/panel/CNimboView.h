#pragma once

#include <QHash>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "config/AppSettings.h"
#include "config/Configuration.h"
#include "config/Shortcuts.h"
#include "model/Plan.h"
#include "panel/CameraWindowSet.h"
#include "panel/PanelEvents.h"
#include "panel/PanelHost.h"
#include "panel/PublishedState.h"
#include "panel/ViewState.h"
#include "panel/WorkerControl.h"
#include "util/TextUtils.h"

namespace vespin {

class DeviceGestures;
class DeviceHooks;
class DisplayPower;
class GestureDispatcher;
class PanelInput;
class PlanNavigator;
class PlanRenderer;
class SleepController;

// The panel view: owns the plan tree, the settings, the object list, the camera
// windows and the worker stop protocol, runs the loading sequence and the
// shutdown, and hands drawing, input, navigation and sleep to the classes it owns.
// Every method is for the user-interface thread; workers reach the view only by
// posting the events of PanelEvents.h.
class CNimboView : public QWidget, public PanelHost {
    Q_OBJECT

public:
    // Milliseconds of a free-running 32-bit tick counter.
    using TickSource = std::function<uint32_t()>;

    static constexpr int kIdleTimerMs = 10000;      // timer 10
    static constexpr int kRecordFirstMs = 5000;     // timer 11 after loading
    static constexpr int kRecordRepeatMs = 120000;  // timer 11 afterwards
    static constexpr int kMinuteTimerMs = 60000;    // timer 13
    static constexpr int kLoadingPauseMs = 500;     // first step of the loading
    static constexpr int kShutdownStepMs = 500;     // re-signal period while stopping
    static constexpr int kVerticalThresholdPx = 30;
    static constexpr int kHorizontalThresholdPx = 30;

    // The configuration files are read from configFolder (ending with a separator);
    // relative picture paths are taken from it too. An empty tick source uses the
    // monotonic clock. Timers 10 and 13 start here.
    explicit CNimboView(QWidget* parent = nullptr, const QString& configFolder = ProgramDirectory(),
                        TickSource ticks = {});
    ~CNimboView() override;

    // Devices; set before initialUpdate. The default does nothing.
    void setDeviceHooks(std::unique_ptr<DeviceHooks> hooks);
    // The device side of gestures; not owned, null for none.
    void setDeviceGestures(DeviceGestures* gestures);
    // Where loading problems are told (a message box by default).
    void setNotifier(NotifyFn notify);

    // The first update, once the view has its final size: client and design
    // rectangles, thresholds, the loading sequence, the document title, the workers.
    void initialUpdate();
    // The loading sequence again (after a save). Ignored while loading or stopping.
    void runLoadingSequence();

    // View message 1326 with 2, run at once: the orderly stop. Ends by emitting
    // shutdownFinished and posting a close request to window(). Safe to call at any
    // time: during a loading it runs once the loading ends; twice is once.
    void requestShutdown();
    bool isShutdownFinished() const { return shutdownFinished_; }
    // Stops the workers and waits for them, handling events meanwhile (a worker may
    // wait for the view). For a close that bypasses requestShutdown; no-op once done.
    void stopWorkersAndWait();
    // Hides or shows the camera windows of the current plan (the frame hiding into
    // the notification area).
    void setCameraWindowsVisible(bool visible);
    // The frame hid into the notification area or came back; a hidden panel does not
    // put the screen to sleep.
    void setPanelHidden(bool hidden) { state_.panelHidden = hidden ? 1 : 0; }

    // Shows the text on the progress screen and repaints at once.
    void setProgress(const QString& text);
    void showPlan(Plan* plan);
    // Keep the flags that the workers read in step with the view state.
    void setEditMode(bool editMode);
    void setNotReady(bool notReady);
    // Rebuilds allObjects and the uid index (after objects were added or removed).
    void collectAllObjects();

    Plan* root() const { return root_.get(); }
    const std::vector<PlanObject*>& allObjects() const { return allObjects_; }
    const QString& eedomusIdList() const { return eedomusIdList_; }
    // Counts the loadings; the objects of the latest load carry it in their refs.
    uint64_t generation() const { return generation_; }
    ObjectRef refOf(const PlanObject& object) const { return {object.uid, generation_}; }
    // The object of the current load, or null.
    PlanObject* findObject(const ObjectRef& ref) const;
    const QStringList& natureNames() const { return natureNames_; }
    const QString& configFolder() const { return configFolder_; }
    AppSettings& mutableSettings() { return settings_; }
    std::vector<ShortcutEntry>& mutableShortcuts() { return shortcuts_; }

    WorkerControl& workerControl() { return workers_; }
    const PublishedState& published() const { return published_; }
    DeviceHooks& devices() { return *devices_; }
    CameraWindowSet& cameraWindows() { return cameras_; }
    PlanRenderer& renderer() { return *renderer_; }
    PanelInput& input() { return *input_; }
    PlanNavigator& navigator() { return *navigator_; }
    SleepController& sleepController() { return *sleep_; }
    GestureDispatcher& gestureDispatcher() { return *dispatcher_; }
    QTimer& recordTimer() { return recordTimer_; }

    // PanelHost.
    ViewState& state() override { return state_; }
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
    void refreshPlanTree(Plan* plan) override;
    void postShowRoot() override;
    void postShutdown() override;
    void togglePanelVisibility() override;
    void closeMainWindow() override;
    bool openObjectDialog(PlanObject& copy) override;
    void pickPopupValue(int x, int y) override;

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
    friend class LoadingSequence;

    void pump(int ms);
    // Camera windows, catalogue, tree and object list of the previous load.
    void clearLoadedTree();
    void publishSnapshot();
    void runShutdown();
    void onRelayState(const RelayStateUpdate& change);
    void onValue(const ValueUpdate& change);
    void onSnapshotRequest();
    void onRecordTimer();

    QString configFolder_;
    QStringList natureNames_;
    ViewState state_;
    AppSettings settings_;
    std::vector<ShortcutEntry> shortcuts_;
    QString shortcutError_;  // told at the first update, once a notifier is in place
    std::unique_ptr<Plan> root_;
    std::vector<PlanObject*> allObjects_;
    QHash<uint64_t, PlanObject*> objectsByUid_;
    QString eedomusIdList_;
    uint64_t generation_ = 0;

    WorkerControl workers_;
    PublishedState published_;
    std::unique_ptr<DeviceHooks> devices_;
    NotifyFn notify_;
    CameraWindowSet cameras_;

    std::unique_ptr<DisplayPower> displayPower_;
    std::unique_ptr<PlanRenderer> renderer_;
    std::unique_ptr<SleepController> sleep_;
    std::unique_ptr<PlanNavigator> navigator_;
    std::unique_ptr<GestureDispatcher> dispatcher_;
    std::unique_ptr<PanelInput> input_;

    QTimer idleTimer_;    // 10
    QTimer recordTimer_;  // 11 (timer 12 belongs to the input)
    QTimer minuteTimer_;  // 13

    bool initialised_ = false;
    bool loading_ = false;
    bool shutdownPending_ = false;
    bool shutdownStarted_ = false;
    bool shutdownFinished_ = false;
    bool workersStarted_ = false;
    bool workersJoined_ = false;
};

}  // namespace vespin
