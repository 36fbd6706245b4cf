#include "app/ViewDeviceAccess.h"

#include "panel/PanelView.h"

namespace vespin {

const AppSettings& ViewDeviceAccess::settings() const {
    return view_.settings();
}

Rect ViewDeviceAccess::clientRect() const {
    return view_.state().clientRect;
}

QString ViewDeviceAccess::configFolder() const {
    return view_.configFolder();
}

bool ViewDeviceAccess::busy() const {
    return view_.state().busy != 0;
}

bool ViewDeviceAccess::notReady() const {
    return view_.state().notReady != 0;
}

bool ViewDeviceAccess::panelShown() const {
    return view_.state().panelHidden == 0;
}

CameraWindow* ViewDeviceAccess::cameraOf(const PlanObject& object) const {
    return view_.cameraOf(object);
}

void ViewDeviceAccess::invalidate(const Rect& rect) {
    view_.invalidate(rect);
}

void ViewDeviceAccess::openValuePopup(PlanObject& object, const Rect& popupRect) {
    view_.openValuePopup(object, popupRect);
}

void ViewDeviceAccess::showCurrentPlan() {
    view_.showPlan(view_.state().currentPlan);
}

void ViewDeviceAccess::cameraClicked(const PlanObject& object) {
    view_.cameraClicked(object);
}

}  // namespace vespin
