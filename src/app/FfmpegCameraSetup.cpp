#include "app/FfmpegCameraSetup.h"

#include <QtGlobal>

#include "devices/camera/FfmpegSupport.h"

namespace vespin {

QString FfmpegCameraSetup::componentPath() const {
    return cameraComponentName();
}

bool FfmpegCameraSetup::install() {
    const QStringList missing = missingFfmpegParts();
    if (!missing.isEmpty()) {
        qWarning("camera component: missing %s",
                 qUtf8Printable(missing.join(QStringLiteral(", "))));
    }
    return cameraComponentReady();
}

}  // namespace vespin
