/*
 * Turns left-button and key events into panel actions. A press records its point and captures the
 * pointer; the release turns the travel from that point into a gesture on the object under the
 * press, or into a sibling-plan swipe over empty space. In edit mode the raw press, move and
 * release go to the edit handler instead. Two single-shot timers run alongside: one turns a still
 * press held on empty space into a right press, and the other ends a run of typed digits.
 * captured_ links each press to its release, and forgetLostPress clears it when the release never
 * comes.
 */
#include "panel/PanelInput.h"

#include <cstdint>

#include "config/Shortcuts.h"
#include "model/Plan.h"
#include "model/PlanObject.h"
#include "panel/EditFilter.h"
#include "panel/EditSeam.h"
#include "panel/GestureDispatcher.h"
#include "panel/PanelHost.h"
#include "panel/PlanNavigator.h"
#include "panel/Selection.h"
#include "panel/SleepController.h"
#include "panel/contract/CameraWindow.h"
#include "util/Geometry.h"

namespace vespin {

PanelInput::PanelInput(PanelHost& host, PlanNavigator& navigator, GestureDispatcher& dispatcher,
                       SleepController& sleep)
    : host_(host), navigator_(navigator), dispatcher_(dispatcher), sleep_(sleep) {
    keyTimer_.setSingleShot(true);
    keyTimer_.setInterval(kKeyTimerMs);
    // The timer is the connection's context object, so the connection ends with the member timer
    // and the lambda never outlives this.
    QObject::connect(&keyTimer_, &QTimer::timeout, &keyTimer_, [this] { keyTimerFired(); });
    longPress_.setSingleShot(true);
    longPress_.setInterval(kLongPressMs);
    QObject::connect(&longPress_, &QTimer::timeout, &longPress_, [this] { fireLongPress(); });
}

void PanelInput::setClientRect(const Rect& clientRect) {
    // Integer division: a client area 1024 pixels wide gives 128, so an empty-area swipe must
    // travel more than 128 pixels.
    swipeThresholdPx_ = clientRect.width() / 8;
}

void PanelInput::press(int x, int y) {
    // A press that arrives while another is still captured means that press lost its release, so
    // it is cleaned up first.
    if (captured_) {
        forgetLostPress();
    }
    // A touch on a sleeping screen only wakes it: nothing is captured, so its release dispatches
    // nothing.
    if (sleep_.asleep()) {
        sleep_.wake();
        return;
    }
    if (host_.selection().popup() != nullptr) {
        host_.pickPopupValue(x, y);
        sleep_.recordActivity();
        return;
    }
    // Beyond the right edge, and while the progress screen hides the plan (loading,
    // stopping), a touch only counts as activity.
    if (x > host_.clientRect().right || host_.notReady()) {
        sleep_.recordActivity();
        return;
    }
    pressPoint_ = QPoint(x, y);
    captured_ = true;
    host_.capturePointer();
    // The long-press timer starts only when no object at all lies under the point, whatever its
    // detection or filters, so a held press on a button never becomes a right press.
    if (!objectLiesAt(navigator_.currentPlan(), x, y)) {
        longPressPoint_ = pressPoint_;
        longPress_.start();
    }
    if (!host_.editMode()) {
        // Clears any pad left over from an earlier press before this press may set it.
        host_.selection().pressPad(nullptr);
        PlanObject* object = hitTest(x, y);
        const CameraWindow* camera = object != nullptr && object->nature == ObjectNature::IpCamera
                                         ? host_.cameraOf(*object)
                                         : nullptr;
        // Only a camera whose window is shown and whose pad is visible reacts on press. Its move
        // starts at once, and the release sends Press to the same object (releaseOnPlan).
        if (camera != nullptr && !camera->isHidden() && object->padVisible != 0) {
            const GestureKind direction = padDirection(*object, x, y);
            // A point on a triangle edge or at the pad centre gives Press and starts nothing.
            if (direction != GestureKind::Press) {
                host_.selection().pressPad(object);
                dispatcher_.dispatchGesture(direction, object);
            }
        }
    } else if (EditHandler* edit = host_.editHandler()) {
        edit->press(x, y);
    }
    sleep_.recordActivity();
}

void PanelInput::forgetLostPress() {
    // The previous press never saw its release: the screen fell asleep while it was
    // held (releases are ignored while sleeping) or another window took the pointer.
    // Its release must not turn up later as a gesture from that old point; a camera
    // that its pad set moving is stopped as the release would have done.
    captured_ = false;
    longPress_.stop();
    host_.releasePointer();
    if (PlanObject* padObject = host_.selection().takePressedPad()) {
        dispatcher_.dispatchGesture(GestureKind::Press, padObject);
    }
}

void PanelInput::move(int x, int y) {
    if (!captured_) {
        return;
    }
    // Manhattan distance: a move of 6 right and 5 down (11) cancels the long press, while 5 and 5
    // (10) does not.
    if (longPress_.isActive() &&
        ((QPoint(x, y) - longPressPoint_).manhattanLength() > kLongPressSlopPx)) {
        longPress_.stop();
    }
    if (host_.editMode()) {
        if (EditHandler* edit = host_.editHandler()) {
            edit->move(x, y);
        }
    }
}

void PanelInput::fireLongPress() {
    longPress_.stop();
    // Also called directly; with no press held it does nothing.
    if (!captured_) {
        return;
    }
    // The press becomes the right button: it ends here, no gesture follows.
    captured_ = false;
    host_.releasePointer();
    // The right press goes to the edit handler whenever one exists; without one, the long press
    // only ends the press.
    if (EditHandler* edit = host_.editHandler()) {
        edit->rightPress(longPressPoint_.x(), longPressPoint_.y());
    }
}

void PanelInput::release(int x, int y) {
    // While asleep, a release neither ends the capture nor counts as activity; the next press
    // clears the stale capture.
    if (sleep_.asleep()) {
        return;
    }
    longPress_.stop();
    if (captured_) {
        captured_ = false;
        host_.releasePointer();
        if (host_.editMode()) {
            if (EditHandler* edit = host_.editHandler()) {
                edit->release(x, y);
            }
        } else if (x <= host_.clientRect().right) {
            releaseOnPlan(x, y);
        }
    }
    sleep_.recordActivity();
}

void PanelInput::releaseOnPlan(int x, int y) {
    // Cleared first: the action may run a message loop of its own.
    if (PlanObject* padObject = host_.selection().takePressedPad()) {
        dispatcher_.dispatchGesture(GestureKind::Press, padObject);
        return;
    }
    // The object is taken at the press point, not the release point, so a swipe that ends off its
    // object still acts on that object.
    PlanObject* object = hitTest(pressPoint_.x(), pressPoint_.y());
    const int dx = x - pressPoint_.x();
    const int dy = y - pressPoint_.y();
    if (object == nullptr) {
        // Travel to the right shows the previous sibling and travel to the left shows the next
        // one, each only beyond the threshold; shorter travel does nothing.
        if (dx > swipeThresholdPx_) {
            navigator_.showSibling(PlanNavigator::SiblingStep::Previous);
        } else if (-dx > swipeThresholdPx_) {
            navigator_.showSibling(PlanNavigator::SiblingStep::Next);
        }
        return;
    }
    // A plan-access object opens its plan whatever the travel.
    if (object->nature == ObjectNature::PlanAccess) {
        navigator_.accessPlan(*object);
        return;
    }
    // Vertical travel wins over horizontal travel.
    GestureKind kind = GestureKind::Press;
    // Example: dx 50 and dy 35 give SwipeDown; dx 50 and dy 20 give SwipeRight; exactly 30 in both
    // directions stays Press.
    if (dy > kVerticalThresholdPx) {
        kind = GestureKind::SwipeDown;
    } else if (-dy > kVerticalThresholdPx) {
        kind = GestureKind::SwipeUp;
    } else if (dx > kHorizontalThresholdPx) {
        kind = GestureKind::SwipeRight;
    } else if (-dx > kHorizontalThresholdPx) {
        kind = GestureKind::SwipeLeft;
    }
    dispatcher_.dispatchGesture(kind, object);
}

void PanelInput::doubleClick(int x, int y) {
    sleep_.recordActivity();
    // Outside edit mode a double click only counts as activity.
    if (!host_.editMode()) {
        return;
    }
    if (EditHandler* edit = host_.editHandler()) {
        edit->doubleClick(x, y);
    }
}

void PanelInput::captureLost() {
    if (captured_) {
        forgetLostPress();
    }
}

void PanelInput::keyPress(int qtKey) {
    // Backspace and Back close the window without touching the typed number or the timer.
    if (qtKey == Qt::Key_Backspace || qtKey == Qt::Key_Back) {
        host_.closeMainWindow();
        return;
    }
    // Every key restarts the one-second timer, so digits typed within a second of each other form
    // one number: 4 then 2 gives 42.
    keyTimer_.start();
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        // Unsigned arithmetic: a long run of digits wraps instead of overflowing.
        const auto digit = static_cast<uint32_t>(qtKey - Qt::Key_0);
        typedNumber_ = static_cast<int>(static_cast<uint32_t>(typedNumber_) * 10u + digit);
    }
}

const ShortcutEntry* PanelInput::keyTimerFired() {
    keyTimer_.stop();
    // The first entry with the number wins; when none matches, null is returned and the number is
    // still cleared.
    const ShortcutEntry* found = nullptr;
    for (const ShortcutEntry& entry : host_.shortcuts()) {
        if (entry.number == typedNumber_) {
            found = &entry;
            break;
        }
    }
    // A matching shortcut has no action of its own: the number is simply cleared.
    typedNumber_ = 0;
    return found;
}

void PanelInput::stopKeyTimer() {
    keyTimer_.stop();
    typedNumber_ = 0;
}

bool PanelInput::objectLiesAt(const Plan* plan, int x, int y) {
    if (plan == nullptr) {
        return false;
    }
    for (const auto& object : plan->objects) {
        if (object->rect.contains(x, y) ||
            (object->padVisible != 0 && object->padRect.contains(x, y))) {
            return true;
        }
    }
    return false;
}

PlanObject* PanelInput::hitTest(int x, int y) const {
    return hitTest(navigator_.currentPlan(), host_.editMode(), host_.editFilter(), x, y);
}

PlanObject* PanelInput::hitTest(const Plan* plan, bool editMode, const EditFilter& filter, int x,
                                int y) {
    if (plan == nullptr) {
        return nullptr;
    }
    // Objects are tested from the head of the list; one under the point that may not be picked is
    // skipped, so an object behind it can still be hit.
    for (const auto& object : plan->objects) {
        const bool under = object->rect.contains(x, y) ||
                           (object->padVisible != 0 && object->padRect.contains(x, y));
        if (!under) {
            continue;
        }
        const bool pickable = editMode ? filter.picks(*object) : object->detection != 0;
        if (pickable) {
            return object.get();
        }
    }
    return nullptr;
}

GestureKind PanelInput::padDirection(const PlanObject& object, int x, int y) {
    const Rect& pad = object.padRect;
    if (!pad.contains(x, y)) {
        return GestureKind::Press;
    }
    const int l = pad.left;
    const int t = pad.top;
    const int r = pad.right;
    const int b = pad.bottom;
    // Centre by integer division: a pad from 100,200 to 160,260 has its centre at 130,230. The
    // four triangles join each side to that centre, and a point on a diagonal between them falls
    // through to Press.
    const int cx = (l + r) / 2;
    const int cy = (t + b) / 2;
    if (pointInTriangle(l, t, r, t, cx, cy, x, y)) {
        return GestureKind::SwipeUp;
    }
    if (pointInTriangle(l, b, r, b, cx, cy, x, y)) {
        return GestureKind::SwipeDown;
    }
    if (pointInTriangle(l, t, l, b, cx, cy, x, y)) {
        return GestureKind::SwipeLeft;
    }
    if (pointInTriangle(r, t, r, b, cx, cy, x, y)) {
        return GestureKind::SwipeRight;
    }
    return GestureKind::Press;
}

}  // namespace vespin
