#pragma once

#include "model/ObjectNature.h"

namespace vespin {

class PanelHost;
class Plan;
class PlanObject;

// Moves the panel through the plan tree. Every plan change goes through showPlan,
// which also hides the camera windows of the plan left and shows those of the plan
// entered. User-interface thread only.
class PlanNavigator {
public:
    enum class SiblingStep { Previous, Next };

    explicit PlanNavigator(PanelHost& host);

    // The plan shown; null before the first load and once the tree is freed.
    Plan* currentPlan() const { return current_; }
    // A load installs its root (null: the tree is going), without preparing or
    // showing anything.
    void reset(Plan* plan) { current_ = plan; }

    // Makes the plan current (preparing its surfaces when it is another plan) and
    // repaints; the current plan again only hides and re-shows its cameras and
    // repaints. A null plan only hides the current plan's cameras.
    void showPlan(Plan* plan);

    // A release on a PlanAccess object: the first child of the current plan, in list
    // order, whose number is the object's targetPlanNumber; nothing without one.
    void accessPlan(const PlanObject& object);

    // A swipe over an empty area: the sibling before (Previous) or after (Next) the
    // current plan, wrapping round at both ends. Nothing on the root.
    void showSibling(SiblingStep step);

    // The action of a Previous object: the parent plan; on the root a press hides
    // the panel when it is resident, anything else posts the shutdown.
    void goToPrevious(GestureKind gesture);

    // View message 1326 with 1: repaints at once, then shows the root plan.
    void showRootAfterWake();

private:
    PanelHost& host_;
    Plan* current_ = nullptr;
};

}  // namespace vespin
