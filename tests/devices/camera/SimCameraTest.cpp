// The simulator's camera seen through the camera component, as the demo shows it:
// its MJPEG pictures arrive decoded and carry the scene, and the pan-tilt gestures
// go to its command page, which moves the scene until the next gesture stops it.
// The pictures carry a FrameStamp, so the test reads the pan-tilt position from
// the picture the window would paint.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <optional>

#include "CameraThreads.h"
#include "FrameStamp.h"
#include "SimProcess.h"
#include "devices/camera/CameraWidget.h"
#include "devices/camera/PanTiltSender.h"
#include "model/PlanObject.h"

using namespace vespin;

namespace {

constexpr int kWaitMs = 15000;

struct SimCameraTest : testing::Test {
    SimCameraTest() : sim(test::simState(QStringLiteral("[]"))) {
        object.rect = Rect{0, 0, 320, 240};
        CameraStream::Timing timing;
        timing.retryDelay = std::chrono::milliseconds(200);
        camera = std::make_unique<CameraWidget>(&view, object, 5000, QStringLiteral("CAM5000"),
                                                CameraWidget::ConditionsSource{}, timing,
                                                threads.starter());
    }

    // The stamp of the picture the window holds now.
    std::optional<sim::FrameStamp> stamp() const {
        return sim::FrameStamp::readFrom(camera->picture());
    }

    // Waits for a picture at least `frames` frames after the one of `after`.
    std::optional<sim::FrameStamp> laterStamp(const sim::FrameStamp& after, int frames) const {
        std::optional<sim::FrameStamp> later;
        const bool arrived = QTest::qWaitFor(
            [&] {
                later = stamp();
                return later && static_cast<uint16_t>(later->counter - after.counter) >= frames;
            },
            kWaitMs);
        return arrived ? later : std::nullopt;
    }

    test::SimProcess sim;
    test::CameraThreads threads;
    QWidget view;
    PlanObject object;
    std::unique_ptr<CameraWidget> camera;
};

TEST_F(SimCameraTest, PicturesArriveAndPanTiltMovesTheSceneUntilStopped) {
    ASSERT_TRUE(sim.started());
    camera->connectCamera(QStringLiteral("127.0.0.1"), sim.cameraPort(), QStringLiteral("demo"),
                          QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return stamp().has_value(); }, kWaitMs));
    const sim::FrameStamp first = *stamp();
    EXPECT_EQ(camera->picture().size(), QSize(320, 240));
    EXPECT_EQ(first.panX, 0);
    EXPECT_EQ(first.panY, 0);
    // Pictures keep coming (the stream is live, not one picture).
    ASSERT_TRUE(laterStamp(first, 3).has_value());

    struct Move {
        GestureKind gesture;
        int dx;
        int dy;
    };
    for (const Move move : {Move{GestureKind::SwipeRight, 1, 0}, Move{GestureKind::SwipeUp, 0, -1},
                            Move{GestureKind::SwipeLeft, -1, 0}}) {
        SCOPED_TRACE(static_cast<int>(move.gesture));
        const sim::FrameStamp start = *stamp();
        camera->panTilt(move.gesture);
        ASSERT_TRUE(camera->isMoving());
        // The scene moves in the gesture's direction, frame after frame.
        std::optional<sim::FrameStamp> moved;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                moved = stamp();
                return moved && (moved->panX - start.panX) * move.dx +
                                        (moved->panY - start.panY) * move.dy >=
                                    20;
            },
            kWaitMs));
        EXPECT_EQ(moved->panX == start.panX, move.dx == 0);
        EXPECT_EQ(moved->panY == start.panY, move.dy == 0);

        // Any gesture stops the move; the position then holds over many frames.
        camera->panTilt(GestureKind::Press);
        ASSERT_FALSE(camera->isMoving());
        std::optional<sim::FrameStamp> held;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::optional<sim::FrameStamp> now = stamp();
                if (!now) {
                    return false;
                }
                if (!held || now->panX != held->panX || now->panY != held->panY) {
                    held = now;
                }
                return static_cast<uint16_t>(now->counter - held->counter) >= 8;
            },
            kWaitMs));
        const std::optional<sim::FrameStamp> after = laterStamp(*held, 8);
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(after->panX, held->panX);
        EXPECT_EQ(after->panY, held->panY);
    }
    EXPECT_EQ(camera->panTiltSender().failed(), 0);
}

}  // namespace
