#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <vector>

#include "model/CGdiImage.h"
#include "model/PlanObject.h"
#include "model/Rect.h"

namespace vespin {

// One screen of the panel. A plan owns its child plans and its objects.
class Plan {
public:
    Plan() = default;
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    // Appends and takes ownership; sets the back reference.
    Plan* addChild(std::unique_ptr<Plan> child);
    PlanObject* addObject(std::unique_ptr<PlanObject> object);
    // Removes and returns the object, or nothing when it is not on this plan.
    std::unique_ptr<PlanObject> takeObject(PlanObject* object);

    Plan* root();

    QString label;
    Plan* parent = nullptr;
    CGdiImage background;
    std::vector<std::unique_ptr<Plan>> children;
    std::vector<std::unique_ptr<PlanObject>> objects;
    Rect preparedRect;
    QString imagePath;
    int number = 0;
    int prepared = 0;
    QImage composeSurface;
    QImage backgroundSurface;
};

// Gives every child numbered 0 the next number above the highest of its siblings.
void numberChildren(Plan& plan);

// Every object of the tree: a plan's objects in list order, then each child's,
// depth first.
std::vector<PlanObject*> collectAllObjects(Plan& root);

}  // namespace vespin
