#pragma once

// The camera module: a shared object of ours that holds everything of the cameras
// that uses FFmpeg (CameraStream, the recorder, the snapshot writer), loaded by
// CameraModuleLoader when the first camera object is loaded. It exports one C
// function, kCameraModuleEntry, which returns the module's CameraModule when it was
// built for the interface version asked for (kCameraModuleInterface), else null.
// The object lives as long as the process; the module is never unloaded.
//
// Threads: createFeed is called on the user-interface thread; the rest on any.

#include <QString>
#include <QStringList>
#include <memory>

#include "devices/camera/CameraStream.h"

namespace vespin {

class CameraFeed;

// Raised whenever this interface or CameraFeed changes.
inline constexpr int kCameraModuleInterface = 1;
inline constexpr char kCameraModuleEntry[] = "vespinCameraModule";

class CameraModule {
public:
    // The FFmpeg parts the cameras need that the FFmpeg the module runs on lacks, and
    // FFmpeg libraries whose major version differs from the one it was built with;
    // empty when the cameras can work.
    virtual QStringList missingParts() const = 0;
    // "FFmpeg <version>": the FFmpeg the module runs on.
    virtual QString componentName() const = 0;
    virtual std::shared_ptr<CameraFeed> createFeed(CameraStreamTiming timing) = 0;

protected:
    ~CameraModule() = default;
};

using CameraModuleEntryFunction = CameraModule* (*)(int interfaceVersion);

}  // namespace vespin
