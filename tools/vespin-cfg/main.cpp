// vespin-cfg: looks into a Vespin configuration without the wall screen.

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Commands.h"
#include "util/Version.h"

namespace {

struct Command {
    const char* name;
    int (*run)(const QStringList& args);
    const char* usage;
    bool widgets = false;  // draws: needs a widgets application (run without a screen)
};

const Command kCommands[] = {
    {"tokens", runTokens, "tokens FILE [--stream]   print the symbols the reader sees in FILE"},
    {"check", runCheck, "check DIR                print DIR's settings and plan tree"},
    {"save", runSave, "save DIR OUTDIR          load DIR and save it into OUTDIR"},
    {"render", runRender, "render DIR OUT.png [--size WxH] [--plan 0/2]   draw the panel", true},
};

bool needsWidgets(const char* name) {
    for (const Command& c : kCommands) {
        if (std::strcmp(c.name, name) == 0) {
            return c.widgets;
        }
    }
    return false;
}

constexpr int kExitUsage = 2;

void printUsage(FILE* out) {
    std::fprintf(out, "usage: vespin-cfg COMMAND ...\n");
    std::fprintf(out, "       vespin-cfg --version | --help\n");
    for (const Command& c : kCommands) {
        std::fprintf(out, "  vespin-cfg %s\n", c.usage);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && needsWidgets(argv[1])) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    app->setApplicationVersion(QLatin1String(vespin::kVespinVersion));

    // Options before the command; everything from the command on is its own.
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({version, help});
    if (!parser.parse(app->arguments())) {
        std::fprintf(stderr, "vespin-cfg: %s\n", qPrintable(parser.errorText()));
        printUsage(stderr);
        return kExitUsage;
    }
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
