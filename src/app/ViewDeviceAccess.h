#pragma once

// The device suite's access to the panel view (settings, client area, repaints,
// the value popup). User-interface thread only.

#include "devices/common/DeviceView.h"

namespace vespin {

class PanelView;

class ViewDeviceAccess : public DeviceView {
public:
    explicit ViewDeviceAccess(PanelView& view) : view_(view) {}

    const AppSettings& settings() const override;
    Rect clientRect() const override;
    void invalidate(const Rect& rect) override;
    void openValuePopup(PlanObject& object, const Rect& popupRect) override;

private:
    PanelView& view_;
};

}  // namespace vespin
