#pragma once

// Writes a camera's picture as a JPEG file. Any thread; no shared state.

#include <cstddef>
#include <cstdint>
#include <string>

struct AVFrame;
struct AVPacket;

namespace vespin {

// Encodes the frame at its own size and writes it to the path (replacing a file
// there); false when it could not be encoded or written.
bool writeJpegSnapshot(const AVFrame& frame, const std::string& path);

// Writes the picture of an MJPEG stream's packet to the path: the packet's bytes as
// they are when they make a whole JPEG file (the camera's own picture, at its full
// size, nothing encoded); else (a stream that leaves out its Huffman tables) the
// packet decoded at full size and encoded. False when it could not be written.
bool writeMjpegSnapshot(const AVPacket& packet, const std::string& path);

// Whether the bytes make a JPEG file that stands alone: the start-of-image marker,
// then whole segments up to the scan, the Huffman tables among them.
bool isWholeJpeg(const uint8_t* data, size_t size);

}  // namespace vespin
