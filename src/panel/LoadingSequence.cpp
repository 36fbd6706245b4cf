/*
 * Builds a fresh plan tree for the view to install. It creates a new root, reads the configuration
 * into it while loading problems go to the notifier, and keeps the sleep picture only when its
 * file exists. It then shows the progress text for the eedomus data and refreshes the tree from
 * the design rectangle to the client area. The fonts and pictures made during the refresh go to
 * the render cache.
 */
#include "panel/LoadingSequence.h"

#include <QDir>
#include <QFileInfo>

#include "config/FileUtils.h"
#include "panel/PlanRefresh.h"

namespace vespin {

namespace {

// Empty and absolute paths come back unchanged; a relative one is joined to the folder, so
// "img/sleep.png" with "/cfg/" gives "/cfg/img/sleep.png".
QString resolvePath(const QString& path, const QString& baseFolder) {
    if (path.isEmpty() || !QFileInfo(path).isRelative()) {
        return path;
    }
    return QDir(baseFolder).filePath(path);
}

}  // namespace

LoadedTree buildLoadedTree(const LoadingInputs& inputs) {
    // The progress callback is optional; an empty one makes every progress step a no-op.
    const auto progress = [&inputs](const QString& text) {
        if (inputs.progress) {
            inputs.progress(text);
        }
    };
    LoadedTree loaded;
    loaded.root = std::make_unique<Plan>();
    loaded.root->label = QStringLiteral("Plan de synthèse");

    progress(QStringLiteral("Chargement de la configuration"));
    // Starts as the client area and goes through loadConfiguration before serving as the design
    // rectangle of the refresh.
    Rect designRect = inputs.clientRect;
    loadConfiguration(inputs.configFolder, loaded.settings, designRect, *loaded.root,
                      inputs.notify);

    const QString sleepImage = resolvePath(loaded.settings.sleepImage, inputs.configFolder);
    if (!sleepImage.isEmpty() && fileExists(sleepImage)) {
        loaded.sleepImage = sleepImage;
    }

    // Only the text differs between LAN and WAN; no eedomus data is fetched here.
    progress(loaded.settings.eedomusLanMode
                 ? QStringLiteral("Chargement des données eedomus (LAN)")
                 : QStringLiteral("Chargement des données eedomus (WAN)"));

    PlanRefreshContext context;
    context.designRect = designRect;
    context.clientRect = inputs.clientRect;
    context.baseFolder = inputs.configFolder;
    context.createFont = inputs.createFont;
    context.renderCache = inputs.renderCache;
    // Scales every rectangle from the design rectangle to the client area and fills the render
    // cache with the objects' fonts and pictures.
    refreshPlanTree(loaded.root.get(), context);
    return loaded;
}

}  // namespace vespin
