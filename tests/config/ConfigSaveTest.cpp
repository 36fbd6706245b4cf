#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <csignal>
#include <cstring>

#include "ConfigTestSupport.h"
#include "config/BackupRotation.h"
#include "config/ConfigSaver.h"
#include "config/JsonWriter.h"
#include "config/SecretBox.h"

namespace vespin {
namespace {

using test::readBytes;
using test::writeBytes;

// Lines joined with CR LF, no line end after the last one, as Latin-1 bytes.
QByteArray crlf(const QStringList& lines) {
    return lines.join(QStringLiteral("\r\n")).toLatin1();
}

struct Recorder {
    QStringList questions;
    QStringList notices;
    bool answer = false;
    std::function<void()> onQuestion;
    QuestionFn ask() {
        return [this](const QString& q) {
            questions << q;
            if (onQuestion) {
                onQuestion();
            }
            return answer;
        };
    }
    NotifyFn notify() {
        return [this](const QString& text) { notices << text; };
    }
};

// Every entry of the folder whose name matches, with its bytes (folders and sockets
// by kind), in one sorted text.
QString snapshot(const QString& folder, const QString& nameFilter = QStringLiteral("*")) {
    QStringList lines;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {nameFilter}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        QString line = info.fileName() + u' ';
        if (info.isDir()) {
            line += QStringLiteral("<folder>");
        } else if (!info.isFile()) {
            line += QStringLiteral("<other>");
        } else {
            line += QString::fromLatin1(readBytes(info.filePath()).toHex());
        }
        lines << line;
    }
    lines.sort();
    return lines.join(u'\n');
}

// Leaves a socket file at path, as a program that ended without cleaning up does.
bool makeSocketFile(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (fd < 0 || size_t(native.size()) >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// A message never names a file of the folder that is not there.
void expectNamedPathsExist(const QString& message, const QString& folder) {
    const QRegularExpression named(QRegularExpression::escape(folder) +
                                   QStringLiteral("/[^ ()\n]+"));
    for (const QRegularExpressionMatch& m : named.globalMatch(message)) {
        QString found = m.captured();
        while (found.endsWith(u'.') || found.endsWith(u',')) {
            found.chop(1);
        }
        EXPECT_TRUE(QFileInfo::exists(found)) << found.toStdString();
    }
}

// Files of this process may not grow past a number of bytes while it lives; a write
// beyond fails with EFBIG instead of raising SIGXFSZ.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

class ConfigSave : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString folder() const { return dir_.path() + u'/'; }

    SaveResult save(const AppSettings& settings, const Plan& root, Recorder& r,
                    const Rect& client = Rect{0, 0, 1024, 768}) {
        return saveConfiguration(folder(), settings, client, root, r.ask(), r.notify());
    }
    SaveResult saveDefaults(int marker, Recorder& r) {
        AppSettings settings;
        settings.sleepDelay1 = marker;
        Plan root;
        root.label = QStringLiteral("Plan de synthèse");
        return save(settings, root, r);
    }
    // The marker a saved Run.Cfg (or one of its backups) carries; -1 when missing.
    int markerOf(const QString& name) const {
        const QByteArray bytes = readBytes(path(name));
        if (bytes.isEmpty()) {
            return -1;
        }
        auto c = test::loadText(&bytes, nullptr);
        return c->settings.sleepDelay1;
    }

    test::ScopedKeyHome keys_;
    QTemporaryDir dir_;
};

TEST_F(ConfigSave, DefaultFilesByteForByte) {
    Recorder r;
    ASSERT_EQ(saveDefaults(40, r), SaveResult::Saved);
    EXPECT_EQ(
        readBytes(path("Run.Cfg")),
        crlf({"{", R"(  "ModeLanCamera" : N,)", R"(  "ModeLanEedomus" : N,)",
              R"(  "ModeLanIPX800" : N,)", R"(  "RepertoireEnregistrement" : "",)",
              R"(  "Resident" : N,)", R"(  "VeillePossible" : N,)", R"(  "TempVeille1" : 40,)",
              R"(  "TempVeille2" : 80,)", R"(  "TempVeille3" : 120,)",
              R"(  "SeuilMiniCamera" : 20,)", R"(  "MargeCamera" : 10)", "}"}));
    EXPECT_EQ(readBytes(path("Trans.Cfg")),
              crlf({"{",
                    QStringLiteral(R"(  "Libelle" : "Plan de synthèse",)"),
                    R"(  "Image" : "",)",
                    R"(  "Numero" : 0,)",
                    R"(  "Ecran" : "0,0,1024,768",)",
                    R"(  "AdresseLanEedomus" : ,)",
                    R"(  "AdresseWanEedomus" : ,)",
                    R"(  "AdresseWanEedomusPort" : 0,)",
                    R"(  "APIUser" : ,)",
                    R"(  "APISecret" : ,)",
                    R"(  "ImageVeille" : "",)",
                    R"(  "IPX800" : [)",
                    "    {",
                    R"(      "Numero" : 1,)",
                    R"(      "Lan" : ,)",
                    R"(      "Wan" : ,)",
                    R"(      "WanPort" : 0)",
                    "    },",
                    "    {",
                    R"(      "Numero" : 2,)",
                    R"(      "Lan" : ,)",
                    R"(      "Wan" : ,)",
                    R"(      "WanPort" : 0)",
                    "    }",
                    "  ]",
                    "}"}));
    // A first save makes no backup and leaves no temporary file.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"Run.Cfg", "Trans.Cfg"}));
    EXPECT_TRUE(r.questions.isEmpty());
    EXPECT_TRUE(r.notices.isEmpty());
}

TEST_F(ConfigSave, ObjectKeysFollowTheirConditions) {
    Plan root;
    auto* eedomus = root.addObject(std::make_unique<PlanObject>());
    eedomus->label = QStringLiteral("sans id");
    eedomus->nature = ObjectNature::Eedomus;
    auto* camera = root.addObject(std::make_unique<PlanObject>());
    camera->nature = ObjectNature::IpCamera;
    camera->cameraLanPort = 554;
    auto* ipx = root.addObject(std::make_unique<PlanObject>());
    ipx->nature = ObjectNature::IpxLamp;
    ipx->ipxBoard = 2;
    root.addChild(std::make_unique<Plan>())->label = QStringLiteral("enfant");
    Recorder r;
    ASSERT_EQ(save(AppSettings{}, root, r), SaveResult::Saved);
    const QString trans = QString::fromLatin1(readBytes(path("Trans.Cfg")));
    EXPECT_FALSE(trans.contains(QLatin1String("APIEedomus")));
    // The display flags: the IPX800 object's, none for the eedomus object without id.
    EXPECT_EQ(trans.count(QLatin1String("EedomusAfficherIcone")), 1);
    EXPECT_EQ(trans.count(QLatin1String("EedomusAfficherTitre")), 1);
    EXPECT_TRUE(trans.contains(QLatin1String(R"("PortLocal" : "554")")));
    EXPECT_TRUE(trans.contains(QLatin1String(R"("PortDistant" : "0")")));
    EXPECT_TRUE(trans.contains(QLatin1String(R"("NumeroIPX" : 2)")));
    EXPECT_EQ(trans.count(QLatin1String("\"RaccourciTransition\"")), 0);
    // The child has neither objects nor children: exactly one of each key, the root's.
    EXPECT_EQ(trans.count(QLatin1String("\"Objets\"")), 1);
    EXPECT_EQ(trans.count(QLatin1String("\"Transitions\"")), 1);
    EXPECT_EQ(trans.count(QLatin1String("\"IPX800\"")), 1);
}

TEST_F(ConfigSave, RoundTripKeepsTreeAndSettings) {
    const auto first = test::loadDir(test::dataDir("full"));
    Recorder r;
    ASSERT_EQ(save(first->settings, *first->root, r, first->designRect), SaveResult::Saved);
    const auto second = test::loadDir(folder());
    EXPECT_EQ(second->settings, first->settings);
    EXPECT_EQ(second->designRect, first->designRect);
    EXPECT_EQ(test::dumpTree(*second->root), test::dumpTree(*first->root));
    // "TempsVeille1" is written back under its own name.
    EXPECT_TRUE(readBytes(path("Run.Cfg")).contains("\"TempVeille1\" : 30"));
    EXPECT_FALSE(readBytes(path("Run.Cfg")).contains("TempsVeille"));
}

TEST_F(ConfigSave, CloudRootsAreWrittenOnlyWhenNotTheDefaults) {
    Recorder r;
    Plan root;
    AppSettings settings;
    ASSERT_EQ(save(settings, root, r), SaveResult::Saved);
    EXPECT_FALSE(readBytes(path("Run.Cfg")).contains("AdresseApiEedomus"));
    EXPECT_FALSE(readBytes(path("Run.Cfg")).contains("AdresseIconesEedomus"));

    settings.eedomusCloudUrl = QStringLiteral("http://127.0.0.1:8081");
    settings.eedomusIconServer = QStringLiteral("https://icons.example:8443");
    ASSERT_EQ(save(settings, root, r), SaveResult::Saved);
    const auto loaded = test::loadDir(folder());
    EXPECT_EQ(loaded->settings.eedomusCloudUrl, settings.eedomusCloudUrl);
    EXPECT_EQ(loaded->settings.eedomusIconServer, settings.eedomusIconServer);
}

TEST_F(ConfigSave, MonitorCommandsAreWrittenOnlyWhenSetAndReadBack) {
    Recorder r;
    Plan root;
    AppSettings settings;
    ASSERT_EQ(save(settings, root, r), SaveResult::Saved);
    EXPECT_FALSE(readBytes(path("Run.Cfg")).contains("CommandeEcran"));

    // The file's dialect has no escapes: a double quote is stored as a single one,
    // which quotes the same way when the command is split.
    settings.monitorOffCommand = QStringLiteral("sh -c \"echo off > /dev/null\"");
    settings.monitorOnCommand = QStringLiteral("wlopm --on '*'");
    ASSERT_EQ(save(settings, root, r), SaveResult::Saved);
    const auto loaded = test::loadDir(folder());
    EXPECT_EQ(loaded->settings.monitorOffCommand, QStringLiteral("sh -c 'echo off > /dev/null'"));
    EXPECT_EQ(loaded->settings.monitorOnCommand, settings.monitorOnCommand);
    // Only the off command set: the on one is not written.
    settings.monitorOnCommand.clear();
    ASSERT_EQ(save(settings, root, r), SaveResult::Saved);
    EXPECT_TRUE(readBytes(path("Run.Cfg")).contains("\"CommandeEcranEteint\""));
    EXPECT_FALSE(readBytes(path("Run.Cfg")).contains("CommandeEcranAllume"));
}

TEST_F(ConfigSave, SaveLoadSaveGivesTheSameBytes) {
    auto loaded = test::loadDir(test::dataDir("full"));
    // Protected secrets differ at each save (fresh nonce): compare without them.
    loaded->settings.apiSecret.clear();
    for (PlanObject* o : collectAllObjects(*loaded->root)) {
        o->cameraPassword.clear();
    }
    Recorder r;
    ASSERT_EQ(save(loaded->settings, *loaded->root, r, loaded->designRect), SaveResult::Saved);
    const QByteArray trans1 = readBytes(path("Trans.Cfg"));
    const QByteArray run1 = readBytes(path("Run.Cfg"));
    const auto again = test::loadDir(folder());
    ASSERT_EQ(save(again->settings, *again->root, r, again->designRect), SaveResult::Saved);
    EXPECT_EQ(readBytes(path("Trans.Cfg")), trans1);
    EXPECT_EQ(readBytes(path("Run.Cfg")), run1);
    EXPECT_EQ(readBytes(path("Trans.ba1")), trans1);
}

TEST_F(ConfigSave, SavesKeepTheStackingOfImagesAndCameras) {
    // Two images and two cameras each: every save and load must give back the list
    // order of the first load, so the picture on top stays on top.
    QByteArray trans = "{ \"Libelle\" : \"Plan\", \"Numero\" : 1, \"Objets\" : [\r\n";
    for (const char* entry :
         {"\"A\", \"Nature\" : 6", "\"B\", \"Nature\" : 2", "\"C\", \"Nature\" : 6",
          "\"D\", \"Nature\" : 0", "\"E\", \"Nature\" : 3", "\"F\", \"Nature\" : 4",
          "\"G\", \"Nature\" : 3"}) {
        trans += QByteArray("{ \"Libelle\" : ") + entry + " },\r\n";
    }
    trans += "] }";
    const auto first = test::loadText(nullptr, &trans);
    const auto labels = [](const Plan& plan) {
        QStringList order;
        for (const auto& o : plan.objects) {
            order << o->label;
        }
        return order;
    };
    const QStringList loaded = labels(*first->root);
    ASSERT_EQ(loaded, (QStringList{"C", "A", "G", "E", "B", "F", "D"}));

    Recorder r;
    ASSERT_EQ(save(first->settings, *first->root, r), SaveResult::Saved);
    QByteArray previous;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const auto again = test::loadDir(folder());
        EXPECT_EQ(labels(*again->root), loaded);
        ASSERT_EQ(save(again->settings, *again->root, r), SaveResult::Saved);
        // A loaded file the saver wrote comes back byte for byte.
        const QByteArray saved = readBytes(path("Trans.Cfg"));
        if (round > 1) {
            EXPECT_EQ(saved.toStdString(), previous.toStdString());
        }
        previous = saved;
    }
}

TEST_F(ConfigSave, ValuesThatWouldNotReadBackAreMadeSafe) {
    AppSettings settings;
    settings.apiUser = QStringLiteral(" moi, toi} ");
    settings.eedomusLanAddress = QStringLiteral("http://[::1]");
    settings.ipx800Boards[1].lanAddress = QStringLiteral("{a");
    settings.ipx800Boards[2].wanAddress = QStringLiteral("say \"hi\"");
    settings.recordingFolder = QStringLiteral("/a\"b/");
    Plan root;
    root.label = QStringLiteral("Prix en € \"net\"");
    Recorder r;
    ASSERT_EQ(save(settings, root, r), SaveResult::Saved);
    const auto back = test::loadDir(folder());
    EXPECT_EQ(back->settings.apiUser, settings.apiUser);
    EXPECT_EQ(back->settings.eedomusLanAddress, settings.eedomusLanAddress);
    EXPECT_EQ(back->settings.ipx800Boards[1].lanAddress, QStringLiteral("{a"));
    EXPECT_EQ(back->settings.ipx800Boards[2].wanAddress, QStringLiteral("say 'hi'"));
    EXPECT_EQ(back->settings.recordingFolder, QStringLiteral("/a'b/"));
    EXPECT_EQ(back->root->label, QStringLiteral("Prix en ? 'net'"));
    EXPECT_EQ(back->settings.ipx800Boards[1].wanPort, 80);  // the rest still reads
}

TEST_F(ConfigSave, TenthSaveDropsTheOldestBackup) {
    Recorder r;
    for (int marker = 1; marker <= 11; ++marker) {
        ASSERT_EQ(saveDefaults(marker, r), SaveResult::Saved);
    }
    EXPECT_EQ(markerOf("Run.Cfg"), 11);
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(markerOf(QStringLiteral("Run.ba%1").arg(k)), 11 - k) << k;
        EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Trans.ba%1").arg(k))));
    }
    EXPECT_FALSE(QFileInfo::exists(path("Run.ba10")));
    EXPECT_FALSE(QFileInfo::exists(path("Trans.ba10")));
    EXPECT_TRUE(r.questions.isEmpty());
}

TEST_F(ConfigSave, GapsInTheBackupsMoveUpWithThem) {
    writeBytes(path("Run.Cfg"), "0");
    for (int k : {1, 2, 4, 5, 6, 8, 9}) {
        writeBytes(path(QStringLiteral("Run.ba%1").arg(k)), QByteArray::number(k));
    }
    rotateBackups(path("Run.Cfg"), {});
    const QByteArray expected[] = {"", "0", "1", "2", "", "4", "5", "6", "", "8"};
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(readBytes(path(QStringLiteral("Run.ba%1").arg(k))), expected[k]) << k;
        EXPECT_EQ(QFileInfo::exists(path(QStringLiteral("Run.ba%1").arg(k))), k != 4 && k != 8);
    }
    EXPECT_FALSE(QFileInfo::exists(path("Run.Cfg")));
    EXPECT_EQ(backupPath(QStringLiteral("/a.b/Run"), 1), QString());  // no dot in the name
    EXPECT_EQ(backupPath(QStringLiteral("/a/Trans.Cfg"), 9), QStringLiteral("/a/Trans.ba9"));
}

// Whatever blocks the rotation, No keeps the current file and every backup as they
// were and puts the new version beside them; the save does not report success.
TEST_F(ConfigSave, BlockedRotationKeepsEverythingAndSetsTheNewVersionAside) {
    struct Case {
        const char* name;
        const char* blocked;  // made a folder holding a file, or a socket
        bool socket;
        const char* question;
    };
    const Case cases[] = {
        {"oldest backup is a folder", "Run.ba9", false, "Impossible de supprimer le fichier "},
        {"lower backup is a folder", "Run.ba3", false, "Impossible de renommer le fichier "},
        {"backup is a socket", "Run.ba5", true, "Impossible de renommer le fichier "},
        {"file itself is a folder", "Run.Cfg", false, "Impossible de renommer le fichier "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const auto at = [&dir](const QString& name) { return dir.filePath(name); };
        Recorder r;
        for (int marker = 1; marker <= 3; ++marker) {
            AppSettings settings;
            settings.sleepDelay1 = marker;
            ASSERT_EQ(saveConfiguration(folder, settings, Rect{}, Plan{}, r.ask(), r.notify()),
                      SaveResult::Saved);
        }
        const QString blocked = at(QLatin1String(c.blocked));
        QFile::remove(blocked);
        if (c.socket) {
            ASSERT_TRUE(makeSocketFile(blocked));
        } else {
            ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(c.blocked) + QStringLiteral("/x")));
        }
        const QString before = snapshot(dir.path(), QStringLiteral("Run.*"));
        for (int attempt = 0; attempt < 3; ++attempt) {
            AppSettings settings;
            settings.sleepDelay1 = 100 + attempt;
            EXPECT_EQ(saveConfiguration(folder, settings, Rect{}, Plan{}, r.ask(), r.notify()),
                      SaveResult::Failed);
            // Nothing climbed, nothing was lost or written over: only the new version
            // appeared, beside the current file.
            QFile::rename(at("Run.Cfg.new"), at("new"));
            EXPECT_EQ(snapshot(dir.path(), QStringLiteral("Run.*")), before);
            QFile::rename(at("new"), at("Run.Cfg.new"));
            const QByteArray aside = readBytes(at("Run.Cfg.new"));
            EXPECT_EQ(test::loadText(&aside, nullptr)->settings.sleepDelay1, 100 + attempt);
            ASSERT_FALSE(r.notices.isEmpty());
            EXPECT_TRUE(r.notices.last().contains(at("Run.Cfg.new")))
                << r.notices.last().toStdString();
            expectNamedPathsExist(r.notices.last(), dir.path());
            ASSERT_FALSE(r.questions.isEmpty());
            EXPECT_TRUE(r.questions.last().startsWith(QLatin1String(c.question) + blocked))
                << r.questions.last().toStdString();
        }
        // Trans.Cfg rotated normally each time.
        EXPECT_TRUE(QFileInfo::exists(at("Trans.ba5")));
    }
}

// The program stops while the save asks about a backup in the way (the question is
// closed as if answered No, and the save is cancelled): whichever file's rotation
// asks, no file and no backup changes, both new versions are set aside, and nothing
// stays pending for a later load to install. A save begun once the stop has been
// asked for touches nothing at all.
TEST_F(ConfigSave, CancelledSaveChangesNoFileAndSetsTheNewVersionsAside) {
    struct Case {
        const char* name;
        const char* blocked;  // made a folder; null: cancelled before the save starts
    };
    const Case cases[] = {
        {"Trans.Cfg's rotation asks", "Trans.ba9"},
        // Asked before Trans.Cfg, whose rotation is free, is installed.
        {"Run.Cfg's rotation asks", "Run.ba9"},
        {"stop asked before the save", nullptr},
    };
    // The folder but the versions set aside.
    const auto kept = [](const QString& folder) {
        QStringList lines = snapshot(folder).split(u'\n');
        lines.removeIf([](const QString& line) {
            return line.section(u' ', 0, 0).endsWith(QLatin1String(".new"));
        });
        return lines;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        const auto at = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
        Recorder r;
        for (int marker = 1; marker <= 2; ++marker) {
            AppSettings settings;
            settings.sleepDelay1 = marker;
            ASSERT_EQ(saveConfiguration(folder, settings, Rect{}, Plan{}, r.ask(), r.notify()),
                      SaveResult::Saved);
        }
        if (c.blocked != nullptr) {
            ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(c.blocked) + QStringLiteral("/x")));
        }
        const QStringList before = kept(dir.path());

        bool stopping = c.blocked == nullptr;
        Recorder stopped;
        stopped.onQuestion = [&stopping] { stopping = true; };
        AppSettings settings;
        settings.sleepDelay1 = 100;
        EXPECT_EQ(saveConfiguration(folder, settings, Rect{}, Plan{}, stopped.ask(),
                                    stopped.notify(), [&stopping] { return stopping; }),
                  SaveResult::Failed);
        EXPECT_EQ(stopped.questions.size(), c.blocked != nullptr ? 1 : 0);
        EXPECT_EQ(stopped.notices.size(), 1);
        EXPECT_EQ(kept(dir.path()), before);
        const bool setAside = c.blocked != nullptr;
        EXPECT_EQ(QFileInfo::exists(at("Trans.Cfg.new")), setAside);
        EXPECT_EQ(QFileInfo::exists(at("Run.Cfg.new")), setAside);
        if (setAside) {
            const QByteArray aside = readBytes(at("Run.Cfg.new"));
            EXPECT_EQ(test::loadText(&aside, nullptr)->settings.sleepDelay1, 100);
        }
        // The next start loads the configuration as it was and installs nothing.
        EXPECT_EQ(test::loadDir(folder)->settings.sleepDelay1, 2);
        EXPECT_EQ(kept(dir.path()), before);
    }
}

TEST_F(ConfigSave, YesRetriesOnceTheUserHasFreedTheBackup) {
    Recorder r;
    ASSERT_EQ(saveDefaults(1, r), SaveResult::Saved);
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Run.ba9/inside")));
    r.answer = true;
    r.onQuestion = [this] { QDir(path("Run.ba9")).removeRecursively(); };
    ASSERT_EQ(saveDefaults(2, r), SaveResult::Saved);
    EXPECT_EQ(r.questions.size(), 1);
    EXPECT_EQ(markerOf("Run.ba1"), 1);
    EXPECT_EQ(markerOf("Run.Cfg"), 2);
}

// Objects one after another whose fonts differ in one number each, or only in their
// face or colour, each read back with its own font and colour.
TEST_F(ConfigSave, EachObjectKeepsItsOwnFontNextToAnAlmostEqualOne) {
    using Change = void (*)(PlanObject&);
    const Change changes[] = {
        [](PlanObject&) {},
        [](PlanObject& o) { o.font.height = -17; },
        [](PlanObject& o) { o.font.width = 3; },
        [](PlanObject& o) { o.font.escapement = 900; },
        [](PlanObject& o) { o.font.orientation = 900; },
        [](PlanObject& o) { o.font.weight = 400; },
        [](PlanObject& o) { o.font.italic = 1; },
        [](PlanObject& o) { o.font.underline = 1; },
        [](PlanObject& o) { o.font.strikeOut = 1; },
        [](PlanObject& o) { o.font.charSet = 0; },
        [](PlanObject& o) { o.font.outPrecision = 3; },
        [](PlanObject& o) { o.font.clipPrecision = 2; },
        [](PlanObject& o) { o.font.quality = 5; },
        [](PlanObject& o) { o.font.pitchAndFamily = 18; },
        [](PlanObject& o) { o.textColor = 0x00FF0000; },
        [](PlanObject& o) { o.font.faceName = QStringLiteral("Courier"); },
        [](PlanObject&) {},
    };
    Plan root;
    root.label = QStringLiteral("Plan de synthèse");
    for (const Change change : changes) {
        PlanObject* o = root.addObject(std::make_unique<PlanObject>());
        o->nature = ObjectNature::Date;
        o->font.faceName = QStringLiteral("Arial");
        o->font.height = -16;
        o->font.weight = 700;
        o->font.charSet = 1;
        change(*o);
    }
    Recorder r;
    ASSERT_EQ(save(AppSettings{}, root, r), SaveResult::Saved);
    const auto back = test::loadDir(folder());
    ASSERT_EQ(back->root->objects.size(), root.objects.size());
    for (size_t i = 0; i < root.objects.size(); ++i) {
        EXPECT_EQ(back->root->objects[i]->font, root.objects[i]->font) << i;
        EXPECT_EQ(back->root->objects[i]->textColor, root.objects[i]->textColor) << i;
    }
}

// What checkRotation saw is what the rotation then moves without looking again; a
// place that changed since is looked at and asked about, and No moves nothing.
TEST_F(ConfigSave, RotationMovesWhatTheCheckSawAndAsksWhereAPlaceChanged) {
    writeBytes(path("Run.Cfg"), "0");
    writeBytes(path("Run.ba2"), "2");
    writeBytes(path("target"), "linked");
    ASSERT_TRUE(QFile::link(path("target"), path("Run.ba1")));
    ASSERT_TRUE(QFile::link(dir_.path() + "/missing/nowhere", path("Run.ba4")));
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Run.ba6/inside")));
    Recorder r;
    r.answer = true;
    r.onQuestion = [this] { QDir(path("Run.ba6")).removeRecursively(); };
    RotationSlots seen{};
    ASSERT_TRUE(checkRotation(path("Run.Cfg"), r.ask(), &seen));
    using S = RotationSlot;
    const RotationSlots expected{S::File,  S::File,  S::File,  S::Empty, S::Empty,
                                 S::Empty, S::Empty, S::Empty, S::Empty, S::Empty};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(r.questions.size(), 1);

    ASSERT_TRUE(rotateBackups(path("Run.Cfg"), {}, true, &seen));
    EXPECT_EQ(readBytes(path("Run.Cfg")), "0");
    EXPECT_EQ(readBytes(path("Run.ba1")), "0");
    EXPECT_EQ(QFileInfo(path("Run.ba2")).symLinkTarget(), path("target"));
    EXPECT_EQ(readBytes(path("Run.ba3")), "2");

    // Backup 9 seen as a file, a folder since: nothing moves on No.
    writeBytes(path("Run.ba9"), "9");
    ASSERT_TRUE(checkRotation(path("Run.Cfg"), {}, &seen));
    ASSERT_TRUE(QFile::remove(path("Run.ba9")));
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Run.ba9/inside")));
    const QString before = snapshot(dir_.path());
    r.answer = false;
    r.questions.clear();
    EXPECT_FALSE(rotateBackups(path("Run.Cfg"), r.ask(), true, &seen));
    ASSERT_EQ(r.questions.size(), 1);
    EXPECT_TRUE(r.questions[0].startsWith(QStringLiteral("Impossible de supprimer le fichier ")));
    EXPECT_EQ(snapshot(dir_.path()), before);
}

TEST_F(ConfigSave, RenamingFailureAsksWithSourceAndTarget) {
    writeBytes(path("Run.Cfg"), "old");
    // A dangling link in the way of backup 1: it does not count as an existing backup,
    // yet the renaming onto it fails.
    ASSERT_TRUE(QFile::link(dir_.path() + "/missing/nowhere", path("Run.ba1")));
    Recorder r;
    rotateBackups(path("Run.Cfg"), r.ask());
    ASSERT_EQ(r.questions.size(), 1);
    EXPECT_EQ(r.questions[0], QStringLiteral("Impossible de renommer le fichier ") +
                                  path("Run.Cfg") + " en " + path("Run.ba1") +
                                  "\n Veuillez supprimer " + path("Run.ba1") +
                                  " avant de recommencer ou vous assurer que personne n'utilise " +
                                  path("Run.Cfg") + " \n Recommencer ?");
    EXPECT_EQ(readBytes(path("Run.Cfg")), "old");
}

TEST_F(ConfigSave, WriteFailureLeavesFilesAndBackupsIntact) {
    Recorder r;
    ASSERT_EQ(saveDefaults(1, r), SaveResult::Saved);
    ASSERT_EQ(saveDefaults(2, r), SaveResult::Saved);
    const QString before = snapshot(dir_.path());
    {
        // Files may not grow past 200 bytes: Trans.Cfg's new version fails to write.
        const ScopedFileSizeLimit limit(200);
        EXPECT_EQ(saveDefaults(3, r), SaveResult::Failed);
    }
    ASSERT_EQ(r.notices.size(), 1);
    EXPECT_TRUE(r.notices[0].contains(path("Trans.Cfg"))) << r.notices[0].toStdString();
    expectNamedPathsExist(r.notices[0], dir_.path());
    EXPECT_EQ(snapshot(dir_.path()), before);  // no temporary file left either

    Recorder missing;
    Plan root;
    EXPECT_EQ(saveConfiguration(dir_.path() + "/absent/", AppSettings{}, Rect{}, root,
                                missing.ask(), missing.notify()),
              SaveResult::Failed);
    EXPECT_EQ(missing.notices.size(), 1);
}

TEST_F(ConfigSave, SecretsAreNeverWrittenInClearAndSurvive) {
    const auto first = test::loadDir(test::dataDir("full"));
    ASSERT_EQ(first->settings.apiSecret, QStringLiteral("secret-en-clair"));
    Recorder r;
    ASSERT_EQ(save(first->settings, *first->root, r), SaveResult::Saved);
    const QByteArray trans = readBytes(path("Trans.Cfg"));
    EXPECT_FALSE(trans.contains("secret-en-clair"));
    EXPECT_FALSE(trans.contains("mot de passe"));
    EXPECT_EQ(trans.count("vespin-secret:"), 2);
    const auto back = test::loadDir(folder());
    EXPECT_EQ(back->settings.apiSecret, QStringLiteral("secret-en-clair"));
    EXPECT_EQ(back->root->objects[1]->cameraPassword, QStringLiteral("mot de passe"));
    EXPECT_TRUE(back->notices.isEmpty());

    // Another user (another key): the secrets load empty, the rest loads, one notice.
    test::ScopedKeyHome otherUser;
    const auto stranger = test::loadDir(folder());
    EXPECT_EQ(stranger->settings.apiSecret, QString());
    EXPECT_EQ(stranger->root->objects[1]->cameraPassword, QString());
    EXPECT_EQ(stranger->settings.apiUser, QStringLiteral("utilisateur"));
    EXPECT_EQ(test::dumpTree(*stranger->root).count(u'\n'),
              test::dumpTree(*back->root).count(u'\n'));
    EXPECT_EQ(stranger->notices.size(), 1);

    // Saved by that other user, the secrets stay as they were stored; a secret typed
    // anew replaces its stored form.
    // The stored secrets in file order: the API secret (root), then the password.
    const auto storedSecrets = [](const QByteArray& file) {
        QStringList found;
        static const QRegularExpression protectedText(QStringLiteral("vespin-secret:[^\",\\s]+"));
        for (const auto& match : protectedText.globalMatch(QString::fromLatin1(file))) {
            found << match.captured();
        }
        return found;
    };
    const QStringList stored = storedSecrets(readBytes(path("Trans.Cfg")));
    ASSERT_EQ(stored.size(), 2);
    stranger->root->objects[1]->cameraPassword = QStringLiteral("nouveau");
    stranger->root->objects[1]->cameraPasswordUnopened.clear();
    ASSERT_EQ(save(stranger->settings, *stranger->root, r), SaveResult::Saved);
    const QByteArray rewritten = readBytes(path("Trans.Cfg"));
    EXPECT_FALSE(rewritten.contains("nouveau"));
    const QStringList after = storedSecrets(rewritten);
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0], stored[0]) << "the API secret is written back unchanged";
    EXPECT_NE(after[1], stored[1]) << "the typed password replaced the stored one";
    const auto reread = test::loadDir(folder());
    EXPECT_EQ(reread->root->objects[1]->cameraPassword, QStringLiteral("nouveau"));
    EXPECT_EQ(reread->settings.apiSecret, QString());
    EXPECT_EQ(reread->settings.apiSecretUnopened, stored[0]);
}

TEST_F(ConfigSave, EditCodeIsWrittenOnlyWhenSet) {
    AppSettings settings;
    Plan root;
    Recorder r;
    ASSERT_EQ(save(settings, root, r), SaveResult::Saved);
    EXPECT_FALSE(readBytes(path("Run.Cfg")).contains("CodeParametrage"));
    // The stored form holds "$" and commas: it reads back whole.
    settings.editCodeHash = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA");
    ASSERT_EQ(save(settings, root, r), SaveResult::Saved);
    const auto back = test::loadDir(folder());
    EXPECT_EQ(back->settings.editCodeHash, settings.editCodeHash);
}

TEST_F(ConfigSave, NoKeyNoSaveAndNothingTouched) {
    Recorder r;
    ASSERT_EQ(saveDefaults(1, r), SaveResult::Saved);
    const QByteArray run = readBytes(path("Run.Cfg"));
    QTemporaryDir blocked;
    writeBytes(blocked.filePath("file"), "x");
    // The key folder would have to be made inside a plain file.
    qputenv("XDG_CONFIG_HOME", blocked.filePath("file").toLocal8Bit());
    AppSettings settings;
    settings.apiSecret = QStringLiteral("s3cret");
    Plan root;
    EXPECT_EQ(save(settings, root, r), SaveResult::Failed);
    EXPECT_EQ(r.notices.size(), 1);
    EXPECT_EQ(readBytes(path("Run.Cfg")), run);
    EXPECT_FALSE(QFileInfo::exists(path("Run.ba1")));
    EXPECT_FALSE(readBytes(path("Trans.Cfg")).contains("s3cret"));
}

// A tree that reaches every branch of the writer: nested plans, each nature with
// the keys it brings, texts with quotes, commas, blanks, Latin-1 and wider
// characters, fonts, secrets kept in their stored form, every optional setting.
void fillEveryBranch(AppSettings& s, Plan& root) {
    s.resident = 1;
    s.sleepAllowed = 1;
    s.sleepDelay1 = 15;
    s.sleepImage = QStringLiteral("./veille.png");
    s.apiUser = QStringLiteral("utilisateur");
    s.apiSecretUnopened = QStringLiteral("vespin-secret:AAAAstockeBBBB");
    s.eedomusLanAddress = QStringLiteral("http://192.168.1.60");
    s.eedomusWanAddress = QStringLiteral(" a, b ");
    s.eedomusWanPort = 8080;
    s.ipx800Boards[1] = {QStringLiteral("192.168.1.10"), QStringLiteral("dit \"ipx\""), 80};
    s.ipx800Boards[2] = {QStringLiteral("[x]"), QString(), -1};
    s.recordingFolder = QStringLiteral("/var/enregistrements/caméras");
    s.cameraLanMode = 1;
    s.eedomusLanMode = 0;
    s.ipx800LanMode = 1;
    s.cameraMinThreshold = 0;
    s.cameraMargin = -3;
    s.eedomusCloudUrl = QStringLiteral("https://api.example.org");
    s.eedomusIconServer = QStringLiteral("https://icons.example.org");
    s.monitorOffCommand = QStringLiteral("xset dpms force off");
    s.monitorOnCommand = QStringLiteral("xset dpms force on");
    s.editCodeHash = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA");

    root.label = QStringLiteral("Plan de synthèse");
    root.imagePath = QStringLiteral("./fonds/accueil.png");
    const QString texts[] = {QStringLiteral("Salon"), QStringLiteral("dit \"oui\", puis } et ]"),
                             QStringLiteral("été ÿ € 日本"), QString(),
                             QStringLiteral("  blancs  ")};
    int n = 0;
    const auto fill = [&](Plan& plan) {
        for (int k = 0; k < kNatureCount; ++k, ++n) {
            PlanObject* o = plan.addObject(std::make_unique<PlanObject>());
            o->nature = ObjectNature(k);
            o->label = texts[n % 5] + QString::number(n);
            o->rect = Rect{n, -n, 100 + n, 2147483647};
            o->detection = n % 2;
            o->resizable = n % 3 == 0;
            o->keepAspect = n % 2;
            for (int slot = 0; slot < kGestureSlots; ++slot) {
                o->scenario[size_t(slot)] =
                    slot == n % kGestureSlots ? texts[(n + slot) % 5] : QString();
                o->action[size_t(slot)] = n * 10 + slot;
                o->ipxRelay[size_t(slot)] = slot + 1;
            }
            if (n % 4 != 3) {
                o->font.faceName = n % 4 == 0 ? QStringLiteral("Arial") : QStringLiteral("Sans ΩÉ");
                o->font.height = -16 - n;
                o->font.width = n * 1000000;
                o->font.weight = 700;
                o->font.italic = uint8_t(n);
                o->font.charSet = 255;
                o->font.pitchAndFamily = 34;
                o->textColor = uint32_t(0x00FF8001 + n);
            }
            o->eedomusPeriphId = o->nature == ObjectNature::Eedomus && n % 2 == 0 ? 100000 + n : 0;
            o->ipxBoard = k >= int(ObjectNature::IpxLamp) ? 1 + n % 2 : 0;
            o->showIcon = n % 2;
            o->showValue = 1;
            o->cameraLanHost = QStringLiteral("192.168.1.%1").arg(n);
            o->cameraWanHost = texts[(n + 1) % 5];
            o->cameraLanPort = 554;
            o->cameraWanPort = 65535;
            o->cameraUser = QStringLiteral("admin");
            o->cameraPasswordUnopened = QStringLiteral("vespin-secret:CCCC%1DDDD").arg(n);
            o->continuousRecording = n % 2;
            o->targetPlanNumber = n % 3;
            o->imagePath = QStringLiteral("./images/objet %1.png").arg(n);
        }
    };
    fill(root);
    Plan* child = root.addChild(std::make_unique<Plan>());
    child->label = QStringLiteral("Étage \"haut\"");
    child->number = 1;
    fill(*child);
    Plan* grandChild = child->addChild(std::make_unique<Plan>());
    grandChild->label = QStringLiteral("Grenier");
    grandChild->number = 2;
    fill(*grandChild);
    root.addChild(std::make_unique<Plan>())->label = QStringLiteral("Vide");
}

// The saved files are the reference bytes the panel has always written: the
// layout other tools and older versions read. Any change to them is a change of
// the file format, not of the writer's speed.
TEST_F(ConfigSave, EveryBranchIsWrittenAsTheReferenceFiles) {
    AppSettings settings;
    Plan root;
    fillEveryBranch(settings, root);
    Recorder r;
    ASSERT_EQ(save(settings, root, r, Rect{0, 0, 1920, 1080}), SaveResult::Saved);
    EXPECT_TRUE(r.notices.isEmpty());
    for (const char* name : {"Run.Cfg", "Trans.Cfg"}) {
        const QByteArray expected = readBytes(test::dataDir("saved") + QLatin1String(name));
        ASSERT_FALSE(expected.isEmpty()) << name;
        const QByteArray got = readBytes(path(QLatin1String(name)));
        EXPECT_EQ(got.size(), expected.size()) << name;
        EXPECT_TRUE(got == expected)
            << name << " differs from byte "
            << std::mismatch(got.begin(), got.end(), expected.begin(), expected.end()).first -
                   got.begin();
    }
}

// A configuration larger than the pieces a save writes its files in: every piece
// lands in its place, and the files hold what the saver makes in memory.
TEST_F(ConfigSave, FilesLargerThanAPieceAreWrittenWhole) {
    AppSettings settings;
    Plan root;
    fillEveryBranch(settings, root);
    for (int i = 0; i < 90; ++i) {
        AppSettings unused;
        fillEveryBranch(unused, *root.addChild(std::make_unique<Plan>()));
    }
    Recorder r;
    ASSERT_EQ(save(settings, root, r), SaveResult::Saved);
    QByteArray run;
    QByteArray trans;
    SecretBox secrets;
    ConfigSaver(settings, Rect{0, 0, 1024, 768}, secrets).writeFiles(root, run, trans);
    ASSERT_GT(trans.size(), 2 * JsonWriter::kDefaultPieceBytes);
    EXPECT_TRUE(readBytes(path("Trans.Cfg")) == trans);
    EXPECT_TRUE(readBytes(path("Run.Cfg")) == run);
}

}  // namespace
}  // namespace vespin
