#include "app/MemoryArenas.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace vespin {

void boundMallocArenas() {
    // A limit given from outside (MALLOC_ARENA_MAX, or the glibc.malloc.arena_max
    // tunable) is kept.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (std::getenv("MALLOC_ARENA_MAX") != nullptr ||
        (tunables != nullptr && std::strstr(tunables, "arena_max") != nullptr)) {
        return;
    }
    ::mallopt(M_ARENA_MAX, kMallocArenas);
}

}  // namespace vespin
