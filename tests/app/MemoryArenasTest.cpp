// The program bounds glibc's malloc arenas: threads that allocate at the same time
// share the arenas there are instead of each taking one of its own.

#include <gtest/gtest.h>
#include <malloc.h>

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/MemoryArenas.h"

namespace vespin {
namespace {

// The arenas malloc has now, as malloc_info counts them.
int arenaCount() {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (out == nullptr) {
        return -1;
    }
    malloc_info(0, out);
    std::fclose(out);
    const std::string info(text, size);
    std::free(text);
    int count = 0;
    for (size_t at = info.find("<heap nr="); at != std::string::npos;
         at = info.find("<heap nr=", at + 1)) {
        ++count;
    }
    return count;
}

// Exits with 0 when eight threads allocating at once added no arena beyond the
// bound; says the counts otherwise.
[[noreturn]] void allocateOnEightThreads() {
    boundMallocArenas();
    const int before = arenaCount();
    constexpr int kThreads = 8;
    std::barrier allHoldMemory(kThreads + 1);
    std::barrier release(kThreads + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            std::vector<void*> blocks;
            for (int j = 0; j < 64; ++j) {
                blocks.push_back(std::malloc(1024));
            }
            allHoldMemory.arrive_and_wait();
            release.arrive_and_wait();
            for (void* block : blocks) {
                std::free(block);
            }
        });
    }
    allHoldMemory.arrive_and_wait();
    const int during = arenaCount();
    release.arrive_and_wait();
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::fprintf(stderr, "arenas before %d, with %d threads allocating %d\n", before, kThreads,
                 during);
    std::_Exit(during >= 1 && during <= std::max(before, kMallocArenas) ? 0 : 1);
}

TEST(MallocArenaTest, ThreadsAllocatingAtOnceShareTheBoundedArenas) {
    // In a process of its own: the bound holds for arenas made after it. Not a
    // ThreadSanitizer suite: its allocator replaces the glibc arenas measured here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(allocateOnEightThreads(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vespin
