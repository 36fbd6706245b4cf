#pragma once

#include <vector>

#include "model/Rect.h"

namespace vespin {

// Where an object's value popup lies: its frame and one cell per value, in the order
// of the object's values. Device code lays it out; the panel keeps it while the
// popup is open, draws the cells from it and hands it back with the press that
// closes the popup. A plain value: it points at nothing.
struct ValuePopupLayout {
    Rect frame;
    std::vector<Rect> cells;
};

}  // namespace vespin
