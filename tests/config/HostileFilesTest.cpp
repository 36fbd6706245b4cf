// Files a hostile or unlucky user may leave where the configuration is read: none
// may block the reader, make it grow without bound, or pass for a missing file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "ConfigTestSupport.h"
#include "config/JsonTokenizer.h"
#include "config/SecretBox.h"
#include "config/Shortcuts.h"

namespace vespin {
namespace {

using test::writeBytes;

// Opening a named pipe for reading blocks until a writer appears, so a reader that simply opened
// this path would hang.
bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A file of the given size that takes no room on the disk.
bool makeSparse(const QString& path, qint64 size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// Each case blocks one of the two configuration files. Loading must report Unreadable, raise
// exactly one notice that names the path and the reason, still load the other file, and leave the
// blocked entry in place.
TEST(HostileFiles, ConfigurationThatCannotBeReadIsSaidAndLeftAlone) {
    struct Case {
        const char* name;
        const char* file;
        std::function<bool(const QString&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"FIFO", "Trans.Cfg", makeFifo, "pas un fichier ordinaire"},
        {"FIFO", "Run.Cfg", makeFifo, "pas un fichier ordinaire"},
        {"folder", "Trans.Cfg", [](const QString& p) { return QDir().mkpath(p); },
         "c'est un dossier"},
        {"endless device", "Run.Cfg",
         [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); },
         "pas un fichier ordinaire"},
        {"over 32 MB", "Trans.Cfg",
         [](const QString& p) { return makeSparse(p, JsonTokenizer::kMaxFileBytes + 1); }, "32 Mo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.file);
        // Each case gets its own folder, so a pipe, folder or link from one case never affects the
        // next.
        QTemporaryDir dir;
        const QString path = dir.filePath(QLatin1String(c.file));
        ASSERT_TRUE(c.make(path));
        // The other file is fine and still loads.
        const bool transBlocked = QLatin1String(c.file) == u"Trans.Cfg";
        writeBytes(dir.filePath(transBlocked ? "Run.Cfg" : "Trans.Cfg"),
                   transBlocked ? "{\"TempVeille1\" : 7}" : "{\"Libelle\" : \"Maison\"}");
        auto loaded = std::make_unique<test::Loaded>();
        EXPECT_EQ(loadConfiguration(dir.path() + u'/', loaded->settings, loaded->designRect,
                                    *loaded->root, loaded->notify()),
                  LoadResult::Unreadable);
        ASSERT_EQ(loaded->notices.size(), 1);
        EXPECT_TRUE(loaded->notices[0].contains(path)) << loaded->notices[0].toStdString();
        EXPECT_TRUE(loaded->notices[0].contains(QString::fromUtf8(c.reason)))
            << loaded->notices[0].toStdString();
        // When Trans.Cfg is blocked, the settings from Run.Cfg still load and the root label stays
        // empty; when Run.Cfg is blocked, the settings stay at their defaults.
        if (transBlocked) {
            EXPECT_EQ(loaded->settings.sleepDelay1, 7);
            EXPECT_TRUE(loaded->root->label.isEmpty());
        } else {
            EXPECT_EQ(loaded->settings, AppSettings{});
            EXPECT_EQ(loaded->root->label, QStringLiteral("Maison"));
        }
        // Still what it was.
        QFileInfo info(path);
        // exists() follows a symbolic link, so isSymLink also accepts the link itself.
        EXPECT_TRUE(info.exists() || info.isSymLink());
        // No Trans.ba1 may appear next to a file that could not be read.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("Trans.ba1")));
    }
    // Missing files are the first start: nothing is said.
    QTemporaryDir empty;
    // A folder with no configuration at all must load without any notice.
    const auto fresh = test::loadDir(empty.path() + u'/');
    EXPECT_TRUE(fresh->notices.isEmpty());
}

TEST(HostileFiles, OverlongValuesAreCutAndTheRestStillReads) {
    // Values and a key three times the length limit. The value of Numero, after them, must still
    // be read.
    const QByteArray huge(JsonTokenizer::kMaxValueChars * 3, 'x');
    const QByteArray trans = "{\"Libelle\" : \"" + huge + "\", \"Image\" : " + huge + ", \"" +
                             huge + "\" : 1, \"Numero\" : 5}";
    const auto loaded = test::loadText(nullptr, &trans);
    // The quoted label and the unquoted image value are each cut to exactly kMaxValueChars.
    EXPECT_EQ(loaded->root->label, QString(qsizetype(JsonTokenizer::kMaxValueChars), u'x'));
    EXPECT_EQ(loaded->root->imagePath.size(), qsizetype(JsonTokenizer::kMaxValueChars));
    EXPECT_EQ(loaded->root->number, 5);
}

// The shortcut file is refused when it is a pipe or larger than kMaxShortcutFileBytes, and read
// when it is exactly that size.
TEST(HostileFiles, ShortcutFileIsBoundedAndNeverBlocks) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(kShortcutFile));
    struct Case {
        const char* name;
        std::function<bool()> make;
        const char* reason;  // empty: read
    };
    const QByteArray line = "12 | Salon\r\n";
    const Case cases[] = {
        {"FIFO", [&] { return makeFifo(path); }, "pas un fichier ordinaire"},
        {"over 1 MB",
         [&] {
             // The 12-byte line is repeated one more time than fits in the limit, so the file goes
             // past the limit by between 1 and 12 bytes.
             QByteArray bytes = line.repeated(int(kMaxShortcutFileBytes / line.size()) + 1);
             return writeBytes(path, bytes);
         },
         "1 Mo"},
        {"at the cap",
         [&] {
             QByteArray bytes = line.repeated(int(kMaxShortcutFileBytes / line.size()));
             // Spaces fill the rest, so the file is exactly the limit, and the first entry must
             // still read as 12 and "Salon".
             bytes += QByteArray(kMaxShortcutFileBytes - bytes.size(), ' ');
             return writeBytes(path, bytes);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pipe from the first case must go, since mkfifo fails on an existing path and later
        // cases write over this name.
        QFile::remove(path);
        ASSERT_TRUE(c.make());
        QString error;
        const std::vector<ShortcutEntry> entries = loadShortcuts(dir.path(), &error);
        // An empty reason means the case expects a successful read with no error.
        if (*c.reason == '\0') {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries.front(), (ShortcutEntry{12, QStringLiteral("Salon")}));
        } else {
            EXPECT_TRUE(entries.empty());
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
        }
    }
}

TEST(HostileFiles, KeyInPlaceOfAFifoIsRefusedWithReadableText) {
    test::ScopedKeyHome home;
    ASSERT_TRUE(QDir().mkpath(home.keyFolder()));
    // Both protect and open must fail rather than block on the pipe, and the error must mention
    // the key.
    ASSERT_TRUE(makeFifo(home.keyFolder() + QStringLiteral("/secret.key")));
    SecretBox box;
    EXPECT_FALSE(box.protect(QStringLiteral("s3cret")).has_value());
    EXPECT_FALSE(
        box.open(QStringLiteral(
                     "vespin-secret:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"))
            .has_value());
    EXPECT_TRUE(box.errorText().contains(QStringLiteral("clé"))) << box.errorText().toStdString();

    // The system's refusal (the key folder is a file) comes with French text intact.
    test::ScopedKeyHome blocked;
    // The key folder path is taken by an ordinary file, so reading the key fails, and the error
    // must begin with the French prefix, unmangled.
    ASSERT_TRUE(writeBytes(blocked.keyFolder(), "not a folder"));
    SecretBox refused;
    EXPECT_FALSE(refused.protect(QStringLiteral("s3cret")).has_value());
    EXPECT_TRUE(refused.errorText().startsWith(QStringLiteral("lecture de la clé ")))
        << refused.errorText().toStdString();
}

}  // namespace
}  // namespace vespin
