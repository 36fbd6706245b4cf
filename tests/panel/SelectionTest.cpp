#include "panel/Selection.h"

#include <gtest/gtest.h>

#include "model/PlanObject.h"

namespace vespin {
namespace {

// An object that goes is forgotten in every role it holds, and only it.
TEST(SelectionTest, ForgetDropsTheObjectFromEveryRoleAndKeepsTheOthers) {
    PlanObject gone;
    PlanObject kept;
    const struct {
        const char* what;
        bool selected, pad, popup;  // the roles the object that goes holds
    } cases[] = {
        {"selected", true, false, false},
        {"pad held", false, true, false},
        {"popup open", false, false, true},
        {"every role", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Selection selection;
        selection.select(c.selected ? &gone : &kept);
        selection.pressPad(c.pad ? &gone : &kept);
        selection.openPopup(c.popup ? gone : kept, ValuePopupLayout{Rect{1, 2, 3, 4}, {}});

        selection.forget(gone);
        EXPECT_EQ(selection.selected(), c.selected ? nullptr : &kept);
        EXPECT_EQ(selection.pressedPad(), c.pad ? nullptr : &kept);
        EXPECT_EQ(selection.popup(), c.popup ? nullptr : &kept);
    }
}

}  // namespace
}  // namespace vespin
