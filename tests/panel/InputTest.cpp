/*
 * Drives PanelInput through PanelFixture's fakes to pin down how touches, drags and keys turn into
 * device gestures, plan changes, edit-mode calls and shortcut lookups. A few of these paths are
 * then repeated on a real PanelView with Qt's synthetic events. Each fixture test builds objects
 * on the root plan, moves the nowMs clock where timing matters, feeds press, move and release
 * directly, and reads what the recording host, devices and sleep controller saw. The gesture and
 * pad tables are value-parameterized, so each row runs as its own test. Two tests wait on real
 * timers through the Qt event loop instead of calling the timer handlers.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <ostream>

#include "FakePanelHost.h"
#include "PanelViewProbe.h"
#include "panel/PanelView.h"

namespace vespin::test {
namespace {

// Mixes in the fixture so each test gets fresh fakes, a 1024 x 768 client area and an empty root
// plan.
class InputTest : public ::testing::Test, public PanelFixture {};

// ---- Gesture recognition on an object ----

struct GestureCase {
    int dx;
    int dy;
    GestureKind expected;
    // Lets gtest name a failing row by its offset.
    friend std::ostream& operator<<(std::ostream& out, const GestureCase& c) {
        return out << "(" << c.dx << "," << c.dy << ")";
    }
};

class GestureTableTest : public ::testing::TestWithParam<GestureCase>, public PanelFixture {};

TEST_P(GestureTableTest, ReleaseOffsetGivesGesture) {
    const GestureCase c = GetParam();
    // The press at (500, 400) lands inside this 200 x 200 button, so only the release point
    // decides the gesture.
    PlanObject* button = addObject(root, ObjectNature::Eedomus, Rect{400, 300, 600, 500});
    drag(500, 400, 500 + c.dx, 400 + c.dy);
    ASSERT_EQ(devices.calls.size(), 1u);
    EXPECT_EQ(devices.calls[0].gesture, c.expected);
    EXPECT_EQ(devices.calls[0].object, button);
}

// The rows trace the rule: travel counts only above 30 pixels on an axis, and vertical travel wins
// a tie, so (40, 40) is SwipeDown, (31, -31) is SwipeUp and (30, 30) stays a Press.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, GestureTableTest,
    ::testing::Values(
        // Vertical travel wins over horizontal travel.
        GestureCase{40, 40, GestureKind::SwipeDown}, GestureCase{-40, -40, GestureKind::SwipeUp},
        GestureCase{31, -31, GestureKind::SwipeUp},
        // The travel must exceed 30 pixels.
        GestureCase{0, 30, GestureKind::Press}, GestureCase{0, -30, GestureKind::Press},
        GestureCase{30, 0, GestureKind::Press}, GestureCase{-30, 0, GestureKind::Press},
        GestureCase{30, 30, GestureKind::Press}, GestureCase{0, 31, GestureKind::SwipeDown},
        GestureCase{0, -31, GestureKind::SwipeUp}, GestureCase{31, 0, GestureKind::SwipeRight},
        GestureCase{-31, 0, GestureKind::SwipeLeft},
        // The object is the one under the press, wherever the release ends.
        GestureCase{300, 10, GestureKind::SwipeRight},
        GestureCase{-10, 300, GestureKind::SwipeDown}));

TEST_F(InputTest, GestureGoesToTheDeviceFamilyOfTheNature) {
    // Lamps, gates, shutters and modes all share the relay family; an empty family means no device
    // call at all.
    const std::vector<std::pair<ObjectNature, std::string>> cases = {
        {ObjectNature::Eedomus, "eedomus"},
        {ObjectNature::IpCamera, "camera"},
        {ObjectNature::IpxLamp, "relay"},
        {ObjectNature::IpxGate, "relay"},
        {ObjectNature::IpxShutter, "relay"},
        {ObjectNature::IpxMode, "relay"},
        {ObjectNature::Date, ""},
        {ObjectNature::Time, ""},
        {ObjectNature::Image, ""}};
    for (const auto& [nature, family] : cases) {
        devices.calls.clear();
        // Clearing the objects leaves this nature's object as the only one, so the hit cannot land
        // anywhere else.
        root.objects.clear();
        PlanObject* object = addObject(root, nature, Rect{0, 200, 300, 400});
        // A travel of -50 on y gives SwipeUp in every row that reaches a device.
        drag(100, 300, 100, 250);
        // Though set after the drag, the trace still labels the expectations below with the
        // nature's number.
        SCOPED_TRACE(static_cast<int>(nature));
        if (family.empty()) {
            EXPECT_TRUE(devices.calls.empty());
        } else {
            ASSERT_EQ(devices.calls.size(), 1u);
            EXPECT_EQ(devices.calls[0].family, family);
            EXPECT_EQ(devices.calls[0].gesture, GestureKind::SwipeUp);
            EXPECT_EQ(devices.calls[0].object, object);
        }
    }
}

// ---- What the touch reaches ----

TEST_F(InputTest, ObjectWithoutDetectionLetsTheTouchThrough) {
    PlanObject* cover = addObject(root, ObjectNature::Eedomus, Rect{0, 0, 400, 400});
    cover->detection = 0;
    PlanObject* under = addObject(root, ObjectNature::IpxLamp, Rect{100, 100, 200, 200});

    // The cover also spans (150, 150), but with detection 0 it is skipped and the lamp beneath is
    // found.
    EXPECT_EQ(input.hitTest(150, 150), under);
    drag(150, 150, 150, 150);
    ASSERT_EQ(devices.calls.size(), 1u);
    EXPECT_EQ(devices.calls[0].object, under);

    // Nothing under it: the touch is on the empty area, where a swipe changes plan.
    EXPECT_EQ(input.hitTest(300, 300), nullptr);
    Plan* a = addPlan(root, "A", 1);
    Plan* b = addPlan(root, "B", 2);
    // A full-screen object without detection still leaves the whole of plan A as empty area.
    addObject(*a, ObjectNature::Eedomus, Rect{0, 0, 1024, 768})->detection = 0;
    navigator.reset(a);
    // Leftward travel of 300 exceeds the 128-pixel threshold, so the navigator moves to the next
    // sibling, B.
    drag(600, 300, 300, 300);
    EXPECT_EQ(navigator.currentPlan(), b);
}

TEST_F(InputTest, PictureWithDetectionOverAButtonTakesTheTouch) {
    // Pictures come first in the list, so they are hit first.
    PlanObject* picture = addObject(root, ObjectNature::Image, Rect{0, 0, 500, 500});
    PlanObject* button = addObject(root, ObjectNature::Eedomus, Rect{100, 100, 200, 200});

    EXPECT_EQ(input.hitTest(150, 150), picture);
    drag(150, 150, 150, 150);
    EXPECT_TRUE(devices.calls.empty());  // a picture does nothing

    // Turning detection off on the picture exposes the button beneath it at the same point.
    picture->detection = 0;
    EXPECT_EQ(input.hitTest(150, 150), button);
    drag(150, 150, 150, 150);
    ASSERT_EQ(devices.calls.size(), 1u);
    EXPECT_EQ(devices.calls[0].object, button);
}

TEST_F(InputTest, HitTestUsesTheVisiblePadAndTheEditFilters) {
    PlanObject* camera = addObject(root, ObjectNature::IpCamera, Rect{0, 0, 100, 100});
    camera->padRect = Rect{100, 100, 180, 180};
    // The pad lies outside the camera's own rect, so (150, 150) hits the camera only once the pad
    // is visible.
    EXPECT_EQ(input.hitTest(150, 150), nullptr);
    camera->padVisible = 1;
    EXPECT_EQ(input.hitTest(150, 150), camera);
    EXPECT_EQ(input.hitTest(100, 100), camera);   // the pad's left and top are inside
    EXPECT_EQ(input.hitTest(180, 150), nullptr);  // its right is not

    PlanObject* access = addObject(root, ObjectNature::PlanAccess, Rect{300, 0, 400, 100});
    PlanObject* picture = addObject(root, ObjectNature::Image, Rect{500, 0, 600, 100});
    access->detection = 0;
    picture->detection = 0;
    camera->detection = 0;
    // With detection off on all three, normal mode finds nothing at the access object's centre.
    EXPECT_EQ(input.hitTest(350, 50), nullptr);

    // Edit mode ignores detection and filters by kind instead.
    host.editing = true;
    EXPECT_EQ(input.hitTest(350, 50), access);
    EXPECT_EQ(input.hitTest(550, 50), picture);
    EXPECT_EQ(input.hitTest(50, 50), camera);
    // Each flag removes one kind from edit-mode hits: plan access, images, and every other nature,
    // the camera among them.
    host.filter.planAccess = false;
    host.filter.images = false;
    host.filter.others = false;
    EXPECT_EQ(input.hitTest(350, 50), nullptr);
    EXPECT_EQ(input.hitTest(550, 50), nullptr);
    EXPECT_EQ(input.hitTest(50, 50), nullptr);

    // With no current plan, hit testing has nothing to search.
    navigator.reset(nullptr);
    EXPECT_EQ(input.hitTest(50, 50), nullptr);
}

// ---- Swipes over the empty area ----

TEST_F(InputTest, EmptyAreaSwipeOnA1024PixelScreenNeedsMoreThan128Pixels) {
    // Travel must be strictly greater than the threshold: 128 pixels does nothing, 129 changes
    // plan.
    ASSERT_EQ(input.swipeThreshold(), 128);
    Plan* a = addPlan(root, "A", 1);
    Plan* b = addPlan(root, "B", 2);
    Plan* c = addPlan(root, "C", 3);
    navigator.reset(b);

    drag(500, 300, 628, 300);
    drag(500, 300, 372, 300);
    EXPECT_EQ(navigator.currentPlan(), b);
    // Swipes too short to change plan prepare no plan either.
    EXPECT_TRUE(host.prepared.empty());

    drag(500, 300, 629, 300);  // to the right: previous sibling
    EXPECT_EQ(navigator.currentPlan(), a);
    drag(500, 300, 371, 300);  // to the left: next sibling
    EXPECT_EQ(navigator.currentPlan(), b);
    // Horizontal travel of -200 decides and the 400 pixels down are ignored, giving the next
    // sibling, C.
    drag(500, 300, 300, 700);  // vertical travel does not matter here
    EXPECT_EQ(navigator.currentPlan(), c);
}

TEST_F(InputTest, PlanAccessObjectLeadsToItsChildWhateverTheGesture) {
    Plan* target = addPlan(root, "Cuisine", 4);
    PlanObject* access = addObject(root, ObjectNature::PlanAccess, Rect{0, 0, 200, 200});
    // Matches the number 4 that addPlan gave the Cuisine plan.
    access->targetPlanNumber = 4;
    // A 90-pixel drag down would be a SwipeDown on a device object, yet here it still opens the
    // target and no device hears it.
    drag(100, 100, 100, 190);
    EXPECT_EQ(navigator.currentPlan(), target);
    EXPECT_TRUE(devices.calls.empty());
}

// ---- Where presses are not gestures ----

TEST_F(InputTest, PressRightOfTheClientAreaOnlyRecordsActivity) {
    // The object reaches x = 2000, so only the client-area check keeps x = 1025 from hitting it.
    addObject(root, ObjectNature::Eedomus, Rect{0, 0, 2000, 768});
    nowMs = 5000;
    input.press(1025, 10);
    input.release(1025, 10);
    EXPECT_FALSE(input.captureHeld());
    EXPECT_EQ(host.captures, 0);
    EXPECT_TRUE(devices.calls.empty());
    // The refused press still counts as activity, stamped with nowMs.
    EXPECT_EQ(sleep.lastActivity(), 5000u);

    // On the right edge itself the press counts; a release beyond it only ends it.
    input.press(1024, 10);
    EXPECT_TRUE(input.captureHeld());
    input.release(1030, 10);
    EXPECT_FALSE(input.captureHeld());
    EXPECT_TRUE(devices.calls.empty());
}

TEST_F(InputTest, TouchOnTheProgressScreenOnlyRecordsActivity) {
    addObject(root, ObjectNature::Eedomus, Rect{0, 0, 1024, 768});
    // notReadyFlag puts up the progress screen; even a 60-pixel drag gives no gesture and takes no
    // capture.
    host.notReadyFlag = true;
    nowMs = 7000;
    input.press(100, 100);
    input.release(100, 160);
    EXPECT_EQ(host.captures, 0);
    EXPECT_TRUE(devices.calls.empty());
    EXPECT_EQ(sleep.lastActivity(), 7000u);
}

TEST_F(InputTest, PressWithThePopupOpenPicksFromIt) {
    PlanObject* button = addObject(root, ObjectNature::Eedomus, Rect{0, 0, 500, 500});
    // With the popup open over the button, the press coordinates go to pickPopupValue unchanged
    // and nothing else happens.
    host.picked.openPopup(*button, ValuePopupLayout{Rect{0, 0, 500, 500}, {}});
    nowMs = 7000;
    input.press(20, 30);
    input.release(20, 30);
    ASSERT_EQ(host.popupPicks.size(), 1u);
    EXPECT_EQ(host.popupPicks[0], std::make_pair(20, 30));
    EXPECT_EQ(host.captures, 0);
    EXPECT_TRUE(devices.calls.empty());
    EXPECT_EQ(sleep.lastActivity(), 7000u);
}

TEST_F(InputTest, TouchOnASleepingScreenOnlyWakesIt) {
    addObject(root, ObjectNature::Eedomus, Rect{0, 0, 500, 500});
    // MonitorOff is the deepest stage reached here; one press wakes all the way to Awake and posts
    // one show of the root.
    fallAsleep(SleepStage::MonitorOff);
    nowMs = 9000;
    input.press(100, 100);
    EXPECT_EQ(sleep.stage(), SleepStage::Awake);
    EXPECT_EQ(host.showRootPosts, 1);
    EXPECT_EQ(host.captures, 0);
    nowMs = 9500;
    // The release that ends the waking press is no gesture, but it still moves the last activity
    // to 9500.
    input.release(100, 100);
    EXPECT_TRUE(devices.calls.empty());
    EXPECT_EQ(sleep.lastActivity(), 9500u);
}

TEST_F(InputTest, PressLeftOverWhileTheScreenSleptIsNotReplayedAfterWaking) {
    addObject(root, ObjectNature::Eedomus, Rect{0, 0, 500, 500});
    input.press(100, 100);
    fallAsleep(SleepStage::Picture);  // the finger stayed down past the sleep delay
    input.release(100, 100);          // ignored while sleeping
    input.press(100, 300);            // wakes
    input.release(100, 300);
    EXPECT_TRUE(devices.calls.empty());
    EXPECT_FALSE(input.captureHeld());
    // Equal counts show that the capture taken by the first press was released, even though its
    // release came while the screen slept.
    EXPECT_EQ(host.releases, host.captures);
}

TEST_F(InputTest, DoubleClickInNormalModeActsAsOnePress) {
    addObject(root, ObjectNature::Eedomus, Rect{0, 0, 500, 500});
    input.press(100, 100);
    input.release(100, 100);
    // Qt sends press, release, double click, release for a double tap; the double click adds no
    // second gesture.
    input.doubleClick(100, 100);
    input.release(100, 100);
    ASSERT_EQ(devices.calls.size(), 1u);
    EXPECT_EQ(devices.calls[0].gesture, GestureKind::Press);
    EXPECT_TRUE(host.edit.calls.empty());
}

// ---- Camera direction pad ----

struct PadCase {
    int x;
    int y;
    GestureKind expected;
    friend std::ostream& operator<<(std::ostream& out, const PadCase& c) {
        return out << "(" << c.x << "," << c.y << ")";
    }
};

// A plain parameterized suite: padDirection is static and needs only the object's padRect.
class PadDirectionTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadDirectionTest, TriangleUnderThePoint) {
    PlanObject camera;
    // The pad splits into four triangles along its diagonals; points on a diagonal, at the centre,
    // on the left or top edge, or off the pad give Press.
    camera.padRect = Rect{100, 100, 200, 200};  // centre (150, 150)
    const PadCase c = GetParam();
    EXPECT_EQ(PanelInput::padDirection(camera, c.x, c.y), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Triangles, PadDirectionTest,
    ::testing::Values(PadCase{150, 110, GestureKind::SwipeUp},
                      PadCase{150, 190, GestureKind::SwipeDown},
                      PadCase{110, 150, GestureKind::SwipeLeft},
                      PadCase{190, 150, GestureKind::SwipeRight},
                      PadCase{101, 101, GestureKind::Press},    // on the diagonal
                      PadCase{150, 150, GestureKind::Press},    // the centre
                      PadCase{100, 150, GestureKind::Press},    // on the pad's left edge
                      PadCase{150, 100, GestureKind::Press},    // on its top edge
                      PadCase{150, 99, GestureKind::Press},     // outside the pad
                      PadCase{200, 150, GestureKind::Press}));  // right is exclusive

TEST_F(InputTest, PadPressMovesTheCameraAtOnceAndReleaseStopsIt) {
    PlanObject* camera = addObject(root, ObjectNature::IpCamera, Rect{0, 0, 100, 100});
    // Without a shown camera window the pad takes no presses, as the hidden-window test below
    // shows.
    host.addCameraWindow(*camera);
    camera->padVisible = 1;
    camera->padRect = Rect{100, 100, 200, 200};

    // The move starts on press, not release: the device already has SwipeUp, and the selection
    // marks this pad as pressed.
    input.press(150, 110);
    ASSERT_EQ(devices.calls.size(), 1u);
    EXPECT_EQ(devices.calls[0].gesture, GestureKind::SwipeUp);
    EXPECT_EQ(host.picked.pressedPad(), camera);

    // Any release then sends Press to the same camera as the stop and clears the pressed pad.
    input.release(900, 700);  // anywhere
    ASSERT_EQ(devices.calls.size(), 2u);
    EXPECT_EQ(devices.calls[1].gesture, GestureKind::Press);
    EXPECT_EQ(devices.calls[1].object, camera);
    EXPECT_EQ(host.picked.pressedPad(), nullptr);
}

TEST_F(InputTest, LostReleaseStopsThePadMoveAndIsNotReplayed) {
    PlanObject* camera = addObject(root, ObjectNature::IpCamera, Rect{0, 0, 100, 100});
    host.addCameraWindow(*camera);
    camera->padVisible = 1;
    camera->padRect = Rect{100, 100, 200, 200};

    // Another window took the pointer while the pad was held.
    input.press(190, 150);
    // Losing capture sends the stop at once, so the later release has nothing left to end.
    input.captureLost();
    ASSERT_EQ(devices.calls.size(), 2u);
    EXPECT_EQ(devices.calls[0].gesture, GestureKind::SwipeRight);
    EXPECT_EQ(devices.calls[1].gesture, GestureKind::Press);
    input.release(190, 150);
    EXPECT_EQ(devices.calls.size(), 2u);

    // The screen fell asleep while the pad was held: the waking touch stops it.
    input.press(150, 190);
    // The press at (150, 190) sent SwipeDown before the sleep; the waking press at (500, 500) then
    // sends only the stop.
    fallAsleep(SleepStage::ScreenSaver);
    input.release(150, 190);
    input.press(500, 500);
    EXPECT_EQ(sleep.stage(), SleepStage::Awake);
    ASSERT_EQ(devices.calls.size(), 4u);
    EXPECT_EQ(devices.calls[2].gesture, GestureKind::SwipeDown);
    EXPECT_EQ(devices.calls[3].gesture, GestureKind::Press);
    EXPECT_EQ(devices.calls[3].object, camera);
    input.release(500, 500);
    EXPECT_EQ(devices.calls.size(), 4u);
    // Every capture taken across both phases was released.
    EXPECT_EQ(host.releases, host.captures);
}

TEST_F(InputTest, HiddenCameraOrInvisiblePadTakesNoPadPress) {
    PlanObject* camera = addObject(root, ObjectNature::IpCamera, Rect{100, 100, 200, 200});
    FakeCamera& window = host.addCameraWindow(*camera);
    camera->padVisible = 1;
    camera->padRect = Rect{100, 100, 200, 200};

    // With the window hidden the pad is ignored, but (150, 110) is also inside the camera's rect,
    // so the release gives a plain Press.
    window.hidden = true;
    input.press(150, 110);
    EXPECT_TRUE(devices.calls.empty());
    input.release(150, 110);  // a plain press on the camera
    ASSERT_EQ(devices.calls.size(), 1u);
    EXPECT_EQ(devices.calls[0].gesture, GestureKind::Press);

    window.hidden = false;
    // A shown window with the pad turned off takes no pad press either.
    camera->padVisible = 0;
    devices.calls.clear();
    input.press(150, 110);
    EXPECT_TRUE(devices.calls.empty());
    EXPECT_EQ(host.picked.pressedPad(), nullptr);
}

// ---- Edit mode and the long press ----

TEST_F(InputTest, EditModeHandsTheTakenPressesToEditMode) {
    addObject(root, ObjectNature::Eedomus, Rect{100, 100, 200, 160});
    host.editing = true;
    input.press(120, 120);
    input.move(130, 125);
    input.release(130, 125);
    input.move(140, 140);  // without the button: not handed on
    input.doubleClick(120, 120);
    // Only calls made while the left button is held, plus the double click, reach edit mode, in
    // the order they came.
    EXPECT_EQ(host.edit.calls, (std::vector<std::string>{"press 120,120", "move 130,125",
                                                         "release 130,125", "double 120,120"}));
    EXPECT_TRUE(devices.calls.empty());

    // What the panel refuses before (a sleeping screen, the right of the client
    // area) never reaches edit mode.
    host.edit.calls.clear();
    // The sleeping screen swallows the waking press, and x = 1100 lies right of the 1024-pixel
    // client area.
    fallAsleep(SleepStage::Picture);
    input.press(120, 120);
    input.press(1100, 120);
    EXPECT_TRUE(host.edit.calls.empty());

    // In normal mode, edit mode hears nothing of the left button.
    host.editing = false;
    input.press(120, 120);
    input.release(120, 120);
    input.doubleClick(120, 120);
    EXPECT_TRUE(host.edit.calls.empty());
}

TEST_F(InputTest, LongPressOnAnEmptyPlaceActsAsTheRightButton) {
    addObject(root, ObjectNature::Eedomus, Rect{100, 100, 200, 160});
    PlanObject* hidden = addObject(root, ObjectNature::Image, Rect{300, 100, 400, 160});
    hidden->detection = 0;
    // Each row presses, moves, and checks whether a long press is pending before firing it by
    // hand, first in normal mode, then in edit mode.
    const struct {
        const char* what;
        int x, y;
        int moveX, moveY;
        bool fires;
    } cases[] = {
        {"empty place held still", 500, 500, 500, 500, true},
        {"small wander", 500, 500, 506, 503, true},
        {"moved away", 500, 500, 520, 500, false},
        {"on an object", 150, 130, 150, 130, false},
        {"on an object that ignores the touch", 350, 130, 350, 130, false},
    };
    // A wander of (6, 3) keeps the long press pending and 20 pixels across cancels it. Any object
    // under the press prevents it, even the picture with detection 0, in both modes.
    for (int editMode : {0, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (editMode ? " (edit mode)" : ""));
            host.editing = editMode != 0;
            host.edit.calls.clear();
            input.press(c.x, c.y);
            input.move(c.moveX, c.moveY);
            EXPECT_EQ(input.longPressPending(), c.fires);
            if (input.longPressPending()) {
                input.fireLongPress();
            }
            // A fired long press reaches edit mode as a right press at the press point, not at the
            // point the finger moved to.
            const bool fired = !host.edit.calls.empty() &&
                               host.edit.calls.back() ==
                                   "right " + std::to_string(c.x) + "," + std::to_string(c.y);
            EXPECT_EQ(fired, c.fires);
            // A fired long press ends the press: its release is no gesture.
            input.release(c.moveX, c.moveY);
            EXPECT_FALSE(input.captureHeld());
            EXPECT_FALSE(input.longPressPending());
            if (c.fires) {
                // After firing, the last edit call is not a release, so the release was not handed
                // on.
                EXPECT_NE(host.edit.calls.back().rfind("release", 0), 0u);
            }
        }
    }
    // A press on an object keeps its meaning: the one in normal mode was a press.
    ASSERT_EQ(devices.calls.size(), 1u);
    EXPECT_EQ(devices.calls[0].gesture, GestureKind::Press);
    // Released in time, it never fires.
    input.press(500, 500);
    input.release(500, 500);
    EXPECT_FALSE(input.longPressPending());
}

TEST_F(InputTest, LongPressFiresAfterThreeSeconds) {
    host.edit.calls.clear();
    input.press(600, 600);
    // Uses the real timer: qWaitFor runs the event loop for up to 6000 ms until the right press
    // arrives.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !host.edit.calls.empty(); }, 6000));
    ASSERT_EQ(host.edit.calls.size(), 1u);
    EXPECT_EQ(host.edit.calls[0], "right 600,600");
}

// ---- Keyboard ----

TEST_F(InputTest, TypedNumberIsLookedUpThenCleared) {
    // Two entries share 12, so the lookup order decides which one comes back.
    host.shortcutList = {{7, "sept"}, {12, "douze"}, {12, "encore douze"}};
    input.keyPress(Qt::Key_1);
    input.keyPress(Qt::Key_Shift);  // restarts the timer, adds nothing
    input.keyPress(Qt::Key_2);
    // Each digit shifts the number one decimal place, so 1 then 2 make 12.
    EXPECT_EQ(input.typedNumber(), 12);
    EXPECT_TRUE(input.keyTimerActive());
    // Calling the handler directly stands in for the timeout: it returns the match and clears both
    // the number and the timer.
    const ShortcutEntry* found = input.keyTimerFired();
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->text, QStringLiteral("douze"));  // the first of the two
    EXPECT_EQ(input.typedNumber(), 0);
    EXPECT_FALSE(input.keyTimerActive());

    input.keyPress(Qt::Key_9);
    // 9 has no entry, so nothing is found, and the number is cleared all the same.
    EXPECT_EQ(input.keyTimerFired(), nullptr);
    EXPECT_EQ(input.typedNumber(), 0);
}

TEST_F(InputTest, KeyTimerClearsTheNumberASecondAfterTheLastKey) {
    input.keyPress(Qt::Key_4);
    input.keyPress(Qt::Key_2);
    EXPECT_EQ(input.typedNumber(), 42);
    // Waits on the real timer through the event loop, up to five seconds, for the number to clear.
    EXPECT_TRUE(QTest::qWaitFor([this] { return input.typedNumber() == 0; }, 5000));
    EXPECT_FALSE(input.keyTimerActive());
}

TEST_F(InputTest, BackspaceAndBrowserBackCloseTheMainWindow) {
    input.keyPress(Qt::Key_5);
    // Fired first so the number and timer are already clear, letting the checks below show that
    // the close keys start no timer and add no digit.
    input.keyTimerFired();
    input.keyPress(Qt::Key_Backspace);
    input.keyPress(Qt::Key_Back);
    EXPECT_EQ(host.closeRequests, 2);
    EXPECT_FALSE(input.keyTimerActive());
    EXPECT_EQ(input.typedNumber(), 0);
}

TEST_F(InputTest, LongDigitRunsWrapInsteadOfOverflowing) {
    for (int i = 0; i < 12; ++i) {
        input.keyPress(Qt::Key_9);
    }
    // 999999999999 modulo 2^32, as a signed 32-bit number.
    EXPECT_EQ(input.typedNumber(), static_cast<int>(999999999999ULL & 0xFFFFFFFFULL));
}

}  // namespace
}  // namespace vespin::test

// ---- Against the real view, with Qt's own mouse and key events ----

namespace vespin::test {
namespace {

class RealViewInputTest : public ::testing::Test {
protected:
    // The view gets a temporary configuration directory and reads the test's nowMs as its clock,
    // and its notifier is replaced with one that drops every message.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        view = std::make_unique<PanelView>(
            nullptr, dir_.path(), [this] { return nowMs; },
            [](int) { QCoreApplication::processEvents(); });
        view->runtime().setNotifier([](const QString&) {});
        // Sized like the fixture's client area, so the swipe threshold is again 128.
        view->resize(1024, 768);
        view->show();
        view->initialUpdate();  // an empty configuration: the root and its stop object
        Plan* root = view->runtime().root();
        ASSERT_NE(root, nullptr);
        a = addPlan(*root, "A", 1);
        b = addPlan(*root, "B", 2);
        c = addPlan(*root, "C", 3);
        // Every test starts on A, the first of three siblings under the root.
        view->showPlan(a);
    }

    // Passing through the midpoint gives the view real move events between the press and the
    // release.
    void swipe(QPoint from, QPoint to) {
        QTest::mousePress(view.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(view.get(), (from + to) / 2);
        QTest::mouseMove(view.get(), to);
        QTest::mouseRelease(view.get(), Qt::LeftButton, {}, to);
    }

    Plan* current() { return view->currentPlan(); }

    QTemporaryDir dir_;
    uint32_t nowMs = 1000;
    std::unique_ptr<PanelView> view;
    Plan* a = nullptr;
    Plan* b = nullptr;
    Plan* c = nullptr;
};

TEST_F(RealViewInputTest, SwipeOverTheEmptyAreaMovesAmongSiblings) {
    ASSERT_EQ(current(), a);
    EXPECT_EQ(PanelViewProbe(*view).input().swipeThreshold(), 128);
    // 300 pixels to the left exceeds 128 and moves to the next sibling.
    swipe({600, 400}, {300, 400});  // to the left: next
    EXPECT_EQ(current(), b);
    swipe({300, 400}, {600, 400});  // to the right: previous
    // From B, two rightward swipes go back to A and then wrap round to C, the last sibling; the
    // 120-pixel swipe after them is not more than 128.
    swipe({300, 400}, {600, 400});
    EXPECT_EQ(current(), c);        // wrapped round
    swipe({300, 400}, {420, 400});  // too short
    EXPECT_EQ(current(), c);
}

TEST_F(RealViewInputTest, TouchOnTheSleepingViewWakesItOnTheRoot) {
    view->editableSettings().sleepAllowed = 1;
    // A 45000 jump on the clock with sleep allowed takes checkIdle to the Picture stage, as the
    // assertion checks.
    nowMs += 45000;
    PanelViewProbe(*view).sleep().checkIdle();
    ASSERT_EQ(view->sleepStage(), SleepStage::Picture);

    QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(600, 400));
    EXPECT_EQ(view->sleepStage(), SleepStage::Awake);
    // The release lies 400 pixels left of the press, yet no swipe happens; the root is shown once
    // the event loop has run.
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(200, 400));
    EXPECT_TRUE(QTest::qWaitFor([this] { return current() == view->runtime().root(); }, 5000));
}

TEST_F(RealViewInputTest, KeysBuildANumberAndBackspaceCloses) {
    // Typed through Qt key events, the digits reach the same number builder as in the fixture
    // tests.
    QTest::keyClicks(view.get(), QStringLiteral("407"));
    EXPECT_EQ(PanelViewProbe(*view).input().typedNumber(), 407);
    QTest::keyClick(view.get(), Qt::Key_Backspace);
    // The close request leaves the view hidden.
    EXPECT_FALSE(view->isVisible());
}

}  // namespace
}  // namespace vespin::test
