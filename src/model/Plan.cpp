/*
 * Builds and queries a tree of plans in which each plan owns its child plans and its objects
 * through unique_ptr, while the owned items keep plain back references (parent, plan) that are set
 * when ownership is taken and cleared when an object is taken out. Each plan draws a process-wide
 * uid from an atomic counter. numberChildren fills in unset child numbers, and collectAllObjects
 * flattens the tree depth first.
 */
#include "model/Plan.h"

#include <algorithm>
#include <atomic>

namespace vespin {

namespace {

// Starts at 1 and only grows, so 0 is never handed out. Relaxed ordering is enough because only
// the distinctness of the values matters.
std::atomic<uint64_t> nextPlanUid{1};

}  // namespace

Plan::Plan() : uid(nextPlanUid.fetch_add(1, std::memory_order_relaxed)) {}

// A null child leaves the plan unchanged. The returned pointer stays valid while the plan owns the
// child, because a vector reallocation moves the unique_ptr but not the plan it points to.
Plan* Plan::addChild(std::unique_ptr<Plan> child) {
    if (!child) {
        return nullptr;
    }
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

PlanObject* Plan::addObject(std::unique_ptr<PlanObject> object) {
    if (!object) {
        return nullptr;
    }
    object->plan = this;
    objects.push_back(std::move(object));
    return objects.back().get();
}

std::unique_ptr<PlanObject> Plan::takeObject(PlanObject* object) {
    const auto it = std::find_if(objects.begin(), objects.end(),
                                 [object](const auto& owned) { return owned.get() == object; });
    // A null pointer never matches an owned object, so the search result decides both cases. An
    // object of another plan is left where it is.
    if (object == nullptr || it == objects.end()) {
        return nullptr;
    }
    std::unique_ptr<PlanObject> taken = std::move(*it);
    objects.erase(it);
    // Clears the back reference so the released object no longer points at a plan that has let it
    // go.
    taken->plan = nullptr;
    return taken;
}

// Follows parent links up the tree; a plan without a parent is its own root.
Plan* Plan::root() {
    Plan* plan = this;
    while (plan->parent != nullptr) {
        plan = plan->parent;
    }
    return plan;
}

// For example, siblings numbered 3, 0, 5, 0 give highest 5, and the two zeros become 6 and 7.
// Nonzero numbers are kept as they are, even duplicates.
void numberChildren(Plan& plan) {
    int highest = 0;
    for (const auto& child : plan.children) {
        highest = std::max(highest, child->number);
    }
    for (const auto& child : plan.children) {
        if (child->number == 0) {
            // Wraps like the stored 32-bit number would rather than overflowing.
            highest = static_cast<int>(static_cast<unsigned>(highest) + 1u);
            child->number = highest;
        }
    }
}

namespace {

// Recurses once per level, so the depth of the recursion equals the depth of the tree.
void appendObjects(const Plan& plan, std::vector<PlanObject*>& out) {
    for (const auto& object : plan.objects) {
        out.push_back(object.get());
    }
    for (const auto& child : plan.children) {
        appendObjects(*child, out);
    }
}

}  // namespace

std::vector<PlanObject*> collectAllObjects(Plan& root) {
    std::vector<PlanObject*> all;
    appendObjects(root, all);
    return all;
}

}  // namespace vespin
