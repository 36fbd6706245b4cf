/*
 * Bounds the malloc arenas before any thread exists, then parses the arguments. An Exit action
 * prints the parser's output and returns its code; otherwise the application runs.
 */
#include <QTextStream>

#include "app/CommandLine.h"
#include "app/MemoryArenas.h"
#include "app/VespinApplication.h"

int main(int argc, char** argv) {
    vespin::boundMallocArenas();
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    vespin::CommandLine line = vespin::CommandLine::parse(arguments);
    // Only a Run action calls enterFolder, and it does so before the application object is built.
    if (line.action == vespin::CommandLine::Action::Run) {
        line.enterFolder();
    }
    if (line.action == vespin::CommandLine::Action::Exit) {
        QTextStream(stdout) << line.out;
        QTextStream(stderr) << line.err;
        return line.exitCode;
    }
    vespin::VespinApplication app(argc, argv);
    return app.run();
}
