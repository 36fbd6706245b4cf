#pragma once

// The camera part of the device suite, which the camera component delivers. It
// fills in the device hooks and gestures that concern cameras: the camera windows,
// the recording restart, the camera workers and the camera gestures; the others
// keep their defaults. The suite hands each of those on to it (the workers before
// its own). Every method is called on the user-interface thread.

#include "panel/contract/DeviceGestures.h"
#include "panel/contract/DeviceHooks.h"

namespace vespin {

class CameraDevices : public DeviceHooks, public DeviceGestures {};

}  // namespace vespin
