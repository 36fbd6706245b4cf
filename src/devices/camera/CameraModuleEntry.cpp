// The entry of the camera module (vespin-camera.so), the only symbol it exports.

#include <tuple>

#include "devices/camera/CameraModule.h"
#include "devices/camera/FfmpegCameraFeed.h"
#include "devices/camera/FfmpegPtr.h"
#include "devices/camera/FfmpegSupport.h"

namespace vespin {

namespace {

// The sole CameraModule implementation, kept in an anonymous namespace so that it is reachable
// only through the exported entry function.
class FfmpegCameraModule final : public CameraModule {
public:
    QStringList missingParts() const override {
        QStringList missing = missingFfmpegParts();
        // The sonames hold the major versions already; a library swapped by hand is
        // caught here.
        for (const auto& [name, built, running] :
             {std::tuple{"libavformat", LIBAVFORMAT_VERSION_MAJOR, avformat_version() >> 16},
              std::tuple{"libavcodec", LIBAVCODEC_VERSION_MAJOR, avcodec_version() >> 16},
              std::tuple{"libavutil", LIBAVUTIL_VERSION_MAJOR, avutil_version() >> 16},
              std::tuple{"libswscale", LIBSWSCALE_VERSION_MAJOR, swscale_version() >> 16}}) {
            // FFmpeg's version functions pack the major number above bit 16, so 0x3C0310 >> 16
            // gives 60; built is cast because those functions return unsigned.
            if (static_cast<unsigned>(built) != running) {
                missing << QStringLiteral("%1 %2 (built for %3)")
                               .arg(QLatin1String(name))
                               .arg(running)
                               .arg(built);
            }
        }
        return missing;
    }

    QString componentName() const override { return cameraComponentName(); }

    std::shared_ptr<CameraFeed> createFeed(CameraStreamTiming timing) override {
        // initialiseFfmpeg is called on each feed creation, before the feed is made.
        initialiseFfmpeg();
        return makeFfmpegCameraFeed(timing);
    }
};

}  // namespace

}  // namespace vespin

// extern "C" keeps the name unmangled so that dlsym finds it under kCameraModuleEntry, and default
// visibility exports it even when other symbols are hidden.
extern "C" __attribute__((visibility("default"))) vespin::CameraModule* vespinCameraModule(
    int interfaceVersion) {
    // A function-local static is built once at the first call and lives until the process ends; a
    // version mismatch gets null, which the loader reports.
    static vespin::FfmpegCameraModule module;
    return interfaceVersion == vespin::kCameraModuleInterface ? &module : nullptr;
}
