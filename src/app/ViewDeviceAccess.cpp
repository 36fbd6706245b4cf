/*
 * Answers the device code's questions and requests by passing each call straight to the panel
 * view, or to the view's runtime for the configuration folder and the busy state. Only a reference
 * is kept, so the view must outlive this host.
 */
#include "app/ViewDeviceAccess.h"

#include "panel/PanelView.h"

namespace vespin {

const AppSettings& ViewDeviceAccess::settings() const {
    return view_.settings();
}

Rect ViewDeviceAccess::clientRect() const {
    return view_.clientRect();
}

QString ViewDeviceAccess::configFolder() const {
    return view_.runtime().configFolder();
}

bool ViewDeviceAccess::busy() const {
    return view_.runtime().busy();
}

bool ViewDeviceAccess::notReady() const {
    return view_.notReady();
}

// The view keeps a hidden flag, so it is inverted here.
bool ViewDeviceAccess::panelShown() const {
    return !view_.panelHidden();
}

CameraWindow* ViewDeviceAccess::cameraOf(const PlanObject& object) const {
    return view_.cameraOf(object);
}

void ViewDeviceAccess::invalidate(const Rect& rect) {
    view_.invalidate(rect);
}

void ViewDeviceAccess::openValuePopup(PlanObject& object, const ValuePopupLayout& layout) {
    view_.openValuePopup(object, layout);
}

void ViewDeviceAccess::showCurrentPlan() {
    view_.showPlan(view_.currentPlan());
}

void ViewDeviceAccess::cameraClicked(const PlanObject& object) {
    view_.cameraClicked(object);
}

}  // namespace vespin
