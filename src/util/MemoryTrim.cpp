/*
 * Returns heap memory the allocator holds free to the system through glibc's malloc_trim;
 * elsewhere it does nothing.
 */
#include "util/MemoryTrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vespin {

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace vespin
