/*
 * Routes a gesture recognised on an object by the object's nature. Previous goes to the plan
 * navigator, and the device natures go to the DeviceGestures set by the device clients. Date,
 * time, image and plan-access objects are ignored. devices_ always points at something, a shared
 * do-nothing instance when none is set, so no call needs a null check.
 */
#include "panel/GestureDispatcher.h"

#include "model/PlanObject.h"
#include "panel/PlanNavigator.h"
#include "panel/contract/DeviceGestures.h"

namespace vespin {

namespace {

// Function-local static: one shared do-nothing instance for every dispatcher, alive for the whole
// program.
DeviceGestures& noDeviceGestures() {
    static DeviceGestures none;
    return none;
}

}  // namespace

GestureDispatcher::GestureDispatcher(PlanNavigator& navigator)
    : navigator_(navigator), devices_(&noDeviceGestures()) {}

void GestureDispatcher::setDeviceGestures(DeviceGestures* devices) {
    // Null falls back to the default so devices_ can never be null.
    devices_ = devices != nullptr ? devices : &noDeviceGestures();
}

void GestureDispatcher::dispatchGesture(GestureKind gesture, PlanObject* object) {
    // A gesture on empty space arrives with a null object and is dropped.
    if (object == nullptr) {
        return;
    }
    switch (object->nature) {
        case ObjectNature::Previous:
            navigator_.goToPrevious(gesture);
            break;
        case ObjectNature::Eedomus:
            devices_->eedomusGesture(gesture, *object);
            break;
        case ObjectNature::IpCamera:
            devices_->cameraGesture(gesture, *object);
            break;
        // All four IPX800 natures share one relay handler, which tells them apart from the object.
        case ObjectNature::IpxLamp:
        case ObjectNature::IpxGate:
        case ObjectNature::IpxShutter:
        case ObjectNature::IpxMode:
            devices_->relayGesture(gesture, *object);
            break;
        case ObjectNature::PlanAccess:  // handled by the input before it gets here
        case ObjectNature::Date:
        case ObjectNature::Time:
        case ObjectNature::Image:
            break;
    }
}

void GestureDispatcher::valuePopupPress(PlanObject& object, const ValuePopupLayout& layout, int x,
                                        int y) {
    // Forwarded unchanged; the layout is the one recorded when the popup opened, so the press is
    // placed against what is on screen.
    devices_->valuePopupPress(object, layout, x, y);
}

}  // namespace vespin
