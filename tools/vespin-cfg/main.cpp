// vespin-cfg: looks into a Vespin configuration without the wall screen.

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Commands.h"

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

void printUsage() {
    std::fprintf(stderr, "usage: vespin-cfg COMMAND ...\n");
    for (const Command& c : kCommands) {
        std::fprintf(stderr, "  vespin-cfg %s\n", c.usage);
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
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty()) {
        printUsage();
        return 2;
    }
    const QString name = args.takeFirst();
    for (const Command& c : kCommands) {
        if (name == QLatin1String(c.name)) {
            return c.run(args);
        }
    }
    std::fprintf(stderr, "vespin-cfg: unknown command '%s'\n", qPrintable(name));
    printUsage();
    return 2;
}
