#pragma once

// CameraFeed on CameraStream: what the camera module hands to the panel for each
// camera. Threads as CameraFeed's.

#include <memory>

#include "devices/camera/CameraFeed.h"

namespace vespin {

std::shared_ptr<CameraFeed> makeFfmpegCameraFeed(CameraStreamTiming timing);

}  // namespace vespin
