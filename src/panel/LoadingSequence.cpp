#include "panel/LoadingSequence.h"

#include <QDir>
#include <QFileInfo>

#include "config/Configuration.h"
#include "config/FileUtils.h"
#include "panel/CNimboView.h"
#include "panel/CameraWindow.h"
#include "panel/DeviceHooks.h"
#include "panel/PlanNavigator.h"
#include "panel/PlanRenderer.h"
#include "panel/SleepController.h"

namespace vespin {

namespace {

QString resolvePath(const QString& path, const QString& baseFolder) {
    if (path.isEmpty() || !QFileInfo(path).isRelative()) {
        return path;
    }
    return QDir(baseFolder).filePath(path);
}

}  // namespace

void LoadingSequence::run() {
    CNimboView& v = view_;
    ViewState& state = v.state_;

    state.busy = 1;
    v.setNotReady(true);
    v.setProgress(QStringLiteral("Chargement en cours"));
    v.pump(CNimboView::kLoadingPauseMs);

    v.clearLoadedTree();

    // A new load: updates still on their way for the old objects are dropped.
    ++v.generation_;
    v.root_ = std::make_unique<Plan>();
    v.root_->label = QStringLiteral("Plan de synthèse");
    state.currentPlan = v.root_.get();
    v.sleep_->recordActivity();

    v.setProgress(QStringLiteral("Chargement de la configuration"));
    loadConfiguration(v.configFolder_, v.settings_, state.designRect, *v.root_, v.notify_);

    const QString sleepImage = resolvePath(v.settings_.sleepImage, v.configFolder_);
    if (!sleepImage.isEmpty() && fileExists(sleepImage)) {
        v.renderer_->setSleepPicture(sleepImage);
    } else {
        v.renderer_->resetSleepPicture();
    }

    v.setProgress(v.settings_.eedomusLanMode
                      ? QStringLiteral("Chargement des données eedomus (LAN)")
                      : QStringLiteral("Chargement des données eedomus (WAN)"));
    v.devices_->loadCatalogue(v.settings_);

    state.selectedObject = nullptr;
    state.currentPlan = v.root_.get();
    v.refreshPlanTree(v.root_.get());
    // From now on every rectangle is in client pixels.
    state.designRect = state.clientRect;

    v.setProgress(QStringLiteral("Chargement des objets"));
    v.collectAllObjects();

    v.sleep_->recordActivity();
    v.setProgress(v.settings_.eedomusLanMode
                      ? QStringLiteral("Chargement des états eedomus (LAN)")
                      : QStringLiteral("Chargement des états eedomus (WAN)"));
    v.devices_->loadValueLists(v.allObjects_, v.settings_);

    v.setProgress(QStringLiteral("Chargement des caméras"));
    v.cameras_.createFor(
        v.allObjects_, [&v](PlanObject& object, int controlId, const QString& name) {
            return v.devices_->createCameraWindow(v, object, controlId, name, v.settings_);
        });

    if (!v.settings_.recordingFolder.isEmpty()) {
        v.recordTimer_.start(CNimboView::kRecordFirstMs);
    }

    v.setProgress(QStringLiteral("Préparation des plans"));
    v.preparePlan(*state.currentPlan, state.clientRect);
    v.showPlan(state.currentPlan);
    v.invalidatePlan();

    v.sleep_->recordActivity();
    state.busy = 0;
    v.publishSnapshot();
    v.setNotReady(false);
}

}  // namespace vespin
