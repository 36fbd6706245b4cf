#pragma once

// The pointer in edit mode: a press selects the object under it (keeping the
// selection when the press falls inside it) and picks what a drag does (move the
// object, or its bottom edge, right edge or bottom-right corner from one of the
// three grips); moves while the button is held apply it. User-interface thread.

#include <QPoint>

#include "model/Rect.h"

namespace vespin {

class EditSeam;
class PlanObject;

class EditInteraction {
public:
    enum class DragMode { Move = 0, BottomEdge = 1, RightEdge = 2, Corner = 3 };

    static constexpr int kGripSizePx = 6;

    explicit EditInteraction(EditSeam& host);

    // The selection step of a press: a selection the point is outside of is
    // dropped, then, with none left, the object under the point is picked. Returns
    // the selected object.
    PlanObject* select(int x, int y);

    void press(int x, int y);
    void move(int x, int y);
    void release(int x, int y);

    DragMode dragMode() const { return dragMode_; }

    // The three grip squares of a rectangle, also drawn by the edit overlay.
    static Rect bottomGrip(const Rect& rect);
    static Rect rightGrip(const Rect& rect);
    static Rect cornerGrip(const Rect& rect);

private:
    EditSeam& host_;
    QPoint pressPoint_;
    bool pressed_ = false;
    DragMode dragMode_ = DragMode::Move;
};

}  // namespace vespin
