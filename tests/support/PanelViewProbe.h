#pragma once

// Reaches the parts of a panel view that nothing outside it uses: the sleep
// controller, the input handler and the renderer it owns, and its recording timer
// (timer 11). Tests only; code goes through the view's seams.

#include <QTimer>

#include "panel/PanelInput.h"
#include "panel/PanelView.h"
#include "panel/PlanRenderer.h"
#include "panel/SleepController.h"

namespace vespin {

class PanelViewProbe {
public:
    explicit PanelViewProbe(PanelView& view) : view_(view) {}

    SleepController& sleep() const { return *view_.sleep_; }
    PanelInput& input() const { return *view_.input_; }
    PlanRenderer& renderer() const { return *view_.renderer_; }
    QTimer& recordTimer() const { return view_.recordTimer_; }

private:
    PanelView& view_;
};

}  // namespace vespin
