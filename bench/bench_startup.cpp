// Start-up of the whole program on a generated installation of 50 plans and 500
// objects (a background picture per plan, pictures, dates, times, eedomus values):
// the time from launching `vespin` to its first painted root plan, beside the time
// of `vespin-cfg check` reading the same folder.
//
//   bench_startup [--keep DIR] [benchmark options]
//
// The panel is run offscreen with VESPIN_EXIT_AFTER_FIRST_PAINT=1: it quits right
// after its first paint of a ready plan and writes how long that took. Both
// programs are looked for beside this one in the build tree. --keep writes the
// generated folder to DIR instead of a temporary one.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <memory>

#include "config/Configuration.h"
#include "model/Plan.h"
#include "model/PlanObject.h"
#include "panel/PanelView.h"

namespace {

using vespin::ObjectNature;
using vespin::Rect;

constexpr int kPlanCount = 50;  // the root and 49 children
constexpr int kObjectCount = 500;
constexpr int kPictureCount = 10;
constexpr Rect kDesignScreen{0, 0, 1280, 800};
constexpr int kTimeoutMs = 60000;

QString gFolder;
QString gRuntimeFolder;
// Mean wall times of the last runs, for the summary line.
double gPanelMs = 0;
double gCheckMs = 0;

QString buildTreeProgram(const char* relative) {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QLatin1String(relative));
}

void writePicture(const QString& path, int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 120, 90));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 80, 220));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    image.save(path);
}

// The installation: a root with 49 children, 10 objects on each plan, natures in
// turn, a background picture per plan.
bool generateInstallation(const QString& folder) {
    QDir().mkpath(folder + QStringLiteral("pictures"));
    for (int i = 0; i < kPlanCount; ++i) {
        writePicture(folder + QStringLiteral("pictures/plan%1.png").arg(i), 1280, 800, i);
    }
    for (int i = 0; i < kPictureCount; ++i) {
        writePicture(folder + QStringLiteral("pictures/icon%1.png").arg(i), 96, 96, i + 7);
    }

    const ObjectNature natures[] = {
        ObjectNature::Eedomus, ObjectNature::Image,  ObjectNature::Date,    ObjectNature::Eedomus,
        ObjectNature::Time,    ObjectNature::Image,  ObjectNature::Eedomus, ObjectNature::Eedomus,
        ObjectNature::Image,   ObjectNature::Eedomus};
    const int perPlan = kObjectCount / kPlanCount;
    int objectNumber = 0;
    auto fill = [&](vespin::Plan& plan, int planIndex) {
        plan.imagePath = folder + QStringLiteral("pictures/plan%1.png").arg(planIndex);
        for (int i = 0; i < perPlan; ++i, ++objectNumber) {
            auto object = std::make_unique<vespin::PlanObject>();
            object->nature = natures[i % std::size(natures)];
            object->label = QStringLiteral("Objet %1").arg(objectNumber + 1);
            const int x = 40 + (i % 5) * 240;
            const int y = 200 + (i / 5) * 260;
            object->rect = Rect{x, y, x + 200, y + 120};
            if (object->nature == ObjectNature::Image) {
                object->imagePath =
                    folder +
                    QStringLiteral("pictures/icon%1.png").arg(objectNumber % kPictureCount);
            }
            if (object->nature == ObjectNature::Eedomus) {
                object->eedomusPeriphId = 1000 + objectNumber;
            }
            plan.addObject(std::move(object));
        }
    };

    vespin::Plan root;
    fill(root, 0);
    for (int p = 1; p < kPlanCount; ++p) {
        auto child = std::make_unique<vespin::Plan>();
        child->label = QStringLiteral("Pièce %1").arg(p);
        child->number = p;
        fill(*child, p);
        root.addChild(std::move(child));
    }
    vespin::AppSettings settings;
    return vespin::saveConfiguration(
               folder, settings, kDesignScreen, root, [](const QString&) { return true; },
               [](const QString&) {}) == vespin::SaveResult::Saved;
}

QProcessEnvironment childEnvironment(bool exitAfterFirstPaint) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A runtime folder of its own: a panel that runs on this desktop is not reached.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), gRuntimeFolder);
    if (exitAfterFirstPaint) {
        environment.insert(QStringLiteral("VESPIN_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    }
    return environment;
}

// Runs the program to its end; the wall time in seconds, or a negative value.
// firstOutputMs, when given, receives the time from the launch to the first line
// the program writes on stdout.
double runToEnd(const QString& program, const QStringList& arguments, bool exitAfterFirstPaint,
                QByteArray* output, double* firstOutputMs = nullptr) {
    QProcess process;
    process.setProcessEnvironment(childEnvironment(exitAfterFirstPaint));
    process.setWorkingDirectory(gFolder);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (firstOutputMs != nullptr) {
        *firstOutputMs = -1;
        QDeadlineTimer deadline(kTimeoutMs);
        while (!deadline.hasExpired() && !process.canReadLine() &&
               process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        }
        if (process.canReadLine()) {
            *firstOutputMs = timer.nsecsElapsed() / 1e6;
        }
    }
    if (!process.waitForFinished(kTimeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return -1.0;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (output) {
        *output = process.readAllStandardOutput();
    }
    return seconds;
}

void BM_PanelToFirstPaint(benchmark::State& state) {
    const QString program = buildTreeProgram("../src/app/vespin");
    if (!QFile::exists(program)) {
        state.SkipWithError("vespin is not built");
        return;
    }
    double paintMsTotal = 0;
    double launchToPaintMsTotal = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        QByteArray output;
        double launchToPaintMs = -1;
        const double seconds = runToEnd(program, {}, true, &output, &launchToPaintMs);
        const auto match = QRegularExpression(QStringLiteral("first paint after (\\d+) ms"))
                               .match(QString::fromUtf8(output));
        if (seconds < 0 || !match.hasMatch()) {
            state.SkipWithError("the panel did not report its first paint");
            return;
        }
        paintMsTotal += match.captured(1).toDouble();
        launchToPaintMsTotal += launchToPaintMs;
        wallSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    gPanelMs = wallSeconds * 1000 / static_cast<double>(state.iterations());
    // From the application object's creation, as the panel reports it (what the
    // report shows), and from the launch of the process, which adds the loader and
    // the creation of the application object (the line is written at the paint).
    state.counters["first_paint_ms"] =
        benchmark::Counter(paintMsTotal / static_cast<double>(state.iterations()));
    state.counters["launch_to_paint_ms"] =
        benchmark::Counter(launchToPaintMsTotal / static_cast<double>(state.iterations()));
    // The fixed pause the loading starts with: the goal is this pause + 50 ms.
    state.counters["pause_ms"] = benchmark::Counter(vespin::PanelRuntime::kLoadingPauseMs);
}
BENCHMARK(BM_PanelToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CfgCheck(benchmark::State& state) {
    const QString program = buildTreeProgram("../tools/vespin-cfg/vespin-cfg");
    if (!QFile::exists(program)) {
        state.SkipWithError("vespin-cfg is not built");
        return;
    }
    double wallSeconds = 0;
    for (auto _ : state) {
        const double seconds =
            runToEnd(program, {QStringLiteral("check"), gFolder}, false, nullptr);
        if (seconds < 0) {
            state.SkipWithError("vespin-cfg check failed");
            return;
        }
        wallSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    gCheckMs = wallSeconds * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CfgCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString keep;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--keep") == 0) {
            keep = QString::fromLocal8Bit(argv[i + 1]);
            for (int j = i; j + 2 < argc; ++j) {
                argv[j] = argv[j + 2];
            }
            argc -= 2;
            break;
        }
    }
    QTemporaryDir temporary;
    QTemporaryDir runtime;
    if (!temporary.isValid() || !runtime.isValid()) {
        return 1;
    }
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    gRuntimeFolder = runtime.path();
    gFolder = QDir(keep.isEmpty() ? temporary.path() : keep).absolutePath() + QLatin1Char('/');
    if (!generateInstallation(gFolder)) {
        std::fprintf(stderr, "cannot write the installation into %s\n", qPrintable(gFolder));
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gPanelMs > 0 && gCheckMs > 0) {
        std::printf("panel start to first paint %.0f ms = %.1f x vespin-cfg check (%.0f ms)\n",
                    gPanelMs, gPanelMs / gCheckMs, gCheckMs);
    }
    return 0;
}
