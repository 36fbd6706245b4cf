#include "panel/BackgroundPreload.h"

#include <QFileInfo>
#include <utility>

#include "config/ConfigKeys.h"
#include "config/Configuration.h"
#include "config/JsonTokenizer.h"
#include "model/Picture.h"
#include "model/Plan.h"
#include "panel/PlanRefresh.h"
#include "panel/PlanRenderer.h"
#include "util/BoundedFile.h"

namespace vespin {

BackgroundPreload::~BackgroundPreload() {
    if (pending_.valid()) {
        pending_.wait();
    }
}

void BackgroundPreload::start(const QString& configFolder, const Rect& rect) {
    if (pending_.valid()) {
        if (pending_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return;
        }
        pending_.get();
    }
    if (rect.isEmpty()) {
        return;
    }
    pending_ = std::async(std::launch::async, &BackgroundPreload::prepare, configFolder, rect);
}

bool BackgroundPreload::wait() const {
    return !pending_.valid() || pending_.wait_for(kWaitBound) == std::future_status::ready;
}

QImage BackgroundPreload::take(const QString& path, const Rect& rect) {
    if (!pending_.valid() || path.isEmpty() || !wait()) {
        return QImage();
    }
    Prepared prepared = pending_.get();
    if (prepared.surface.isNull() || prepared.path != path || prepared.rect != rect) {
        return QImage();
    }
    // The file changed since it was read: the loading decodes it again.
    const QFileInfo now(path);
    if (now.size() != prepared.size || now.lastModified() != prepared.modified) {
        return QImage();
    }
    return std::move(prepared.surface);
}

BackgroundPreload::Prepared BackgroundPreload::prepare(const QString& configFolder,
                                                       const Rect& rect) {
    Prepared prepared;
    prepared.rect = rect;
    // The plans are in the installation file; its root names the background.
    const FileReadResult file = readBoundedFile(configFolder + QLatin1String(keys::kTransFile),
                                                JsonTokenizer::kMaxFileBytes);
    if (!file.ok()) {
        return prepared;
    }
    AppSettings settings;
    Rect designRect = rect;
    Plan root;
    loadConfigurationFromBytes(nullptr, &file.bytes, settings, designRect, root);
    prepared.path = resolvePath(root.imagePath, configFolder);
    if (prepared.path.isEmpty()) {
        return prepared;
    }
    // Read before the decoding: a file replaced meanwhile does not match.
    const QFileInfo before(prepared.path);
    prepared.size = before.size();
    prepared.modified = before.lastModified();
    Picture picture;
    picture.loadFile(prepared.path);
    if (picture.loaded) {
        prepared.surface = PlanRenderer::backgroundSurface(picture, rect);
    }
    return prepared;
}

}  // namespace vespin
