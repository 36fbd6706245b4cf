#include <gtest/gtest.h>

#include "FakeCameraWindow.h"
#include "devices/camera/CameraGestures.h"
#include "model/PlanObject.h"

using namespace vespin;

namespace {

struct GestureFixture : testing::Test {
    GestureFixture() {
        object.nature = ObjectNature::IpCamera;
        object.rect = Rect{600, 400, 920, 640};
    }
    void gesture(GestureKind kind) {
        cameraGesture(kind, object, &camera, client, [this] { ++layouts; });
    }

    const Rect client{0, 0, 1025, 769};
    FakeCameraWindow camera;
    PlanObject object;
    int layouts = 0;
};

TEST_F(GestureFixture, SwipeStartsAMoveInItsDirectionAndTheNextGestureOnlyStopsIt) {
    const struct {
        GestureKind first;
        GestureKind second;
        std::vector<int> codes;
    } cases[] = {
        {GestureKind::SwipeUp, GestureKind::SwipeUp, {0, 1}},
        {GestureKind::SwipeDown, GestureKind::SwipeLeft, {2, 1}},
        {GestureKind::SwipeRight, GestureKind::Press, {4, 1}},
        {GestureKind::SwipeLeft, GestureKind::SwipeDown, {6, 1}},
    };
    for (const auto& c : cases) {
        camera.panTiltCodes.clear();
        gesture(c.first);
        EXPECT_TRUE(camera.isMoving());
        gesture(c.second);
        EXPECT_FALSE(camera.isMoving());
        EXPECT_EQ(camera.panTiltCodes, c.codes);
    }
    // A press that stops a move does not zoom.
    EXPECT_FALSE(camera.isZoomed());
    EXPECT_EQ(layouts, 0);
}

TEST_F(GestureFixture, PressZoomsToTheTopLeftQuarterWithThePadAndTheNextRestores) {
    const Rect normal = object.rect;
    gesture(GestureKind::Press);
    EXPECT_TRUE(camera.isZoomed());
    // Centre (512, 384): integer division of the client rect's sums.
    EXPECT_EQ(object.rect, (Rect{0, 0, 512, 384}));
    EXPECT_EQ(object.padRect, (Rect{512, 384, 592, 464}));
    EXPECT_EQ(object.padVisible, 1);
    EXPECT_EQ(layouts, 1);
    EXPECT_TRUE(camera.panTiltCodes.empty());

    gesture(GestureKind::Press);
    EXPECT_FALSE(camera.isZoomed());
    EXPECT_EQ(object.rect, normal);
    EXPECT_EQ(object.padRect, Rect{});
    EXPECT_EQ(object.padVisible, 0);
    EXPECT_EQ(layouts, 2);
}

TEST_F(GestureFixture, HiddenCameraIgnoresGestures) {
    camera.hidden = true;
    gesture(GestureKind::SwipeUp);
    gesture(GestureKind::Press);
    EXPECT_TRUE(camera.panTiltCodes.empty());
    EXPECT_FALSE(camera.isZoomed());
    EXPECT_EQ(layouts, 0);
}

}  // namespace
