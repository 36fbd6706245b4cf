#pragma once

#include <QString>

#include "model/Plan.h"
#include "model/PlanObject.h"
#include "model/Rect.h"
#include "panel/EditFilter.h"
#include "panel/SleepStage.h"
#include "panel/contract/ValuePopupLayout.h"

namespace vespin {

// What one paint shows. The view builds it from the parts that own each piece (the
// navigator's current plan, the selection, the sleep controller's stage, the
// panel's phase and mode) just before the renderer draws; nobody writes it back.
struct ViewState {
    Plan* currentPlan = nullptr;
    PlanObject* selectedObject = nullptr;
    PlanObject* popupObject = nullptr;
    ValuePopupLayout popupLayout;  // of the popup object
    Rect clientRect;
    QString progressText;
    bool notReady = true;  // the progress screen hides the plan
    bool editMode = false;
    EditFilter editFilter;
    SleepStage sleep = SleepStage::Awake;
};

}  // namespace vespin
