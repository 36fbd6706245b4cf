/*
 * Answers the start-up checks from the camera module loader's path and presence, and counts
 * installation as done when that path is readable.
 */
#include "app/FfmpegCameraSetup.h"

#include <QFileInfo>

#include "devices/camera/CameraModuleLoader.h"

namespace vespin {

QString FfmpegCameraSetup::componentPath() const {
    return CameraModuleLoader::instance().path();
}

bool FfmpegCameraSetup::isPresent() {
    return CameraModuleLoader::instance().isPresent();
}

bool FfmpegCameraSetup::install() {
    return QFileInfo(componentPath()).isReadable();
}

}  // namespace vespin
