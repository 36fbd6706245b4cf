#pragma once

namespace vespin {

// Gives the memory the allocator holds free back to the system, after work that
// allocated much and freed it (a loading, a picture decoded at its file's size).
// Costs a walk of the free lists; nothing where the C library cannot do it.
void releaseFreedMemory();

}  // namespace vespin
