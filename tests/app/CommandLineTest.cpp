// The panel's command line: what each argument list asks for, and the checks on the
// folder given by --folder before anything starts.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ostream>

#include "app/CommandLine.h"
#include "util/TextUtils.h"
#include "util/Version.h"

namespace vespin {
namespace {

// One row of the parse table. Empty texts in outHas or errHas match anything, because
// QString::contains is true for an empty text.
struct ParseCase {
    const char* name;
    QStringList arguments;  // after the program name
    CommandLine::Action action;
    int exitCode;
    const char* folder;  // with Run
    const char* outHas;  // with Exit, on stdout
    const char* errHas;  // with Exit, on stderr
};

// Lets gtest name a failing case instead of dumping the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(CommandLineParseTest, AnswersWhatTheArgumentsAskFor) {
    const ParseCase& c = GetParam();
    // The program name goes first, as in a process's argument list; the table holds only what
    // follows it.
    const CommandLine line =
        CommandLine::parse(QStringList{QStringLiteral("vespin")} + c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.exitCode, c.exitCode);
    // Empty in every row except the Run rows that pass --folder.
    EXPECT_EQ(line.folder, QString::fromUtf8(c.folder));
    if (c.action == CommandLine::Action::Run) {
        // A Run answer has nothing to print.
        EXPECT_TRUE(line.out.isEmpty());
        EXPECT_TRUE(line.err.isEmpty());
    }
    EXPECT_TRUE(line.out.contains(QString::fromUtf8(c.outHas))) << line.out.toStdString();
    EXPECT_TRUE(line.err.contains(QString::fromUtf8(c.errHas))) << line.err.toStdString();
    // Help and version go to stdout, mistakes to stderr.
    EXPECT_EQ(line.err.isEmpty(), c.exitCode == 0);
}

using Action = CommandLine::Action;
// The exact version output, a single line with its newline; the table checks only its "vespin "
// start.
const QString kVersionLine = QStringLiteral("vespin %1\n").arg(QLatin1String(kVespinVersion));

// Exit code 2 marks a usage mistake. A mistake outranks --help, and --help outranks a valid
// --folder. Qt's own options such as -platform are refused like any unknown option. The names
// become test names, so each must be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineParseTest,
    testing::Values(
        ParseCase{"Nothing", {}, Action::Run, 0, "", "", ""},
        ParseCase{"Folder", {"--folder", "/srv/panel"}, Action::Run, 0, "/srv/panel", "", ""},
        ParseCase{"FolderJoined", {"--folder=rel/dir"}, Action::Run, 0, "rel/dir", "", ""},
        ParseCase{"FolderWithSpaces", {"--folder", "/a b/c"}, Action::Run, 0, "/a b/c", "", ""},
        ParseCase{"Version", {"--version"}, Action::Exit, 0, "", "vespin ", ""},
        ParseCase{"ShortVersion", {"-v"}, Action::Exit, 0, "", "vespin ", ""},
        ParseCase{"Help", {"--help"}, Action::Exit, 0, "", "--folder DIR", ""},
        ParseCase{
            "HelpWinsOverFolder", {"--folder", "/x", "-h"}, Action::Exit, 0, "", "Usage:", ""},
        ParseCase{"UnknownOption", {"--bogus"}, Action::Exit, 2, "", "", "bogus"},
        ParseCase{"QtOption", {"-platform", "xcb"}, Action::Exit, 2, "", "", "platform"},
        ParseCase{"Positional", {"extra"}, Action::Exit, 2, "", "", "'extra'"},
        ParseCase{"FolderWithoutValue", {"--folder"}, Action::Exit, 2, "", "", "--folder"},
        ParseCase{"EmptyFolder", {"--folder="}, Action::Exit, 2, "", "", "--folder"},
        ParseCase{"FolderTwice",
                  {"--folder", "/a", "--folder", "/b"},
                  Action::Exit,
                  2,
                  "",
                  "",
                  "more than once"},
        ParseCase{"MistakeWinsOverHelp", {"--help", "--bogus"}, Action::Exit, 2, "", "", "bogus"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// The non-empty check keeps the comparison from passing on "vespin \n" alone.
TEST(CommandLineTest, VersionIsTheProjectVersion) {
    const CommandLine line = CommandLine::parse({QStringLiteral("vespin"), QStringLiteral("-v")});
    EXPECT_EQ(line.out, kVersionLine);
    EXPECT_FALSE(QString::fromLatin1(kVespinVersion).isEmpty());
}

// Restores the test program's current directory.
class CommandLineFolderTest : public testing::Test {
protected:
    // Without a temporary folder, every path built below would be meaningless.
    void SetUp() override { ASSERT_TRUE(scratch_.isValid()); }
    // enterFolder changes the process's current directory, which would otherwise leak into the
    // tests that run next.
    void TearDown() override { QDir::setCurrent(startFolder_); }

    // Resolves a name inside the scratch folder.
    QString path(const char* name) const { return scratch_.filePath(QLatin1String(name)); }

    // Set when the fixture is built, before any test can move the directory.
    const QString startFolder_ = QDir::currentPath();
    QTemporaryDir scratch_;
};

TEST_F(CommandLineFolderTest, EnteringAFolderMakesItTheProgramDirectory) {
    // The space in the name checks that the folder is used as given.
    ASSERT_TRUE(QDir().mkpath(path("panel folder")));
    CommandLine line;
    line.folder = path("panel folder");
    ASSERT_TRUE(line.enterFolder());
    EXPECT_EQ(line.action, CommandLine::Action::Run);
    // Canonical paths are compared so that links and the trailing separator cannot make the same
    // folder look different.
    EXPECT_EQ(QDir(programDirectory()).canonicalPath(), QDir(path("panel folder")).canonicalPath());
    // withTrailingSeparator adds the separator.
    EXPECT_TRUE(programDirectory().endsWith(u'/'));
}

TEST_F(CommandLineFolderTest, NoFolderKeepsTheCurrentDirectory) {
    CommandLine line;
    // An empty folder is no error and leaves the directory where it was.
    EXPECT_TRUE(line.enterFolder());
    EXPECT_EQ(QDir::currentPath(), startFolder_);
}

TEST_F(CommandLineFolderTest, AFolderThatCannotBeUsedIsRefusedAndNothingIsCreated) {
    QFile file(path("a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QString folder;
        const char* reason;
    };
    const Case cases[] = {
        {path("missing"), "does not exist"},
        {path("missing/deeper"), "does not exist"},
        {path("a file"), "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // folderProblem is checked alone first, then enterFolder must carry the same reason and
        // the folder itself into err.
        EXPECT_TRUE(CommandLine::folderProblem(c.folder).contains(QLatin1String(c.reason)));
        CommandLine line;
        line.folder = c.folder;
        EXPECT_FALSE(line.enterFolder());
        EXPECT_EQ(line.action, CommandLine::Action::Exit);
        EXPECT_EQ(line.exitCode, CommandLine::kExitUsage);
        EXPECT_TRUE(line.err.contains(c.folder)) << line.err.toStdString();
        EXPECT_TRUE(line.err.contains(QLatin1String(c.reason))) << line.err.toStdString();
        // A refused folder leaves the current directory untouched.
        EXPECT_EQ(QDir::currentPath(), startFolder_);
    }
    // Only the file made above remains, so the checks created neither missing folder, nor the
    // deeper path.
    EXPECT_EQ(QDir(scratch_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("a file")});
}

}  // namespace
}  // namespace vespin
