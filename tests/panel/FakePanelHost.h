#pragma once

// Test doubles for the input, navigation and sleep classes: a panel host that
// records what it is asked, a camera window, the display power and the device side
// of gestures, and a fixture that wires them as the view does.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "FakeCameraWindow.h"
#include "config/AppSettings.h"
#include "config/Shortcuts.h"
#include "model/Plan.h"
#include "model/PlanObject.h"
#include "panel/CameraWindowSet.h"
#include "panel/EditFilter.h"
#include "panel/EditSeam.h"
#include "panel/GestureDispatcher.h"
#include "panel/PanelHost.h"
#include "panel/PanelInput.h"
#include "panel/PlanNavigator.h"
#include "panel/Selection.h"
#include "panel/SleepController.h"
#include "panel/contract/CameraWindow.h"
#include "panel/contract/DeviceGestures.h"
#include "platform/DisplayPower.h"

namespace vespin::test {

// Records what edit mode is handed, as "press x,y", "right x,y" and so on.
class RecordingEditHandler : public EditHandler {
public:
    void rightPress(int x, int y) override { record("right", x, y); }
    void press(int x, int y) override { record("press", x, y); }
    void move(int x, int y) override { record("move", x, y); }
    void release(int x, int y) override { record("release", x, y); }
    void doubleClick(int x, int y) override { record("double", x, y); }

    // Every call in arrival order; tests clear it themselves between phases.
    std::vector<std::string> calls;

private:
    // Formats each call as the word, a space and x,y, so a press at (120, 120) becomes "press
    // 120,120", the exact text the tests compare against.
    void record(const char* what, int x, int y) {
        calls.push_back(std::string(what) + ' ' + std::to_string(x) + ',' + std::to_string(y));
    }
};

// Each query returns a public field the test sets beforehand, and each request bumps a counter or
// appends to a list the test reads afterwards; only the camera window calls act on anything, and
// they go to the owned set.
class FakePanelHost : public PanelHost {
public:
    const Rect& clientRect() const override { return clientArea; }
    bool notReady() const override { return notReadyFlag; }
    bool editMode() const override { return editing; }
    const EditFilter& editFilter() const override { return filter; }
    bool panelHidden() const override { return hidden; }
    Selection& selection() override { return picked; }
    const AppSettings& settings() const override { return appSettings; }
    const std::vector<ShortcutEntry>& shortcuts() const override { return shortcutList; }
    void capturePointer() override { ++captures; }
    void releasePointer() override { ++releases; }
    void invalidate(const Rect& rect) override { invalidated.push_back(rect); }
    void invalidateAll() override { ++wholeInvalidations; }
    void invalidatePlan() override { ++planInvalidations; }
    void repaintNow() override { ++immediateRepaints; }
    // Keeps every prepared plan in order but only the client rect of the last call.
    void preparePlan(Plan& plan, const Rect& clientRect) override {
        prepared.push_back(&plan);
        preparedRect = clientRect;
    }
    void refreshPlanTree(Plan* plan) override { refreshed.push_back(plan); }
    CameraWindow* cameraOf(const PlanObject& object) override {
        return cameraWindows.windowOf(object);
    }
    void setPlanCamerasVisible(Plan* plan, bool visible) override {
        cameraWindows.setPlanCamerasVisible(plan, visible);
    }
    // Gives the object a fake camera window, owned here.
    FakeCameraWindow& addCameraWindow(PlanObject& object) {
        // The returned reference lets a test reach the fake's own fields, such as hidden, after
        // the set has taken ownership of the window.
        return static_cast<FakeCameraWindow&>(
            *cameraWindows.adopt(object, std::make_unique<FakeCameraWindow>()));
    }
    void postShowRoot() override { ++showRootPosts; }
    void postShutdown() override { ++shutdownPosts; }
    void togglePanelVisibility() override { ++visibilityToggles; }
    void closeMainWindow() override { ++closeRequests; }
    EditHandler* editHandler() override { return &edit; }
    void pickPopupValue(int x, int y) override { popupPicks.push_back({x, y}); }

    Rect clientArea;
    bool notReadyFlag = false;
    bool editing = false;
    EditFilter filter;
    bool hidden = false;
    Selection picked;
    AppSettings appSettings;
    std::vector<ShortcutEntry> shortcutList;
    RecordingEditHandler edit;
    CameraWindowSet cameraWindows;

    // The host never resets these; only fallAsleep puts any back, and then only the
    // whole-invalidation and immediate-repaint counts.
    int captures = 0;
    int releases = 0;
    std::vector<Rect> invalidated;
    int wholeInvalidations = 0;
    int planInvalidations = 0;
    int immediateRepaints = 0;
    std::vector<Plan*> prepared;
    Rect preparedRect;
    std::vector<Plan*> refreshed;
    int showRootPosts = 0;
    int shutdownPosts = 0;
    int visibilityToggles = 0;
    int closeRequests = 0;
    std::vector<std::pair<int, int>> popupPicks;
};

using FakeCamera = FakeCameraWindow;

class FakeDisplayPower : public DisplayPower {
public:
    void startScreenSaver() override { calls.push_back("saver"); }
    void monitorStandby() override { calls.push_back("standby"); }
    void monitorOff() override { calls.push_back("off"); }
    void monitorOn() override { calls.push_back("on"); }

    std::vector<std::string> calls;
};

// One recorded device call; object is the address passed in, valid only while its plan still owns
// the object, and tests compare it by address.
struct DeviceCall {
    std::string family;
    GestureKind gesture;
    PlanObject* object;
};

// Appends one DeviceCall per gesture, naming the family after the method that received it, so a
// test can check both routing and gesture kind.
class RecordingDevices : public DeviceGestures {
public:
    void eedomusGesture(GestureKind gesture, PlanObject& object) override {
        calls.push_back({"eedomus", gesture, &object});
    }
    void relayGesture(GestureKind gesture, PlanObject& object) override {
        calls.push_back({"relay", gesture, &object});
    }
    void cameraGesture(GestureKind gesture, PlanObject& object) override {
        calls.push_back({"camera", gesture, &object});
    }

    std::vector<DeviceCall> calls;
};

// Hands the new plan to parent and returns what addChild returns; the number is what a plan access
// object's targetPlanNumber is matched against in the tests.
inline Plan* addPlan(Plan& parent, const QString& label, int number) {
    auto plan = std::make_unique<Plan>();
    plan->label = label;
    plan->number = number;
    return parent.addChild(std::move(plan));
}

// Only nature and rect are set; every other field keeps PlanObject's default, which tests then
// overwrite, for example with detection = 0.
inline PlanObject* addObject(Plan& plan, ObjectNature nature, const Rect& rect) {
    auto object = std::make_unique<PlanObject>();
    object->nature = nature;
    object->rect = rect;
    return plan.addObject(std::move(object));
}

// The input, navigator, dispatcher and sleep controller wired as the view wires
// them, over a 1024 x 768 client area and a tick counter the test moves.
class PanelFixture {
public:
    // Members are built in declaration order, so host, power and devices exist before sleep,
    // navigator, dispatcher and input take them by reference; root is handed to the navigator only
    // in the body, after everything is built. The clock lambda captures this and reads nowMs on
    // each call.
    PanelFixture()
        : sleep(host, power, [this] { return nowMs; }),
          navigator(host),
          dispatcher(navigator),
          input(host, navigator, dispatcher, sleep) {
        host.clientArea = Rect{0, 0, 1024, 768};
        // The input is told the client rect separately from the host field, so a test that changes
        // clientArea must pass it again.
        input.setClientRect(host.clientArea);
        dispatcher.setDeviceGestures(&devices);
        root.label = QStringLiteral("Plan de synthèse");
        navigator.reset(&root);
    }

    // Puts the screen to sleep down to the stage as timer 10 does, then forgets
    // what that did to the host and to the display power.
    void fallAsleep(SleepStage stage) {
        // Saves the settings, the edit and hidden flags and two counters, and clears editing and
        // hidden so neither is in effect while checkIdle runs.
        const AppSettings settings = host.appSettings;
        const bool editing = std::exchange(host.editing, false);
        const bool hidden = std::exchange(host.hidden, false);
        const int wholeInvalidations = host.wholeInvalidations;
        const int immediateRepaints = host.immediateRepaints;
        host.appSettings.sleepAllowed = 1;
        host.appSettings.sleepDelay1 = 1;
        // For Picture the second and third delays stay at 1000, ScreenSaver shortens the second,
        // MonitorOff shortens both; nowMs then jumps by 2000 before the single checkIdle call.
        host.appSettings.sleepDelay2 = stage >= SleepStage::ScreenSaver ? 1 : 1000;
        host.appSettings.sleepDelay3 = stage >= SleepStage::MonitorOff ? 1 : 1000;
        nowMs += 2000;
        sleep.checkIdle();
        // Puts back what the test had; other host counters such as showRootPosts keep whatever the
        // sleep step did to them.
        host.appSettings = settings;
        host.editing = editing;
        host.hidden = hidden;
        host.wholeInvalidations = wholeInvalidations;
        host.immediateRepaints = immediateRepaints;
        power.calls.clear();
    }

    // One press, one move straight to the end point and one release there, so the travel measured
    // is end minus start.
    void drag(int x0, int y0, int x1, int y1) {
        input.press(x0, y0);
        input.move(x1, y1);
        input.release(x1, y1);
    }

    // Starts above zero; tests assign or add to it before the step that reads the time.
    uint32_t nowMs = 1000;
    FakePanelHost host;
    FakeDisplayPower power;
    RecordingDevices devices;
    SleepController sleep;
    PlanNavigator navigator;
    GestureDispatcher dispatcher;
    PanelInput input;
    Plan root;
};

}  // namespace vespin::test
