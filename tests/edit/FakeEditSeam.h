/*
 * Implements EditSeam for the edit-mode tests without a real panel. It holds a root Plan, the plan
 * taken as current, editable settings and a temporary configuration folder. Most host calls either
 * do nothing or append to public fields that a test reads afterwards. Hit testing goes through
 * PanelInput::hitTest on the current plan, using the seam's own edit flag and filter, which
 * setEditMode and setEditFilter change. postReload does not reload: it counts the call and stores
 * the callback in pendingReload, so a test chooses when the reload finishes. Trees built with
 * addPlan and addObject must be followed by trackLoaded for retire to act on their objects.
 */
#pragma once

// A panel for edit mode to work on: a plan tree, what the panel shows, the settings and
// a folder for the configuration files, recording what edit mode asks of it. Its
// retire keeps the objects of the "load" (those made before trackLoaded) alive as
// the panel's registry does, and ignores the others.

#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/AppSettings.h"
#include "config/Shortcuts.h"
#include "model/Plan.h"
#include "model/PlanObject.h"
#include "panel/EditSeam.h"
#include "panel/PanelInput.h"
#include "panel/Selection.h"

namespace vespin::test {

class FakeEditSeam : public EditSeam {
public:
    FakeEditSeam() {
        root.label = QStringLiteral("Plan de synthèse");
        // current starts at the root so that hitTest and currentPlan have a plan before any
        // showPlan.
        current = &root;
    }

    // The objects of the tree as they are now count as the load's.
    void trackLoaded() {
        loaded.clear();
        track(root);
    }

    // PanelHost.
    const Rect& clientRect() const override { return clientArea; }
    bool notReady() const override { return false; }
    bool editMode() const override { return editing; }
    const EditFilter& editFilter() const override { return filter; }
    bool panelHidden() const override { return false; }
    Selection& selection() override { return picked; }
    const AppSettings& settings() const override { return appSettings; }
    const std::vector<ShortcutEntry>& shortcuts() const override { return noShortcuts; }
    void capturePointer() override {}
    void releasePointer() override {}
    void invalidate(const Rect& rect) override { invalidated.push_back(rect); }
    void invalidateAll() override { ++wholeInvalidations; }
    void invalidatePlan() override { ++planInvalidations; }
    void repaintNow() override {}
    void preparePlan(Plan& plan, const Rect&) override { prepared.push_back(&plan); }
    void refreshPlanTree(Plan* plan) override { refreshed.push_back(plan); }
    CameraWindow* cameraOf(const PlanObject&) override { return nullptr; }
    void setPlanCamerasVisible(Plan* plan, bool visible) override {
        cameraCalls.push_back({plan, visible});
    }
    void postShowRoot() override {}
    void postShutdown() override {}
    void togglePanelVisibility() override {}
    void closeMainWindow() override {}
    void pickPopupValue(int, int) override {}

    // EditSeam.
    Plan* rootPlan() override { return &root; }
    Plan* currentPlan() const override { return current; }
    AppSettings& editableSettings() override { return appSettings; }
    // The trailing slash lets callers append a file name directly.
    QString configurationFolder() const override { return folder.path() + u'/'; }
    QStringList objectNatureNames() const override { return natureDisplayNames(); }
    QWidget* dialogParent() override { return nullptr; }
    PlanObject* hitTest(int x, int y) override {
        return PanelInput::hitTest(current, editing, filter, x, y);
    }
    void setEditMode(bool editMode) override { editing = editMode; }
    void setEditFilter(const EditFilter& editFilter) override { filter = editFilter; }
    void showPlan(Plan* plan) override {
        shown.push_back(plan);
        current = plan;
    }
    // Acts once per tracked object: an untracked or already retired object returns at once. The
    // object is forgotten by the selection before it is taken out of its plan. The taken object is
    // kept in retired so that pointers held elsewhere stay valid, and an object with no plan is
    // only untracked.
    void retire(PlanObject& object) override {
        if (loaded.count(&object) == 0) {
            return;
        }
        loaded.erase(&object);
        picked.forget(object);
        if (object.plan != nullptr) {
            retired.push_back(object.plan->takeObject(&object));
        }
    }
    void publishEdits() override { ++publications; }
    void recordActivity() override { ++activity; }
    void showDocumentTitle(const QString& title) override { titles << title; }
    // A second call replaces any callback not yet run.
    void postReload(std::function<void()> done) override {
        ++reloads;
        pendingReload = std::move(done);
    }
    bool stopRequested() const override { return stopping; }

    bool stopping = false;
    Plan root;
    Plan* current = nullptr;
    Rect clientArea{0, 0, 1024, 768};
    bool editing = false;
    EditFilter filter;
    Selection picked;
    AppSettings appSettings;
    std::vector<ShortcutEntry> noShortcuts;
    QTemporaryDir folder;
    std::set<PlanObject*> loaded;
    std::vector<std::unique_ptr<PlanObject>> retired;

    std::vector<Rect> invalidated;
    int wholeInvalidations = 0;
    int planInvalidations = 0;
    std::vector<Plan*> prepared;
    std::vector<Plan*> refreshed;
    std::vector<std::pair<Plan*, bool>> cameraCalls;
    std::vector<Plan*> shown;
    int publications = 0;
    int activity = 0;
    QStringList titles;
    int reloads = 0;
    std::function<void()> pendingReload;

private:
    // Depth first: a plan's own objects, then each child plan in turn.
    void track(Plan& plan) {
        for (const auto& object : plan.objects) {
            loaded.insert(object.get());
        }
        for (const auto& child : plan.children) {
            track(*child);
        }
    }
};

// The parent takes ownership; the returned pointer is the one its addChild gives back.
inline Plan* addPlan(Plan& parent, const QString& label, int number) {
    auto plan = std::make_unique<Plan>();
    plan->label = label;
    plan->number = number;
    return parent.addChild(std::move(plan));
}

inline PlanObject* addObject(Plan& plan, ObjectNature nature, const Rect& rect,
                             const QString& label = {}) {
    auto object = std::make_unique<PlanObject>();
    object->nature = nature;
    object->rect = rect;
    object->label = label;
    return plan.addObject(std::move(object));
}

}  // namespace vespin::test
