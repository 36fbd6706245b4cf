// vespin-cfg: looks into a Vespin configuration without the wall screen.

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "Commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(const QStringList& args);
    const char* usage;
};

const Command kCommands[] = {
    {"tokens", runTokens, "tokens FILE [--stream]   print the symbols the reader sees in FILE"},
};

void printUsage() {
    std::fprintf(stderr, "usage: vespin-cfg COMMAND ...\n");
    for (const Command& c : kCommands) {
        std::fprintf(stderr, "  vespin-cfg %s\n", c.usage);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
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
