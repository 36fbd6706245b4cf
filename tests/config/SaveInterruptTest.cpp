// Saves cut short at each step (the process killed, the power lost) and saves onto
// a full disk: the folder always loads whole, as the previous configuration or the
// new one, with its backups in order.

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

// Saves a configuration whose two files both carry marker into folder.
SaveResult saveMarked(const QString& folder, int marker, QStringList* notices = nullptr,
                      const QuestionFn& ask = {}) {
    AppSettings settings;
    settings.sleepDelay1 = marker;
    Plan root;
    root.label = QStringLiteral("Plan %1").arg(marker);
    return saveConfiguration(folder + u'/', settings, Rect{0, 0, 1024, 768}, root, ask,
                             [notices](const QString& text) {
                                 if (notices != nullptr) {
                                     *notices << text;
                                 }
                             });
}

// The markers the folder loads with, Run.Cfg's and Trans.Cfg's; -1 when missing.
std::pair<int, int> loadedMarkers(const QString& folder, QStringList* notices = nullptr) {
    AppSettings settings;
    settings.sleepDelay1 = -1;
    Rect design{};
    Plan root;
    loadConfiguration(folder + u'/', settings, design, root, [notices](const QString& text) {
        if (notices != nullptr) {
            *notices << text;
        }
    });
    const QString label = root.label;
    return {settings.sleepDelay1, label.startsWith(u"Plan ") ? label.mid(5).toInt() : -1};
}

// Every entry of the folder, hidden ones included, sorted.
QStringList entries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

class SaveInterrupt : public ::testing::Test {
public:  // the steps of the table build their state through the fixture
    QString path(const QString& name) const { return dir_.filePath(name); }
    void copyNew(const char* file, const char* to) {
        ASSERT_TRUE(QFile::copy(next_.filePath(QLatin1String(file)), path(QLatin1String(to))));
    }
    void link(const char* from, const char* to) {
        ASSERT_EQ(::link(QFile::encodeName(path(QLatin1String(from))).constData(),
                         QFile::encodeName(path(QLatin1String(to))).constData()),
                  0);
    }
    void move(const char* from, const char* to) {
        ASSERT_TRUE(QFile::rename(path(QLatin1String(from)), path(QLatin1String(to))));
    }

    test::ScopedKeyHome keys_;
    QTemporaryDir dir_;
    QTemporaryDir next_;  // the files of the new configuration, marker 3
};

// A save of marker 3 over marker 2 (marker 1 in the backups), stopped at each of
// its steps; the state on disk is built the way the save leaves it there. The
// load finishes or drops it: both files then carry one marker, the backups hold
// each earlier configuration once, newest first, and nothing of the save is left.
TEST_F(SaveInterrupt, EachStepLoadsTheOldOrTheNewConfiguration) {
    struct Step {
        const char* name;
        std::function<void(SaveInterrupt&)> make;
        int expected;  // the marker both files load with
    };
    const Step steps[] = {
        {"new files half written",
         [](SaveInterrupt& t) {
             t.copyNew("Trans.Cfg", "Trans.Cfg.tmp");
             ASSERT_TRUE(writeBytes(t.path("Run.Cfg.tmp"), "{\"TempVeille1\" : 3"));
         },
         2},
        {"Trans.Cfg.pending alone: not decided",
         [](SaveInterrupt& t) {
             t.copyNew("Trans.Cfg", "Trans.Cfg.pending");
             t.copyNew("Run.Cfg", "Run.Cfg.tmp");
         },
         2},
        {"both pending, nothing rotated",
         [](SaveInterrupt& t) {
             t.copyNew("Trans.Cfg", "Trans.Cfg.pending");
             t.copyNew("Run.Cfg", "Run.Cfg.pending");
         },
         3},
        {"rotation of Trans.Cfg cut halfway",
         [](SaveInterrupt& t) {
             t.move("Trans.ba1", "Trans.ba2");
             t.copyNew("Trans.Cfg", "Trans.Cfg.pending");
             t.copyNew("Run.Cfg", "Run.Cfg.pending");
         },
         3},
        {"Trans.Cfg linked into backup 1, not yet replaced",
         [](SaveInterrupt& t) {
             t.move("Trans.ba1", "Trans.ba2");
             t.link("Trans.Cfg", "Trans.ba1");
             t.copyNew("Trans.Cfg", "Trans.Cfg.pending");
             t.copyNew("Run.Cfg", "Run.Cfg.pending");
         },
         3},
        {"Trans.Cfg moved into backup 1 where links are refused",
         [](SaveInterrupt& t) {
             t.move("Trans.ba1", "Trans.ba2");
             t.move("Trans.Cfg", "Trans.ba1");
             t.copyNew("Trans.Cfg", "Trans.Cfg.pending");
             t.copyNew("Run.Cfg", "Run.Cfg.pending");
         },
         3},
        {"Trans.Cfg in place, Run.Cfg linked into backup 1",
         [](SaveInterrupt& t) {
             t.move("Trans.ba1", "Trans.ba2");
             t.move("Trans.Cfg", "Trans.ba1");
             t.copyNew("Trans.Cfg", "Trans.Cfg");
             t.move("Run.ba1", "Run.ba2");
             t.link("Run.Cfg", "Run.ba1");
             t.copyNew("Run.Cfg", "Run.Cfg.pending");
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
        QStringList notices;
        EXPECT_EQ(loadedMarkers(dir_.path(), &notices),
                  std::make_pair(step.expected, step.expected));
        EXPECT_TRUE(notices.isEmpty()) << notices.join(u'\n').toStdString();
        for (const QString& name : entries(dir_.path())) {
            EXPECT_FALSE(name.endsWith(u".tmp") || name.endsWith(u".pending") ||
                         name.endsWith(u".new"))
                << name.toStdString();
        }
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
        EXPECT_EQ(loadedMarkers(dir_.path()), std::make_pair(4, 4));
        EXPECT_EQ(readBytes(path("Run.ba1")), versions["Run"][step.expected - 1]);
    }
}

// A decided save whose rotation is refused when it is finished: at a load nobody
// can be asked, at a save the user answers No. Either way the current file and its
// backups stay as they are, the new version is set aside as .new, the user is told,
// and nothing stays pending.
TEST_F(SaveInterrupt, RefusedRotationWhileFinishingSetsTheNewVersionAside) {
    ASSERT_EQ(saveMarked(next_.path(), 3), SaveResult::Saved);
    for (const bool atLoad : {true, false}) {
        SCOPED_TRACE(atLoad ? "at a load" : "at a save");
        ASSERT_TRUE(QDir(dir_.path()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(dir_.path()));
        for (int marker : {1, 2}) {
            ASSERT_EQ(saveMarked(dir_.path(), marker), SaveResult::Saved);
        }
        ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Run.ba9/x")));
        const QByteArray run = readBytes(path("Run.Cfg"));
        const QByteArray runBackup = readBytes(path("Run.ba1"));
        copyNew("Trans.Cfg", "Trans.Cfg.pending");
        copyNew("Run.Cfg", "Run.Cfg.pending");

        QStringList notices;
        QStringList questions;
        if (atLoad) {
            loadedMarkers(dir_.path(), &notices);
        } else {
            EXPECT_EQ(saveMarked(dir_.path(), 4, &notices,
                                 [&questions](const QString& q) {
                                     questions << q;
                                     return false;
                                 }),
                      SaveResult::Failed);
            EXPECT_TRUE(questions.first().startsWith(
                QStringLiteral("Impossible de supprimer le fichier ") + path("Run.ba9")));
        }
        ASSERT_FALSE(notices.isEmpty());
        EXPECT_TRUE(notices.first().contains(path("Run.Cfg.new"))) << notices[0].toStdString();
        EXPECT_EQ(readBytes(path("Run.Cfg")), run);
        EXPECT_EQ(readBytes(path("Run.ba1")), runBackup);
        EXPECT_FALSE(QFileInfo::exists(path("Run.Cfg.pending")));
        EXPECT_FALSE(QFileInfo::exists(path("Trans.Cfg.pending")));
        const int aside = atLoad ? 3 : 4;  // a save sets its own version aside last
        const QByteArray asideBytes = readBytes(path("Run.Cfg.new"));
        EXPECT_EQ(test::loadText(&asideBytes, nullptr)->settings.sleepDelay1, aside);
    }
}

// Loading a folder no save has touched creates nothing in it: the configuration
// may lie in a folder that is only read.
TEST_F(SaveInterrupt, LoadingAFolderNeverSavedCreatesNothing) {
    ASSERT_EQ(saveMarked(next_.path(), 3), SaveResult::Saved);
    copyNew("Trans.Cfg", "Trans.Cfg");
    copyNew("Run.Cfg", "Run.Cfg");
    const QStringList before = entries(dir_.path());
    EXPECT_EQ(loadedMarkers(dir_.path()), std::make_pair(3, 3));
    EXPECT_EQ(entries(dir_.path()), before);
}

// A small filesystem of its own, filled up: the save fails, the user is told, and
// the files and backups are as they were, byte for byte. Mounting needs root.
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

    // Full, or with room for Trans.Cfg's new version and not for Run.Cfg's.
    struct Case {
        const char* name;
        qint64 room;
        const char* named;  // the file the message names
    };
    const Case cases[] = {{"no room at all", 0, "Trans.Cfg"},
                          {"room for one file", 4096, "Run.Cfg"}};
    const QString folder = mountPoint.path();
    ASSERT_EQ(saveMarked(folder, 1), SaveResult::Saved);
    ASSERT_EQ(saveMarked(folder, 2), SaveResult::Saved);
    ASSERT_LT(readBytes(folder + QStringLiteral("/Trans.Cfg")).size(), 4096);
    const QStringList names{"Run.Cfg", "Trans.Cfg", "Run.ba1", "Trans.ba1"};
    QList<QByteArray> before;
    for (const QString& name : names) {
        before << readBytes(folder + u'/' + name);
        ASSERT_FALSE(before.last().isEmpty()) << name.toStdString();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile filler(folder + QStringLiteral("/filler"));
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const QByteArray block(4096, 'x');
            while (filler.write(block) == block.size() && filler.flush()) {
            }
            filler.close();
            ASSERT_TRUE(filler.resize(QFileInfo(filler).size() - c.room));
        }
        QStringList notices;
        EXPECT_EQ(saveMarked(folder, 3, &notices), SaveResult::Failed);
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].contains(QStringLiteral("n'a pas été sauvegardée")))
            << notices[0].toStdString();
        EXPECT_TRUE(notices[0].contains(folder + u'/' + QLatin1String(c.named)))
            << notices[0].toStdString();
        EXPECT_TRUE(notices[0].contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << notices[0].toStdString();
        for (int i = 0; i < names.size(); ++i) {
            EXPECT_EQ(readBytes(folder + u'/' + names[i]), before[i]) << names[i].toStdString();
        }
        EXPECT_EQ(entries(folder), (QStringList{".vespin.lock", "Run.Cfg", "Run.ba1", "Trans.Cfg",
                                                "Trans.ba1", "filler"}));
        EXPECT_EQ(loadedMarkers(folder), std::make_pair(2, 2));
    }
}

}  // namespace
}  // namespace vespin
