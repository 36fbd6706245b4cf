#pragma once

// What a gesture on an IPX800 object (lamp, gate, shutter, mode) asks for: the
// relay command URL for the board the object names, or nothing. Pure.

#include <QString>

#include "config/AppSettings.h"
#include "model/ObjectNature.h"
#include "model/PlanObject.h"

namespace vespin {

enum class RelayActionCode : int { None = 0, On = 1, Off = 2, Toggle = 3, Default = 4 };

// Empty when nothing is to be sent: action "Aucun", "On" on an output already at
// 100, "Off" on one at 0, relay 0, or a board without address.
QString relayGestureUrl(GestureKind gesture, const PlanObject& object, const AppSettings& settings);

}  // namespace vespin
