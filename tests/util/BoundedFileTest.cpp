/*
 * Tests readBoundedFile, which reads a path into a FileReadResult only when it leads to a regular
 * file of at most cap bytes. The result says Missing, NotRegular or TooLarge otherwise, with an
 * error text that names the path. The test also checks that a whole read keeps the buffer at about
 * the file's size, and that byteCountText states the cap in French units.
 */
#include "util/BoundedFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace vespin {
namespace {

class BoundedFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
    void write(const char* name, const QByteArray& bytes) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    QTemporaryDir dir_;
};

// Every kind of entry a user may leave at a path; none of them may block the
// caller or make it read without end.
TEST_F(BoundedFileTest, OnlyRegularFilesWithinTheCapAreRead) {
    // "exact" holds exactly the cap of 100 bytes and "over" one byte more, to pin the boundary on
    // both sides.
    write("small", "abc");
    write("exact", QByteArray(100, 'x'));
    write("over", QByteArray(101, 'x'));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    // A link to a character device that never ends; it must be refused as not regular rather than
    // read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("zero")));
    ASSERT_TRUE(QFile::link(path("small"), path("link")));
    // A link whose target does not exist counts as Missing, like an absent path.
    ASSERT_TRUE(QFile::link(path("absent"), path("dangling")));

    struct Case {
        QString path;
        qint64 cap;
        FileReadStatus status;
        QByteArray bytes;
    };
    const Case cases[] = {
        {path("small"), 100, FileReadStatus::Ok, "abc"},
        {path("link"), 100, FileReadStatus::Ok, "abc"},
        {path("exact"), 100, FileReadStatus::Ok, QByteArray(100, 'x')},
        {path("over"), 100, FileReadStatus::TooLarge, {}},
        {path("absent"), 100, FileReadStatus::Missing, {}},
        {path("dangling"), 100, FileReadStatus::Missing, {}},
        {path("folder"), 100, FileReadStatus::NotRegular, {}},
        {path("fifo"), 100, FileReadStatus::NotRegular, {}},
        {path("zero"), 100, FileReadStatus::NotRegular, {}},
        {QString(), 100, FileReadStatus::Missing, {}},
        // A /proc file says it holds 0 bytes: the size is never trusted.
        {QStringLiteral("/proc/self/status"), 16, FileReadStatus::TooLarge, {}},
    };
    // For any case that is not ok, bytes must stay empty, so nothing partial is handed back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const FileReadResult result = readBoundedFile(c.path, c.cap);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.bytes, c.bytes);
        EXPECT_EQ(result.ok(), result.errorText.isEmpty());
        // An empty path gives no name to find in the text, so only the non-empty paths are checked
        // for it.
        if (!c.path.isEmpty() && !result.ok()) {
            EXPECT_TRUE(result.errorText.contains(c.path)) << result.errorText.toStdString();
        }
    }
    // With a cap of kMiB the same /proc file reads in full, which shows the earlier TooLarge came
    // from the bytes actually read and not from the reported size.
    const FileReadResult proc = readBoundedFile(QStringLiteral("/proc/self/status"), kMiB);
    ASSERT_TRUE(proc.ok());
    EXPECT_TRUE(proc.bytes.contains("Pid:"));
}

// A file read whole fills the room reserved for the size it said, without
// growing the buffer past it, whatever the size is beside the read chunks.
TEST_F(BoundedFileTest, AFileOfTheSizeItSaidIsReadWithoutGrowing) {
    // From an empty file to 351000 bytes; 65536 is a multiple of 4096 and the other non-zero sizes
    // are not.
    for (const int size : {0, 1000, 64 * 1024, 100 * 1000, 351 * 1000}) {
        SCOPED_TRACE(size);
        QByteArray bytes(size, 'x');
        for (int i = 0; i < size; i += 4096) {
            // Every 4096th byte gets a letter, so a chunk that is lost, doubled or out of order
            // changes the bytes.
            bytes[i] = char('a' + i % 26);
        }
        write("sized", bytes);
        const FileReadResult result = readBoundedFile(path("sized"), kMiB);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.bytes, bytes);
        // Allows one spare byte past the size, so any reallocation that grows the buffer beyond
        // the reserved room fails this check.
        EXPECT_LE(result.bytes.capacity(), size + 1);
    }
}

TEST_F(BoundedFileTest, MessagesNameTheCap) {
    write("big", QByteArray(2 * 1024 + 1, 'x'));
    // 2049 bytes is one over a cap of 2048, and the message ends by stating that cap as "2 Ko".
    EXPECT_TRUE(readBoundedFile(path("big"), 2 * 1024).errorText.endsWith(u"2 Ko"));
    EXPECT_EQ(byteCountText(32 * kMiB), QStringLiteral("32 Mo"));
    EXPECT_EQ(byteCountText(64 * 1024), QStringLiteral("64 Ko"));
    // 1000 bytes is stated in bytes, not in Ko.
    EXPECT_EQ(byteCountText(1000), QStringLiteral("1000 octets"));
}

}  // namespace
}  // namespace vespin
