#pragma once

// What device code needs of the panel view: what it reads (the settings, the client
// area, the view's flags, the camera windows) and the few things it asks of the
// view (repaints, the value popup, a new layout of the shown plan, a click on a
// camera picture). It hands out nothing of the view to write into. The application
// implements it over the view. User-interface thread only: the workers read the
// published snapshot instead.

#include <QString>

#include "config/AppSettings.h"
#include "model/Rect.h"
#include "panel/contract/ValuePopupLayout.h"

namespace vespin {

class CameraWindow;
class PlanObject;

class DeviceHost {
public:
    virtual ~DeviceHost() = default;

    // ---- What device code reads ----
    virtual const AppSettings& settings() const = 0;
    virtual Rect clientRect() const = 0;
    // The folder of the configuration files, ending with a separator (a relative
    // recording folder lies in it).
    virtual QString configFolder() const = 0;
    // Loading or shutting down.
    virtual bool busy() const = 0;
    // Loading, editing or shutting down.
    virtual bool notReady() const = 0;
    // The panel is on screen, not hidden in the notification area.
    virtual bool panelShown() const = 0;
    // The camera window of an object of the current load, or null.
    virtual CameraWindow* cameraOf(const PlanObject& object) const = 0;

    // ---- What device code asks of the view ----
    // Repaints the rectangle without erasing.
    virtual void invalidate(const Rect& rect) = 0;
    // Shows the object's value popup as laid out, until the next press.
    virtual void openValuePopup(PlanObject& object, const ValuePopupLayout& layout) = 0;
    // Lays the shown plan out anew (its camera windows follow their objects' rects).
    virtual void showCurrentPlan() = 0;
    // A click on the picture of the object's camera window. The view takes it as a
    // press and its release at the centre of the object's rect, after the caller has
    // returned: the press action of the object under that point, or edit mode's
    // press while editing.
    virtual void cameraClicked(const PlanObject& object) = 0;
};

}  // namespace vespin
