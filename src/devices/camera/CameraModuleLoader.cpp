/*
 * Finds the camera module among candidate paths, loads it at most once under a mutex, and checks
 * its interface version and FFmpeg parts. The outcome is cached: the module pointer, a ready flag
 * and an error text. Later calls of module, ready and error return that cached outcome without
 * retrying. openCameraFeed hands out the module's feed when ready, else a feed whose methods do
 * nothing. Camera windows therefore work the same way with or without FFmpeg.
 */
#include "devices/camera/CameraModuleLoader.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QtGlobal>

#include "devices/camera/CameraFeed.h"
#include "devices/camera/CameraModule.h"

namespace vespin {

namespace {

// A camera without the module: nothing connects, nothing is decoded.
class UnavailableFeed final : public CameraFeed {
public:
    QEvent::Type noticeEventType() const override {
        // One event type is registered on first use and shared by every unavailable feed.
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    void received(QEvent*) override {}
    void setReceiver(QObject*) override {}
    void connectTo(const CameraAddress&) override {}
    void restart() override {}
    void stopStreaming() override {}
    void stop() override {}
    void recordTo(const std::string&) override {}
    void closeVideo() override {}
    void snapshotTo(const std::string&) override {}
    void end() override {}
    void setTargetSize(QSize) override {}
    void setShown(bool) override {}
    Drained drain() override { return {}; }
    bool isRecording() const override { return false; }
    uint64_t picturesDecoded() const override { return 0; }
    uint64_t sessionsOpened() const override { return 0; }
    int64_t packetsRecorded() const override { return 0; }
    QSize decodedSize() const override { return {}; }
    void run(std::stop_token) override {}
};

}  // namespace

CameraModuleLoader::CameraModuleLoader(QStringList candidates)
    : candidates_(std::move(candidates)) {}

CameraModuleLoader& CameraModuleLoader::instance() {
    static CameraModuleLoader loader(defaultCandidates());
    return loader;
}

QStringList CameraModuleLoader::defaultCandidates() {
    // A set variable becomes the only candidate even if its file is missing; loading then fails
    // with an error that names that path.
    const QString chosen = qEnvironmentVariable(kPathVariable);
    if (!chosen.isEmpty()) {
        return {chosen};
    }
    QStringList candidates;
    // applicationDirPath needs a QCoreApplication, so before one exists only the build-tree module
    // is a candidate.
    if (QCoreApplication::instance() != nullptr) {
        candidates << QFileInfo(QCoreApplication::applicationDirPath() + u'/' +
                                QLatin1String(VESPIN_CAMERA_MODULE_INSTALLED))
                          .absoluteFilePath();
    }
    candidates << QStringLiteral(VESPIN_CAMERA_MODULE_BUILT);
    return candidates;
}

QString CameraModuleLoader::path() const {
    for (const QString& candidate : candidates_) {
        // Only existence as a regular file is checked here, not whether the file can be loaded.
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    // value(0) yields an empty string when the list is empty.
    return candidates_.value(0);
}

bool CameraModuleLoader::isPresent() const {
    return QFileInfo(path()).isFile();
}

CameraModule* CameraModuleLoader::module() {
    // module, ready and error each load first, so whichever is called first triggers the one load.
    const std::lock_guard lock(mutex_);
    loadLocked();
    return module_;
}

bool CameraModuleLoader::ready() {
    const std::lock_guard lock(mutex_);
    loadLocked();
    return ready_;
}

QString CameraModuleLoader::error() {
    const std::lock_guard lock(mutex_);
    loadLocked();
    return error_;
}

bool CameraModuleLoader::isLoaded() const {
    const std::lock_guard lock(mutex_);
    return module_ != nullptr;
}

void CameraModuleLoader::loadLocked() {
    // tried_ is set before any work, so a failed load is never retried and its error stays.
    if (tried_) {
        return;
    }
    tried_ = true;
    const QString file = path();
    if (!QFileInfo(file).isFile()) {
        error_ = QStringLiteral("the camera module %1 does not exist").arg(file);
    } else if (void* handle =
                   ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL)) {
        // Never closed: the feeds and their threads use it until the process ends.
        const auto entry =
            reinterpret_cast<CameraModuleEntryFunction>(::dlsym(handle, kCameraModuleEntry));
        if (entry == nullptr) {
            error_ = QStringLiteral("%1 is not a camera module (no %2)")
                         .arg(file, QLatin1String(kCameraModuleEntry));
        } else if ((module_ = entry(kCameraModuleInterface)) == nullptr) {
            error_ = QStringLiteral(
                         "the camera module %1 was built for another version of the "
                         "panel")
                         .arg(file);
        }
    } else {
        error_ = QStringLiteral("the camera module %1 cannot be loaded: %2")
                     .arg(file, QString::fromLocal8Bit(::dlerror()));
    }
    // A loaded module with missing parts still sets an error: module() keeps returning it, but
    // ready_ turns false.
    if (module_ != nullptr) {
        const QStringList missing = module_->missingParts();
        if (!missing.isEmpty()) {
            error_ = QStringLiteral("the camera module %1 (%2) misses %3")
                         .arg(file, module_->componentName(), missing.join(QStringLiteral(", ")));
        }
    }
    // Every branch that leaves module_ null records an error, so ready_ implies module_ is
    // non-null.
    ready_ = error_.isEmpty();
    if (!ready_) {
        qWarning("camera: %s; the cameras are unavailable", qUtf8Printable(error_));
    }
}

std::shared_ptr<CameraFeed> openCameraFeed(CameraModuleLoader& loader, CameraStreamTiming timing) {
    // ready() true guarantees module() is non-null, so createFeed is called on a loaded module.
    if (loader.ready()) {
        return loader.module()->createFeed(timing);
    }
    return std::make_shared<UnavailableFeed>();
}

}  // namespace vespin
