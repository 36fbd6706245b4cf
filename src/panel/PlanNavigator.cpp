/*
 * Moves the panel through the plan tree through the PanelHost it is given. Only showPlan changes
 * the plan shown and hides or shows camera windows; accessPlan, showSibling, goToPrevious and
 * showRootAfterWake each choose a target plan and hand it to showPlan. current_ is shared by them
 * all and is installed from outside by reset. When there is no plan to move to, goToPrevious
 * instead asks the host to hide the panel or to post the shutdown.
 */
#include "panel/PlanNavigator.h"

#include <algorithm>

#include "config/AppSettings.h"
#include "model/Plan.h"
#include "model/PlanObject.h"
#include "panel/PanelHost.h"

namespace vespin {

PlanNavigator::PlanNavigator(PanelHost& host) : host_(host) {}

void PlanNavigator::showPlan(Plan* plan) {
    host_.setPlanCamerasVisible(current_, false);
    // With a null plan, or before any plan is current, nothing is prepared or repainted: the
    // cameras of current_ are hidden and then shown again.
    if (plan != nullptr && current_ != nullptr) {
        if (plan != current_) {
            host_.preparePlan(*plan, host_.clientRect());
            current_ = plan;
        }
        host_.invalidatePlan();
    }
    // Camera pictures are child windows: the view's painting never covers them.
    host_.setPlanCamerasVisible(current_, true);
}

void PlanNavigator::accessPlan(const PlanObject& object) {
    Plan* current = current_;
    if (current == nullptr) {
        return;
    }
    // The first child in list order wins; with no matching child nothing changes.
    for (const auto& child : current->children) {
        if (child->number == object.targetPlanNumber) {
            showPlan(child.get());
            return;
        }
    }
}

void PlanNavigator::showSibling(SiblingStep step) {
    Plan* current = current_;
    if (current == nullptr || current->parent == nullptr) {
        return;
    }
    const auto& siblings = current->parent->children;
    const auto it = std::find_if(siblings.begin(), siblings.end(),
                                 [current](const auto& p) { return p.get() == current; });
    if (it == siblings.end()) {
        return;  // not in its parent's list: the tree is being rebuilt
    }
    const auto count = static_cast<std::ptrdiff_t>(siblings.size());
    const std::ptrdiff_t index = it - siblings.begin();
    // Adding count keeps the left side non-negative before the modulo: with three siblings,
    // Previous from index 0 gives (0 + 3 - 1) % 3 = 2. An only child gives its own index, so the
    // same plan is shown again (cameras re-shown, plan repainted).
    const std::ptrdiff_t target =
        step == SiblingStep::Previous ? (index + count - 1) % count : (index + 1) % count;
    showPlan(siblings[static_cast<size_t>(target)].get());
}

void PlanNavigator::goToPrevious(GestureKind gesture) {
    Plan* current = current_;
    if (current != nullptr && current->parent != nullptr) {
        showPlan(current->parent);
        return;
    }
    // Only a press on the root of a resident panel hides it; every other gesture on the root, or a
    // press when not resident, stops the program.
    if (gesture == GestureKind::Press && host_.settings().resident != 0) {
        host_.togglePanelVisibility();
    } else {
        host_.postShutdown();
    }
}

void PlanNavigator::showRootAfterWake() {
    // The repaint comes before the plan change, so the screen is redrawn at once even when the
    // root is already current.
    host_.repaintNow();
    Plan* current = current_;
    if (current != nullptr) {
        showPlan(current->root());
    }
}

}  // namespace vespin
