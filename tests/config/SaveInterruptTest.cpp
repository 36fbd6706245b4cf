// Saves cut short at each step (the process killed, the disk full): the folder
// always loads whole, as the previous configuration or the new one.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ConfigTestSupport.h"
#include "config/BackupRotation.h"

namespace vespin {
namespace {

using test::readBytes;
using test::writeBytes;

class SaveInterrupt : public ::testing::Test {
public:  // the steps of the table build their state through the fixture
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Saves a configuration whose two files both carry marker into folder.
    static SaveResult saveMarked(const QString& folder, int marker,
                                 QStringList* notices = nullptr) {
        AppSettings settings;
        settings.sleepDelay1 = marker;
        Plan root;
        root.label = QStringLiteral("Plan %1").arg(marker);
        return saveConfiguration(folder + u'/', settings, Rect{0, 0, 1024, 768}, root, {},
                                 [notices](const QString& text) {
                                     if (notices != nullptr) {
                                         *notices << text;
                                     }
                                 });
    }
    // The markers the folder loads with, Run.Cfg's and Trans.Cfg's; -1 when missing.
    std::pair<int, int> loadedMarkers() const {
        AppSettings settings;
        settings.sleepDelay1 = -1;
        Rect design{};
        Plan root;
        loadConfiguration(dir_.path() + u'/', settings, design, root);
        const QString label = root.label;
        return {settings.sleepDelay1, label.startsWith(u"Plan ") ? label.mid(5).toInt() : -1};
    }

    test::ScopedKeyHome keys_;
    QTemporaryDir dir_;
    QTemporaryDir next_;  // the files of the new configuration, marker 3
};

// A save of marker 3 over marker 2 (marker 1 in the backups), stopped at each of
// its steps; the state on disk is built the way the save leaves it there.
TEST_F(SaveInterrupt, EachStepLoadsTheOldOrTheNewConfiguration) {
    struct Step {
        const char* name;
        std::function<void(SaveInterrupt&)> make;
        int expected;  // the marker both files load with
    };
    const auto copyNew = [](SaveInterrupt& t, const char* file, const QString& to) {
        ASSERT_TRUE(QFile::copy(t.next_.filePath(QLatin1String(file)), t.path(to)));
    };
    const auto link = [](SaveInterrupt& t, const char* from, const char* to) {
        ASSERT_EQ(::link(QFile::encodeName(t.path(QLatin1String(from))).constData(),
                         QFile::encodeName(t.path(QLatin1String(to))).constData()),
                  0);
    };
    const Step steps[] = {
        {"temporary files half written",
         [&](SaveInterrupt& t) {
             copyNew(t, "Trans.Cfg", "Trans.Cfg.tmp");
             ASSERT_TRUE(writeBytes(t.path("Run.Cfg.tmp"), "{\"Delai"));
         },
         2},
        {"Trans.Cfg.new alone: not decided",
         [&](SaveInterrupt& t) {
             copyNew(t, "Trans.Cfg", "Trans.Cfg.new");
             copyNew(t, "Run.Cfg", "Run.Cfg.tmp");
         },
         2},
        {"both new files decided, nothing rotated",
         [&](SaveInterrupt& t) {
             copyNew(t, "Trans.Cfg", "Trans.Cfg.new");
             copyNew(t, "Run.Cfg", "Run.Cfg.new");
         },
         3},
        {"Trans.Cfg rotated and kept, not yet replaced",
         [&](SaveInterrupt& t) {
             QFile::rename(t.path("Trans.ba1"), t.path("Trans.ba2"));
             link(t, "Trans.Cfg", "Trans.ba1");
             copyNew(t, "Trans.Cfg", "Trans.Cfg.new");
             copyNew(t, "Run.Cfg", "Run.Cfg.new");
         },
         3},
        {"Trans.Cfg in place, Run.Cfg rotated and kept",
         [&](SaveInterrupt& t) {
             QFile::rename(t.path("Trans.ba1"), t.path("Trans.ba2"));
             QFile::rename(t.path("Trans.Cfg"), t.path("Trans.ba1"));
             copyNew(t, "Trans.Cfg", "Trans.Cfg");
             QFile::rename(t.path("Run.ba1"), t.path("Run.ba2"));
             link(t, "Run.Cfg", "Run.ba1");
             copyNew(t, "Run.Cfg", "Run.Cfg.new");
         },
         3},
    };
    ASSERT_EQ(saveMarked(next_.path(), 3), SaveResult::Saved);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(QDir(dir_.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(dir_.path()));
        // Each file as saved with markers 1, 2 and 3.
        QMap<QString, QList<QByteArray>> versions;
        for (int marker : {1, 2}) {
            ASSERT_EQ(saveMarked(dir_.path(), marker), SaveResult::Saved);
            for (const char* stem : {"Run", "Trans"}) {
                versions[QLatin1String(stem)]
                    << readBytes(path(QStringLiteral("%1.Cfg").arg(stem)));
            }
        }
        for (const char* stem : {"Run", "Trans"}) {
            versions[QLatin1String(stem)]
                << readBytes(next_.filePath(QStringLiteral("%1.Cfg").arg(stem)));
        }
        step.make(*this);
        EXPECT_EQ(loadedMarkers(), std::make_pair(step.expected, step.expected));
        EXPECT_FALSE(QFileInfo::exists(path("Run.Cfg.new")));
        EXPECT_FALSE(QFileInfo::exists(path("Trans.Cfg.new")));
        // The rotation holds each configuration once, newest first, each file whole.
        for (const char* stem : {"Run", "Trans"}) {
            QList<QByteArray> chain{readBytes(path(QStringLiteral("%1.Cfg").arg(stem)))};
            for (int k = 1; k <= kBackupCount; ++k) {
                const QString name = QStringLiteral("%1.ba%2").arg(stem).arg(k);
                if (QFileInfo::exists(path(name))) {
                    chain << readBytes(path(name));
                }
            }
            QList<QByteArray> expected = versions[QLatin1String(stem)].mid(0, step.expected);
            std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(chain, expected) << stem;
        }
        // The next save carries on from there.
        ASSERT_EQ(saveMarked(dir_.path(), 4), SaveResult::Saved);
        EXPECT_EQ(loadedMarkers(), std::make_pair(4, 4));
    }
}

// A small filesystem of its own, filled up: the save fails, the user is told, and
// the files and backups are as they were. Mounting needs root.
TEST_F(SaveInterrupt, FullDiskFailsTellsAndKeepsEverything) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root; run the tests as root for this one";
    }
    QTemporaryDir mountPoint;
    const QByteArray where = QFile::encodeName(mountPoint.path());
    if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=256k,mode=0700") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    struct Unmount {
        QByteArray where;
        ~Unmount() { ::umount2(where.constData(), MNT_DETACH); }
    } unmount{where};

    const QString folder = mountPoint.path();
    ASSERT_EQ(saveMarked(folder, 1), SaveResult::Saved);
    ASSERT_EQ(saveMarked(folder, 2), SaveResult::Saved);
    const QStringList names{"Run.Cfg", "Trans.Cfg", "Run.ba1", "Trans.ba1"};
    QList<QByteArray> before;
    for (const QString& name : names) {
        before << readBytes(folder + u'/' + name);
        ASSERT_FALSE(before.last().isEmpty()) << name.toStdString();
    }
    // Fill what is left.
    {
        QFile filler(folder + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    QStringList notices;
    EXPECT_EQ(saveMarked(folder, 3, &notices), SaveResult::Failed);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("n'a pas été sauvegardée")))
        << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(QStringLiteral("conservés"))) << notices[0].toStdString();
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(readBytes(folder + u'/' + names[i]), before[i]) << names[i].toStdString();
    }
    for (const char* name :
         {"Run.ba2", "Trans.ba2", "Run.Cfg.tmp", "Trans.Cfg.tmp", "Run.Cfg.new", "Trans.Cfg.new"}) {
        EXPECT_FALSE(QFileInfo::exists(folder + u'/' + QLatin1String(name))) << name;
    }
}

}  // namespace
}  // namespace vespin
