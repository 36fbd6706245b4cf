#pragma once

#include "model/ObjectNature.h"
#include "model/PlanObject.h"

namespace vespin {

// Which kinds of objects edit mode may pick and outlines: plan accesses, images and
// the others. Every kind is on when edit mode starts; the context menu toggles them.
struct EditFilter {
    bool planAccess = true;
    bool images = true;
    bool others = true;

    bool picks(const PlanObject& object) const {
        switch (object.nature) {
            case ObjectNature::PlanAccess:
                return planAccess;
            case ObjectNature::Image:
                return images;
            default:
                return others;
        }
    }
};

}  // namespace vespin
