/*
 * Turns the argument list into a CommandLine: usage errors first, then --help, then --version,
 * otherwise a Run result carrying the folder. enterFolder then checks that folder with
 * folderProblem and moves into it. Any problem it finds becomes an Exit result with the usage exit
 * code and an error line.
 */
#include "app/CommandLine.h"

#include <unistd.h>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "util/Version.h"

namespace vespin {

namespace {

const QString kProgram = QStringLiteral("vespin");

QString usageText() {
    return QStringLiteral(
        "Usage: vespin [--folder DIR] [--version] [--help]\n"
        "Vespin home-automation wall panel.\n"
        "\n"
        "Options:\n"
        "  --folder DIR   use DIR as the panel's folder (configuration, pictures,\n"
        "                 icons, recordings); default: the current directory\n"
        "  -v, --version  print the version and exit\n"
        "  -h, --help     print this help and exit\n");
}

}  // namespace

CommandLine CommandLine::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    // A single dash reads like a double one, so -folder DIR works as --folder DIR.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption folder(QStringLiteral("folder"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({folder, version, help});

    CommandLine result;
    QString problem;
    // The checks run in order and the first problem wins: for example 'vespin x --folder' fails on
    // the missing value before the stray 'x' is looked at.
    if (!parser.parse(arguments)) {
        problem = parser.errorText();
    } else if (!parser.positionalArguments().isEmpty()) {
        problem = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments()[0]);
    } else if (parser.values(folder).size() > 1) {
        problem = QStringLiteral("--folder given more than once");
    } else if (parser.isSet(folder) && parser.value(folder).isEmpty()) {
        problem = QStringLiteral("--folder needs a folder name");
    }
    if (!problem.isEmpty()) {
        result.action = Action::Exit;
        result.exitCode = kExitUsage;
        result.err = kProgram + QStringLiteral(": ") + problem +
                     QStringLiteral("\nTry 'vespin --help' for more information.\n");
        return result;
    }
    // Help is checked before version, so '--version --help' prints the usage; both leave exitCode
    // at 0.
    if (parser.isSet(help)) {
        result.action = Action::Exit;
        result.out = usageText();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = Action::Exit;
        result.out = kProgram + u' ' + QLatin1String(kVespinVersion) + u'\n';
        return result;
    }
    // Empty when --folder was not given, which enterFolder reads as staying in the current
    // directory.
    result.folder = parser.value(folder);
    return result;
}

QString CommandLine::folderProblem(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.exists()) {
        return QStringLiteral("the folder '%1' does not exist").arg(folder);
    }
    if (!info.isDir()) {
        return QStringLiteral("'%1' is not a folder").arg(folder);
    }
    // Saving needs to create files in the folder, and entering it to search it.
    if (::access(QFile::encodeName(folder).constData(), R_OK | W_OK | X_OK) != 0) {
        return QStringLiteral("the folder '%1' is not writable").arg(folder);
    }
    return {};
}

bool CommandLine::enterFolder() {
    if (folder.isEmpty()) {
        return true;
    }
    QString problem = folderProblem(folder);
    if (problem.isEmpty() && !QDir::setCurrent(folder)) {
        problem = QStringLiteral("cannot enter the folder '%1'").arg(folder);
    }
    if (problem.isEmpty()) {
        return true;
    }
    // Unlike a parse error, this err carries no hint to try --help.
    action = Action::Exit;
    exitCode = kExitUsage;
    err = kProgram + QStringLiteral(": ") + problem + u'\n';
    return false;
}

}  // namespace vespin
