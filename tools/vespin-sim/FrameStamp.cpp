/*
 * Packs a FrameStamp into ten bytes (four of time, two of counter, three holding both 12-bit pan
 * values, one check byte) and paints them as 80 black or white cells, two rows of 40 along the
 * bottom of the picture. readFrom samples the centre of each cell back into the same bytes,
 * compares the check byte and unpacks. Both sides scale the 640 x 480 layout to the picture's
 * actual size, so they agree as long as the picture shows the whole frame.
 */
#include "FrameStamp.h"

#include <QPainter>
#include <array>
#include <chrono>

namespace vespin::sim {

namespace {

constexpr int kSourceWidth = 640;
constexpr int kSourceHeight = 480;
constexpr int kCell = 16;
constexpr int kCellsPerRow = kSourceWidth / kCell;
constexpr int kRows = 2;
// Top of the strip: 480 - 2 * 16 = 448, so the cells fill the last 32 rows of the picture.
constexpr int kTop = kSourceHeight - kRows * kCell;
constexpr int kBytes = kRows * kCellsPerRow / 8;  // 9 bytes of payload, 1 check byte
// Shifts pan values from -2048..2047 to 0..4095 so each fits in 12 unsigned bits.
constexpr int kPanOffset = 2048;
constexpr uint8_t kCheckSeed = 0x5a;  // an all-black strip does not check out

using Bytes = std::array<uint8_t, kBytes>;

// Multiplies by 31 and adds each of the nine payload bytes, wrapping at 256; the tenth byte is
// left out because it holds the result.
uint8_t checkByte(const Bytes& bytes) {
    uint8_t sum = kCheckSeed;
    for (int i = 0; i < kBytes - 1; ++i) {
        sum = static_cast<uint8_t>(sum * 31 + bytes[static_cast<size_t>(i)]);
    }
    return sum;
}

}  // namespace

// Keeps only the low 32 bits of the millisecond count, so the value wraps about every 49.7 days.
uint32_t FrameStamp::nowMs() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void FrameStamp::drawInto(QImage& picture) const {
    Bytes bytes{};
    // Pan values outside -2048..2047 wrap modulo 4096 here; for example, panX -5 gives 2043, which
    // is 0x7fb.
    const uint32_t x = static_cast<uint32_t>(panX + kPanOffset) & 0xfff;
    const uint32_t y = static_cast<uint32_t>(panY + kPanOffset) & 0xfff;
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(drawnMs >> (8 * i));
    }
    bytes[4] = static_cast<uint8_t>(counter);
    bytes[5] = static_cast<uint8_t>(counter >> 8);
    bytes[6] = static_cast<uint8_t>(x);
    // Byte 7 is shared: x's top four bits go low and y's bottom four bits go high. With x 0x7fb
    // and y 0x800 (panY 0), byte 7 is 0x07 and byte 8 is 0x80.
    bytes[7] = static_cast<uint8_t>((x >> 8) | ((y & 0xf) << 4));
    bytes[8] = static_cast<uint8_t>(y >> 4);
    bytes[9] = checkByte(bytes);

    QPainter painter(&picture);
    const double sx = double(picture.width()) / kSourceWidth;
    const double sy = double(picture.height()) / kSourceHeight;
    // Bits go least significant first within each byte, left to right along a row: bit 45 is bit 5
    // of byte 5, drawn in column 5 of the second row.
    for (int bit = 0; bit < kBytes * 8; ++bit) {
        const bool set = (bytes[static_cast<size_t>(bit / 8)] >> (bit % 8)) & 1;
        const int col = bit % kCellsPerRow;
        const int row = bit / kCellsPerRow;
        painter.fillRect(
            QRectF(col * kCell * sx, (kTop + row * kCell) * sy, kCell * sx, kCell * sy),
            set ? Qt::white : Qt::black);
    }
}

std::optional<FrameStamp> FrameStamp::readFrom(const QImage& picture) {
    // Refuses pictures under a quarter of the camera size (160 x 120), where a cell would shrink
    // below four pixels.
    if (picture.width() < kSourceWidth / 4 || picture.height() < kSourceHeight / 4) {
        return std::nullopt;
    }
    Bytes bytes{};
    const double sx = double(picture.width()) / kSourceWidth;
    const double sy = double(picture.height()) / kSourceHeight;
    for (int bit = 0; bit < kBytes * 8; ++bit) {
        const int col = bit % kCellsPerRow;
        const int row = bit / kCellsPerRow;
        // Samples the centre of each cell, away from edges blurred by JPEG or scaling; at 320 x
        // 240, bit 0 is read at pixel (4, 228).
        const int px = static_cast<int>((col * kCell + kCell / 2) * sx);
        const int py = static_cast<int>((kTop + row * kCell + kCell / 2) * sy);
        // A grey level of 128 or more reads as a set bit; anything darker stays zero.
        if (qGray(picture.pixel(px, py)) >= 128) {
            bytes[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(1u << (bit % 8));
        }
    }
    // A mismatch means the strip is absent, damaged or not drawn by drawInto, and no stamp is
    // returned.
    if (checkByte(bytes) != bytes[9]) {
        return std::nullopt;
    }
    FrameStamp stamp;
    for (int i = 0; i < 4; ++i) {
        stamp.drawnMs |= static_cast<uint32_t>(bytes[static_cast<size_t>(i)]) << (8 * i);
    }
    stamp.counter = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
    const int x = bytes[6] | ((bytes[7] & 0xf) << 8);
    const int y = (bytes[7] >> 4) | (bytes[8] << 4);
    stamp.panX = x - kPanOffset;
    stamp.panY = y - kPanOffset;
    return stamp;
}

}  // namespace vespin::sim
