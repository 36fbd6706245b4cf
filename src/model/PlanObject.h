#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/FontDescriptor.h"
#include "model/ObjectNature.h"
#include "model/Picture.h"
#include "model/Rect.h"

namespace vespin {

class Plan;

// One possible value of an eedomus peripheral.
struct ValueEntry {
    int value = 0;
    QString text;
    Picture icon;
};

// One object on a plan. Owned by its plan; everything else holds plain references.
class PlanObject {
public:
    PlanObject();
    ~PlanObject();
    PlanObject(const PlanObject&) = delete;
    PlanObject& operator=(const PlanObject&) = delete;

    // Copies the configured fields and the plan reference. The run-time fields
    // (value, valueText, lastRelay) stay as they are: an update that arrived while
    // a copy was being edited is not overwritten by the copy's older value. So
    // does the value list, which the loading fills.
    void copyFrom(const PlanObject& source);

    // Unique for the life of the process, never reused: updates from the workers
    // name objects by it, so an update for an object a reload destroyed finds
    // nothing; the renderer keeps what it draws an object with (its font, its
    // picture) by it, outside the model.
    const uint64_t uid;

    Plan* plan = nullptr;
    QString label;
    Rect rect;
    Rect padRect;
    int padVisible = 0;
    FontDescriptor font;
    uint32_t textColor = 0;  // red in the low byte, then green, then blue
    ObjectNature nature = ObjectNature::PlanAccess;
    int detection = 1;
    std::array<QString, kGestureSlots> scenario;
    std::array<int, kGestureSlots> action{};
    std::array<int, kGestureSlots> ipxRelay{};
    int ipxBoard = 0;
    int eedomusPeriphId = 0;
    QString cameraLanHost;
    QString cameraWanHost;
    int cameraLanPort = 0;
    int cameraWanPort = 0;
    QString cameraUser;
    QString cameraPassword;
    // The stored (protected) password when it could not be opened at load: written
    // back as it is until a new password is typed. Empty otherwise.
    QString cameraPasswordUnopened;
    int showIcon = 1;
    int showTitle = 0;
    int showValue = 0;
    int resizable = 1;
    int keepAspect = 1;
    int targetPlanNumber = 0;
    int continuousRecording = 0;
    QString imagePath;
    std::vector<std::unique_ptr<ValueEntry>> values;

    // Run time: the latest state the devices reported (never saved).
    int lastRelay = 0;
    double value = noValue;
    QString valueText;
};

}  // namespace vespin
