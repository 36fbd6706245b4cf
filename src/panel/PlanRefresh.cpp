#include "panel/PlanRefresh.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "model/Plan.h"
#include "model/PlanObject.h"
#include "panel/ObjectRenderCache.h"

namespace vespin {

namespace {

int clampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// The object's picture and font, made again from its picture file and its font
// description at each refresh, so that an accepted edit shows at once (the picture
// file is decoded when the object is first drawn). A font is made
// only for a face name (without one the object keeps the font it has: none, the
// default font, for an object that never had a face); an object that is not an Image
// keeps no picture.
void refreshRenderCache(const PlanObject& object, const PlanRefreshContext& context) {
    ObjectRenderCache& cache = *context.renderCache;
    if (object.nature == ObjectNature::Image) {
        // Decoded when the object is first drawn.
        cache.setPictureFile(object, resolvePath(object.imagePath, context.baseFolder));
    } else {
        cache.dropPicture(object);
    }
    if (!object.font.faceName.isEmpty()) {
        cache.setFont(object, context.createFont
                                  ? std::optional<QFont>(context.createFont(object.font))
                                  : std::nullopt);
    }
}

}  // namespace

QString resolvePath(const QString& path, const QString& baseFolder) {
    if (path.isEmpty() || baseFolder.isEmpty() || !QFileInfo(path).isRelative()) {
        return path;
    }
    return QDir(baseFolder).filePath(path);
}

Rect rescaleRect(const Rect& rect, bool resizable, bool keepAspect, const Rect& design,
                 const Rect& client) {
    const int designWidth = design.width();
    const int designHeight = design.height();
    // Nothing to scale from; and an unchanged screen must not move anything (the
    // centre rounding would shrink odd sizes by a pixel at every reload).
    if (designWidth == 0 || designHeight == 0 || design == client) {
        return rect;
    }
    const int clientWidth = client.width();
    const int clientHeight = client.height();

    // Uniform scale pair: the smaller of the two integer ratios decides the axis.
    const int qx = clientWidth / designWidth;
    const int qy = clientHeight / designHeight;
    const int n = qx < qy ? clientWidth : clientHeight;
    const int d = qx < qy ? designWidth : designHeight;

    // Kept in 64 bits until the end: only the finished edges are clamped.
    const int64_t cx = (int64_t(rect.left) + rect.right) / 2;
    const int64_t cy = (int64_t(rect.top) + rect.bottom) / 2;
    int64_t hw = cx - rect.left;
    int64_t hh = cy - rect.top;
    if (resizable) {
        if (keepAspect) {
            hw = mulDivRound(hw, n, d);
            hh = mulDivRound(hh, n, d);
        } else {
            hw = mulDivRound(hw, clientWidth, designWidth);
            hh = mulDivRound(hh, clientHeight, designHeight);
        }
    }
    const int64_t ncx = mulDivRound(cx, clientWidth, designWidth);
    const int64_t ncy = mulDivRound(cy, clientHeight, designHeight);
    return Rect{clampToInt(ncx - hw), clampToInt(ncy - hh), clampToInt(ncx + hw),
                clampToInt(ncy + hh)};
}

void refreshPlanTree(Plan* plan, const PlanRefreshContext& context) {
    if (plan == nullptr) {
        return;
    }
    // Backgrounds are large: each is decoded when its plan is first prepared, so
    // that the loading does not grow with the number of plans.
    plan->background.setPendingFile(resolvePath(plan->imagePath, context.baseFolder));
    for (const auto& child : plan->children) {
        refreshPlanTree(child.get(), context);
    }

    const bool hasPrevious =
        std::any_of(plan->objects.begin(), plan->objects.end(),
                    [](const auto& o) { return o->nature == ObjectNature::Previous; });
    if (!hasPrevious) {
        auto previous = std::make_unique<PlanObject>();
        previous->nature = ObjectNature::Previous;
        previous->rect = Rect{10, 10, 100, 100};
        previous->label =
            plan->parent != nullptr ? QStringLiteral("Précédent") : QStringLiteral("Arreter");
        plan->addObject(std::move(previous));
    }

    for (const auto& object : plan->objects) {
        if (context.renderCache != nullptr) {
            refreshRenderCache(*object, context);
        }
        object->rect = rescaleRect(object->rect, object->resizable != 0, object->keepAspect != 0,
                                   context.designRect, context.clientRect);
    }
}

QString buildEedomusIdList(const std::vector<PlanObject*>& objects) {
    QString list;
    QSet<int> seen;
    for (const PlanObject* object : objects) {
        if (object->nature != ObjectNature::Eedomus || object->eedomusPeriphId == 0) {
            continue;
        }
        if (seen.contains(object->eedomusPeriphId)) {
            continue;
        }
        seen.insert(object->eedomusPeriphId);
        if (!list.isEmpty()) {
            list += QLatin1Char(',');
        }
        list += QString::number(object->eedomusPeriphId);
    }
    return list;
}

}  // namespace vespin
