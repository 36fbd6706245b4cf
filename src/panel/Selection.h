#pragma once

#include "model/Rect.h"

namespace vespin {

class PlanObject;

// The objects the user is acting on: the one selected in edit mode, the camera whose
// direction pad is held down, and the one whose value popup is open with the
// popup's frame. Owned by the panel; user-interface thread only. An object that
// goes (retired, or the tree freed) is forgotten in one call.
class Selection {
public:
    PlanObject* selected() const { return selected_; }
    void select(PlanObject* object) { selected_ = object; }

    PlanObject* pressedPad() const { return pressedPad_; }
    void pressPad(PlanObject* object) { pressedPad_ = object; }
    // The camera whose pad was held, now released; null when none was.
    PlanObject* takePressedPad();

    PlanObject* popup() const { return popup_; }
    const Rect& popupRect() const { return popupRect_; }
    void openPopup(PlanObject& object, const Rect& frame);
    // The object of the open popup, now closed; null when none was open.
    PlanObject* takePopup();

    // The object is going: nothing here points at it any more.
    void forget(const PlanObject& object);
    // The whole tree is going.
    void clear();

private:
    PlanObject* selected_ = nullptr;
    PlanObject* pressedPad_ = nullptr;
    PlanObject* popup_ = nullptr;
    Rect popupRect_;
};

}  // namespace vespin
