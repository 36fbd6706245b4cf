/*
 * Checks how EditInteraction turns pointer events into selection and geometry changes on a
 * FakeEditSeam in edit mode. A press selects the object under the pointer and picks a drag mode
 * from where it lands: a grip on the bottom edge, right edge or corner, or a move anywhere else.
 * Each move applies the pointer's step to the rectangle and repaints the old and new rectangles.
 * Release ends the drag, and presses outside the selection pick again within the filters.
 */
#include <gtest/gtest.h>

#include "FakeEditSeam.h"
#include "edit/EditInteraction.h"

namespace vespin {
namespace {

using test::addObject;

// One grip case: the press point, the drag mode it must pick and the rectangle expected after the
// move.
struct GripCase {
    int x;
    int y;
    EditInteraction::DragMode mode;
    Rect afterMove;  // after moving the pointer by (+10, +20)
    // Lets gtest print a failing case by its press point.
    friend std::ostream& operator<<(std::ostream& out, const GripCase& c) {
        return out << "(" << c.x << "," << c.y << ")";
    }
};

class EditInteractionTest : public ::testing::Test {
protected:
    EditInteractionTest() { seam.editing = true; }
    test::FakeEditSeam seam;
    EditInteraction interaction{seam};
};

class GripTest : public ::testing::TestWithParam<GripCase> {};

TEST_P(GripTest, PressPicksTheGripAndMoveAppliesIt) {
    // cx = 150, cy = 130: bottom grip (147, 154, 153, 160), right grip
    // (194, 127, 200, 133), corner grip (194, 154, 200, 160).
    test::FakeEditSeam seam;
    // A parameterised test cannot use the EditInteractionTest fixture, so it builds its own seam
    // and interaction.
    seam.editing = true;
    EditInteraction interaction(seam);
    PlanObject* object = addObject(seam.root, ObjectNature::Eedomus, Rect{100, 100, 200, 160});
    const GripCase c = GetParam();
    interaction.press(c.x, c.y);
    EXPECT_EQ(seam.picked.selected(), object);
    EXPECT_EQ(interaction.dragMode(), c.mode);
    interaction.move(c.x + 10, c.y + 20);
    EXPECT_EQ(object->rect, c.afterMove);
    // The old and the new rectangles are repainted.
    ASSERT_GE(seam.invalidated.size(), 2u);
    EXPECT_EQ(seam.invalidated[seam.invalidated.size() - 2], (Rect{100, 100, 200, 160}));
    EXPECT_EQ(seam.invalidated.back(), c.afterMove);
}

// Bottom and corner cases grow the bottom from 160 by 20 to 180, and right and corner cases grow
// the right from 200 by 10 to 210. (147, 154), the bottom grip's top-left corner, still counts as
// the grip. (153, 157), on the grip's right bound, falls back to Move, so that bound lies outside
// the grip.
INSTANTIATE_TEST_SUITE_P(
    Grips, GripTest,
    ::testing::Values(
        GripCase{150, 157, EditInteraction::DragMode::BottomEdge, Rect{100, 100, 200, 180}},
        GripCase{147, 154, EditInteraction::DragMode::BottomEdge, Rect{100, 100, 200, 180}},
        GripCase{197, 130, EditInteraction::DragMode::RightEdge, Rect{100, 100, 210, 160}},
        GripCase{197, 157, EditInteraction::DragMode::Corner, Rect{100, 100, 210, 180}},
        GripCase{153, 157, EditInteraction::DragMode::Move, Rect{110, 120, 210, 180}},
        GripCase{120, 120, EditInteraction::DragMode::Move, Rect{110, 120, 210, 180}}));

TEST_F(EditInteractionTest, DragFollowsThePointerStepByStep) {
    PlanObject* object = addObject(seam.root, ObjectNature::Eedomus, Rect{100, 100, 200, 160});
    object->padRect = Rect{1, 2, 3, 4};
    interaction.press(120, 120);
    interaction.move(125, 121);
    interaction.move(130, 110);
    // Steps are applied one after another: (+5, +1) then (+5, -11) total (+10, -10), so
    // {100,100,200,160} becomes {110,90,210,150}.
    EXPECT_EQ(object->rect, (Rect{110, 90, 210, 150}));
    EXPECT_EQ(object->padRect, (Rect{1, 2, 3, 4}));  // the pad does not follow
    interaction.release(130, 110);
    interaction.move(200, 200);  // without the button: nothing
    EXPECT_EQ(object->rect, (Rect{110, 90, 210, 150}));
}

TEST_F(EditInteractionTest, BottomGripDraggedAboveTheTopLeavesAnInvertedRectangle) {
    PlanObject* object = addObject(seam.root, ObjectNature::Eedomus, Rect{100, 100, 200, 160});
    interaction.press(150, 157);
    interaction.move(150, 57);
    interaction.release(150, 57);
    // The bottom grip moves up 100, from 157 to 57, so the bottom goes from 160 to 60, above the
    // top at 100.
    EXPECT_EQ(object->rect, (Rect{100, 100, 200, 60}));
    for (int y : {50, 59, 60, 80, 100, 130}) {
        EXPECT_FALSE(object->rect.contains(150, y)) << y;
    }
    seam.picked.select(nullptr);
    // The inverted rectangle contains no point, so a fresh selection at (150, 80) finds nothing.
    EXPECT_EQ(interaction.select(150, 80), nullptr);
}

TEST_F(EditInteractionTest, PressOutsideTheSelectionPicksAnewWithinTheFilters) {
    PlanObject* first = addObject(seam.root, ObjectNature::Eedomus, Rect{0, 0, 100, 100});
    PlanObject* second = addObject(seam.root, ObjectNature::IpxLamp, Rect{200, 0, 300, 100});
    PlanObject* picture = addObject(seam.root, ObjectNature::Image, Rect{400, 0, 500, 100});
    seam.picked.select(first);

    interaction.press(250, 50);
    interaction.release(250, 50);
    EXPECT_EQ(seam.picked.selected(), second);
    // Switching repaints the old selection first, then the new one.
    ASSERT_EQ(seam.invalidated.size(), 2u);
    EXPECT_EQ(seam.invalidated[0], first->rect);
    EXPECT_EQ(seam.invalidated[1], second->rect);

    interaction.press(700, 500);  // empty area
    // A press on empty space clears the selection, and the drag that follows moves nothing.
    EXPECT_EQ(seam.picked.selected(), nullptr);
    interaction.move(600, 600);
    interaction.release(600, 600);
    EXPECT_EQ(second->rect, (Rect{200, 0, 300, 100}));

    // A press inside the selection keeps it even over another object.
    seam.filter.images = false;
    interaction.press(450, 50);
    EXPECT_EQ(seam.picked.selected(), nullptr) << "images filtered out";
    seam.filter.images = true;
    interaction.press(450, 50);
    EXPECT_EQ(seam.picked.selected(), picture);
}

}  // namespace
}  // namespace vespin
