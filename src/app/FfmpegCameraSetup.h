#pragma once

#include "app/CameraComponentSetup.h"

namespace vespin {

// The start-up check of the camera component: the camera module, which holds the
// cameras on FFmpeg (CameraModuleLoader). The start checks only that its file is
// there and readable, without loading it: a panel without cameras never maps it nor
// FFmpeg. Loading it and checking that its FFmpeg has what the cameras need waits
// for the first camera object; when that fails the log says why and the cameras
// stay unavailable.
class FfmpegCameraSetup final : public CameraComponentSetup {
public:
    QString componentPath() const override;
    bool isPresent() override;
    bool install() override;
};

}  // namespace vespin
