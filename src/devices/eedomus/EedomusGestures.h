#pragma once

// What a gesture on an Eedomus object asks for, from the binding of the gesture's
// slot: a command to send (its URL), the value popup, or nothing. Pure; the device
// suite carries it out on the user-interface thread.

#include <QString>

#include "config/AppSettings.h"
#include "model/ObjectNature.h"
#include "model/PlanObject.h"

namespace vespin {

enum class EedomusActionCode : int { None = 0, Value = 1, Script = 2, Toggle = 3, Default = 4 };

struct EedomusGestureAction {
    enum class Kind { Nothing, Send, OpenPopup };
    Kind kind = Kind::Nothing;
    QString url;           // Send
    bool repaint = false;  // repaint the object once the command is on its way
};

EedomusGestureAction eedomusGestureAction(GestureKind gesture, const PlanObject& object,
                                          const AppSettings& settings);

}  // namespace vespin
