#pragma once

// The panel as device code sees it, for tests: fields for what the devices read,
// and a record of what they ask.

#include <QString>
#include <vector>

#include "config/AppSettings.h"
#include "model/Rect.h"
#include "panel/contract/CameraWindow.h"
#include "panel/contract/DeviceHost.h"
#include "panel/contract/ValuePopupLayout.h"

namespace vespin {

class FakeDeviceHost : public DeviceHost {
public:
    const AppSettings& settings() const override { return appSettings; }
    Rect clientRect() const override { return client; }
    QString configFolder() const override { return folder; }
    bool busy() const override { return viewBusy; }
    bool notReady() const override { return viewNotReady; }
    bool panelShown() const override { return shown; }
    // Every object has the one camera window set here (none by default).
    CameraWindow* cameraOf(const PlanObject&) const override { return camera; }

    void invalidate(const Rect& rect) override { invalidated.push_back(rect); }
    void openValuePopup(PlanObject& object, const ValuePopupLayout&) override {
        popups.push_back(&object);
    }
    void showCurrentPlan() override { ++layouts; }
    void cameraClicked(const PlanObject& object) override { clicked.push_back(&object); }

    AppSettings appSettings;
    Rect client{0, 0, 1024, 768};
    QString folder;
    bool viewBusy = false;
    bool viewNotReady = false;
    bool shown = true;
    CameraWindow* camera = nullptr;

    std::vector<Rect> invalidated;
    std::vector<const PlanObject*> popups;
    int layouts = 0;
    std::vector<const PlanObject*> clicked;
};

}  // namespace vespin
