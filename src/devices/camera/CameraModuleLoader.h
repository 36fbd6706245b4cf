#pragma once

// Finds and loads the camera module (CameraModule.h), once, when the first camera
// object is loaded: a panel without cameras never maps the module nor FFmpeg.
//
// Where the module is looked for, the first file that exists being the one used:
// $VESPIN_CAMERA_MODULE alone when it is set; else the installed module, at the
// same place relative to the program as the installation puts it
// (../lib/vespin/modules/vespin-camera.so from bin/, or the same under the
// architecture's library folder), then the module of the build tree the program
// was built in.
//
// Threads: any; the loading is done once under a lock.

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

#include "devices/camera/CameraStream.h"

namespace vespin {

class CameraFeed;
class CameraModule;

class CameraModuleLoader {
public:
    static constexpr char kPathVariable[] = "VESPIN_CAMERA_MODULE";

    // Looks for the module at the candidates, in order.
    explicit CameraModuleLoader(QStringList candidates);
    CameraModuleLoader(const CameraModuleLoader&) = delete;
    CameraModuleLoader& operator=(const CameraModuleLoader&) = delete;

    // The process's loader, on defaultCandidates().
    static CameraModuleLoader& instance();
    static QStringList defaultCandidates();

    // The module file: the first candidate that exists, else the first candidate.
    // Loads nothing.
    QString path() const;
    bool isPresent() const;

    // The module, loaded at the first call; null when it could not be loaded or was
    // built for another version of the panel (error() says why).
    CameraModule* module();
    // Whether cameras can work: the module is loaded and its FFmpeg has every part
    // the cameras need. The first call loads the module and says on the log why the
    // cameras are unavailable when they are.
    bool ready();
    QString error();

    // Whether the module was loaded by this loader (no load).
    bool isLoaded() const;

private:
    void loadLocked();

    const QStringList candidates_;
    mutable std::mutex mutex_;
    bool tried_ = false;              // guarded by mutex_
    bool ready_ = false;              // guarded by mutex_
    CameraModule* module_ = nullptr;  // guarded by mutex_
    QString error_;                   // guarded by mutex_
};

// A feed for a camera window: the module's when the cameras can work, else one
// that never connects (the window stays black).
std::shared_ptr<CameraFeed> openCameraFeed(CameraModuleLoader& loader, CameraStreamTiming timing);

}  // namespace vespin
