/*
 * Runs the built vespin-cfg program as a child process and checks its exit codes, stdout and
 * stderr. The check command must print the settings and plan tree with secrets masked and control
 * characters escaped. The save command must write a folder that loads back into the same tree and
 * settings, or write nothing when secrets would be lost. Usage mistakes exit 2. runTool is the
 * common path; tests that change the child's environment or run two processes at once drive
 * QProcess themselves. A ScopedKeyHome changes XDG_CONFIG_HOME in the test process, and the tool
 * inherits it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "ConfigTestSupport.h"

namespace vespin {
namespace {

// The -1 default stays when the tool does not finish in time or fails to start; out and err then
// stay empty.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun runTool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(VESPIN_BINARY_DIR "/tools/vespin-cfg/vespin-cfg"), args);
    ToolRun run;
    // On timeout the process is killed and reaped before returning, so no tool run outlives the
    // call.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    // stdout and stderr are kept apart because the tests check which stream each message goes to.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The "reorder" folder lists its objects as C, A, E, B, F, D. The output keeps that order rather
// than sorting by label, and shows every setting at its default.
TEST(ConfigTool, CheckPrintsSettingsAndTreeInListOrder) {
    const ToolRun run = runTool({"check", test::dataDir("reorder")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral(R"(setting ModeLanCamera = N
setting ModeLanEedomus = N
setting ModeLanIPX800 = N
setting RepertoireEnregistrement = ""
setting Resident = N
setting VeillePossible = N
setting TempVeille1 = 40
setting TempVeille2 = 80
setting TempVeille3 = 120
setting SeuilMiniCamera = 20
setting MargeCamera = 10
setting Ecran = 0,0,0,0
setting AdresseLanEedomus = ""
setting AdresseWanEedomus = ""
setting AdresseWanEedomusPort = 0
setting APIUser = ""
setting APISecret = ""
setting ImageVeille = ""
setting IPX800 1 = lan="" wan="" port=0
setting IPX800 2 = lan="" wan="" port=0
plan 1 "Plan" picture=""
  object Image "C" 0,0,0,0 image=""
  object Image "A" 0,0,0,0 image=""
  object IpCamera "E" 0,0,0,0 camera=:0/:0 user="" password=""
  object Eedomus "B" 0,0,0,0
  object Date "F" 0,0,0,0
  object PlanAccess "D" 0,0,0,0 target=0
)"));
}

// Secrets show as ***, and the plain values the folder holds never appear. The last check also
// covers indentation: plan 5 sits at depth 1 and its child plan 1 at depth 2.
TEST(ConfigTool, CheckNeverShowsSecrets) {
    const ToolRun run = runTool({"check", test::dataDir("full")});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("setting APISecret = ***\n")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("password=***")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("secret-en-clair")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("mot de passe")));
    EXPECT_TRUE(run.out.contains(QStringLiteral(
        "  object Eedomus \"Température salon\" 10,20,210,120 eedomus=123456 press=4:\"\" "
        "up=1:\"100\" down=1:\"0\" right=3:\"http://x/y?a=1\"\n")));
    EXPECT_TRUE(
        run.out.contains(QStringLiteral("\n  plan 5 \"Salon\" picture=\"salon.png\"\n"
                                        "    object IpxLamp \"Lampe\" 1,2,3,4 ipx=2 "
                                        "relays=1/0/0/0/0\n"
                                        "    plan 1 \"Coin lecture\" picture=\"\"\n")));
}

// Both check and save exit 2 for a folder that does not exist.
TEST(ConfigTool, MissingDirectoryExitsWithTwo) {
    const ToolRun check = runTool({"check", "/nonexistent/vespin"});
    EXPECT_EQ(check.exitCode, 2);
    EXPECT_TRUE(check.err.contains(QStringLiteral("not a directory")));
    EXPECT_EQ(runTool({"save", "/nonexistent/vespin", "/tmp/x"}).exitCode, 2);
}

// The commands that only read and write files start with QtCore alone: the graphical
// libraries (QtGui and everything it pulls in) are most of a start's cost. The
// loader lists what it would load and stops (LD_TRACE_LOADED_OBJECTS). The render
// command still draws, through its own program.
TEST(ConfigTool, ReadingCommandsLoadNoGraphicalLibrary) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With this variable set, the dynamic loader prints the libraries it would map to stdout and
    // exits without running the program.
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VESPIN_BINARY_DIR "/tools/vespin-cfg/vespin-cfg"),
                  {QStringLiteral("check"), test::dataDir("reorder")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString loaded = QString::fromUtf8(process.readAllStandardOutput());
    // Requiring QtCore in the list shows the trace really ran, so the missing graphical libraries
    // below are not an empty result.
    ASSERT_TRUE(loaded.contains(QStringLiteral("libQt6Core"))) << loaded.toStdString();
    for (const char* library : {"libQt6Gui", "libQt6Widgets", "libX11", "libEGL"}) {
        EXPECT_FALSE(loaded.contains(QLatin1String(library))) << library;
    }

    // Without arguments, render must still answer with its own usage line and exit 2.
    const ToolRun render = runTool({"render"});
    EXPECT_EQ(render.exitCode, 2);
    EXPECT_TRUE(render.err.contains(QStringLiteral("usage: render DIR OUT.png")))
        << render.err.toStdString();
}

// Options come before the command; help and version answer on stdout, every
// mistake exits 2 with the usage on stderr.
TEST(ConfigTool, OptionsAndUsageMistakes) {
    // An empty outHas or errHas makes no demand on that stream.
    struct Case {
        QStringList args;
        int exitCode;
        const char* outHas;
        const char* errHas;
    };
    const Case cases[] = {
        {{"--help"}, 0, "vespin-cfg check DIR", ""},
        {{"-h"}, 0, "vespin-cfg render DIR", ""},
        {{"--version"}, 0, "vespin-cfg ", ""},
        {{}, 2, "", "usage: vespin-cfg"},
        {{"--frob"}, 2, "", "frob"},
        {{"--frob", "check", "."}, 2, "", "frob"},
        {{"nosuch"}, 2, "", "unknown command 'nosuch'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.out.contains(QLatin1String(c.outHas))) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.errHas))) << run.err.toStdString();
        // stderr must be empty exactly when the expected exit code is 0: help and version write
        // nothing there, and every mistake writes something.
        EXPECT_EQ(run.err.isEmpty(), c.exitCode == 0) << run.err.toStdString();
    }
    // The command's own words are its own, even when they look like options.
    const ToolRun tokens = runTool({"tokens", "/nonexistent/vespin", "--stream"});
    EXPECT_EQ(tokens.exitCode, 2);
    EXPECT_FALSE(tokens.err.contains(QStringLiteral("Unknown option")));
}

TEST(ConfigTool, SaveWritesWhatLoadsBackAndRotates) {
    test::ScopedKeyHome keys;  // the child process inherits the key folder
    QTemporaryDir out;
    // The first save goes into an empty folder.
    ToolRun run = runTool({"save", test::dataDir("full"), out.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto source = test::loadDir(test::dataDir("full"));
    const auto saved = test::loadDir(out.path());
    // Equal dumps mean every field in dumpPlan survived the save and reload.
    EXPECT_EQ(test::dumpTree(*saved->root), test::dumpTree(*source->root));
    EXPECT_EQ(saved->settings, source->settings);
    // 1280 by 800 comes from the "full" folder's own screen setting.
    EXPECT_EQ(saved->designRect, (Rect{0, 0, 1280, 800}));

    // Without "Ecran" the screen is 1024 by 768; the second save keeps a backup.
    run = runTool({"save", test::dataDir("reorder"), out.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(test::loadDir(out.path())->designRect, (Rect{0, 0, 1024, 768}));
    // The backup exists only because a Trans.Cfg was already present before this second save.
    EXPECT_TRUE(QFile::exists(out.filePath("Trans.ba1")));

    // A question is answered No and shown; the current Trans.Cfg stays, the new
    // version goes beside it, and the tool does not report success.
    ASSERT_TRUE(QDir(out.path()).mkpath(QStringLiteral("Trans.ba9/x")));
    const QByteArray current = test::readBytes(out.filePath("Trans.Cfg"));
    run = runTool({"save", test::dataDir("full"), out.path()});
    // Exit 1, not 0: the save finished but did not replace Trans.Cfg.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Impossible de supprimer le fichier")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("answered No")));
    EXPECT_TRUE(run.err.contains(out.filePath("Trans.Cfg.new"))) << run.err.toStdString();
    // Trans.Cfg must match, byte for byte, the copy read before this save.
    EXPECT_EQ(test::readBytes(out.filePath("Trans.Cfg")), current);
    const QByteArray aside = test::readBytes(out.filePath("Trans.Cfg.new"));
    // The aside file is read as a trans text with no run text, and its root label must match a
    // direct load of the source.
    EXPECT_EQ(test::loadText(nullptr, &aside)->root->label,
              test::loadDir(test::dataDir("full"))->root->label);
}

// A folder named Trans.Cfg cannot be read as a file. Both commands must exit 1 and name the path
// and the reason.
TEST(ConfigTool, UnreadableConfigurationFailsWithItsReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Trans.Cfg")));
    QTemporaryDir out;
    for (const QStringList& args :
         {QStringList{"check", dir.path()}, QStringList{"save", dir.path(), out.path()}}) {
        SCOPED_TRACE(args.first().toStdString());
        const ToolRun run = runTool(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(dir.filePath("Trans.Cfg"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("c'est un dossier"))) << run.err.toStdString();
    }
    // The failed save must not create anything in the output folder.
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

TEST(ConfigTool, CheckEscapesControlCharacters) {
    QTemporaryDir dir;
    // A label that would retitle and clear the terminal, and a path with a bell.
    test::writeBytes(dir.filePath("Trans.Cfg"),
                     "{\"Libelle\" : \"a\x1b]0;pris\x07\x1b[2J\\b\x9b\", "
                     "\"Image\" : \"x\x07.png\"}");
    const ToolRun run = runTool({"check", dir.path()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Control bytes appear as \xNN, and the literal backslash in the label is doubled so it cannot
    // be mistaken for an escape.
    EXPECT_TRUE(run.out.contains(
        QStringLiteral("plan 0 \"a\\x1b]0;pris\\x07\\x1b[2J\\\\b\\x9b\" picture=\"x\\x07.png\"")))
        << run.out.toStdString();
    for (const QChar c : run.out) {
        // Each output character must be a newline or printable: no C0 controls below 0x20, no DEL,
        // and no C1 controls from 0x80 to 0x9F.
        EXPECT_TRUE(c == u'\n' || (c.unicode() >= 0x20 && c.unicode() != 0x7F &&
                                   (c.unicode() < 0x80 || c.unicode() >= 0xA0)))
            << int(c.unicode());
    }
}

// Two saves into one folder at once, again and again: the folder always keeps a
// whole Trans.Cfg and Run.Cfg, and neither save fails for the other.
TEST(ConfigToolThreads, ConcurrentSavesNeverLeaveTheFolderWithoutItsFiles) {
    test::ScopedKeyHome keys;
    QTemporaryDir out;
    const QString tool = QStringLiteral(VESPIN_BINARY_DIR "/tools/vespin-cfg/vespin-cfg");
    const QStringList args{"save", test::dataDir("reorder"), out.path()};
    // 100 pairs make an overlap between the two saves likely in at least some rounds.
    constexpr int kPairs = 100;
    for (int pair = 0; pair < kPairs; ++pair) {
        SCOPED_TRACE(pair);
        QProcess first;
        QProcess second;
        // Both start before either is awaited, so the two saves can run at the same time.
        first.start(tool, args);
        second.start(tool, args);
        ASSERT_TRUE(first.waitForFinished(60000));
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        ASSERT_TRUE(QFileInfo(out.filePath("Trans.Cfg")).isFile());
        ASSERT_TRUE(QFileInfo(out.filePath("Run.Cfg")).isFile());
        // Six objects is the size of the "reorder" tree, so each pair must leave a complete
        // configuration.
        ASSERT_EQ(test::loadDir(out.path() + u'/')->root->objects.size(), 6u);
    }
    // No temporary file is left behind.
    QStringList names = QDir(out.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    names.removeIf([](const QString& name) {
        return name == u"Run.Cfg" || name == u"Trans.Cfg" || name.contains(QLatin1String(".ba"));
    });
    EXPECT_TRUE(names.isEmpty()) << names.join(u' ').toStdString();
}

// The protected texts of a file, in file order.
QStringList protectedTexts(const QByteArray& file) {
    // static, so the pattern is compiled once. A match is the prefix followed by letters, digits,
    // underscore, equals or dash.
    static const QRegularExpression text(QStringLiteral("vespin-secret:[A-Za-z0-9_=-]+"));
    QStringList found;
    // Latin-1 maps each byte to one character, so non-ASCII bytes elsewhere in the file cannot
    // shift or break the matches.
    for (const auto& match : text.globalMatch(QString::fromLatin1(file))) {
        found << match.captured();
    }
    return found;
}

// Another user's protected secrets load empty; the save writes their stored form
// back as it is, so that their owner still opens them.
TEST(ConfigTool, SaveCarriesSecretsItCannotOpenUnchanged) {
    test::ScopedKeyHome owner;
    QTemporaryDir source;
    {
        // The scope releases this load before the stranger's key folder is set up below.
        const auto full = test::loadDir(test::dataDir("full"));
        // Saved in-process under the owner's key folder, so the two secrets are stored in
        // protected form.
        ASSERT_EQ(saveConfiguration(source.path() + u'/', full->settings, full->designRect,
                                    *full->root, QuestionFn{}, NotifyFn{}),
                  SaveResult::Saved);
    }
    const QStringList stored = protectedTexts(test::readBytes(source.filePath("Trans.Cfg")));
    ASSERT_EQ(stored.size(), 2);  // the API secret and the camera password

    QTemporaryDir out;
    {
        // Nested inside owner: until this scope closes, the tool sees a fresh key folder it has no
        // keys in. On closing, the owner's folder returns.
        test::ScopedKeyHome stranger;
        const ToolRun run = runTool({"save", source.path(), out.path()});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("n'a pas pu être ouvert")))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("written back unchanged")));
    }
    // The same protected texts in the same order mean the tool copied them as stored.
    EXPECT_EQ(protectedTexts(test::readBytes(out.filePath("Trans.Cfg"))), stored);
    // Back under the owner's keys, the written folder opens with no notices and gives the plain
    // secrets.
    const auto back = test::loadDir(out.path() + u'/');
    EXPECT_TRUE(back->notices.isEmpty()) << back->notices.join(u'\n').toStdString();
    EXPECT_EQ(back->settings.apiSecret, QStringLiteral("secret-en-clair"));
    // The camera password belongs to the root plan's second object in the "full" data.
    EXPECT_EQ(back->root->objects[1]->cameraPassword, QStringLiteral("mot de passe"));
}

// A protected secret the save would not write back (a password on a picture) keeps
// the tool from saving at all.
TEST(ConfigTool, SaveRefusesWhenASecretItCannotOpenWouldBeDropped) {
    test::ScopedKeyHome stranger;
    QTemporaryDir source;
    // A picture object carrying a protected Password, under a key folder that cannot open it.
    ASSERT_TRUE(test::writeBytes(
        source.filePath("Trans.Cfg"),
        "{ \"Libelle\" : \"Maison\", \"Objets\" : [ { \"Libelle\" : \"Fond\", \"Nature\" : 6, "
        "\"Password\" : "
        "\"vespin-secret:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\" } ] }"));
    QTemporaryDir out;
    const ToolRun run = runTool({"save", source.path(), out.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.contains(QStringLiteral("nothing saved, so that the protected secrets are kept")))
        << run.err.toStdString();
    // Refusing means writing nothing at all into the output folder.
    EXPECT_TRUE(QDir(out.path()).isEmpty());
}

}  // namespace
}  // namespace vespin
