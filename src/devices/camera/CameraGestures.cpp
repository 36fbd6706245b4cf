/*
 * Applies one gesture to a camera object. The object's rect is swapped between its normal place
 * and a zoomed layout. The normal rect is kept in the CameraWindow while zoomed. The plan is laid
 * out again afterwards so the window follows the rect.
 */
#include "devices/camera/CameraGestures.h"

#include "model/PlanObject.h"
#include "panel/contract/CameraWindow.h"

namespace vespin {

void cameraGesture(GestureKind gesture, PlanObject& object, CameraWindow* camera,
                   const Rect& clientRect, const std::function<void()>& showCurrentPlan) {
    if (camera == nullptr || camera->isHidden()) {
        return;
    }
    // While the camera moves, even a press goes to panTilt instead of toggling the zoom.
    if (gesture != GestureKind::Press || camera->isMoving()) {
        camera->panTilt(gesture);
        return;
    }
    if (!camera->isZoomed()) {
        // For a client area of 0,0,800,600, the centre is 400,300: the picture takes 0,0,400,300
        // and the pad 400,300,480,380.
        const int cx = (clientRect.left + clientRect.right) / 2;
        const int cy = (clientRect.top + clientRect.bottom) / 2;
        // The current rect is handed to the window before it is overwritten, so that the next
        // press can restore it through savedRect.
        camera->setZoomed(true, object.rect);
        object.rect = Rect{clientRect.left, clientRect.top, cx, cy};
        object.padRect = Rect{cx, cy, cx + kCameraPadSize, cy + kCameraPadSize};
        object.padVisible = 1;
    } else {
        object.rect = camera->savedRect();
        camera->setZoomed(false, Rect{});
        object.padRect = Rect{};
        object.padVisible = 0;
    }
    // An empty function is skipped, and then no relayout happens.
    if (showCurrentPlan) {
        showCurrentPlan();
    }
}

}  // namespace vespin
