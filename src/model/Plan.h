#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/Picture.h"
#include "model/PlanObject.h"
#include "model/Rect.h"

namespace vespin {

// One screen of the panel. A plan owns its child plans and its objects.
class Plan {
public:
    Plan();
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    // Appends and takes ownership; sets the back reference.
    Plan* addChild(std::unique_ptr<Plan> child);
    PlanObject* addObject(std::unique_ptr<PlanObject> object);
    // Removes and returns the object, or nothing when it is not on this plan.
    std::unique_ptr<PlanObject> takeObject(PlanObject* object);

    Plan* root();

    // Unique for the life of the process, never reused: caches kept outside the
    // model (the renderer's surfaces) are keyed by it, so a new plan never finds
    // what an earlier one at the same address left.
    const uint64_t uid;

    QString label;
    Plan* parent = nullptr;
    Picture background;
    std::vector<std::unique_ptr<Plan>> children;
    std::vector<std::unique_ptr<PlanObject>> objects;
    QString imagePath;
    int number = 0;
};

// Gives every child numbered 0 the next number above the highest of its siblings.
void numberChildren(Plan& plan);

// Every object of the tree: a plan's objects in list order, then each child's,
// depth first.
std::vector<PlanObject*> collectAllObjects(Plan& root);

}  // namespace vespin
