/*
 * Decides whether a point lies strictly inside a triangle from the signs of three cross products,
 * one for each directed edge.
 */
#include "util/Geometry.h"

#include <cstdint>

namespace vespin {

bool pointInTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int x, int y) {
    // 64-bit products: 32-bit corners far apart cannot overflow.
    const auto cross = [](int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
        return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    };
    const int64_t d1 = cross(x1, y1, x2, y2, x, y);
    const int64_t d2 = cross(x2, y2, x3, y3, x, y);
    const int64_t d3 = cross(x3, y3, x1, y1, x, y);
    // All positive or all negative covers both corner orders, and a zero puts the point on an
    // edge's line, so it is outside.
    return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

}  // namespace vespin
