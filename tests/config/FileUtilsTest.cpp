/*
 * Tests the plain-text file reader and writer and the path and field helpers: reading lines,
 * writing with optional line-break normalising, wildcard lookup and deletion, renaming, relative
 * paths, and splitting separated fields. Each test either uses a fresh temporary folder through
 * the TempFolder fixture or calls pure string functions. The fixture writes and reads raw bytes
 * with QFile, so expected bytes are checked without going through the TextFile class under test.
 * Most tests loop over a table of cases, and SCOPED_TRACE names the failing case.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>

#include "config/FileUtils.h"
#include "config/TextFile.h"

namespace vespin {
namespace {

// A scratch folder with helpers to write and read raw bytes.
class TempFolder : public testing::Test {
protected:
    // If the temporary folder could not be made, every path would point nowhere, so the test stops
    // here instead.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // QFile's WriteOnly truncates an existing file, so a file rewritten by each case never keeps
    // bytes from an earlier case. A failed ASSERT only leaves this helper; the calling test
    // carries on.
    void writeBytes(const QString& name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // The sentinel differs from any expected content, the empty file included, so a missing file
    // always fails the comparison.
    QByteArray readBytes(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Folders count as entries, and the list is sorted so that results do not depend on directory
    // order.
    QStringList names() const {
        QStringList list = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        list.sort();
        return list;
    }

    QTemporaryDir dir_;
};

using TextFileTest = TempFolder;

// Bytes are read as Latin-1: 0xE9 comes back as é and a NUL stays in the line. A final line feed
// is followed by one more, empty line, so "A\r\n" gives "A" and "", and an empty file gives a
// single empty line.
TEST_F(TextFileTest, ReadLineSplitsAtLineFeedsAndSkipsCarriageReturns) {
    const struct {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {QByteArray("A\r\n"), {u"A"_qs, QString()}},
        {QByteArray("one\ntwo"), {u"one"_qs, u"two"_qs}},
        {QByteArray("a\rb\r\r\nc\n\n"), {u"ab"_qs, u"c"_qs, QString(), QString()}},
        {QByteArray(), {QString()}},
        {QByteArray("caf\xe9 \xff"), {u"café ÿ"_qs}},
        {QByteArray("nul\0byte", 8), {u"nul\0byte"_qs}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        writeBytes(u"in.txt"_qs, c.bytes);
        TextFile file(path(u"in.txt"_qs), TextFile::Mode::Read);
        ASSERT_EQ(file.openMode(), TextFile::Mode::Read);
        QStringList lines;
        // readLine is false once no line is left, and line() holds the text of the last successful
        // read.
        while (file.readLine()) {
            lines.append(file.line());
        }
        EXPECT_EQ(lines, c.lines);
        // Past the end, reading keeps failing, and a file opened for reading refuses to write.
        EXPECT_TRUE(file.atEnd());
        EXPECT_FALSE(file.readLine());
        EXPECT_FALSE(file.writeLine(u"x"_qs, false));
    }
}

TEST_F(TextFileTest, MissingFileDoesNotOpen) {
    TextFile reader(path(u"absent.txt"_qs), TextFile::Mode::Read);
    EXPECT_EQ(reader.openMode(), TextFile::Mode::Closed);
    EXPECT_FALSE(reader.readLine());

    // Write mode only opens an existing file; it neither creates one nor leaves one behind.
    TextFile writer(path(u"absent.txt"_qs), TextFile::Mode::Write);
    EXPECT_EQ(writer.openMode(), TextFile::Mode::Closed);
    EXPECT_FALSE(writer.writeText(u"x"_qs, false));
    EXPECT_FALSE(QFile::exists(path(u"absent.txt"_qs)));

    TextFile closed(path(u"absent.txt"_qs), TextFile::Mode::Closed);
    EXPECT_FALSE(closed.isOpen());
}

// With normalise on, a CR LF pair is kept and a lone CR or lone LF is dropped. For example,
// "a\r\nb\rc\nd" becomes "a\r\nbcd". Output is Latin-1, so "été" is the bytes E9 74 E9.
TEST_F(TextFileTest, WriteTextNormalisesLoneLineBreaksOnlyWhenAsked) {
    const struct {
        QString text;
        bool normalise;
        QByteArray expected;
    } cases[] = {
        {u"a\r\nb\rc\nd"_qs, true, QByteArray("a\r\nbcd")},
        {u"a\r\nb\rc\nd"_qs, false, QByteArray("a\r\nb\rc\nd")},
        {u"\n\r\r\n\r"_qs, true, QByteArray("\r\n")},
        // Without any carriage return the text is left as it is.
        {u"a\nb"_qs, true, QByteArray("a\nb")},
        {u"été"_qs, true, QByteArray("\xe9t\xe9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        {
            TextFile file(path(u"out.txt"_qs), TextFile::Mode::Create);
            ASSERT_EQ(file.openMode(), TextFile::Mode::Create);
            EXPECT_TRUE(file.writeText(c.text, c.normalise));
            // A file opened with Create refuses to read.
            EXPECT_FALSE(file.readLine());
        }
        EXPECT_EQ(readBytes(u"out.txt"_qs), c.expected);
    }
}

// Write overwrites from offset 0 without truncating. "ab" plus CR LF replaces the first four bytes
// of "0123456789", and "456789" stays.
TEST_F(TextFileTest, CreateTruncatesAndWriteOverwritesFromTheStart) {
    writeBytes(u"f.txt"_qs, QByteArray("0123456789"));
    {
        TextFile file(path(u"f.txt"_qs), TextFile::Mode::Write);
        ASSERT_EQ(file.openMode(), TextFile::Mode::Write);
        EXPECT_TRUE(file.writeLine(u"ab"_qs, false));
    }
    EXPECT_EQ(readBytes(u"f.txt"_qs), QByteArray("ab\r\n456789"));
    {
        TextFile file(path(u"f.txt"_qs), TextFile::Mode::Create);
        // The text "x\ny" followed by CR LF holds a carriage return, so normalising applies, the
        // lone LF is dropped and the line is written as "xy\r\n".
        EXPECT_TRUE(file.writeLine(u"x\ny"_qs, true));
        EXPECT_TRUE(file.writeLine(QString(), false));
    }
    // The line end added by writeLine counts as a carriage return for normalise.
    EXPECT_EQ(readBytes(u"f.txt"_qs), QByteArray("xy\r\n\r\n"));
}

using FileUtilsTest = TempFolder;

TEST_F(FileUtilsTest, FileExistsMatchesWildcardsFilesAndFolders) {
    writeBytes(u"Run.Cfg"_qs, "x");
    writeBytes(u"Run.ba1"_qs, "x");
    writeBytes(u"cam[1].avi"_qs, "x");
    ASSERT_TRUE(QDir(dir_.path()).mkdir(u"Videos"_qs));
    const struct {
        QString name;
        bool exists;
    } cases[] = {
        {u"Run.Cfg"_qs, true},       {u"Run.*"_qs, true},  {u"Run.ba?"_qs, true},
        {u"Run.ba??"_qs, false},     {u"*.Cfg"_qs, true},  {u"Trans.*"_qs, false},
        {u"Videos"_qs, true},        {u"Vid*"_qs, true},   {u"cam[1].avi"_qs, true},
        {u"cam[1]*"_qs, true},       {u"cam1*"_qs, false}, {u"absent"_qs, false},
        {u"absent/*.txt"_qs, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(fileExists(path(c.name)), c.exists);
    }
    // An empty path never exists.
    EXPECT_FALSE(fileExists(QString()));
}

// The pattern must cover the whole name: "keep.avi.txt" survives "*.avi", and so does the folder
// "dir.avi", because only files are removed.
TEST_F(FileUtilsTest, DeleteMatchingRemovesMatchingFilesOnly) {
    for (const char* name : {"a.avi", "b.avi", "c.jpg", "keep.avi.txt"}) {
        writeBytes(QString::fromLatin1(name), "x");
    }
    ASSERT_TRUE(QDir(dir_.path()).mkdir(u"dir.avi"_qs));
    deleteMatching(path(u"*.avi"_qs));
    EXPECT_EQ(names(), (QStringList{u"c.jpg"_qs, u"dir.avi"_qs, u"keep.avi.txt"_qs}));

    deleteMatching(path(u"c.jpg"_qs));
    // Deleting a name that matches nothing, or from a folder that does not exist, changes nothing.
    deleteMatching(path(u"absent.jpg"_qs));
    deleteMatching(path(u"absent/*"_qs));
    EXPECT_EQ(names(), (QStringList{u"dir.avi"_qs, u"keep.avi.txt"_qs}));
}

// renameFile never replaces an existing target; "other.txt" keeps its bytes. A missing source
// fails. A successful rename moves the content under the new name.
TEST_F(FileUtilsTest, RenameFileFailsWithoutReplacingAnything) {
    writeBytes(u"old.txt"_qs, "old");
    writeBytes(u"other.txt"_qs, "other");
    EXPECT_FALSE(renameFile(path(u"old.txt"_qs), path(u"other.txt"_qs)));
    EXPECT_EQ(readBytes(u"other.txt"_qs), QByteArray("other"));
    EXPECT_FALSE(renameFile(path(u"absent.txt"_qs), path(u"new.txt"_qs)));
    EXPECT_TRUE(renameFile(path(u"old.txt"_qs), path(u"new.txt"_qs)));
    EXPECT_EQ(names(), (QStringList{u"new.txt"_qs, u"other.txt"_qs}));
    EXPECT_EQ(readBytes(u"new.txt"_qs), QByteArray("old"));
}

// A file inside the folder gets "./", and each level above gets "../". From "/srv/panel",
// "/fond.jpg" is two levels up. A trailing slash on the folder makes no difference. A relative
// file, or an empty folder, leaves the file path unchanged.
TEST(RelativePathTest, BeginsWithDotOrDotDot) {
    const struct {
        QString folder;
        QString file;
        QString expected;
    } cases[] = {
        {u"/srv/panel"_qs, u"/srv/panel/images/fond.jpg"_qs, u"./images/fond.jpg"_qs},
        {u"/srv/panel/"_qs, u"/srv/panel/fond.jpg"_qs, u"./fond.jpg"_qs},
        {u"/srv/panel"_qs, u"/srv/images/fond.jpg"_qs, u"../images/fond.jpg"_qs},
        {u"/srv/panel"_qs, u"/fond.jpg"_qs, u"../../fond.jpg"_qs},
        {u"/srv/panel"_qs, u"images/fond.jpg"_qs, u"images/fond.jpg"_qs},
        {QString(), u"/srv/fond.jpg"_qs, u"/srv/fond.jpg"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(relativePath(c.folder, c.file), c.expected);
    }
}

// Fields are numbered from 1, and field 0 or a field past the end is empty. Double quotes shield
// separators and are removed. With an empty separator, fields split at tabs and quotes are
// ordinary characters. Fields are trimmed, and an unclosed quote runs to the end of the text. The
// separator ";-" still splits "a;b" at the semicolon.
TEST(FieldOfTest, ExtractsTrimmedFields) {
    const struct {
        QString text;
        int n;
        QString separator;
        QString expected;
    } cases[] = {
        {u"0,0,1024,768"_qs, 4, u","_qs, u"768"_qs},
        {u"0,0,1024,768"_qs, 5, u","_qs, QString()},
        {u"0,0,1024,768"_qs, 0, u","_qs, QString()},
        {u"a;\"b;c\";d"_qs, 2, u";"_qs, u"b;c"_qs},
        {u"a;\"b;c\";d"_qs, 3, u";"_qs, u"d"_qs},
        {u"a\t\"b\tc\""_qs, 2, QString(), u"\"b"_qs},
        {u"a\t\"b\tc\""_qs, 3, QString(), u"c\""_qs},
        {u"  x  ; y"_qs, 1, u";"_qs, u"x"_qs},
        {u"a;;c"_qs, 2, u";"_qs, QString()},
        {u"a;"_qs, 2, u";"_qs, QString()},
        {u"a;b"_qs, 2, u";-"_qs, u"b"_qs},
        {QString(), 1, u";"_qs, QString()},
        {u"\"unclosed;x"_qs, 1, u";"_qs, u"unclosed;x"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " #" + std::to_string(c.n));
        EXPECT_EQ(fieldOf(c.text, c.n, c.separator), c.expected);
    }
}

// splitFields hands every field in one pass, exactly as fieldOf gives it one by
// one, a missing field as empty; a field that held double quotes comes without them.
TEST(FieldOfTest, SplitFieldsGivesWhatFieldOfGives) {
    const struct {
        QString text;
        QChar separator;
        QStringList expected;
    } cases[] = {
        {u"0, 0 ,1024,768"_qs, u',', {"0", "0", "1024", "768", "", ""}},
        {u"Arial;     -16;  0"_qs, u';', {"Arial", "-16", "0", ""}},
        {u"a;\"b;c\";d"_qs, u';', {"a", "b;c", "d"}},
        {u"x \"y\" z;\"\";w"_qs, u';', {"x y z", "", "w"}},
        {u"\"unclosed;x"_qs, u';', {"unclosed;x", ""}},
        {u"a\t\"b\tc\""_qs, u'\t', {"a", "\"b", "c\"", ""}},
        {u";;"_qs, u';', {"", "", "", ""}},
        {QString(), u',', {"", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QStringList fields;
        // The callback must see fields in order, numbered from 1. The count asked for is the
        // table's size, so fields past the text's end arrive empty. For example, "0, 0 ,1024,768"
        // asked for six gives two trailing empty fields.
        splitFields(c.text, c.separator, int(c.expected.size()), [&](int n, QStringView field) {
            EXPECT_EQ(n, fields.size() + 1);
            fields << field.toString();
        });
        EXPECT_EQ(fields, c.expected);
        // fieldOf takes an empty separator where splitFields takes a tab, so a tab is passed to it
        // as an empty string.
        const QString separator = c.separator == u'\t' ? QString() : QString(c.separator);
        for (int n = 1; n <= int(c.expected.size()); ++n) {
            EXPECT_EQ(fieldOf(c.text, n, separator), c.expected[n - 1]) << "field " << n;
        }
    }
}

}  // namespace
}  // namespace vespin
