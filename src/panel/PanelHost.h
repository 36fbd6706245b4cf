#pragma once

#include <cstdint>
#include <vector>

#include "model/Rect.h"

namespace vespin {

class CameraWindow;
class EditHandler;
class Plan;
class PlanObject;
class Selection;
struct AppSettings;
struct EditFilter;
struct ShortcutEntry;

// What the input handler, the navigator and the sleep controller need of the panel
// view. PanelView implements it; the tests use a fake. Every call is made on the
// user-interface thread.
class PanelHost {
public:
    virtual ~PanelHost() = default;

    // What the panel shows and how, each owned by the panel and read here. The
    // current plan belongs to the navigator, the sleep stage to the sleep controller.
    virtual const Rect& clientRect() const = 0;
    // The progress screen hides the plan (before the first load, while loading,
    // once the stop began).
    virtual bool notReady() const = 0;
    virtual bool editMode() const = 0;
    virtual const EditFilter& editFilter() const = 0;
    // The frame is hidden in the notification area (resident mode): the screen then
    // belongs to another program, and the panel must not blank it.
    virtual bool panelHidden() const = 0;
    // The objects the user is acting on; the input handler and edit mode change it.
    virtual Selection& selection() = 0;
    virtual const AppSettings& settings() const = 0;
    virtual const std::vector<ShortcutEntry>& shortcuts() const = 0;

    // Pointer capture while the left button is held (the input handler keeps the
    // "capture held" flag itself; the view may grab the mouse or do nothing).
    virtual void capturePointer() = 0;
    virtual void releasePointer() = 0;

    // Repaint requests, without erasing.
    virtual void invalidate(const Rect& rect) = 0;
    virtual void invalidateAll() = 0;
    virtual void invalidatePlan() = 0;
    // Flushes pending paints at once.
    virtual void repaintNow() = 0;
    // Builds the plan's two surfaces for the rectangle (nothing when they already fit).
    virtual void preparePlan(Plan& plan, const Rect& clientRect) = 0;
    // Loads pictures and fonts and rescales the rectangles of a plan and its children.
    virtual void refreshPlanTree(Plan* plan) = 0;

    // The camera window of an object of the current load, or null.
    virtual CameraWindow* cameraOf(const PlanObject& object) = 0;
    // Hides or shows the camera windows of a plan (null: none), setting their hidden
    // flags; shown windows are moved onto their objects' rects.
    virtual void setPlanCamerasVisible(Plan* plan, bool visible) = 0;

    // View message 1326 with 1 (show the root after a wake-up) and with 2 (shutdown),
    // both posted: they run after the current handler has returned.
    virtual void postShowRoot() = 0;
    virtual void postShutdown() = 0;
    // Hides the panel into the notification area or brings it back.
    virtual void togglePanelVisibility() = 0;
    // A close request to the main window, sent at once.
    virtual void closeMainWindow() = 0;

    // Where edit mode takes the pointer; null while there is none.
    virtual EditHandler* editHandler() { return nullptr; }
    // A press while the value popup is open: picks the entry under the point, sends its
    // value and closes the popup.
    virtual void pickPopupValue(int x, int y) = 0;
};

}  // namespace vespin
