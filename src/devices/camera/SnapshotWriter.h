#pragma once

// Writes a decoded picture as a JPEG file. Any thread; no shared state.

#include <string>

struct AVFrame;

namespace vespin {

// Encodes the frame at its own size and writes it to the path (replacing a file
// there); false when it could not be encoded or written.
bool writeJpegSnapshot(const AVFrame& frame, const std::string& path);

}  // namespace vespin
