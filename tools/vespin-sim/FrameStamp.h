#pragma once

// A machine-readable stamp drawn into each picture of the simulator's camera: the
// monotonic time the picture was drawn, a frame counter and the pan-tilt position,
// as two rows of black and white 16-pixel cells along the bottom of the 640 x 480
// picture, with a check byte. The cells survive JPEG and any scaling to a window
// of at least a quarter of the size, so a client can read the stamp back from the
// picture it shows. Plain values; no threads of its own.

#include <QImage>
#include <cstdint>
#include <optional>

namespace vespin::sim {

struct FrameStamp {
    uint32_t drawnMs = 0;  // steady clock milliseconds (the same for every process)
    uint16_t counter = 0;
    int panX = 0;  // -2048 to 2047
    int panY = 0;

    // The steady clock in milliseconds, wrapping at 2^32.
    static uint32_t nowMs();
    // Milliseconds from the stamp to the given time (wrap-safe).
    uint32_t ageAt(uint32_t ms) const { return ms - drawnMs; }

    // Draws the stamp into a picture of the camera's size (640 x 480).
    void drawInto(QImage& picture) const;
    // Reads it back from a picture of any size showing the whole camera picture;
    // nothing when the cells do not check out (a blank or foreign picture).
    static std::optional<FrameStamp> readFrom(const QImage& picture);
};

}  // namespace vespin::sim
