/*
 * Keeps non-owning pointers into the plan tree and the popup layout, clearing them when their
 * object goes. The take methods hand a pointer out and reset it in one step, so a second call
 * returns null.
 */
#include "panel/Selection.h"

#include <utility>

namespace vespin {

PlanObject* Selection::takePressedPad() {
    return std::exchange(pressedPad_, nullptr);
}

void Selection::openPopup(PlanObject& object, ValuePopupLayout layout) {
    popup_ = &object;
    popupLayout_ = std::move(layout);
}

Selection::OpenPopup Selection::takePopup() {
    return {std::exchange(popup_, nullptr), std::exchange(popupLayout_, {})};
}

void Selection::forget(const PlanObject& object) {
    for (PlanObject** reference : {&selected_, &pressedPad_, &popup_}) {
        if (*reference == &object) {
            *reference = nullptr;
        }
    }
    // The layout is emptied only when no popup object is left, so forgetting an unrelated object
    // keeps the open popup intact.
    if (popup_ == nullptr) {
        popupLayout_ = {};
    }
}

void Selection::clear() {
    selected_ = nullptr;
    pressedPad_ = nullptr;
    popup_ = nullptr;
    popupLayout_ = {};
}

}  // namespace vespin
