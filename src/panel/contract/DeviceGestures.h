#pragma once

#include "model/ObjectNature.h"
#include "panel/contract/ValuePopupLayout.h"

namespace vespin {

class PlanObject;

// The device side of a gesture: eedomus commands, IPX800 relays, camera zoom and
// pan-tilt. The device clients fill it in; the default does nothing. Called on the
// user-interface thread.
class DeviceGestures {
public:
    virtual ~DeviceGestures() = default;

    virtual void eedomusGesture(GestureKind /*gesture*/, PlanObject& /*object*/) {}
    // IpxLamp, IpxGate, IpxShutter and IpxMode objects.
    virtual void relayGesture(GestureKind /*gesture*/, PlanObject& /*object*/) {}
    virtual void cameraGesture(GestureKind /*gesture*/, PlanObject& /*object*/) {}
    // A press at (x, y) while the value popup of the object is open, laid out as it
    // was opened: the value under the press, if any, is sent. The view closes the
    // popup afterwards.
    virtual void valuePopupPress(PlanObject& /*object*/, const ValuePopupLayout& /*layout*/,
                                 int /*x*/, int /*y*/) {}
};

}  // namespace vespin
