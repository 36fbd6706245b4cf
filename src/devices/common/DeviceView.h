#pragma once

// What the device suite needs of the panel view for gestures: the current
// settings, the client area, repaints and the value popup. The application
// implements it over the view. User-interface thread only.

#include "config/AppSettings.h"
#include "model/Rect.h"

namespace vespin {

class PlanObject;

class DeviceView {
public:
    virtual ~DeviceView() = default;

    virtual const AppSettings& settings() const = 0;
    virtual Rect clientRect() const = 0;
    // Repaints the rectangle without erasing.
    virtual void invalidate(const Rect& rect) = 0;
    // Shows the object's value popup (entries laid out) in the frame.
    virtual void openValuePopup(PlanObject& object, const Rect& popupRect) = 0;
};

}  // namespace vespin
