/*
 * Gives each object a process-wide uid from its own atomic counter, separate from the one for
 * plans, and copies an object's configured fields from another object.
 */
#include "model/PlanObject.h"

#include <atomic>

namespace vespin {

namespace {

std::atomic<uint64_t> nextUid{1};

}  // namespace

PlanObject::PlanObject() : uid(nextUid.fetch_add(1, std::memory_order_relaxed)) {}

PlanObject::~PlanObject() = default;

// Copying from itself returns at once. The const uid is never assigned, so the destination keeps
// its own identity. The values list and the run-time state are also left untouched.
void PlanObject::copyFrom(const PlanObject& source) {
    if (&source == this) {
        return;
    }
    // The plan reference is copied as a plain pointer, so the copy points at the source's plan
    // without being owned by it.
    plan = source.plan;
    label = source.label;
    rect = source.rect;
    padRect = source.padRect;
    padVisible = source.padVisible;
    nature = source.nature;
    detection = source.detection;
    scenario = source.scenario;
    action = source.action;
    ipxRelay = source.ipxRelay;
    ipxBoard = source.ipxBoard;
    eedomusPeriphId = source.eedomusPeriphId;
    showValue = source.showValue;
    showTitle = source.showTitle;
    showIcon = source.showIcon;
    cameraLanHost = source.cameraLanHost;
    cameraWanHost = source.cameraWanHost;
    cameraLanPort = source.cameraLanPort;
    cameraWanPort = source.cameraWanPort;
    cameraUser = source.cameraUser;
    cameraPassword = source.cameraPassword;
    cameraPasswordUnopened = source.cameraPasswordUnopened;
    targetPlanNumber = source.targetPlanNumber;
    continuousRecording = source.continuousRecording;
    resizable = source.resizable;
    keepAspect = source.keepAspect;
    font = source.font;
    textColor = source.textColor;
    imagePath = source.imagePath;
}

}  // namespace vespin
