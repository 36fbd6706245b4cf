/*
 * Frees space on the recording folder's filesystem by deleting the oldest .avi files. runPass
 * reads the free space through freeSpace_ and returns early when it is above the threshold.
 * Otherwise it lists and orders the videos with listVideos and order, then deletes from the oldest
 * until enough bytes are counted. Each deletion is written to a log named from now_. run repeats
 * runPass on the worker, reading fresh settings each time, until WorkerPacing reports a stop.
 */
#include "devices/camera/RecordingHousekeeper.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <strings.h>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>

#include "config/TextFile.h"
#include "devices/camera/CameraFileNames.h"
#include "devices/camera/WorkerPacing.h"

namespace vespin {

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kFileTimeEpochOffset = 11644473600LL;

// This converts Unix time to 100 ns units from 1601. For example, 1970-01-01 00:00:00 becomes
// 11644473600 * 10000000 = 116444736000000000.
int64_t toFileTime(const statx_timestamp& t) {
    return (static_cast<int64_t>(t.tv_sec) + kFileTimeEpochOffset) * 10000000LL +
           static_cast<int64_t>(t.tv_nsec) / 100;
}

bool isVideoName(const char* name) {
    const size_t length = std::strlen(name);
    // The length check keeps the pointer inside the name. A name of exactly ".avi" still matches.
    return length >= 4 && strcasecmp(name + length - 4, ".avi") == 0;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

QString pathOf(const QString& folder, const QString& name) {
    return pathInFolder(folder, name);
}

}  // namespace

RecordingHousekeeper::RecordingHousekeeper(FreeSpace freeSpace, Now now)
    : freeSpace_(freeSpace ? std::move(freeSpace) : FreeSpace(&statvfsFreeSpace)),
      now_(now ? std::move(now) : Now([] { return QDateTime::currentDateTime(); })) {}

std::optional<uint64_t> RecordingHousekeeper::statvfsFreeSpace(const QString& folder) {
    struct statvfs info {};
    if (statvfs(QFile::encodeName(folder).constData(), &info) != 0) {
        return std::nullopt;
    }
    // f_bavail counts blocks free to unprivileged users, and f_frsize is their size. For example,
    // 1,000,000 blocks of 4096 bytes give 4,096,000,000 bytes.
    return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

bool RecordingHousekeeper::deleteRegularFile(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    // lstat does not follow links, so a link is never deleted and neither is the file it points
    // to.
    if (lstat(encoded.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    return unlink(encoded.constData()) == 0;
}

std::vector<RecordingHousekeeper::Entry> RecordingHousekeeper::listVideos(
    const QString& folder, const std::function<bool()>& stopRequested, bool* stopped) {
    std::vector<Entry> entries;
    if (stopped != nullptr) {
        *stopped = false;
    }
    const QByteArray encoded = QFile::encodeName(folder);
    std::unique_ptr<DIR, DirCloser> dir(opendir(encoded.constData()));
    if (!dir) {
        return entries;
    }
    const int dirFd = dirfd(dir.get());
    // checkedAt makes the stop check run once per multiple of kStopCheckEvery. Skipped names leave
    // the size unchanged, and without it each of them would call stopRequested again, which may
    // wait.
    size_t checkedAt = SIZE_MAX;
    while (true) {
        if (entries.size() % kStopCheckEvery == 0 && checkedAt != entries.size()) {
            checkedAt = entries.size();
            if (stopRequested && stopRequested()) {
                if (stopped != nullptr) {
                    *stopped = true;
                }
                break;
            }
        }
        const dirent* item = readdir(dir.get());
        if (item == nullptr) {
            break;
        }
        if (!isVideoName(item->d_name)) {
            continue;
        }
        struct statx info {};
        // AT_SYMLINK_NOFOLLOW reports a link itself, so the S_ISREG test drops links as well as
        // folders and devices.
        if (statx(dirFd, item->d_name, AT_SYMLINK_NOFOLLOW,
                  STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_CTIME | STATX_BTIME, &info) != 0 ||
            !S_ISREG(info.stx_mode)) {
            continue;
        }
        Entry entry;
        // The birth time where the filesystem keeps it, else the last status change.
        entry.creationTime = (info.stx_mask & STATX_BTIME) != 0 ? toFileTime(info.stx_btime)
                                                                : toFileTime(info.stx_ctime);
        entry.lastWriteTime = toFileTime(info.stx_mtime);
        entry.name = QFile::decodeName(item->d_name);
        entry.size = info.stx_size;
        entries.push_back(std::move(entry));
    }
    // An early stop still returns the entries read so far, in order.
    order(entries);
    return entries;
}

void RecordingHousekeeper::order(std::vector<Entry>& entries) {
    const auto key = [](const Entry& e) {
        return std::tie(e.creationTime, e.lastWriteTime, e.name);
    };
    std::sort(entries.begin(), entries.end(),
              [&key](const Entry& a, const Entry& b) { return key(a) < key(b); });
    // Sorting first places equal keys next to each other, which is what std::unique needs to
    // remove the duplicates.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [&key](const Entry& a, const Entry& b) { return key(a) == key(b); }),
                  entries.end());
}

QString RecordingHousekeeper::logLine(const Entry& entry) {
    // Each time is split into two signed 32-bit halves. For example, 2^32 + 5 gives 1 and 5, and a
    // low half with its top bit set prints as a negative number.
    const auto high = [](int64_t t) {
        return static_cast<int32_t>(static_cast<uint64_t>(t) >> 32);
    };
    const auto low = [](int64_t t) {
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(t)));
    };
    return QString::number(high(entry.creationTime)) + QStringLiteral("   ") +
           QString::number(low(entry.creationTime)) + QStringLiteral("   ") +
           QString::number(high(entry.lastWriteTime)) + QLatin1Char(' ') +
           QString::number(low(entry.lastWriteTime)) + QStringLiteral("   ") + entry.name;
}

RecordingHousekeeper::PassResult RecordingHousekeeper::runPass(
    const Settings& settings, const std::function<bool()>& stopRequested) const {
    PassResult result;
    const QString folder = settings.recordingFolder;
    // A folder that is not an absolute local path has no filesystem to look after.
    if (folder.isEmpty() || !folder.startsWith(QLatin1Char('/'))) {
        return result;
    }
    const uint64_t threshold =
        static_cast<uint64_t>(std::max(settings.cameraMinThreshold, 0)) * kBytesPerGigabyte;
    const uint64_t margin =
        static_cast<uint64_t>(std::max(settings.cameraMargin, 0)) * kBytesPerGigabyte;
    const std::optional<uint64_t> free = freeSpace_(folder);
    if (!free) {
        return result;
    }
    result.checked = true;
    // An unreadable free space leaves checked false. A free space at or above the threshold
    // returns with toFree 0, and neither case writes a log.
    if (*free >= threshold) {
        return result;
    }
    // The margin goes on top of the shortfall. For example, a 20 GB threshold, 15 GB free and a 10
    // GB margin give 5 + 10 = 15 GB to free.
    result.toFree = threshold - *free + margin;

    const auto stop = [&stopRequested] { return stopRequested && stopRequested(); };
    if (stop()) {
        return result;
    }
    bool stopped = false;
    const std::vector<Entry> entries = listVideos(folder, stopRequested, &stopped);
    // A stop during listing returns toFree, but nothing is deleted and no log is created.
    if (stopped || stop()) {
        return result;
    }
    const QString logPath = pathOf(folder, housekeepingLogName(now_()));
    // A log that cannot be created does not stop the deletions; it only leaves logPath empty.
    TextFile log(logPath, TextFile::Mode::Create);
    if (log.isOpen()) {
        result.logPath = logPath;
    }
    // Entries are oldest first, so the oldest go until the counted sizes reach toFree. The last
    // file taken may take freed past toFree.
    for (size_t i = 0; i < entries.size() && result.freed < result.toFree; ++i) {
        // The check also runs at i == 0, so a stop that arrives after listing still prevents any
        // deletion.
        if (i % kStopCheckEvery == 0 && stop()) {
            break;
        }
        const Entry& entry = entries[i];
        deleteRegularFile(pathOf(folder, entry.name));
        // A file that could not be deleted still counts, as a failed deletion
        // would otherwise hold every later pass on the same file.
        result.freed += entry.size;
        result.deleted << entry.name;
        if (log.isOpen()) {
            log.writeLine(logLine(entry), false);
        }
    }
    log.close();
    return result;
}

void RecordingHousekeeper::run(WorkerPacing& pacing,
                               const std::function<Settings()>& settings) const {
    const auto stopRequested = [&pacing] { return pacing.stopWithin(kStopWait); };
    while (true) {
        runPass(settings(), stopRequested);
        // Stop is checked after the pass and after the wait. A wake-up therefore starts a pass at
        // once, and a stop during either wait ends the loop.
        if (pacing.stopWithin(kStopWait)) {
            return;
        }
        pacing.waitForWake(std::chrono::duration_cast<std::chrono::milliseconds>(kPassEvery));
        if (pacing.stopWithin(kStopWait)) {
            return;
        }
    }
}

}  // namespace vespin
