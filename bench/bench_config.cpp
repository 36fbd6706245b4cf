// Load and save of a generated Trans.Cfg of 200 plans and 5,000 objects. The load is
// set beside the JSON reader alone going through both files (and beside reading
// their bytes), the save beside its durability floor: the same writes (in the
// same pieces), renames, links and fsyncs as a save into a folder with full
// backups, on bytes prepared beforehand. Then `vespin-cfg check` of a 50-plan
// folder, beside the start of a bare Qt program (QtCore alone, a QCoreApplication
// made and left). Prints the ratios at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "config/ConfigSaver.h"
#include "config/Configuration.h"
#include "config/JsonTokenizer.h"
#include "config/JsonWriter.h"
#include "config/SecretBox.h"
#include "model/Plan.h"
#include "model/PlanObject.h"

namespace {

using namespace vespin;

constexpr int kPlans = 200;
constexpr int kObjectsPerPlan = 25;  // 5,000 objects

struct Fixture {
    QTemporaryDir keys;
    QTemporaryDir source;
    QTemporaryDir target;
    AppSettings settings;
    std::unique_ptr<Plan> root = std::make_unique<Plan>();
    QByteArray runBytes;
    QByteArray transBytes;

    Fixture() {
        qputenv("XDG_CONFIG_HOME", keys.path().toLocal8Bit());
        settings.apiSecret = QStringLiteral("secret");
        settings.eedomusLanAddress = QStringLiteral("http://192.168.1.60");
        root->label = QStringLiteral("Plan de synthèse");
        std::vector<Plan*> plans{root.get()};
        for (int i = 1; i < kPlans; ++i) {
            Plan* parent = plans[size_t((i - 1) / 10)];  // ten children a plan
            Plan* plan = parent->addChild(std::make_unique<Plan>());
            plan->label = QStringLiteral("Plan %1").arg(i);
            plan->imagePath = QStringLiteral("fonds/plan%1.png").arg(i);
            plans.push_back(plan);
        }
        int n = 0;
        for (Plan* plan : plans) {
            for (int j = 0; j < kObjectsPerPlan; ++j, ++n) {
                PlanObject* o = plan->addObject(std::make_unique<PlanObject>());
                o->label = QStringLiteral("Objet numéro %1").arg(n);
                o->nature = ObjectNature(n % kNatureCount);
                o->rect = Rect{n % 1000, n % 700, n % 1000 + 80, n % 700 + 60};
                o->scenario[0] = QStringLiteral("%1").arg(n);
                o->action[0] = 1;
                o->eedomusPeriphId = o->nature == ObjectNature::Eedomus ? 100000 + n : 0;
                o->ipxBoard = int(o->nature) >= 7 ? 1 : 0;
                o->cameraPassword = QStringLiteral("pass%1").arg(n);
                o->font.faceName = QStringLiteral("Arial");
                o->font.height = -16;
            }
        }
        saveConfiguration(source.path(), settings, Rect{0, 0, 1024, 768}, *root, {}, {});
        runBytes = readAll(source.filePath("Run.Cfg"));
        transBytes = readAll(source.filePath("Trans.Cfg"));
    }

    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The process's CPU time, split between user and system, and its page faults: the
// save rows report them per iteration, to show where a save's time goes beside its
// floor.
struct Usage {
    double userMs = 0;
    double systemMs = 0;
    double minorFaults = 0;

    static Usage now() {
        struct rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        const auto ms = [](const timeval& t) {
            return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
        };
        return Usage{ms(usage.ru_utime), ms(usage.ru_stime), double(usage.ru_minflt)};
    }
};

void reportUsageSince(benchmark::State& state, const Usage& start) {
    const Usage end = Usage::now();
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["user_ms"] = (end.userMs - start.userMs) / n;
    state.counters["sys_ms"] = (end.systemMs - start.systemMs) / n;
    state.counters["minflt"] = (end.minorFaults - start.minorFaults) / n;
}

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_Load(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        AppSettings settings;
        Rect design;
        Plan root;
        loadConfiguration(f.source.path(), settings, design, root);
        benchmark::DoNotOptimize(root.children.data());
    }
    state.SetBytesProcessed(state.iterations() * (f.runBytes.size() + f.transBytes.size()));
}

void BM_ReadFloor(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        QByteArray run = Fixture::readAll(f.source.filePath("Run.Cfg"));
        QByteArray trans = Fixture::readAll(f.source.filePath("Trans.Cfg"));
        benchmark::DoNotOptimize(run.data());
        benchmark::DoNotOptimize(trans.data());
    }
    state.SetBytesProcessed(state.iterations() * (f.runBytes.size() + f.transBytes.size()));
}

// Every symbol of both files read with the JSON reader from disk, nothing built.
void BM_ReaderAlone(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        qint64 symbols = 0;
        for (const char* name : {"Run.Cfg", "Trans.Cfg"}) {
            JsonTokenizer reader;
            if (!reader.openFile(f.source.filePath(QLatin1String(name)))) {
                state.SkipWithError("cannot read the configuration");
                return;
            }
            while (reader.symbol().kind != SymbolKind::End && !reader.stalled()) {
                symbols += reader.symbol().value.size();
                reader.next();
            }
        }
        benchmark::DoNotOptimize(symbols);
    }
    state.SetBytesProcessed(state.iterations() * (f.runBytes.size() + f.transBytes.size()));
}

// Into a folder that keeps nine backups of each file after the first saves.
void BM_Save(benchmark::State& state) {
    Fixture& f = fixture();
    for (int i = 0; i < 10; ++i) {
        saveConfiguration(f.target.path(), f.settings, Rect{0, 0, 1024, 768}, *f.root, {}, {});
    }
    const Usage start = Usage::now();
    for (auto _ : state) {
        saveConfiguration(f.target.path(), f.settings, Rect{0, 0, 1024, 768}, *f.root, {}, {});
    }
    reportUsageSince(state, start);
    state.SetBytesProcessed(state.iterations() * (f.runBytes.size() + f.transBytes.size()));
}

// The durable steps of a save, as the save takes them, on bytes prepared beforehand.
class DurableSteps {
public:
    explicit DurableSteps(const QString& folder) : dir_(QFile::encodeName(folder) + '/') {}

    // Written under a temporary name in the save's pieces, then flushed to the disk.
    void writeTemporary(const char* name, const QByteArray& bytes) {
        const QByteArray temp = dir_ + name + ".tmp";
        ::unlink(temp.constData());
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            return;
        }
        bool written = true;
        for (qsizetype at = 0; at < bytes.size() && written; at += JsonWriter::kDefaultPieceBytes) {
            const qsizetype size = std::min(JsonWriter::kDefaultPieceBytes, bytes.size() - at);
            written = ::write(fd, bytes.constData() + at, size_t(size)) == size;
        }
        if (written) {
            ::fsync(fd);
        }
        ::close(fd);
    }
    void rename(const QByteArray& from, const QByteArray& to) {
        ::rename((dir_ + from).constData(), (dir_ + to).constData());
    }
    // Backups 1 to 8 move up one place, the file becomes backup 1 too (a link).
    void rotate(const char* stem, const char* extension) {
        const QByteArray base = dir_ + stem;
        ::unlink((base + ".ba9").constData());
        for (int k = 8; k >= 1; --k) {
            ::rename((base + ".ba" + QByteArray::number(k)).constData(),
                     (base + ".ba" + QByteArray::number(k + 1)).constData());
        }
        [[maybe_unused]] const int linked =
            ::link((base + extension).constData(), (base + ".ba1").constData());
    }
    void syncFolder() {
        const int fd = ::open(dir_.constData(), O_RDONLY | O_DIRECTORY);
        ::fsync(fd);
        ::close(fd);
    }

private:
    QByteArray dir_;
};

// The folder starts with both files and nine backups of each, as after ten saves.
void BM_SaveDurabilityFloor(benchmark::State& state) {
    Fixture& f = fixture();
    QTemporaryDir out;
    DurableSteps steps(out.path());
    for (int i = 0; i < 10; ++i) {
        saveConfiguration(out.path(), f.settings, Rect{0, 0, 1024, 768}, *f.root, {}, {});
    }
    const Usage start = Usage::now();
    for (auto _ : state) {
        steps.writeTemporary("Trans.Cfg", f.transBytes);
        steps.writeTemporary("Run.Cfg", f.runBytes);
        steps.rename("Trans.Cfg.tmp", "Trans.Cfg.pending");
        steps.syncFolder();
        steps.rename("Run.Cfg.tmp", "Run.Cfg.pending");
        steps.syncFolder();
        steps.rotate("Trans", ".Cfg");
        steps.syncFolder();
        steps.rename("Trans.Cfg.pending", "Trans.Cfg");
        steps.rotate("Run", ".Cfg");
        steps.syncFolder();
        steps.rename("Run.Cfg.pending", "Run.Cfg");
    }
    state.counters["fsyncs"] = 6;
    reportUsageSince(state, start);
    state.SetBytesProcessed(state.iterations() * (f.runBytes.size() + f.transBytes.size()));
}

// The making of both files alone, into memory (a save makes them as it writes).
void BM_SaveInMemory(benchmark::State& state) {
    Fixture& f = fixture();
    const Usage start = Usage::now();
    for (auto _ : state) {
        QByteArray run;
        QByteArray trans;
        SecretBox secrets;
        ConfigSaver saver(f.settings, Rect{0, 0, 1024, 768}, secrets);
        saver.writeFiles(*f.root, run, trans);
        benchmark::DoNotOptimize(trans.data());
    }
    reportUsageSince(state, start);
    state.SetBytesProcessed(state.iterations() * (f.runBytes.size() + f.transBytes.size()));
}

// A folder of 50 plans and 500 objects (the start-up benchmark's installation,
// without its pictures, which the check does not read).
QString checkFolder() {
    static QTemporaryDir dir;
    static bool made = false;
    if (made) {
        return dir.path();
    }
    made = true;
    const ObjectNature natures[] = {
        ObjectNature::Eedomus, ObjectNature::Image,  ObjectNature::Date,    ObjectNature::Eedomus,
        ObjectNature::Time,    ObjectNature::Image,  ObjectNature::Eedomus, ObjectNature::Eedomus,
        ObjectNature::Image,   ObjectNature::Eedomus};
    int number = 0;
    const auto fill = [&](Plan& plan, int index) {
        plan.imagePath = dir.filePath(QStringLiteral("pictures/plan%1.png").arg(index));
        for (int i = 0; i < 10; ++i, ++number) {
            PlanObject* o = plan.addObject(std::make_unique<PlanObject>());
            o->nature = natures[i];
            o->label = QStringLiteral("Objet %1").arg(number + 1);
            const int x = 40 + (i % 5) * 240;
            const int y = 200 + (i / 5) * 260;
            o->rect = Rect{x, y, x + 200, y + 120};
            if (o->nature == ObjectNature::Image) {
                o->imagePath = dir.filePath(QStringLiteral("pictures/icon%1.png").arg(number % 10));
            }
            if (o->nature == ObjectNature::Eedomus) {
                o->eedomusPeriphId = 1000 + number;
            }
        }
    };
    Plan root;
    fill(root, 0);
    for (int p = 1; p < 50; ++p) {
        Plan* child = root.addChild(std::make_unique<Plan>());
        child->label = QStringLiteral("Pièce %1").arg(p);
        child->number = p;
        fill(*child, p);
    }
    saveConfiguration(dir.path(), AppSettings{}, Rect{0, 0, 1280, 800}, root, {}, {});
    return dir.path();
}

QString besideThis(const char* relative) {
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QLatin1String(relative));
}

// User and system time of the children waited for so far, in milliseconds.
double childrenCpuMs() {
    struct rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Wall time of one run of a program to its end, in seconds; negative on failure.
double runOnce(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    process.readAllStandardOutput();
    return seconds;
}

void runProgram(benchmark::State& state, const QString& program, const QStringList& arguments) {
    if (!QFile::exists(program)) {
        state.SkipWithError("the program is not built");
        return;
    }
    double childCpuMs = 0;
    for (auto _ : state) {
        const double before = childrenCpuMs();
        const double seconds = runOnce(program, arguments);
        if (seconds < 0) {
            state.SkipWithError("the program failed");
            return;
        }
        childCpuMs += childrenCpuMs() - before;
        state.SetIterationTime(seconds);
    }
    // The machine may be shared: the program's own CPU time says more than the wall.
    state.counters["child_cpu_ms"] = childCpuMs / double(state.iterations());
}

void BM_CfgCheck(benchmark::State& state) {
    runProgram(state, besideThis("../tools/vespin-cfg/vespin-cfg"),
               {QStringLiteral("check"), checkFolder()});
}

// The floor of any Qt tool: the loading of QtCore and a QCoreApplication.
void BM_QtStartFloor(benchmark::State& state) {
    runProgram(state, besideThis("bench-qt-start"), {});
}

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveDurabilityFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CfgCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_QtStartFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Keeps each benchmark's time per iteration to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> msPerIteration;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            msPerIteration[run.run_name.function_name] =
                run.GetAdjustedRealTime() / (run.time_unit == benchmark::kMillisecond ? 1.0 : 1e6);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    std::printf("Trans.Cfg: %lld bytes, %d plans, %d objects\n",
                static_cast<long long>(fixture().transBytes.size()), kPlans,
                kPlans * kObjectsPerPlan);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.msPerIteration;
    if (t.count("BM_Load") && t.count("BM_ReadFloor") && t["BM_ReadFloor"] > 0) {
        std::printf("load %.3f ms, read floor %.3f ms, ratio %.1f\n", t["BM_Load"],
                    t["BM_ReadFloor"], t["BM_Load"] / t["BM_ReadFloor"]);
    }
    if (t.count("BM_Load") && t.count("BM_ReaderAlone") && t["BM_ReaderAlone"] > 0) {
        std::printf("load %.3f ms, reader alone %.3f ms, ratio %.2f (goal: at most 2)\n",
                    t["BM_Load"], t["BM_ReaderAlone"], t["BM_Load"] / t["BM_ReaderAlone"]);
    }
    if (t.count("BM_Save") && t.count("BM_SaveDurabilityFloor") &&
        t["BM_SaveDurabilityFloor"] > 0) {
        std::printf(
            "save %.3f ms, durability floor %.3f ms (6 fsyncs), ratio %.2f (goal: at most "
            "1.5)\n",
            t["BM_Save"], t["BM_SaveDurabilityFloor"], t["BM_Save"] / t["BM_SaveDurabilityFloor"]);
    }
    if (t.count("BM_CfgCheck") && t.count("BM_QtStartFloor")) {
        std::printf(
            "vespin-cfg check %.1f ms wall, bare Qt start %.1f ms wall (goal: at most "
            "20 ms)\n",
            t["BM_CfgCheck"], t["BM_QtStartFloor"]);
    }
    benchmark::Shutdown();
    return 0;
}
