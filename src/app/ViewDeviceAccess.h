#pragma once

// The device code's host over the panel view: what it reads of the view and what
// it asks of it. User-interface thread only.

#include "panel/contract/DeviceHost.h"

namespace vespin {

class PanelView;

class ViewDeviceAccess : public DeviceHost {
public:
    explicit ViewDeviceAccess(PanelView& view) : view_(view) {}

    const AppSettings& settings() const override;
    Rect clientRect() const override;
    QString configFolder() const override;
    bool busy() const override;
    bool notReady() const override;
    bool panelShown() const override;
    CameraWindow* cameraOf(const PlanObject& object) const override;

    void invalidate(const Rect& rect) override;
    void openValuePopup(PlanObject& object, const ValuePopupLayout& layout) override;
    void showCurrentPlan() override;
    void cameraClicked(const PlanObject& object) override;

private:
    PanelView& view_;
};

}  // namespace vespin
