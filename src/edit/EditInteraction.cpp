/*
 * Turns pointer presses, moves and releases into selection changes and rectangle edits on the
 * selected plan object, going through the seam for the selection, hit testing and repaint
 * requests. press runs select, then picks the drag mode by testing the grips in the order bottom,
 * right, corner, falling back to Move. move applies the pointer's travel since the previous event
 * to the selected rectangle according to that mode. The press point is reset after each move, and
 * pressed_ lets moves act only between a press and a release.
 */
#include "edit/EditInteraction.h"

#include "model/PlanObject.h"
#include "panel/EditSeam.h"
#include "panel/Selection.h"

namespace vespin {

EditInteraction::EditInteraction(EditSeam& seam) : seam_(seam) {}

PlanObject* EditInteraction::select(int x, int y) {
    Selection& selection = seam_.selection();
    if (selection.selected() != nullptr) {
        // The rectangle is copied before the selection may change, so the repaint covers the old
        // outline whether the selection is kept or dropped.
        const Rect old = selection.selected()->rect;
        if (!old.contains(x, y)) {
            selection.select(nullptr);
        }
        seam_.invalidate(old);
    }
    // A press inside the current selection keeps it without hit testing; only with no selection
    // left is the object under the point picked.
    if (selection.selected() == nullptr) {
        selection.select(seam_.hitTest(x, y));
    }
    return selection.selected();
}

void EditInteraction::press(int x, int y) {
    pressPoint_ = QPoint(x, y);
    pressed_ = true;
    if (PlanObject* selected = select(x, y)) {
        const Rect& rect = selected->rect;
        // The grips are tested in this order, so where they overlap on a small rectangle the
        // bottom edge wins over the right edge, and both win over the corner.
        if (bottomGrip(rect).contains(x, y)) {
            dragMode_ = DragMode::BottomEdge;
        } else if (rightGrip(rect).contains(x, y)) {
            dragMode_ = DragMode::RightEdge;
        } else if (cornerGrip(rect).contains(x, y)) {
            dragMode_ = DragMode::Corner;
        } else {
            dragMode_ = DragMode::Move;
        }
        seam_.invalidate(rect);
    }
}

void EditInteraction::move(int x, int y) {
    PlanObject* selected = seam_.selection().selected();
    if (!pressed_ || selected == nullptr) {
        return;
    }
    Rect& rect = selected->rect;
    // Invalidated before and after the change, so both the area left and the area now covered are
    // repainted.
    seam_.invalidate(rect);
    // The travel is measured from the last event, not from the press: a press at (10,10) then
    // moves to (12,10) and (15,10) give dx 2 then 3.
    const int dx = x - pressPoint_.x();
    const int dy = y - pressPoint_.y();
    switch (dragMode_) {
        case DragMode::Move:
            rect.left += dx;
            rect.right += dx;
            rect.top += dy;
            rect.bottom += dy;
            break;
        case DragMode::BottomEdge:
            rect.bottom += dy;
            break;
        case DragMode::RightEdge:
            rect.right += dx;
            break;
        case DragMode::Corner:
            rect.bottom += dy;
            rect.right += dx;
            break;
    }
    seam_.invalidate(rect);
    // Resetting the point keeps each later delta incremental; without it every move would add the
    // whole travel again.
    pressPoint_ = QPoint(x, y);
}

void EditInteraction::release(int /*x*/, int /*y*/) {
    pressed_ = false;
}

// Centred on the bottom edge, inside the rectangle: left 0, right 100, bottom 50 gives cx 50 and
// the square {47, 44, 53, 50}.
Rect EditInteraction::bottomGrip(const Rect& rect) {
    const int cx = (rect.left + rect.right) / 2;
    return Rect{cx - kGripSizePx / 2, rect.bottom - kGripSizePx, cx + kGripSizePx / 2, rect.bottom};
}

Rect EditInteraction::rightGrip(const Rect& rect) {
    const int cy = (rect.top + rect.bottom) / 2;
    return Rect{rect.right - kGripSizePx, cy - kGripSizePx / 2, rect.right, cy + kGripSizePx / 2};
}

// The square sits in the bottom-right corner, inside the rectangle.
Rect EditInteraction::cornerGrip(const Rect& rect) {
    return Rect{rect.right - kGripSizePx, rect.bottom - kGripSizePx, rect.right, rect.bottom};
}

}  // namespace vespin
