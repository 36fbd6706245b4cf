#pragma once

#include "panel/contract/ValuePopupLayout.h"

namespace vespin {

class PlanObject;

// The objects the user is acting on: the one selected in edit mode, the camera whose
// direction pad is held down, and the one whose value popup is open with the
// popup's layout. Owned by the panel; user-interface thread only. An object that
// goes (retired, or the tree freed) is forgotten in one call.
class Selection {
public:
    PlanObject* selected() const { return selected_; }
    void select(PlanObject* object) { selected_ = object; }

    PlanObject* pressedPad() const { return pressedPad_; }
    void pressPad(PlanObject* object) { pressedPad_ = object; }
    // The camera whose pad was held, now released; null when none was.
    PlanObject* takePressedPad();

    struct OpenPopup {
        PlanObject* object = nullptr;
        ValuePopupLayout layout;
    };
    PlanObject* popup() const { return popup_; }
    // Empty while no popup is open.
    const ValuePopupLayout& popupLayout() const { return popupLayout_; }
    void openPopup(PlanObject& object, ValuePopupLayout layout);
    // The open popup, now closed; its object null when none was open.
    OpenPopup takePopup();

    // The object is going: nothing here points at it any more.
    void forget(const PlanObject& object);
    // The whole tree is going.
    void clear();

private:
    PlanObject* selected_ = nullptr;
    PlanObject* pressedPad_ = nullptr;
    PlanObject* popup_ = nullptr;
    ValuePopupLayout popupLayout_;
};

}  // namespace vespin
