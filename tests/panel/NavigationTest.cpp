/*
 * Tests plan navigation in the panel through a fixture that supplies a root plan, a navigator, a
 * gesture dispatcher, a sleep object and a fake host that counts what it is asked to do. Each test
 * builds a small plan tree with addPlan and addObject and moves the navigator with reset,
 * showSibling, accessPlan, showPlan or a simulated drag. It then checks the current plan, the
 * host's counters (prepared plans, invalidations, visibility toggles, shutdown and show-root
 * posts, repaints) and the hidden, visible and rect fields of the fake camera windows. A
 * parameterised suite covers what a Previous object does on a child plan versus the root.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "FakePanelHost.h"

namespace vespin::test {
namespace {

// Adds helpers for three siblings and for camera objects; a, b and c stay null until makeSiblings
// runs.
class NavigationTest : public ::testing::Test, public PanelFixture {
protected:
    // Root with three children A, B, C.
    void makeSiblings() {
        // Insertion order fixes the sibling order, so Previous from A wraps to C and Next from C
        // wraps to A.
        a = addPlan(root, "A", 1);
        b = addPlan(root, "B", 2);
        c = addPlan(root, "C", 3);
    }

    FakeCamera& addCamera(Plan& plan, const Rect& rect) {
        // The camera object gets a window from the host, which returns it by reference so tests
        // can set and read its hidden, visible and rect fields.
        return host.addCameraWindow(*addObject(plan, ObjectNature::IpCamera, rect));
    }

    Plan* a = nullptr;
    Plan* b = nullptr;
    Plan* c = nullptr;
};

// Trace: Previous from A gives C, Next from C gives A, and Next again gives B. Each step prepares
// the target plan on the client area and invalidates once, so three plans are prepared in the
// order c, a, b and there are three invalidations.
TEST_F(NavigationTest, SiblingsWrapRoundBothWays) {
    makeSiblings();
    navigator.reset(a);
    navigator.showSibling(PlanNavigator::SiblingStep::Previous);  // a swipe to the right
    EXPECT_EQ(navigator.currentPlan(), c);
    navigator.showSibling(PlanNavigator::SiblingStep::Next);  // a swipe to the left
    EXPECT_EQ(navigator.currentPlan(), a);
    navigator.showSibling(PlanNavigator::SiblingStep::Next);
    EXPECT_EQ(navigator.currentPlan(), b);
    EXPECT_EQ(host.prepared, (std::vector<Plan*>{c, a, b}));
    EXPECT_EQ(host.preparedRect, host.clientArea);
    EXPECT_EQ(host.planInvalidations, 3);
}

// Without a reset, the root is current, and the root has no siblings, so both steps leave it in
// place with no invalidation. An only child is its own sibling: Next keeps it current and repaints
// it once, but prepares nothing.
TEST_F(NavigationTest, SwipeOnTheRootDoesNothingAndAnOnlyChildIsShownAgain) {
    makeSiblings();
    navigator.showSibling(PlanNavigator::SiblingStep::Next);
    navigator.showSibling(PlanNavigator::SiblingStep::Previous);
    EXPECT_EQ(navigator.currentPlan(), &root);
    EXPECT_EQ(host.planInvalidations, 0);

    Plan* only = addPlan(*a, "Seul", 1);
    navigator.reset(only);
    navigator.showSibling(PlanNavigator::SiblingStep::Next);
    EXPECT_EQ(navigator.currentPlan(), only);
    EXPECT_TRUE(host.prepared.empty());
    EXPECT_EQ(host.planInvalidations, 1);
}

// With two children of the root numbered 3, the one added first wins. Number 5 exists only as a
// grandchild, so it is not found.
TEST_F(NavigationTest, PlanAccessTakesTheFirstMatchingChildOnly) {
    Plan* first = addPlan(root, "Premier", 3);
    addPlan(root, "Second", 3);
    Plan* other = addPlan(root, "Autre", 4);
    addPlan(*other, "Petit-enfant", 5);

    PlanObject access;
    access.targetPlanNumber = 3;
    navigator.accessPlan(access);
    EXPECT_EQ(navigator.currentPlan(), first);

    // A number that only exists deeper in the tree leads nowhere.
    navigator.reset(&root);
    // Zeroed so that the check below counts only what the failed access did.
    host.planInvalidations = 0;
    access.targetPlanNumber = 5;
    navigator.accessPlan(access);
    EXPECT_EQ(navigator.currentPlan(), &root);
    EXPECT_EQ(host.planInvalidations, 0);
}

struct PreviousCase {
    // onChild picks which plan holds the Previous object. The stream operator names each
    // instantiated case in the test output, for example root/resident1/gesture followed by the
    // enum's integer.
    bool onChild;
    int resident;
    GestureKind gesture;
    const char* expected;  // "parent", "toggle" or "shutdown"
    friend std::ostream& operator<<(std::ostream& out, const PreviousCase& c) {
        return out << (c.onChild ? "child" : "root") << "/resident" << c.resident << "/gesture"
                   << static_cast<int>(c.gesture);
    }
};

class PreviousTest : public ::testing::TestWithParam<PreviousCase>, public PanelFixture {};

// Per the table, on a child any gesture returns to the root. On the root, a Press with resident 1
// toggles visibility, while resident 0 or any swipe posts a shutdown. In no case is a device
// called.
TEST_P(PreviousTest, PreviousObjectLeadsBackHidesOrStops) {
    const PreviousCase p = GetParam();
    Plan* child = addPlan(root, "Enfant", 1);
    Plan* plan = p.onChild ? child : &root;
    navigator.reset(plan);
    host.appSettings.resident = p.resident;
    addObject(*plan, ObjectNature::Previous, Rect{10, 10, 100, 100});

    // Through the input, as a release on the object.
    const int dx = p.gesture == GestureKind::SwipeRight  ? 60
                   : p.gesture == GestureKind::SwipeLeft ? -60
                                                         : 0;
    const int dy = p.gesture == GestureKind::SwipeDown ? 60
                   : p.gesture == GestureKind::SwipeUp ? -60
                                                       : 0;
    // The drag starts at (50,50), inside the object at (10,10)-(100,100), and ends 60 pixels away
    // in the swipe's direction, or at the same point for a Press. For example, SwipeUp ends at
    // (50,-10).
    drag(50, 50, 50 + dx, 50 + dy);

    const std::string expected = p.expected;
    // Only "parent" moves the navigator; toggle and shutdown leave the plan where it was.
    EXPECT_EQ(navigator.currentPlan(), expected == "parent" ? &root : plan);
    EXPECT_EQ(host.visibilityToggles, expected == "toggle" ? 1 : 0);
    EXPECT_EQ(host.shutdownPosts, expected == "shutdown" ? 1 : 0);
    EXPECT_TRUE(devices.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    RootAndChild, PreviousTest,
    ::testing::Values(PreviousCase{true, 0, GestureKind::Press, "parent"},
                      PreviousCase{true, 1, GestureKind::SwipeLeft, "parent"},
                      PreviousCase{false, 1, GestureKind::Press, "toggle"},
                      PreviousCase{false, 0, GestureKind::Press, "shutdown"},
                      PreviousCase{false, 1, GestureKind::SwipeUp, "shutdown"},
                      PreviousCase{false, 1, GestureKind::SwipeDown, "shutdown"},
                      PreviousCase{false, 1, GestureKind::SwipeLeft, "shutdown"},
                      PreviousCase{false, 1, GestureKind::SwipeRight, "shutdown"}));

TEST_F(NavigationTest, DispatchWithoutAnObjectDoesNothing) {
    // A null object gives the gesture no target, so even a Press neither posts a shutdown nor
    // toggles visibility.
    dispatcher.dispatchGesture(GestureKind::Press, nullptr);
    EXPECT_EQ(host.shutdownPosts, 0);
    EXPECT_EQ(host.visibilityToggles, 0);
}

TEST_F(NavigationTest, ShowPlanSwapsTheCameraWindows) {
    makeSiblings();
    FakeCamera& rootCam = addCamera(root, Rect{0, 0, 10, 10});
    FakeCamera& aCam = addCamera(*a, Rect{20, 30, 220, 180});
    // Taken right after addCamera, because objects.back() points elsewhere once the next object is
    // added.
    PlanObject* aObject = a->objects.back().get();
    // This second camera object has no window, so showPlan must pass over objects that lack one.
    addObject(*a, ObjectNature::IpCamera, Rect{0, 0, 5, 5});  // no window yet
    aCam.hidden = true;
    aCam.visible = false;

    navigator.showPlan(a);
    EXPECT_TRUE(rootCam.hidden);
    EXPECT_FALSE(rootCam.visible);
    EXPECT_FALSE(aCam.hidden);
    EXPECT_TRUE(aCam.visible);
    EXPECT_EQ(aCam.rect, aObject->rect);

    // The current plan again: hidden and shown again, repainted, not prepared again.
    host.prepared.clear();
    host.planInvalidations = 0;
    // The rect changes before showing the plan again, so the check below shows the window is
    // re-placed from its object on every showPlan.
    aObject->rect = Rect{0, 0, 512, 384};  // zoomed
    navigator.showPlan(a);
    EXPECT_FALSE(aCam.hidden);
    EXPECT_EQ(aCam.rect, aObject->rect);
    EXPECT_TRUE(host.prepared.empty());
    EXPECT_EQ(host.planInvalidations, 1);
}

TEST_F(NavigationTest, ShowPlanBeforeLoadingOnlyShowsNothing) {
    // With no current plan, showPlan leaves current null and neither invalidates nor prepares
    // anything.
    navigator.reset(nullptr);
    Plan other;
    navigator.showPlan(&other);
    EXPECT_EQ(navigator.currentPlan(), nullptr);
    EXPECT_EQ(host.planInvalidations, 0);
    EXPECT_TRUE(host.prepared.empty());
}

TEST_F(NavigationTest, WakeBringsBackTheRootWithoutTheChildCameras) {
    makeSiblings();
    Plan* deep = addPlan(*b, "Garage", 1);
    FakeCamera& rootCam = addCamera(root, Rect{0, 0, 10, 10});
    FakeCamera& deepCam1 = addCamera(*deep, Rect{0, 0, 100, 100});
    FakeCamera& deepCam2 = addCamera(*deep, Rect{100, 0, 200, 100});
    // The deep plan's cameras are shown and the root's camera is hidden before sleeping.
    navigator.showPlan(deep);
    ASSERT_TRUE(deepCam1.visible);
    ASSERT_TRUE(rootCam.hidden);

    fallAsleep(SleepStage::MonitorOff);
    // wake only posts a request to show the root and powers the monitor on. The plan and its
    // cameras change later, in showRootAfterWake.
    sleep.wake();
    EXPECT_EQ(sleep.stage(), SleepStage::Awake);
    EXPECT_EQ(host.showRootPosts, 1);
    EXPECT_EQ(power.calls, (std::vector<std::string>{"on"}));

    // The posted message 1326 with 1.
    navigator.showRootAfterWake();
    EXPECT_EQ(host.immediateRepaints, 1);
    // The return to the root hides both deep cameras and shows the root camera again.
    EXPECT_EQ(navigator.currentPlan(), &root);
    EXPECT_FALSE(deepCam1.visible);
    EXPECT_FALSE(deepCam2.visible);
    EXPECT_TRUE(deepCam1.hidden);
    EXPECT_FALSE(rootCam.hidden);
    EXPECT_TRUE(rootCam.visible);
}

}  // namespace
}  // namespace vespin::test
