// Load and save of a generated Trans.Cfg of 200 plans and 5,000 objects. The load is
// set beside the JSON reader alone going through both files (and beside reading
// their bytes), the save beside writing the same bytes back durably (write, fsync,
// rename, as the save does). Prints the ratios at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "config/Configuration.h"
#include "config/JsonTokenizer.h"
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

void BM_Save(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        saveConfiguration(f.target.path(), f.settings, Rect{0, 0, 1024, 768}, *f.root, {}, {});
    }
    state.SetBytesProcessed(state.iterations() * (f.runBytes.size() + f.transBytes.size()));
}

void writeDurably(const QString& folder, const char* name, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(folder + "/" + name);
    const QByteArray temp = target + ".tmp";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return;
    }
    if (::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()) {
        ::fsync(fd);
    }
    ::close(fd);
    ::rename(temp.constData(), target.constData());
}

void BM_WriteFloor(benchmark::State& state) {
    Fixture& f = fixture();
    QTemporaryDir out;
    for (auto _ : state) {
        writeDurably(out.path(), "Trans.Cfg", f.transBytes);
        writeDurably(out.path(), "Run.Cfg", f.runBytes);
        const int dir = ::open(QFile::encodeName(out.path()).constData(), O_RDONLY | O_DIRECTORY);
        ::fsync(dir);
        ::close(dir);
    }
    state.SetBytesProcessed(state.iterations() * (f.runBytes.size() + f.transBytes.size()));
}

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFloor)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> msPerIteration;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            msPerIteration[run.benchmark_name()] =
                run.GetAdjustedRealTime() / (run.time_unit == benchmark::kMillisecond ? 1.0 : 1e6);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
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
        std::printf("load %.3f ms, reader alone %.3f ms, ratio %.1f (goal: at most 3)\n",
                    t["BM_Load"], t["BM_ReaderAlone"], t["BM_Load"] / t["BM_ReaderAlone"]);
    }
    if (t.count("BM_Save") && t.count("BM_WriteFloor") && t["BM_WriteFloor"] > 0) {
        std::printf("save %.3f ms, durable write floor %.3f ms, ratio %.1f (goal: at most 3)\n",
                    t["BM_Save"], t["BM_WriteFloor"], t["BM_Save"] / t["BM_WriteFloor"]);
    }
    benchmark::Shutdown();
    return 0;
}
