#pragma once

// What a gesture does on a camera object: a swipe (or any gesture while the camera
// moves) goes to its pan-tilt command; a press on a still camera zooms its picture
// to the top-left quarter of the client area with the direction pad beside it, and
// the next press restores it. User-interface thread only.

#include <functional>

#include "model/ObjectNature.h"
#include "model/Rect.h"

namespace vespin {

class CameraWindow;
class PlanObject;

constexpr int kCameraPadSize = 80;

// camera: the object's window (none: nothing happens). showCurrentPlan lays the plan
// out anew (the camera window follows its rect).
void cameraGesture(GestureKind gesture, PlanObject& object, CameraWindow* camera,
                   const Rect& clientRect, const std::function<void()>& showCurrentPlan);

}  // namespace vespin
