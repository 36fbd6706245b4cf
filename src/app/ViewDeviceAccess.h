#pragma once

// The device suite's access to the panel view (settings, client area, repaints,
// the value popup). User-interface thread only.

#include "devices/common/DeviceView.h"

namespace vespin {

class CNimboView;

class ViewDeviceAccess : public DeviceView {
public:
    explicit ViewDeviceAccess(CNimboView& view) : view_(view) {}

    const AppSettings& settings() const override;
    Rect clientRect() const override;
    void invalidate(const Rect& rect) override;
    void openValuePopup(PlanObject& object, const Rect& popupRect) override;

private:
    CNimboView& view_;
};

}  // namespace vespin
