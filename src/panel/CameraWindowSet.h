#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "panel/contract/CameraWindow.h"

namespace vespin {

class Plan;
class PlanObject;

// The camera windows of the loaded tree, owned here and keyed by their objects.
// User-interface thread only.
class CameraWindowSet {
public:
    static constexpr int kFirstControlId = 5000;

    // Creates the window of one object, given its control id and name; null when
    // there is no camera component.
    using Factory = std::function<std::unique_ptr<CameraWindow>(PlanObject& object, int controlId,
                                                                const QString& name)>;
    // A wait that keeps handling the thread's events.
    using Wait = std::function<void(int ms)>;

    CameraWindowSet();
    ~CameraWindowSet();
    CameraWindowSet(const CameraWindowSet&) = delete;
    CameraWindowSet& operator=(const CameraWindowSet&) = delete;

    // One window per IpCamera object, in list order, with control ids from 5000 and
    // names "CAM5000", "CAM5001", ...; each is hidden, its hidden flag set, until
    // setPlanCamerasVisible shows the windows of its plan.
    void createFor(const std::vector<PlanObject*>& objects, const Factory& factory);
    // Gives the object a window made elsewhere; returns it.
    CameraWindow* adopt(PlanObject& object, std::unique_ptr<CameraWindow> window);

    // The window of an object of the current load, or null.
    CameraWindow* windowOf(const PlanObject& object) const;
    // Every window of the current load with its object, in creation order.
    std::vector<CameraBinding> bindings() const;

    // The object left the tree (edit mode): its window is hidden and kept until
    // destroyAll, which stops it like the others.
    void retire(const PlanObject& object);

    // Stops and destroys every window, all of them at once: stop recording of each,
    // wait 100 ms, stop each stream, wait 100 ms, close each, wait while any window
    // is busy, end the threads of each and wait until they have ended (10 ms steps,
    // 3 s at most for both waits together), wait 100 ms, destroy them. Threads still
    // running then are left to their owner.
    void destroyAll(const Wait& wait);
    // Destroys every window at once, without that sequence (the view's destructor):
    // each joins its own thread as it goes.
    void clear() { entries_.clear(); }

    // Hides or shows the windows of the plan's IpCamera objects, setting their hidden
    // flags; shown windows are moved onto their objects' rects.
    void setPlanCamerasVisible(const Plan* plan, bool visible) const;

    static QString windowName(int controlId);
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        const PlanObject* object = nullptr;
        std::unique_ptr<CameraWindow> window;
        bool retired = false;
    };

    std::vector<Entry> entries_;
};

}  // namespace vespin
