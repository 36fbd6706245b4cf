// vespin-cfg: looks into a Vespin configuration without the wall screen.

#include <unistd.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Commands.h"
#include "util/Version.h"

namespace {

// A row of the command table: the name typed after vespin-cfg, the function that gets the
// remaining words and returns the exit code, and the line printUsage shows for it.
struct Command {
    const char* name;
    int (*run)(const QStringList& args);
    const char* usage;
};

// The render command draws: it is vespin-cfg-render's, run in this process's place.
constexpr const char* kRenderName = "render";
// Kept out of kCommands because render never runs in this process; printUsage still lists it,
// after the table's commands.
constexpr const char* kRenderUsage =
    "render DIR OUT.png [--size WxH] [--plan 0/2]   draw the panel";

// main matches the first positional word against these names exactly, in this order; the order is
// also the order of the usage lines.
const Command kCommands[] = {
    {"tokens", runTokens, "tokens FILE [--stream]   print the symbols the reader sees in FILE"},
    {"check", runCheck, "check DIR                print DIR's settings and plan tree"},
    {"save", runSave, "save DIR OUTDIR          load DIR and save it into OUTDIR"},
};

constexpr int kExitUsage = 2;

void printUsage(FILE* out) {
    std::fprintf(out, "usage: vespin-cfg COMMAND ...\n");
    std::fprintf(out, "       vespin-cfg --version | --help\n");
    for (const Command& c : kCommands) {
        std::fprintf(out, "  vespin-cfg %s\n", c.usage);
    }
    std::fprintf(out, "  vespin-cfg %s\n", kRenderUsage);
}

// Runs vespin-cfg-render with the arguments after "render", in this process's
// place; returns only when it cannot be run.
int execRender(char** argv) {
    const QString self = QCoreApplication::applicationDirPath();
    const QString name = QStringLiteral("vespin-cfg-render");
    const QString candidates[] = {
        QDir(self).filePath(name),
        QDir::cleanPath(QDir(self).filePath(QLatin1String(VESPIN_CFG_RENDER_FOLDER)) +
                        QLatin1Char('/') + name),
    };
    for (const QString& candidate : candidates) {
        const QByteArray path = QFile::encodeName(candidate);
        // Overwriting argv[1] ("render") with the helper's path turns argv + 1 into its argument
        // vector: `vespin-cfg render d o.png` becomes {path, "d", "o.png"} plus argv's closing
        // null. path lives until execv, which returns only on failure, so the loop then tries the
        // next candidate.
        argv[1] = const_cast<char*>(path.constData());  // its argv[0]
        ::execv(path.constData(), argv + 1);
    }
    // errno is left by the last execv, so the message names the second candidate only.
    std::fprintf(stderr, "vespin-cfg: cannot run %s: %s\n", qPrintable(candidates[1]),
                 std::strerror(errno));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Checked on raw argv before any parsing, so render's own options such as --size never reach
    // QCommandLineParser; render is recognised only as the very first word.
    if (argc > 1 && std::strcmp(argv[1], kRenderName) == 0) {
        return execRender(argv);
    }
    app.setApplicationVersion(QLatin1String(vespin::kVespinVersion));

    // Options before the command; everything from the command on is its own.
    QCommandLineParser parser;
    // After the first positional word (the command) every later word is positional too, so `tokens
    // f --stream` yields {tokens, f, --stream} and --stream reaches runTokens.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({version, help});
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "vespin-cfg: %s\n", qPrintable(parser.errorText()));
        printUsage(stderr);
        return kExitUsage;
    }
    // Help is tested before version, so giving both prints the usage.
    if (parser.isSet(help)) {
        printUsage(stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("vespin-cfg %s\n", vespin::kVespinVersion);
        return 0;
    }
    QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        printUsage(stderr);
        return kExitUsage;
    }
    // The command name is taken off; the handler gets only the words after it.
    const QString name = args.takeFirst();
    for (const Command& c : kCommands) {
        if (name == QLatin1String(c.name)) {
            return c.run(args);
        }
    }
    std::fprintf(stderr, "vespin-cfg: unknown command '%s'\n", qPrintable(name));
    printUsage(stderr);
    return kExitUsage;
}
