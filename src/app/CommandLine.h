#pragma once

// The panel's command line, read before the application object exists (so that
// --help and --version work without a screen):
//
//   vespin [--folder DIR] [--version] [--help]
//
// --folder makes DIR the panel's folder: its configuration, backups, pictures,
// icons and recordings, what the code calls the program directory. Without it the
// panel works in the current directory.

#include <QString>
#include <QStringList>

namespace vespin {

struct CommandLine {
    static constexpr int kExitUsage = 2;

    enum class Action { Run, Exit };

    Action action = Action::Run;
    // With Exit: the process exit code and what to print on stdout and stderr.
    int exitCode = 0;
    QString out;
    QString err;
    // With Run: the folder given by --folder, empty when none was given.
    QString folder;

    // arguments as main received them, the program name first.
    static CommandLine parse(const QStringList& arguments);

    // Why folder cannot be the panel's folder, or an empty text when it can: it
    // must exist, be a directory and be writable, since the panel saves its
    // configuration and backups, and keeps icons and recordings there.
    static QString folderProblem(const QString& folder);

    // Checks the folder given by --folder and makes it the current directory.
    // On failure fills exitCode and err and answers false; nothing is created.
    bool enterFolder();
};

}  // namespace vespin
