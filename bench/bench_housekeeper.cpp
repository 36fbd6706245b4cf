// The housekeeper's listing of a recording folder of 100,000 videos: reading the
// folder, the times and sizes of every file, and ordering them oldest first. Goal:
// under 2 s. The floor beside it is reading the folder's names alone.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "devices/camera/RecordingHousekeeper.h"

namespace {

using namespace vespin;

constexpr int kVideos = 100000;

struct Folder {
    Folder() {
        const QByteArray base = QFile::encodeName(dir.path());
        // In a shuffled order of names, so that neither the folder order nor the
        // creation order is already the final one.
        for (int i = 0; i < kVideos; ++i) {
            const int n = static_cast<int>((static_cast<int64_t>(i) * 7919) % kVideos);
            char name[64];
            std::snprintf(name, sizeof name, "/2026%06d_Camera.Avi", n);
            const int fd = ::open((base + name).constData(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    QTemporaryDir dir;
};

Folder& folder() {
    static Folder instance;
    return instance;
}

void BM_ListAndOrder100kVideos(benchmark::State& state) {
    const QString path = folder().dir.path();
    size_t count = 0;
    for (auto _ : state) {
        const auto entries = RecordingHousekeeper::listVideos(path, [] { return false; });
        count = entries.size();
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["videos"] = static_cast<double>(count);
}
BENCHMARK(BM_ListAndOrder100kVideos)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadNamesOnlyFloor(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(folder().dir.path());
    for (auto _ : state) {
        DIR* dir = opendir(path.constData());
        size_t count = 0;
        while (readdir(dir) != nullptr) {
            ++count;
        }
        closedir(dir);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_ReadNamesOnlyFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
