#pragma once

#include <QString>

#include "model/Plan.h"
#include "model/PlanObject.h"
#include "model/Rect.h"

namespace vespin {

// The run-time state of the panel view that its parts share: the renderer draws
// from it, the input handler, the navigator and the sleep controller read and
// change it. Owned by PanelView and touched on the user-interface thread only;
// what the workers may read is published to them separately by the view.
struct ViewState {
    Plan* currentPlan = nullptr;
    PlanObject* selectedObject = nullptr;
    PlanObject* popupObject = nullptr;
    PlanObject* pressedPadObject = nullptr;
    Rect popupRect;
    Rect clientRect;
    Rect designRect;
    QString progressText;
    int notReady = 1;
    int busy = 0;
    int editMode = 0;
    int sleepState = 0;  // 0 awake, 1 sleep picture, 2 screen saver asked, 3 monitor off asked
    // The frame is hidden in the notification area (resident mode): the screen then
    // belongs to another program, and the panel must not blank it.
    int panelHidden = 0;
    int selectPlanAccess = 1;
    int selectImages = 1;
    int selectOthers = 1;
};

}  // namespace vespin
