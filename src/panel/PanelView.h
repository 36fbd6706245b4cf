#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "config/AppSettings.h"
#include "config/Shortcuts.h"
#include "model/Plan.h"
#include "panel/CameraWindowSet.h"
#include "panel/EditFilter.h"
#include "panel/EditSeam.h"
#include "panel/PanelRuntime.h"
#include "panel/Selection.h"
#include "panel/ViewState.h"
#include "panel/contract/PanelEvents.h"
#include "util/TextUtils.h"

namespace vespin {

class DeviceGestures;
class DisplayPower;
class GestureDispatcher;
class OpenWindowCanceller;
class PanelInput;
class PlanNavigator;
class PlanRenderer;
class SleepController;

// The panel view: paints the panel, takes its input and runs its timers, handing
// drawing, input, navigation and sleep to the classes it owns. What runs the panel
// (the plan tree, the settings, the registry, the workers, the loading and the
// stop) is its PanelRuntime, which it asks for what it shows and which tells it the
// steps of its sequences that concern the screen. The camera windows are children
// of the view, made for the objects the runtime names. Every method is for the
// user-interface thread.
class PanelView : public QWidget, public EditSeam, private PanelRuntime::Screen {
    Q_OBJECT

public:
    // Milliseconds of a free-running 32-bit tick counter.
    using TickSource = std::function<uint32_t()>;
    using WaitFn = PanelRuntime::WaitFn;

    static constexpr int kIdleTimerMs = 10000;      // timer 10
    static constexpr int kRecordFirstMs = 5000;     // timer 11 after loading
    static constexpr int kRecordRepeatMs = 120000;  // timer 11 afterwards
    static constexpr int kMinuteTimerMs = 60000;    // timer 13

    // The runtime reads the configuration files from configFolder (see
    // PanelRuntime). An empty tick source uses the monotonic clock; an empty wait
    // handles events for the time asked. Timers 10 and 13 start here; loading
    // problems are told in a message box until another notifier is set.
    explicit PanelView(QWidget* parent = nullptr, const QString& configFolder = programDirectory(),
                       TickSource ticks = {}, WaitFn wait = {});
    // In this order: the workers stop, the camera windows go (their threads are
    // workers of the runtime's control), then the runtime.
    ~PanelView() override;

    PanelRuntime& runtime() { return *runtime_; }
    const PanelRuntime& runtime() const { return *runtime_; }

    // The device side of gestures; not owned, null for none.
    void setDeviceGestures(DeviceGestures* gestures);
    // Edit mode: the right button and, while edit mode is on, the left button go
    // to it. Not owned; null for none (the right button then does nothing).
    void setEditHandler(EditHandler* handler) { editHandler_ = handler; }

    // The first update, once the view has its final size: the client area, the
    // runtime's start (loading, document title, workers).
    void initialUpdate();
    // The orderly stop, as PanelRuntime::requestShutdown.
    void requestShutdown() { runtime_->requestShutdown(); }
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
    void setEditMode(bool editMode) override { runtime_->setEditMode(editMode); }
    void setEditFilter(const EditFilter& filter) override { editFilter_ = filter; }
    void retire(PlanObject& object) override;
    void publishEdits() override { runtime_->publishEdits(); }

    // What the panel shows, for the renderer: built anew for each paint.
    ViewState paintState() const;
    const QString& progressText() const { return progressText_; }
    SleepStage sleepStage() const;

    // PanelHost.
    const Rect& clientRect() const override { return runtime_->clientRect(); }
    bool notReady() const override { return runtime_->notReady(); }
    bool editMode() const override { return runtime_->editMode(); }
    const EditFilter& editFilter() const override { return editFilter_; }
    bool panelHidden() const override { return panelHidden_; }
    Selection& selection() override { return selection_; }
    const AppSettings& settings() const override { return runtime_->settings(); }
    const std::vector<ShortcutEntry>& shortcuts() const override { return runtime_->shortcuts(); }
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
    // The "Par défaut" action: shows the object's value popup, as laid out, until the
    // next press.
    void openValuePopup(PlanObject& object, const ValuePopupLayout& layout);
    // A click on the picture of the object's camera window (DeviceHost::cameraClicked):
    // a press and its release at the centre of the object's rect, handled as the
    // pointer's once the current handler has returned.
    void cameraClicked(const PlanObject& object);
    // Edit mode's entry points, each run as a handler of the view.
    EditHandler* editHandler() override;

    // EditSeam.
    Plan* rootPlan() override { return runtime_->root(); }
    Plan* currentPlan() const override;
    AppSettings& editableSettings() override { return runtime_->editableSettings(); }
    QString configurationFolder() const override { return runtime_->configFolder(); }
    QStringList objectNatureNames() const override { return natureDisplayNames(); }
    QWidget* dialogParent() override { return this; }
    PlanObject* hitTest(int x, int y) override;
    void recordActivity() override;
    void showDocumentTitle(const QString& title) override { emit documentTitleChanged(title); }
    void postReload(std::function<void()> done) override;
    bool stopRequested() const override { return runtime_->stopRequested(); }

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
    class EditEntry;
    // The tests' way to the parts that nothing else reaches (tests/support).
    friend class PanelViewProbe;

    // PanelRuntime::Screen.
    void showProgress(const QString& text) override { setProgress(text); }
    void activity() override { recordActivity(); }
    ObjectRenderCache* renderCache() override;
    void releaseTree() override;
    void treeLoaded(Plan& root, const QString& sleepImage) override;
    void createCameraWindows(const std::vector<PlanObject*>& objects) override;
    void startRecording() override;
    bool drawsPlans() const override { return true; }
    void loadingPaused() override;
    void backgroundPrepared(const Plan& root, const Rect& rect, QImage surface) override;
    void showRoot(Plan& root) override;
    void loadingEnded() override { emit loadingFinished(); }
    void titleLoaded(const QString& title) override { emit documentTitleChanged(title); }
    void stopAsked() override;
    void stopping() override;
    void stopped() override;
    void objectRetired(PlanObject& object) override;
    void objectChanged(PlanObject& object) override;
    void snapshotsRequested() override;

    void onRecordTimer();

    // Made first, freed last but for the camera windows (see the destructor).
    std::unique_ptr<PanelRuntime> runtime_;
    QString progressText_;
    bool panelHidden_ = false;
    EditFilter editFilter_;
    Selection selection_;

    std::unique_ptr<DisplayPower> displayPower_;
    std::unique_ptr<PlanRenderer> renderer_;
    std::unique_ptr<SleepController> sleep_;
    std::unique_ptr<PlanNavigator> navigator_;
    std::unique_ptr<GestureDispatcher> dispatcher_;
    std::unique_ptr<PanelInput> input_;

    QTimer idleTimer_;    // 10
    QTimer recordTimer_;  // 11 (timer 12 belongs to the input)
    QTimer minuteTimer_;  // 13

    // Closes the windows open over the panel once the stop has been asked for.
    std::unique_ptr<OpenWindowCanceller> canceller_;
    EditHandler* editHandler_ = nullptr;
    std::unique_ptr<EditEntry> editEntry_;
    CameraWindowSet cameras_;
};

}  // namespace vespin
