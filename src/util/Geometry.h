#pragma once

namespace vespin {

// True when (x, y) lies strictly inside the triangle, whatever the orientation of
// its corners; a point on an edge or a corner is not inside.
bool pointInTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int x, int y);

}  // namespace vespin
