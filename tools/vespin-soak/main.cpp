// vespin-soak: runs the panel for a while against the device simulator changing
// values, and checks that its memory stays flat and that it ends showing the last
// value of every device.
//   vespin-soak [--seconds S] [--churn N] [--peripherals P] [--cameras C]
//               [--warmup S] [--camera-drops N] [--no-memory-check] [--json FILE]
//               [--sim PATH]
// Exits with 0 when the soak passes, 1 when it fails, 2 on a usage error.

#include <cstdio>
#include <cstring>

#include <QFileInfo>
#include <QString>

#include "SoakRun.h"
#include "app/MemoryArenas.h"
#include "app/VespinApplication.h"

namespace {

int usage() {
    std::fprintf(
        stderr,
        "usage: vespin-soak [--seconds S] [--churn N] [--peripherals P] [--cameras C]\n"
        "                   [--warmup S] [--camera-drops N] [--no-memory-check] [--json FILE]\n"
        "                   [--sim PATH]\n");
    return 2;
}

bool readCount(const char* text, int& out, int max) {
    bool ok = false;
    out = QString::fromLatin1(text).toInt(&ok);
    return ok && out >= 0 && out <= max;
}

}  // namespace

int main(int argc, char** argv) {
    // As the program does.
    vespin::boundMallocArenas();
    vespin::soak::SoakOptions options;
    options.simBinary = QStringLiteral(VESPIN_SIM_BINARY);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--no-memory-check") == 0) {
            options.memoryCheck = false;
            continue;
        }
        const char* value = i + 1 < argc ? argv[++i] : nullptr;
        if (value == nullptr) {
            return usage();
        }
        bool ok = true;
        if (std::strcmp(arg, "--seconds") == 0) {
            ok = readCount(value, options.seconds, 365 * 24 * 3600) && options.seconds > 0;
        } else if (std::strcmp(arg, "--churn") == 0) {
            ok = readCount(value, options.churnPerSecond, 10000);
        } else if (std::strcmp(arg, "--peripherals") == 0) {
            ok = readCount(value, options.size.peripherals, 1000);
        } else if (std::strcmp(arg, "--cameras") == 0) {
            ok = readCount(value, options.size.cameras, 8);
        } else if (std::strcmp(arg, "--warmup") == 0) {
            ok = readCount(value, options.warmupSeconds, 365 * 24 * 3600);
        } else if (std::strcmp(arg, "--camera-drops") == 0) {
            ok = readCount(value, options.cameraDrops, 100000);
        } else if (std::strcmp(arg, "--json") == 0) {
            // Absolute: the run enters the panel's folder.
            options.jsonOut = QFileInfo(QString::fromLocal8Bit(value)).absoluteFilePath();
        } else if (std::strcmp(arg, "--sim") == 0) {
            options.simBinary = QString::fromLocal8Bit(value);
        } else {
            ok = false;
        }
        if (!ok) {
            return usage();
        }
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The application reads no argument of ours.
    int appArgc = 1;
    vespin::VespinApplication app(appArgc, argv);
    app.setMessageHook(
        [](const QString& text) { std::fprintf(stderr, "panel: %s\n", qPrintable(text)); });
    vespin::soak::SoakRun run(options, app);
    QString error;
    if (!run.prepare(&error)) {
        std::fprintf(stderr, "vespin-soak: %s\n", qPrintable(error));
        return 1;
    }
    return run.exec();
}
