#include "panel/Selection.h"

#include <utility>

namespace vespin {

PlanObject* Selection::takePressedPad() {
    return std::exchange(pressedPad_, nullptr);
}

void Selection::openPopup(PlanObject& object, const Rect& frame) {
    popup_ = &object;
    popupRect_ = frame;
}

PlanObject* Selection::takePopup() {
    return std::exchange(popup_, nullptr);
}

void Selection::forget(const PlanObject& object) {
    for (PlanObject** reference : {&selected_, &pressedPad_, &popup_}) {
        if (*reference == &object) {
            *reference = nullptr;
        }
    }
}

void Selection::clear() {
    selected_ = nullptr;
    pressedPad_ = nullptr;
    popup_ = nullptr;
}

}  // namespace vespin
