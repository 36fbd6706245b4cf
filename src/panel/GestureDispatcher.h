#pragma once

#include "model/ObjectNature.h"
#include "panel/contract/ValuePopupLayout.h"

namespace vespin {

class DeviceGestures;
class PlanNavigator;
class PlanObject;

// The single entry point for a gesture recognised on an object: dispatches on the
// object's nature. PlanAccess objects are handled by the input itself and never
// come here. User-interface thread only.
class GestureDispatcher {
public:
    explicit GestureDispatcher(PlanNavigator& navigator);

    // The device actions; null restores the do-nothing default. Not owned.
    void setDeviceGestures(DeviceGestures* devices);

    // A null object does nothing.
    void dispatchGesture(GestureKind gesture, PlanObject* object);
    // A press while the value popup of the object is open, laid out as it was opened.
    void valuePopupPress(PlanObject& object, const ValuePopupLayout& layout, int x, int y);

private:
    PlanNavigator& navigator_;
    DeviceGestures* devices_;
};

}  // namespace vespin
