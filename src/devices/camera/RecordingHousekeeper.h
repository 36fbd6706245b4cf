#pragma once

// Keeps the free space of the recording folder's filesystem above a threshold by
// deleting the oldest video files, and writes the list of what it deleted into a
// log file in the folder. A pass is one check; run() repeats it once an hour on
// the housekeeper worker. Called on that worker only (and by tests); the settings
// are read through a source that returns a copy.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vespin {

class WorkerPacing;

class RecordingHousekeeper {
public:
    static constexpr uint64_t kBytesPerGigabyte = 1000000000ULL;
    static constexpr size_t kStopCheckEvery = 1000;
    static constexpr std::chrono::milliseconds kStopWait{75};
    static constexpr std::chrono::hours kPassEvery{1};

    struct Settings {
        QString recordingFolder;
        int cameraMinThreshold = 20;  // gigabytes
        int cameraMargin = 10;        // gigabytes
    };

    // One video file; the times are 64-bit file times (100 ns units since 1601).
    struct Entry {
        int64_t creationTime = 0;
        int64_t lastWriteTime = 0;
        QString name;
        uint64_t size = 0;
    };

    struct PassResult {
        bool checked = false;  // the free space could be read
        uint64_t toFree = 0;   // 0 when nothing had to go
        uint64_t freed = 0;    // sizes of the files taken, deleted or not
        QStringList deleted;   // names taken, in order
        QString logPath;       // empty when no log was written
    };

    using FreeSpace = std::function<std::optional<uint64_t>(const QString& folder)>;
    using Now = std::function<QDateTime()>;

    // Empty functions use statvfs and the local clock.
    explicit RecordingHousekeeper(FreeSpace freeSpace = {}, Now now = {});

    // One pass. stopRequested is asked at the stop checks (it may wait a little).
    PassResult runPass(const Settings& settings, const std::function<bool()>& stopRequested) const;

    // A pass at once, then one after each wake-up or hour, until the stop.
    void run(WorkerPacing& pacing, const std::function<Settings()>& settings) const;

    // The folder's video files ("*.avi" in any letter case), regular files only,
    // oldest first (creation, then last write, then name); an entry equal to another
    // in all three is dropped. Stops early when stopRequested says so (every 1,000
    // entries), leaving *stopped set.
    static std::vector<Entry> listVideos(const QString& folder,
                                         const std::function<bool()>& stopRequested,
                                         bool* stopped = nullptr);
    static void order(std::vector<Entry>& entries);
    // "<creation high>   <creation low>   <write high> <write low>   <name>".
    static QString logLine(const Entry& entry);
    // Free space for an unprivileged user of the filesystem holding the folder.
    static std::optional<uint64_t> statvfsFreeSpace(const QString& folder);
    // Deletes the file when it is a regular file (never a folder, never what a
    // link points to).
    static bool deleteRegularFile(const QString& path);

private:
    FreeSpace freeSpace_;
    Now now_;
};

}  // namespace vespin
