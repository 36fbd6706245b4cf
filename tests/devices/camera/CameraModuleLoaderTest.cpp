// The camera module loader: a module that cannot be used leaves the cameras
// unavailable with a clear reason (never a crash), the real module loads with what
// the cameras need, and the module is looked for at its candidates in order.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <stop_token>

#include "FakeDeviceHost.h"
#include "WarningLog.h"
#include "config/AppSettings.h"
#include "devices/camera/CameraFeed.h"
#include "devices/camera/CameraModule.h"
#include "devices/camera/CameraModuleLoader.h"
#include "devices/camera/FfmpegCameraDevices.h"
#include "model/PlanObject.h"

using namespace vespin;

namespace {

struct UnusableModule {
    const char* name;
    QString path;    // empty: a file of garbage made by the test
    QString reason;  // in the error
};

void PrintTo(const UnusableModule& c, std::ostream* out) {
    *out << c.name;
}

class UnusableModuleTest : public testing::TestWithParam<UnusableModule> {};

TEST_P(UnusableModuleTest, LeavesTheCamerasUnavailableAndSaysWhy) {
    const UnusableModule& c = GetParam();
    QTemporaryDir dir;
    QString path = c.path;
    if (path.isEmpty()) {
        path = dir.filePath(QStringLiteral("vespin-camera.so"));
        QFile garbage(path);
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
    }
    test::WarningLog log;
    CameraModuleLoader loader({path});

    EXPECT_FALSE(loader.ready());
    EXPECT_EQ(loader.module(), nullptr);
    EXPECT_FALSE(loader.isLoaded());
    EXPECT_TRUE(loader.error().contains(path)) << loader.error().toStdString();
    EXPECT_TRUE(loader.error().contains(c.reason)) << loader.error().toStdString();
    // Said once on the log, however often the cameras ask.
    EXPECT_FALSE(loader.ready());
    EXPECT_EQ(log.lines(QStringLiteral("the cameras are unavailable")).size(), 1);

    // A feed without the module connects to nothing and ends its thread at once.
    const std::shared_ptr<CameraFeed> feed = openCameraFeed(loader, {});
    feed->connectTo(CameraAddress{QStringLiteral("127.0.0.1"), 81, {}, {}});
    feed->run(std::stop_token{});
    EXPECT_EQ(feed->sessionsOpened(), 0u);
    EXPECT_TRUE(feed->drain().events.empty());

    // The panel's cameras on that loader make no window: the view shows the camera
    // objects without picture.
    FakeDeviceHost host;
    FfmpegCameraDevices devices(host, {}, &loader);
    QWidget view;
    PlanObject object;
    object.nature = ObjectNature::IpCamera;
    object.cameraLanHost = QStringLiteral("127.0.0.1");
    EXPECT_EQ(devices.createCameraWindow(view, object, 5000, QStringLiteral("CAM5000"), {}),
              nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, UnusableModuleTest,
    testing::Values(UnusableModule{"absent", QStringLiteral("/nonexistent/vespin/vespin-camera.so"),
                                   QStringLiteral("does not exist")},
                    UnusableModule{"garbage", QString(), QStringLiteral("cannot be loaded")},
                    UnusableModule{"no_entry", QStringLiteral(VESPIN_NO_ENTRY_MODULE),
                                   QStringLiteral("is not a camera module")},
                    UnusableModule{"other_version", QStringLiteral(VESPIN_REFUSING_MODULE),
                                   QStringLiteral("built for another version")}),
    [](const testing::TestParamInfo<UnusableModule>& info) { return info.param.name; });

TEST(CameraModuleLoaderTest, LoadsTheFirstCandidateThatExistsWithWhatTheCamerasNeed) {
    CameraModuleLoader loader(
        {QStringLiteral("/nonexistent/vespin-camera.so"), QStringLiteral(VESPIN_CAMERA_MODULE)});
    EXPECT_EQ(loader.path(), QStringLiteral(VESPIN_CAMERA_MODULE));
    EXPECT_TRUE(loader.isPresent());
    // Finding it loads nothing.
    EXPECT_FALSE(loader.isLoaded());

    ASSERT_TRUE(loader.ready()) << loader.error().toStdString();
    ASSERT_NE(loader.module(), nullptr);
    EXPECT_TRUE(loader.isLoaded());
    EXPECT_EQ(loader.module()->missingParts(), QStringList());
    EXPECT_TRUE(loader.module()->componentName().startsWith(QStringLiteral("FFmpeg ")));
    // Its feeds are live streams: a camera that is not there is tried.
    EXPECT_NE(loader.module()->createFeed({}), nullptr);
}

TEST(CameraModuleLoaderTest, TheEnvironmentChoosesTheModuleAlone) {
    const QByteArray saved = qgetenv(CameraModuleLoader::kPathVariable);
    qputenv(CameraModuleLoader::kPathVariable, "/elsewhere/vespin-camera.so");
    const QStringList chosen = CameraModuleLoader::defaultCandidates();
    qunsetenv(CameraModuleLoader::kPathVariable);
    const QStringList defaults = CameraModuleLoader::defaultCandidates();
    if (!saved.isNull()) {
        qputenv(CameraModuleLoader::kPathVariable, saved);
    }

    EXPECT_EQ(chosen, QStringList{QStringLiteral("/elsewhere/vespin-camera.so")});
    // Without it: the installed place beside the program first, the build tree's last.
    ASSERT_EQ(defaults.size(), 2);
    EXPECT_TRUE(defaults[0].endsWith(QStringLiteral("/vespin/modules/vespin-camera.so")));
    EXPECT_EQ(defaults[1], QStringLiteral(VESPIN_CAMERA_MODULE));
}

}  // namespace
