/*
 * Tests the housekeeper that frees disk space by deleting the oldest videos of a recording folder
 * and logging each one it takes. The fixture builds a real folder of sparse files. Through the
 * constructor it passes a free-space function and a fixed clock, so a pass's arithmetic and its
 * log name depend only on the test. The static helpers are tested on their own. listVideos honours
 * its stop check. order sorts by creation time, then last write time, then name, and drops a
 * duplicate. logLine writes each 64-bit time as two signed 32-bit halves.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "config/TextFile.h"
#include "devices/camera/RecordingHousekeeper.h"

using namespace vespin;

namespace {

// Sizes are written in the housekeeper's own gigabyte, so the expected amounts match its
// arithmetic whatever unit it uses.
constexpr uint64_t kGb = RecordingHousekeeper::kBytesPerGigabyte;

// A recording folder holding five 4 GB videos (sparse), made oldest first, beside
// files the housekeeper must never touch: snapshots, an earlier log, a folder and a
// link named like videos, and a video outside the folder that the link points to.
struct HousekeeperFixture : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + u"/rec/"_qs;
        ASSERT_TRUE(QDir().mkpath(folder));
        // The mixed-case extensions show that a video is recognised whatever the case. The names
        // also sort alphabetically in creation order, so ties on the times still give the same
        // deletion order.
        for (const char* name : {"a_old.Avi", "b.AVI", "c.avi", "d.Avi", "e_new.Avi"}) {
            makeFile(folder + QLatin1String(name), 4 * kGb);
            // videos keeps creation order, which is the order the first test expects the files to
            // be deleted in.
            videos << QLatin1String(name);
        }
        // A snapshot and an earlier log: files that are not videos, which must survive every pass.
        makeFile(folder + u"20260101_000000_Garage.Jpg"_qs, 1000);
        makeFile(folder + u"Supprime_20250101_000000.Txt"_qs, 10);
        // A directory with a video's name must be skipped, not deleted.
        ASSERT_TRUE(QDir().mkpath(folder + u"folder.avi"_qs));
        makeFile(dir.path() + u"/outside.avi"_qs, 4 * kGb);
        // A symbolic link to a video outside the folder: neither the link nor its target may be
        // deleted.
        ASSERT_TRUE(QFile::link(dir.path() + u"/outside.avi"_qs, folder + u"link.avi"_qs));
    }
    static void makeFile(const QString& path, uint64_t size) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // ASSERT in this helper ends only makeFile, not SetUp, because a fatal gtest failure
        // returns from the current function alone.
        ASSERT_TRUE(file.resize(static_cast<qint64>(size)));
    }
    // The free-space function ignores the path and reports freeBytes. The clock is fixed at the
    // local time that the expected log name encodes.
    RecordingHousekeeper housekeeper(uint64_t freeBytes) const {
        return RecordingHousekeeper([freeBytes](const QString&) { return freeBytes; },
                                    [] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    }
    QStringList remaining() const {
        // Lists files, directories and system entries, sorted by name, so two snapshots of the
        // folder compare equal only if nothing changed.
        return QDir(folder).entryList(
            QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
    QString folder;
    QStringList videos;
};

TEST_F(HousekeeperFixture, DeletesTheOldestVideosUntilTheAmountIsFreedAndLogsThem) {
    // Threshold 20 GB and amount 10 GB: with 15 GB free, 20 - 15 + 10 gives the 15 GB to free.
    const RecordingHousekeeper::Settings settings{folder, 20, 10};
    // Listed before the pass, with an empty stop function, to get the times the log lines must
    // carry.
    const std::vector<RecordingHousekeeper::Entry> before =
        RecordingHousekeeper::listVideos(folder, {});
    const auto result = housekeeper(15 * kGb).runPass(settings, [] { return false; });

    // 20 - 15 + 10 = 15 GB to free: four files of 4 GB.
    EXPECT_EQ(result.toFree, 15 * kGb);
    // Only whole files are deleted. Three 4 GB files free 12 GB, still short of 15, so a fourth is
    // taken and 16 GB is freed.
    EXPECT_EQ(result.freed, 16 * kGb);
    EXPECT_EQ(result.deleted, videos.mid(0, 4));
    for (const QString& name : videos.mid(0, 4)) {
        EXPECT_FALSE(QFile::exists(folder + name)) << name.toStdString();
    }
    EXPECT_TRUE(QFile::exists(folder + videos.last()));
    EXPECT_TRUE(QFile::exists(folder + u"20260101_000000_Garage.Jpg"_qs));
    EXPECT_TRUE(QFile::exists(folder + u"Supprime_20250101_000000.Txt"_qs));
    EXPECT_TRUE(QFileInfo(folder + u"folder.avi"_qs).isDir());
    EXPECT_TRUE(QFileInfo(folder + u"link.avi"_qs).isSymLink());
    EXPECT_TRUE(QFile::exists(dir.path() + u"/outside.avi"_qs));

    // The log: named after the pass's local time, one line per file taken.
    EXPECT_EQ(result.logPath, folder + u"Supprime_20260304_050607.Txt"_qs);
    TextFile log(result.logPath, TextFile::Mode::Read);
    ASSERT_TRUE(log.isOpen());
    // Five fields: the creation time as a high and a low half, the last write time as a high and a
    // low half, then the name.
    const QRegularExpression layout(
        QStringLiteral(R"(^(-?\d+)   (-?\d+)   (-?\d+) (-?\d+)   (.+)$)"));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(log.readLine());
        const QRegularExpressionMatch m = layout.match(log.line());
        ASSERT_TRUE(m.hasMatch()) << log.line().toStdString();
        const auto& entry = before[static_cast<size_t>(i)];
        // Rebuilds a 64-bit time. The low half goes through uint32_t, so a negative low value such
        // as -1 becomes 0xFFFFFFFF instead of sign-extending over the high half.
        const auto join = [&m](int high, int low) {
            return static_cast<int64_t>((static_cast<uint64_t>(m.captured(high).toInt()) << 32) |
                                        static_cast<uint32_t>(m.captured(low).toInt()));
        };
        EXPECT_EQ(join(1, 2), entry.creationTime);
        EXPECT_EQ(join(3, 4), entry.lastWriteTime);
        EXPECT_EQ(m.captured(5), videos[i]);
    }
    // A fifth read gives an empty line, so no fifth entry follows the four deletions.
    ASSERT_TRUE(log.readLine());
    EXPECT_TRUE(log.line().isEmpty());
}

TEST_F(HousekeeperFixture, NothingIsDeletedWhenThereIsNoNeedOrNoWay) {
    const struct {
        const char* what;
        RecordingHousekeeper::Settings settings;
        std::optional<uint64_t> freeBytes;
        bool stop;
    } cases[] = {
        {"free space equal to the threshold", {folder, 20, 10}, 20 * kGb, false},
        {"threshold 0", {folder, 0, 10}, 0, false},
        {"free space unknown", {folder, 20, 10}, std::nullopt, false},
        {"no folder", {QString(), 20, 10}, 0, false},
        {"relative folder", {u"rec/"_qs, 20, 10}, 0, false},
        {"stop requested", {folder, 20, 10}, 0, true},
    };
    for (const auto& c : cases) {
        const QStringList before = remaining();
        // Built without a clock. A nullopt from the free-space function means the free space is
        // unknown.
        const RecordingHousekeeper h([&c](const QString&) { return c.freeBytes; });
        // With stop true, the very first check ends the pass.
        const auto result = h.runPass(c.settings, [&c] { return c.stop; });
        EXPECT_TRUE(result.deleted.isEmpty()) << c.what;
        EXPECT_EQ(remaining(), before) << c.what;
    }
}

TEST(HousekeeperOrderTest, OldestCreationThenLastWriteThenNameAndDuplicatesDropped) {
    using Entry = RecordingHousekeeper::Entry;
    // Expected order: q first (creation 5). Then z (10, last write 3), then a and b (both 10, 9,
    // so by name). Then x (20) once, since its two entries differ only in their last field.
    std::vector<Entry> entries = {
        {20, 5, u"x.avi"_qs, 1}, {10, 9, u"b.avi"_qs, 1}, {10, 9, u"a.avi"_qs, 1},
        {10, 3, u"z.avi"_qs, 1}, {20, 5, u"x.avi"_qs, 7}, {5, 100, u"q.avi"_qs, 1},
    };
    RecordingHousekeeper::order(entries);
    QStringList names;
    for (const Entry& e : entries) {
        names << e.name;
    }
    EXPECT_EQ(names,
              (QStringList{u"q.avi"_qs, u"z.avi"_qs, u"a.avi"_qs, u"b.avi"_qs, u"x.avi"_qs}));
}

TEST(HousekeeperOrderTest, LogLineSplitsEachTimeIntoSignedHalves) {
    RecordingHousekeeper::Entry entry;
    // The high half is 0x01DC8F00. The low half 0xFFFFFFFF prints as -1.
    entry.creationTime = static_cast<int64_t>(0x01DC8F00FFFFFFFFULL);
    // The high half is 2. The low half 0x80000000 prints as INT32_MIN. The two halves of the last
    // write time are joined by one space, all other fields by three.
    entry.lastWriteTime = static_cast<int64_t>(0x0000000280000000ULL);
    entry.name = u"20260304_050607_Porte.Avi"_qs;
    EXPECT_EQ(RecordingHousekeeper::logLine(entry), QString::number(0x01DC8F00) + u"   -1   2 "_qs +
                                                        QString::number(INT32_MIN) +
                                                        u"   20260304_050607_Porte.Avi"_qs);
}

TEST(HousekeeperOrderTest, ListingStopsAtItsStopChecks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < 1500; ++i) {
        QFile f(dir.path() + QStringLiteral("/v%1.avi").arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    int checks = 0;
    bool stopped = false;
    // The stop function answers true on its second call, so the listing ends there with the
    // entries read so far and sets stopped.
    const auto entries = RecordingHousekeeper::listVideos(
        dir.path(), [&checks] { return ++checks == 2; }, &stopped);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(checks, 2);  // at 0 and at 1,000 entries
    EXPECT_EQ(entries.size(), 1000u);
    // An empty stop function never stops the listing, so all 1500 files come back.
    EXPECT_EQ(RecordingHousekeeper::listVideos(dir.path(), {}).size(), 1500u);
}

}  // namespace
