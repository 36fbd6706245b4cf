#include "app/ViewDeviceAccess.h"

#include "panel/PanelView.h"

namespace vespin {

const AppSettings& ViewDeviceAccess::settings() const {
    return view_.settings();
}

Rect ViewDeviceAccess::clientRect() const {
    return view_.clientRect();
}

void ViewDeviceAccess::invalidate(const Rect& rect) {
    view_.invalidate(rect);
}

void ViewDeviceAccess::openValuePopup(PlanObject& object, const Rect& popupRect) {
    view_.openValuePopup(object, popupRect);
}

}  // namespace vespin
