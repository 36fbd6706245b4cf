#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <climits>

#include "CameraPeers.h"
#include "FakeCameraWindow.h"
#include "FakeDeviceHost.h"
#include "FakeDevices.h"
#include "config/AppSettings.h"
#include "devices/camera/CameraWidget.h"
#include "devices/camera/FfmpegCameraDevices.h"
#include "model/PlanObject.h"
#include "panel/contract/PublishedState.h"
#include "panel/contract/WorkerControl.h"

using namespace vespin;
using namespace vespin::test;

namespace {

// The cameras as the panel drives them: a view, the worker control with what its
// workers read and write, and the panel's host with a few view flags.
struct CameraDevicesFixture : testing::Test {
    CameraDevicesFixture() : control(published, sink) {
        view.resize(1024, 768);
        host.folder = configDir.path() + u'/';
        host.camera = &fakeWindow;
        devices = std::make_unique<FfmpegCameraDevices>(host);
    }
    ~CameraDevicesFixture() override {
        windows.clear();
        control.stopAndJoin();
    }
    PlanObject& addObject(const QString& lanHost, const QString& wanHost) {
        auto object = std::make_unique<PlanObject>();
        object->nature = ObjectNature::IpCamera;
        object->rect = Rect{0, 0, 160, 120};
        object->label = u"Porte"_qs;
        object->continuousRecording = 1;
        object->cameraLanHost = lanHost;
        object->cameraLanPort = 81;
        object->cameraWanHost = wanHost;
        object->cameraWanPort = 8081;
        object->cameraUser = u"u"_qs;
        object->cameraPassword = u"p"_qs;
        objects.push_back(std::move(object));
        return *objects.back();
    }
    CameraWidget& create(PlanObject& object, int controlId, const AppSettings& settings) {
        windows.push_back(devices->createCameraWindow(
            view, object, controlId, QStringLiteral("CAM%1").arg(controlId), settings));
        return dynamic_cast<CameraWidget&>(*windows.back());
    }

    QTemporaryDir configDir;
    QWidget view;
    PublishedState published;
    CountingSink sink;
    WorkerControl control;
    FakeCameraWindow fakeWindow;
    FakeDeviceHost host;
    std::unique_ptr<FfmpegCameraDevices> devices;
    std::vector<std::unique_ptr<PlanObject>> objects;
    std::vector<std::unique_ptr<CameraWindow>> windows;
};

TEST_F(CameraDevicesFixture, ConnectsToTheLanOrWanAddressOfTheObject) {
    PlanObject& object = addObject(u"127.0.0.1"_qs, u"127.0.0.2"_qs);
    AppSettings lan;
    lan.cameraLanMode = 1;
    AppSettings wan;
    wan.cameraLanMode = 0;
    const CameraWidget& viaLan = create(object, 5000, lan);
    const CameraWidget& viaWan = create(object, 5001, wan);
    EXPECT_EQ(viaLan.address().host, u"127.0.0.1"_qs);
    EXPECT_EQ(viaLan.address().port, 81);
    EXPECT_EQ(viaWan.address().host, u"127.0.0.2"_qs);
    EXPECT_EQ(viaWan.address().port, 8081);
    EXPECT_EQ(viaLan.address().password, u"p"_qs);
    EXPECT_EQ(viaLan.geometry(), object.rect.toQRect());
}

TEST_F(CameraDevicesFixture, WorkersStartInOrderAndTheStopEndsEveryCameraThread) {
    SilentPeer peer;
    AppSettings settings;
    settings.cameraLanMode = 1;
    // Two cameras before the workers start, one after: all get their threads.
    create(addObject(u"127.0.0.1"_qs, QString()), 5000, settings)
        .connectCamera(u"127.0.0.1"_qs, peer.port(), QString(), QString());
    create(addObject(u"127.0.0.1"_qs, QString()), 5001, settings);
    EXPECT_EQ(control.count(), 0);
    devices->startWorkers(control);
    create(addObject(u"127.0.0.1"_qs, QString()), 5002, settings)
        .connectCamera(u"127.0.0.1"_qs, peer.port(), QString(), QString());
    ASSERT_EQ(control.count(), 2 + 3 * 2);
    EXPECT_EQ(control.name(WorkerId{0}), u"housekeeper"_qs);
    EXPECT_EQ(control.name(WorkerId{1}), u"snapshot loop"_qs);
    EXPECT_EQ(control.name(WorkerId{2}), u"CAM5000"_qs);

    // Cameras waiting on a peer that never answers do not hold the stop.
    const std::vector<QString> left = control.stopAndJoin(WorkerControl::kStopDeadline, [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    });
    EXPECT_TRUE(left.empty());
    EXPECT_FALSE(control.anyRunning());
}

TEST_F(CameraDevicesFixture, GestureUsesTheViewsWindowAndLayout) {
    PlanObject& object = addObject(u"127.0.0.1"_qs, QString());
    const Rect normal = object.rect;
    devices->cameraGesture(GestureKind::Press, object);
    EXPECT_EQ(object.rect, (Rect{0, 0, 512, 384}));
    EXPECT_EQ(host.layouts, 1);
    devices->cameraGesture(GestureKind::SwipeRight, object);
    EXPECT_EQ(fakeWindow.panTiltCodes, std::vector<int>{4});
    devices->cameraGesture(GestureKind::Press, object);  // stops the move only
    devices->cameraGesture(GestureKind::Press, object);
    EXPECT_EQ(fakeWindow.panTiltCodes, (std::vector<int>{4, 1}));
    EXPECT_EQ(object.rect, normal);
}

TEST_F(CameraDevicesFixture, RecordingRestartFollowsTheFolderAndTheViewState) {
    AppSettings settings;
    PlanObject& object = addObject(u"127.0.0.1"_qs, QString());
    CameraWidget& camera = create(object, 5000, settings);
    const std::vector<CameraBinding> bindings = {{&object, &camera}};

    devices->restartRecording(bindings);
    EXPECT_TRUE(camera.recordingFile().isEmpty());
    host.appSettings.recordingFolder = u"/tmp/rec/"_qs;
    host.viewBusy = true;
    devices->restartRecording(bindings);
    EXPECT_TRUE(camera.recordingFile().isEmpty());
    host.viewBusy = false;
    devices->restartRecording(bindings);
    EXPECT_TRUE(camera.recordingFile().endsWith(u"_Porte.Avi"_qs))
        << camera.recordingFile().toStdString();
}

// A relative recording folder ("enregistrements/") lies in the configuration
// folder, for the videos and the snapshots alike.
TEST_F(CameraDevicesFixture, ARelativeFolderIsRecordedIntoInTheConfigurationFolder) {
    const QString recordings = configDir.path() + u"/enregistrements/"_qs;
    ASSERT_TRUE(QDir().mkpath(recordings));
    host.appSettings.recordingFolder = u"enregistrements/"_qs;
    FfmpegCamera server(freeLoopbackPort());
    server.start();
    PlanObject& object = addObject(u"127.0.0.1"_qs, QString());
    CameraWidget& camera = create(object, 5000, AppSettings{});
    devices->startWorkers(control);  // the camera's threads with them
    camera.connectCamera(u"127.0.0.1"_qs, server.port(), u"u"_qs, u"p"_qs);

    devices->restartRecording({{&object, &camera}});
    ASSERT_FALSE(camera.recordingFile().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo(recordings + camera.recordingFile()).size() > 0; }, 20000));
    camera.takeSnapshot();
    ASSERT_FALSE(camera.snapshotFile().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QFileInfo(recordings + camera.snapshotFile()).size() > 0; }, 20000));
    camera.stopRecording();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !camera.stream().isRecording(); }, 20000));
}

// The housekeeper looks after a relative folder too: below the threshold, the old
// videos of the configuration folder's "enregistrements/" go and the log is written.
TEST_F(CameraDevicesFixture, ARelativeFolderIsHousekeptInTheConfigurationFolder) {
    const QString recordings = configDir.path() + u"/enregistrements/"_qs;
    ASSERT_TRUE(QDir().mkpath(recordings));
    for (const QString& name : {u"20260101_000000_Porte.Avi"_qs, u"20260101_000200_Porte.Avi"_qs,
                                u"20260101_000000_Porte.Jpg"_qs}) {
        QFile file(recordings + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("video");
    }
    auto snapshot = std::make_shared<PublishedSnapshot>();
    snapshot->settings.recordingFolder = u"enregistrements/"_qs;
    snapshot->settings.cameraMinThreshold = INT_MAX;  // never that much free space
    snapshot->settings.cameraMargin = 0;
    published.publish(snapshot);
    published.setNotReady(false);

    devices->startWorkers(control);
    const auto entries = [&recordings](const char* pattern) {
        return QDir(recordings).entryList({QLatin1String(pattern)}, QDir::Files);
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return entries("*.Avi").isEmpty() && entries("Supprime_*.Txt").size() == 1; }, 10000))
        << entries("*").join(u' ').toStdString();
    EXPECT_EQ(entries("*.Jpg").size(), 1);
}

}  // namespace
