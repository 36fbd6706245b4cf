#include "panel/PanelInput.h"

#include <cstdint>

#include "config/Shortcuts.h"
#include "model/Plan.h"
#include "model/PlanObject.h"
#include "panel/GestureDispatcher.h"
#include "panel/PanelHost.h"
#include "panel/PlanNavigator.h"
#include "panel/SleepController.h"
#include "panel/ViewState.h"
#include "panel/contract/CameraWindow.h"
#include "util/Geometry.h"

namespace vespin {

PanelInput::PanelInput(PanelHost& host, PlanNavigator& navigator, GestureDispatcher& dispatcher,
                       SleepController& sleep)
    : host_(host), navigator_(navigator), dispatcher_(dispatcher), sleep_(sleep) {
    keyTimer_.setSingleShot(true);
    keyTimer_.setInterval(kKeyTimerMs);
    QObject::connect(&keyTimer_, &QTimer::timeout, &keyTimer_, [this] { keyTimerFired(); });
}

void PanelInput::setClientRect(const Rect& clientRect) {
    swipeThresholdPx_ = clientRect.width() / 8;
}

void PanelInput::press(int x, int y) {
    ViewState& state = host_.state();
    if (captured_) {
        forgetLostPress();
    }
    if (state.sleepState != 0) {
        sleep_.wake();
        return;
    }
    if (state.popupObject != nullptr) {
        host_.pickPopupValue(x, y);
        sleep_.recordActivity();
        return;
    }
    // Beyond the right edge, and while the progress screen hides the plan (loading,
    // stopping), a touch only counts as activity.
    if (x > state.clientRect.right || state.notReady != 0) {
        sleep_.recordActivity();
        return;
    }
    pressPoint_ = QPoint(x, y);
    captured_ = true;
    host_.capturePointer();
    if (state.editMode == 0) {
        state.pressedPadObject = nullptr;
        PlanObject* object = hitTest(x, y);
        const CameraWindow* camera = object != nullptr && object->nature == ObjectNature::IpCamera
                                         ? host_.cameraOf(*object)
                                         : nullptr;
        if (camera != nullptr && !camera->isHidden() && object->padVisible != 0) {
            const GestureKind direction = padDirection(*object, x, y);
            if (direction != GestureKind::Press) {
                state.pressedPadObject = object;
                dispatcher_.dispatchGesture(direction, object);
            }
        }
    } else {
        selectForEdit(x, y);
    }
    sleep_.recordActivity();
}

void PanelInput::forgetLostPress() {
    // The previous press never saw its release: the screen fell asleep while it was
    // held (releases are ignored while sleeping) or another window took the pointer.
    // Its release must not turn up later as a gesture from that old point; a camera
    // that its pad set moving is stopped as the release would have done.
    captured_ = false;
    host_.releasePointer();
    ViewState& state = host_.state();
    if (PlanObject* padObject = state.pressedPadObject) {
        state.pressedPadObject = nullptr;
        dispatcher_.dispatchGesture(GestureKind::Press, padObject);
    }
}

void PanelInput::selectForEdit(int x, int y) {
    ViewState& state = host_.state();
    if (state.selectedObject != nullptr) {
        const Rect old = state.selectedObject->rect;
        if (!old.contains(x, y)) {
            state.selectedObject = nullptr;
        }
        host_.invalidate(old);
    }
    if (state.selectedObject == nullptr) {
        state.selectedObject = hitTest(x, y);
    }
    if (PlanObject* selected = state.selectedObject) {
        const Rect& rect = selected->rect;
        if (bottomGrip(rect).contains(x, y)) {
            dragMode_ = DragMode::BottomEdge;
        } else if (rightGrip(rect).contains(x, y)) {
            dragMode_ = DragMode::RightEdge;
        } else if (cornerGrip(rect).contains(x, y)) {
            dragMode_ = DragMode::Corner;
        } else {
            dragMode_ = DragMode::Move;
        }
        host_.invalidate(rect);
    }
}

void PanelInput::move(int x, int y) {
    ViewState& state = host_.state();
    PlanObject* selected = state.selectedObject;
    if (state.editMode == 0 || selected == nullptr || !captured_) {
        return;
    }
    Rect& rect = selected->rect;
    host_.invalidate(rect);
    const int dx = x - pressPoint_.x();
    const int dy = y - pressPoint_.y();
    switch (dragMode_) {
        case DragMode::Move:
            rect.left += dx;
            rect.right += dx;
            rect.top += dy;
            rect.bottom += dy;
            break;
        case DragMode::BottomEdge:
            rect.bottom += dy;
            break;
        case DragMode::RightEdge:
            rect.right += dx;
            break;
        case DragMode::Corner:
            rect.bottom += dy;
            rect.right += dx;
            break;
    }
    host_.invalidate(rect);
    pressPoint_ = QPoint(x, y);
}

void PanelInput::release(int x, int y) {
    ViewState& state = host_.state();
    if (state.sleepState != 0) {
        return;
    }
    if (captured_) {
        captured_ = false;
        host_.releasePointer();
        if (state.editMode == 0 && x <= state.clientRect.right) {
            releaseOnPlan(x, y);
        }
    }
    sleep_.recordActivity();
}

void PanelInput::releaseOnPlan(int x, int y) {
    ViewState& state = host_.state();
    if (PlanObject* padObject = state.pressedPadObject) {
        // Cleared first: the action may run a message loop of its own.
        state.pressedPadObject = nullptr;
        dispatcher_.dispatchGesture(GestureKind::Press, padObject);
        return;
    }
    PlanObject* object = hitTest(pressPoint_.x(), pressPoint_.y());
    const int dx = x - pressPoint_.x();
    const int dy = y - pressPoint_.y();
    if (object == nullptr) {
        if (dx > swipeThresholdPx_) {
            navigator_.showSibling(PlanNavigator::SiblingStep::Previous);
        } else if (-dx > swipeThresholdPx_) {
            navigator_.showSibling(PlanNavigator::SiblingStep::Next);
        }
        return;
    }
    if (object->nature == ObjectNature::PlanAccess) {
        navigator_.accessPlan(*object);
        return;
    }
    // Vertical travel wins over horizontal travel.
    GestureKind kind = GestureKind::Press;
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
    ViewState& state = host_.state();
    if (state.editMode == 0) {
        return;
    }
    selectForEdit(x, y);
    PlanObject* selected = state.selectedObject;
    if (selected == nullptr) {
        return;
    }
    PlanObject copy;
    copy.copyFrom(*selected);
    if (host_.openObjectDialog(copy) && state.selectedObject == selected) {
        selected->copyFrom(copy);
        host_.refreshPlanTree(state.currentPlan);
        host_.invalidatePlan();
    }
}

void PanelInput::captureLost() {
    if (captured_) {
        forgetLostPress();
    }
}

void PanelInput::keyPress(int qtKey) {
    if (qtKey == Qt::Key_Backspace || qtKey == Qt::Key_Back) {
        host_.closeMainWindow();
        return;
    }
    keyTimer_.start();
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        // Unsigned arithmetic: a long run of digits wraps instead of overflowing.
        const auto digit = static_cast<uint32_t>(qtKey - Qt::Key_0);
        typedNumber_ = static_cast<int>(static_cast<uint32_t>(typedNumber_) * 10u + digit);
    }
}

const ShortcutEntry* PanelInput::keyTimerFired() {
    keyTimer_.stop();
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

PlanObject* PanelInput::hitTest(int x, int y) const {
    const ViewState& state = host_.state();
    if (state.currentPlan == nullptr) {
        return nullptr;
    }
    for (const auto& object : state.currentPlan->objects) {
        const bool under = object->rect.contains(x, y) ||
                           (object->padVisible != 0 && object->padRect.contains(x, y));
        if (!under) {
            continue;
        }
        bool pickable = false;
        if (state.editMode != 0) {
            switch (object->nature) {
                case ObjectNature::PlanAccess:
                    pickable = state.selectPlanAccess != 0;
                    break;
                case ObjectNature::Image:
                    pickable = state.selectImages != 0;
                    break;
                default:
                    pickable = state.selectOthers != 0;
                    break;
            }
        } else {
            pickable = object->detection != 0;
        }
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

Rect PanelInput::bottomGrip(const Rect& rect) {
    const int cx = (rect.left + rect.right) / 2;
    return Rect{cx - kGripSizePx / 2, rect.bottom - kGripSizePx, cx + kGripSizePx / 2, rect.bottom};
}

Rect PanelInput::rightGrip(const Rect& rect) {
    const int cy = (rect.top + rect.bottom) / 2;
    return Rect{rect.right - kGripSizePx, cy - kGripSizePx / 2, rect.right, cy + kGripSizePx / 2};
}

Rect PanelInput::cornerGrip(const Rect& rect) {
    return Rect{rect.right - kGripSizePx, rect.bottom - kGripSizePx, rect.right, rect.bottom};
}

}  // namespace vespin
