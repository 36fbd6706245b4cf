#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace vespin {

class CameraWindow;
class Plan;
class PlanObject;

// The camera windows of the loaded tree, owned here; each IpCamera object keeps a
// plain reference in its camera field. User-interface thread only.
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
    // names "CAM5000", "CAM5001", ...
    void createFor(const std::vector<PlanObject*>& objects, const Factory& factory);

    // Stops and destroys every window of the objects, clearing their camera field:
    // stop recording, wait 100 ms, stop the stream, wait 100 ms, close it, wait
    // while the window is busy (10 ms steps), wait 100 ms, destroy.
    void destroyAll(const std::vector<PlanObject*>& objects, const Wait& wait);

    // Hides or shows the windows of the plan's IpCamera objects, setting their hidden
    // flags; shown windows are moved onto their objects' rects.
    static void setPlanCamerasVisible(Plan* plan, bool visible);

    static QString windowName(int controlId);
    size_t size() const { return windows_.size(); }

private:
    std::vector<std::unique_ptr<CameraWindow>> windows_;
};

}  // namespace vespin
