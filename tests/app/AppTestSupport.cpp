/*
 * Builds a synthetic plan tree in memory and saves it through the real configuration saver, so
 * tests start from files the program itself wrote. For each child plan, the root holds an access
 * object aimed at that child's number, and it can also hold one IP camera. Each child holds
 * alternating date and time objects.
 */
#include "AppTestSupport.h"

#include "config/Configuration.h"
#include "model/Plan.h"

namespace vespin {

bool writeConfiguration(const QString& folder, const AppSettings& settings, int childCount,
                        int objectsPerPlan, RootCamera camera) {
    Plan root;
    root.label = QStringLiteral("Plan de synthèse");
    if (camera == RootCamera::Yes) {
        auto object = std::make_unique<PlanObject>();
        object->nature = ObjectNature::IpCamera;
        object->label = QStringLiteral("Entrée");
        object->rect = Rect{400, 300, 720, 540};
        root.addObject(std::move(object));
    }
    for (int c = 0; c < childCount; ++c) {
        auto child = std::make_unique<Plan>();
        child->label = QStringLiteral("Pièce %1").arg(c + 1);
        child->number = c + 1;
        for (int o = 0; o < objectsPerPlan; ++o) {
            auto object = std::make_unique<PlanObject>();
            // Ten objects per row at 75-pixel steps, with rows 45 pixels apart: index 12 lands at
            // (170, 165) with a 70 by 40 box.
            const int x = 20 + (o % 10) * 75;
            const int y = 120 + (o / 10) * 45;
            object->nature = (o % 2 == 0) ? ObjectNature::Date : ObjectNature::Time;
            object->label = QStringLiteral("Objet %1").arg(o + 1);
            object->rect = Rect{x, y, x + 70, y + 40};
            child->addObject(std::move(object));
        }
        auto access = std::make_unique<PlanObject>();
        access->nature = ObjectNature::PlanAccess;
        access->label = child->label;
        // Numbers start at 1, matching the number given to the child above.
        access->targetPlanNumber = c + 1;
        // Same ten-per-row grid as the objects, starting at y 20, so access boxes sit above the
        // objects, which start at y 120.
        access->rect =
            Rect{20 + (c % 10) * 75, 20 + (c / 10) * 45, 90 + (c % 10) * 75, 60 + (c / 10) * 45};
        root.addObject(std::move(access));
        root.addChild(std::move(child));
    }
    // The first callback answers true to any text and the second ignores what it gets; the
    // function reports success only on Saved.
    return saveConfiguration(
               folder, settings, Rect{0, 0, 800, 600}, root, [](const QString&) { return true; },
               [](const QString&) {}) == SaveResult::Saved;
}

}  // namespace vespin
