#pragma once

#include "app/CameraComponentSetup.h"

namespace vespin {

// The start-up check of the camera component built on FFmpeg: there is no file to
// look for (the libraries are linked in), and "installed" means that this FFmpeg
// provides the demuxers, decoders, muxers and protocols the cameras need. When it
// does not, the panel warns and starts without cameras.
class FfmpegCameraSetup final : public CameraComponentSetup {
public:
    QString componentPath() const override;
    bool isPresent() override { return true; }
    bool install() override;
};

}  // namespace vespin
