#pragma once

#include <QPoint>
#include <QTimer>

#include "model/ObjectNature.h"
#include "model/Rect.h"
#include "panel/PanelHost.h"

namespace vespin {

class GestureDispatcher;
class PanelHost;
class PlanNavigator;
class PlanObject;
class SleepController;
class Plan;
struct EditFilter;
struct ShortcutEntry;

// Turns the view's left-button, pointer-move and key events into gestures on
// objects, plan changes, direction-pad presses and the wake-up of a sleeping
// screen; in edit mode it takes the press as always and hands it to edit mode
// (PanelHost::editHandler). A press held still for kLongPressMs on a place where no
// object lies counts as the right button (touch screens have none). A gesture is
// recognised when the button comes up; the object is the one under the press.
// All coordinates are client pixels. User-interface thread only.
class PanelInput {
public:
    static constexpr int kVerticalThresholdPx = 30;
    static constexpr int kHorizontalThresholdPx = 30;
    static constexpr int kKeyTimerMs = 1000;  // timer 12
    static constexpr int kLongPressMs = 3000;
    // How far a long press may wander and still count as held still.
    static constexpr int kLongPressSlopPx = 10;

    PanelInput(PanelHost& host, PlanNavigator& navigator, GestureDispatcher& dispatcher,
               SleepController& sleep);

    // At the view's first update: the empty-area swipe needs an eighth of the width.
    void setClientRect(const Rect& clientRect);

    // Left button.
    void press(int x, int y);
    void move(int x, int y);
    void release(int x, int y);
    void doubleClick(int x, int y);
    // The view lost the pointer before the release (another window grabbed it):
    // the press is forgotten and a camera moved by its pad is stopped.
    void captureLost();

    // A key went down (Qt key code; keypad digits come as the digit keys). The
    // view's own handling of the key has already run.
    void keyPress(int qtKey);
    // Timer 12: looks the typed number up among the shortcuts (a match has no
    // further effect), clears the number and returns the entry found, if any.
    const ShortcutEntry* keyTimerFired();
    // Shutdown: timer 12 stops and the digits typed so far are dropped.
    void stopKeyTimer();

    // The object of the current plan under the point: the first from the head of the
    // list whose rect (or visible pad) holds it and that may be picked in this mode.
    PlanObject* hitTest(int x, int y) const;
    // The same on a plan: in edit mode the filter decides what may be picked,
    // otherwise the object's detection.
    static PlanObject* hitTest(const Plan* plan, bool editMode, const EditFilter& filter, int x,
                               int y);
    // Whether any object of the plan lies under the point, whatever its detection
    // and the edit-mode filters.
    static bool objectLiesAt(const Plan* plan, int x, int y);
    // The triangle of the object's direction pad that holds the point strictly
    // inside, or Press when none does.
    static GestureKind padDirection(const PlanObject& object, int x, int y);

    bool captureHeld() const { return captured_; }
    QPoint pressPoint() const { return pressPoint_; }
    bool longPressPending() const { return longPress_.isActive(); }
    // The long press fires now (tests).
    void fireLongPress();
    int typedNumber() const { return typedNumber_; }
    int swipeThreshold() const { return swipeThresholdPx_; }
    bool keyTimerActive() const { return keyTimer_.isActive(); }

private:
    void forgetLostPress();
    void releaseOnPlan(int x, int y);

    PanelHost& host_;
    PlanNavigator& navigator_;
    GestureDispatcher& dispatcher_;
    SleepController& sleep_;
    QTimer keyTimer_;
    QTimer longPress_;
    QPoint pressPoint_;
    QPoint longPressPoint_;
    bool captured_ = false;
    int typedNumber_ = 0;
    int swipeThresholdPx_ = 0;
};

}  // namespace vespin
