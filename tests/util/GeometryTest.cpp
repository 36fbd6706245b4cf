/*
 * Checks pointInTriangle on one right triangle with legs of 10, giving its corners in three
 * orders, so each query point must get the same answer whichever way the corners turn. Corners and
 * edge points such as (5,0) or (5,5) count as outside. Corners near the int limits and a flat
 * triangle are checked too.
 */
#include <gtest/gtest.h>

#include <string>

#include "util/Geometry.h"

namespace vespin {
namespace {

TEST(PointInTriangleTest, StrictlyInsideWhateverTheOrientation) {
    const struct {
        int x;
        int y;
        bool inside;
    } cases[] = {
        {2, 2, true},  {5, 5, false}, {0, 0, false},  {5, 0, false},
        {0, 5, false}, {6, 6, false}, {-1, 1, false}, {1, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(pointInTriangle(0, 0, 10, 0, 0, 10, c.x, c.y), c.inside);
        EXPECT_EQ(pointInTriangle(0, 0, 0, 10, 10, 0, c.x, c.y), c.inside);
        EXPECT_EQ(pointInTriangle(10, 0, 0, 10, 0, 0, c.x, c.y), c.inside);
    }
    // Far-apart corners do not overflow.
    EXPECT_TRUE(
        pointInTriangle(-2000000000, -2000000000, 2000000000, -2000000000, 0, 2000000000, 0, 0));
    EXPECT_FALSE(pointInTriangle(0, 0, 5, 5, 10, 10, 5, 5));  // flat triangle
}

}  // namespace
}  // namespace vespin
