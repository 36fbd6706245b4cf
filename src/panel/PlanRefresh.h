#pragma once

// The plan refresh: pictures, fonts, the back object of every plan, and the
// rescaling of every rectangle from the stored screen to the view's client area.

#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/FontDescriptor.h"
#include "model/Rect.h"
#include "util/Arithmetic.h"

namespace vespin {

class ObjectRenderCache;
class Plan;
class PlanObject;

// Moves a rectangle from the design screen to the client screen around its centre;
// see PlanRefresh.cpp. A design rectangle of zero width or height, or one equal to
// the client rectangle, leaves the rectangle as it is.
Rect rescaleRect(const Rect& rect, bool resizable, bool keepAspect, const Rect& design,
                 const Rect& client);

struct PlanRefreshContext {
    Rect designRect;
    Rect clientRect;
    // Relative picture paths are taken from this folder (ends with a separator).
    QString baseFolder;
    // Turns an object's font description into a font.
    std::function<QFont(const FontDescriptor&)> createFont;
    // Where the objects' fonts and pictures go (the renderer's); null makes none.
    ObjectRenderCache* renderCache = nullptr;
};

// Points the plan's background at its picture file (decoded later, when the plan
// is prepared: Picture::loadPending), refreshes its children (depth first, before
// the plan's own objects), gives the plan a Previous object when it has none
// ("Précédent" with a parent, "Arreter" on the root), then for each object makes its
// picture and its font again in the render cache (when there is one) and rescales its
// rect. Nothing for a null plan.
void refreshPlanTree(Plan* plan, const PlanRefreshContext& context);

// A relative picture path taken from the base folder; an absolute or empty path, or
// an empty base folder, leaves it as it is.
QString resolvePath(const QString& path, const QString& baseFolder);

// The distinct peripheral ids of the Eedomus objects, in the order they first
// appear, in decimal, separated by ",".
QString buildEedomusIdList(const std::vector<PlanObject*>& objects);

}  // namespace vespin
