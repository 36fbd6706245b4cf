#pragma once

// How many malloc arenas the process may have. glibc gives each new thread an
// arena of its own up to eight per core; the camera threads (and FFmpeg's decoding
// threads under them) then each keep their freed pictures and packets in an arena
// of their own, and a camera that reconnects leaves more resident behind. Called at
// the very start of the program, before any thread.

namespace vespin {

inline constexpr int kMallocArenas = 2;

void boundMallocArenas();

}  // namespace vespin
