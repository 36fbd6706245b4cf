#include "devices/ipx800/RelayGestures.h"

#include "devices/ipx800/IpxAddressing.h"
#include "util/TextUtils.h"

namespace vespin {

QString relayGestureUrl(GestureKind gesture, const PlanObject& object,
                        const AppSettings& settings) {
    const int slot = gestureSlot(gesture);
    const int code = object.action[size_t(slot)];
    if (code == int(RelayActionCode::None)) {
        return {};
    }
    if (code == int(RelayActionCode::On) && nearlyEqual(object.value, 100.0)) {
        return {};
    }
    if (code == int(RelayActionCode::Off) && nearlyEqual(object.value, 0.0)) {
        return {};
    }
    // The board switches the output over: every other code sends the same command.
    return ipxRelayCommandUrl(settings, object.ipxBoard, object.ipxRelay[size_t(slot)]);
}

}  // namespace vespin
