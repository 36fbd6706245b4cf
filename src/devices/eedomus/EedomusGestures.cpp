/*
 * Turns the binding of a gesture's slot on an Eedomus object into an EedomusGestureAction: the
 * slot's action code picks a URL form from EedomusUrls, and the slot's scenario text supplies the
 * value or the script.
 */
#include "devices/eedomus/EedomusGestures.h"

#include "devices/eedomus/EedomusUrls.h"

namespace vespin {

EedomusGestureAction eedomusGestureAction(GestureKind gesture, const PlanObject& object,
                                          const AppSettings& settings) {
    using Kind = EedomusGestureAction::Kind;
    const int slot = gestureSlot(gesture);
    const QString& text = object.scenario[size_t(slot)];
    EedomusGestureAction action;
    // Code None sends its text only when the text is not empty, and it returns before repaint is
    // set. Every other code, unknown ones included, ends with repaint true; an unknown code keeps
    // kind Nothing.
    switch (object.action[size_t(slot)]) {
        case int(EedomusActionCode::None):
            // A complete URL of the user's own; nothing is repainted.
            if (!text.isEmpty()) {
                action.kind = Kind::Send;
                action.url = text;
            }
            return action;
        case int(EedomusActionCode::Value):
            action.kind = Kind::Send;
            action.url = eedomusSetValueUrl(settings, object.eedomusPeriphId, text);
            break;
        case int(EedomusActionCode::Script):
            action.kind = Kind::Send;
            action.url = eedomusScriptUrl(settings, text);
            break;
        case int(EedomusActionCode::Toggle):
            action.kind = Kind::Send;
            action.url = eedomusToggleUrl(settings, object.eedomusPeriphId);
            break;
        case int(EedomusActionCode::Default):
            action.kind = Kind::OpenPopup;
            break;
        default:
            break;
    }
    action.repaint = true;
    return action;
}

}  // namespace vespin
