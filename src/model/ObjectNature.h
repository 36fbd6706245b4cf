#pragma once

#include <QString>
#include <QStringList>

namespace vespin {

enum class ObjectNature : int {
    PlanAccess = 0,
    Previous = 1,
    Eedomus = 2,
    IpCamera = 3,
    Date = 4,
    Time = 5,
    Image = 6,
    IpxLamp = 7,
    IpxGate = 8,
    IpxShutter = 9,
    IpxMode = 10,
};
constexpr int kNatureCount = 11;

// The name the object dialog shows for a nature, in enumeration order; a value
// outside the enumeration has an empty name.
QString natureDisplayName(ObjectNature nature);
// The eleven display names, indexed by nature.
QStringList natureDisplayNames();

// Gesture codes; the five-element gesture arrays of an object are indexed press,
// up, down, left, right (see gestureSlot).
enum class GestureKind : int {
    Press = 0,
    SwipeUp = -1,
    SwipeDown = 1,
    SwipeLeft = -2,
    SwipeRight = 2,
};
constexpr int kGestureSlots = 5;

constexpr int gestureSlot(GestureKind kind) {
    switch (kind) {
        case GestureKind::Press:
            return 0;
        case GestureKind::SwipeUp:
            return 1;
        case GestureKind::SwipeDown:
            return 2;
        case GestureKind::SwipeLeft:
            return 3;
        case GestureKind::SwipeRight:
            return 4;
    }
    return 0;
}

// The value of an object no device has reported yet.
constexpr double noValue = -500.0;

}  // namespace vespin
