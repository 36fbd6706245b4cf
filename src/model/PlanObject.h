#pragma once

#include <QFont>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "model/CGdiImage.h"
#include "model/FontDescriptor.h"
#include "model/ObjectNature.h"
#include "model/Rect.h"

namespace vespin {

class Plan;
class CameraWindow;

// One possible value of an eedomus peripheral.
struct ValueEntry {
    int value = 0;
    QString text;
    CGdiImage icon;
    Rect popupRect;
};

// One object on a plan. Owned by its plan; everything else holds plain references.
class PlanObject {
public:
    PlanObject();
    ~PlanObject();
    PlanObject(const PlanObject&) = delete;
    PlanObject& operator=(const PlanObject&) = delete;

    // Copies every configured and run-time field but fontHandle, picture and
    // values, which stay as they are (the plan refresh rebuilds them).
    void copyFrom(const PlanObject& source);

    // Unique for the life of the process, never reused: updates from the workers
    // name objects by it, so an update for an object a reload destroyed finds
    // nothing.
    const uint64_t uid;

    Plan* plan = nullptr;
    QString label;
    Rect rect;
    Rect padRect;
    int padVisible = 0;
    FontDescriptor font;
    uint32_t textColor = 0;  // red in the low byte, then green, then blue
    std::optional<QFont> fontHandle;
    ObjectNature nature = ObjectNature::PlanAccess;
    int detection = 1;
    std::array<QString, kGestureSlots> scenario;
    std::array<int, kGestureSlots> action{};
    std::array<int, kGestureSlots> ipxRelay{};
    int ipxBoard = 0;
    int lastRelay = 0;
    int eedomusPeriphId = 0;
    double value = noValue;
    QString valueText;
    CameraWindow* camera = nullptr;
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
    CGdiImage picture;
    std::vector<std::unique_ptr<ValueEntry>> values;
};

}  // namespace vespin
