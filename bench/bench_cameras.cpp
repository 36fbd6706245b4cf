// Cameras on loopback.
//
// BM_CameraLatency: the time from a picture leaving the device simulator's camera
// (tools/vespin-sim, 640 x 480 MJPEG at 15 frames per second) to that picture
// painted in a camera window of 480 x 360. Each picture carries a FrameStamp with
// the steady-clock time it was drawn (the simulator's JPEG encoding is inside the
// measure); the window's paint reads it back. Counters median_ms and p95_ms (goal:
// under 150 ms). VESPIN_LATENCY_FRAMES sets the pictures measured (300).
//
// BM_FourCamerasCpu: CPU and memory of showing four cameras of 640 x 480 at 15
// frames per second, beside the floor of decoding the same four streams with
// `ffmpeg -i URL -f null -`, in the same run. The cameras are ffmpeg's own test
// pattern served as multipart MJPEG on loopback. Counters cpu_ratio (goal: at most
// 1.3), decode_ratio (the same with the windows hidden: what scaling and painting
// leave out), recording_pct (CPU added by recording all four, goal: under 5) and
// rss_mb (peak resident memory, goal: under 150). On a loaded machine the sources
// may send fewer pictures in one phase than in another: the CPU a picture of each
// phase is printed too. VESPIN_BENCH_SECONDS sets the length of each phase (30 s).

#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FrameStamp.h"
#include "devices/camera/CameraWidget.h"
#include "devices/camera/CameraWorkers.h"
#include "model/PlanObject.h"
#include "panel/contract/PublishedState.h"
#include "panel/contract/WorkerControl.h"
#include "panel/contract/WorkerSink.h"

namespace {

using namespace vespin;

// The cameras' threads run as the panel runs them: workers of a control (of the
// benchmark's own, whose sink takes nothing).
struct BenchCameraThreads : WorkerSink {
    BenchCameraThreads() { workers.attach(control); }
    CameraWidget::ThreadStarter starter() {
        return [this](const QString& name, CameraWidget::ThreadBody body) {
            return workers.start(name, std::move(body));
        };
    }
    void post(ValueUpdate) override {}
    void post(RelayStateUpdate) override {}
    void requestSnapshots() override {}
    bool sendToViewAndWait(std::stop_token) override { return false; }
    void deliver(std::function<void()>) override {}

    PublishedState published;
    WorkerControl control{published, *this};
    CameraWorkers workers;
};

constexpr int kCameras = 4;

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(fd);
    return ntohs(a.sin_port);
}

pid_t spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

pid_t serveCamera(int port) {
    return spawn({"ffmpeg", "-nostdin", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
                  "testsrc=size=640x480:rate=15", "-f", "mpjpeg", "-q:v", "5", "-listen", "1",
                  "http://127.0.0.1:" + std::to_string(port) + "/videostream.cgi"});
}

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double selfCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop for the time, as the panel does (no polling).
void pumpFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

enum class Phase { Hidden, Showing, Recording };

// Our component: CPU seconds of this process while four cameras decode with their
// windows hidden (no picture scaled or painted), show, or show and record.
double measureCameras(int phaseMs, Phase phase, QWidget& view, const QString& folder) {
    const bool record = phase == Phase::Recording;
    std::vector<pid_t> servers;
    std::vector<int> ports;
    for (int i = 0; i < kCameras; ++i) {
        ports.push_back(freePort());
        servers.push_back(serveCamera(ports.back()));
    }
    BenchCameraThreads threads;
    std::vector<std::unique_ptr<PlanObject>> objects;
    std::vector<std::unique_ptr<CameraWidget>> cameras;
    for (int i = 0; i < kCameras; ++i) {
        auto object = std::make_unique<PlanObject>();
        object->rect = Rect{(i % 2) * 512, (i / 2) * 384, (i % 2) * 512 + 480, (i / 2) * 384 + 360};
        object->label = QStringLiteral("Bench%1").arg(i);
        CameraStream::Timing timing;
        timing.retryDelay = std::chrono::milliseconds(200);
        auto camera = std::make_unique<CameraWidget>(&view, *object, 5000 + i, object->label,
                                                     CameraWidget::ConditionsSource{}, timing,
                                                     threads.starter());
        camera->show();
        QObject::connect(camera.get(), &CameraWidget::controlEvent, camera.get(),
                         [c = camera.get()](int, int event, int) {
                             if (event == static_cast<int>(CameraEvent::PictureError)) {
                                 c->restartPicture();
                             }
                         });
        camera->connectCamera(QStringLiteral("127.0.0.1"), ports[static_cast<size_t>(i)], {}, {});
        objects.push_back(std::move(object));
        cameras.push_back(std::move(camera));
    }
    // Until every camera shows pictures.
    const QDeadlineTimer ready(20000);
    auto allShowing = [&cameras] {
        for (const auto& c : cameras) {
            if (c->stream().picturesDecoded() < 5) {
                return false;
            }
        }
        return true;
    };
    while (!allShowing() && !ready.hasExpired()) {
        pumpFor(50);
    }
    if (phase == Phase::Hidden) {
        for (auto& c : cameras) {
            c->hideWindow();
        }
    }
    if (record) {
        for (auto& c : cameras) {
            c->recordTo(folder + c->objectName() + QStringLiteral(".Avi"));
        }
    }
    uint64_t before = 0;
    for (auto& c : cameras) {
        before += c->stream().picturesDecoded();
    }
    const double start = selfCpu();
    pumpFor(phaseMs);
    const double used = selfCpu() - start;
    uint64_t after = 0;
    for (auto& c : cameras) {
        after += c->stream().picturesDecoded();
    }
    std::printf("  %s: %.2f CPU s, %llu pictures decoded (%.2f ms of CPU a picture)\n",
                phase == Phase::Hidden    ? "decoding only (windows hidden)"
                : phase == Phase::Showing ? "showing"
                                          : "showing + recording",
                used, static_cast<unsigned long long>(after - before),
                after > before ? 1000.0 * used / static_cast<double>(after - before) : 0.0);
    cameras.clear();
    for (pid_t pid : servers) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return used;
}

// CPU seconds a child process has used so far (0 once it is gone).
double childCpu(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return 0;
    }
    // The fields after the command name, which ends with the last ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) {
            ticks += std::stod(field);  // utime, stime
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The floor: four `ffmpeg -i URL -f null -` decoders, their CPU over the same time
// (their start-up left out, like that of our cameras).
double measureFloor(int phaseMs) {
    std::vector<pid_t> servers;
    std::vector<pid_t> decoders;
    for (int i = 0; i < kCameras; ++i) {
        const int port = freePort();
        servers.push_back(serveCamera(port));
        ::usleep(300000);
        decoders.push_back(spawn({"ffmpeg", "-nostdin", "-loglevel", "quiet", "-f", "mpjpeg", "-i",
                                  "http://127.0.0.1:" + std::to_string(port) + "/videostream.cgi",
                                  "-f", "null", "-"}));
    }
    ::usleep(3000000);
    double before = 0;
    for (pid_t pid : decoders) {
        before += childCpu(pid);
    }
    ::usleep(static_cast<useconds_t>(phaseMs) * 1000);
    double after = 0;
    for (pid_t pid : decoders) {
        after += childCpu(pid);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    for (pid_t pid : servers) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::printf("  floor (ffmpeg -f null): %.2f CPU s\n", after - before);
    return after - before;
}

int phaseMs() {
    return 1000 * (qEnvironmentVariableIsSet("VESPIN_BENCH_SECONDS")
                       ? qEnvironmentVariableIntValue("VESPIN_BENCH_SECONDS")
                       : 30);
}

void BM_FourCamerasCpu(benchmark::State& state) {
    QTemporaryDir dir;
    QWidget view;
    view.resize(1024, 768);
    view.show();
    const int ms = phaseMs();
    for (auto _ : state) {
        std::printf("4 cameras 640x480 at 15 fps, %d s per phase\n", ms / 1000);
        const double floor = measureFloor(ms);
        const double hidden = measureCameras(ms, Phase::Hidden, view, dir.path() + u'/');
        const double showing = measureCameras(ms, Phase::Showing, view, dir.path() + u'/');
        const double recording = measureCameras(ms, Phase::Recording, view, dir.path() + u'/');
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double ratio = showing / floor;
        const double recordingPct = 100.0 * (recording - showing) / showing;
        const double rssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
        std::printf("ratio to the floor: %.2f (goal <= 1.3); decoding only: %.2f\n", ratio,
                    hidden / floor);
        std::printf("recording adds: %.1f %% (goal < 5 %%)\n", recordingPct);
        std::printf("peak resident memory: %.1f MB (goal < 150 MB)\n", rssMb);
        state.SetIterationTime(showing);
        state.counters["cpu_ratio"] = ratio;
        state.counters["decode_ratio"] = hidden / floor;
        state.counters["recording_pct"] = recordingPct;
        state.counters["rss_mb"] = rssMb;
    }
}
BENCHMARK(BM_FourCamerasCpu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The simulator, on free ports of loopback.
class Simulator {
public:
    bool start() {
        process_.start(
            QStringLiteral(VESPIN_SIM_BINARY),
            {QStringLiteral("--eedomus-port"), QStringLiteral("0"), QStringLiteral("--ipx-ports"),
             QStringLiteral("0,0"), QStringLiteral("--camera-port"), QStringLiteral("0")});
        QByteArray out;
        const QDeadlineTimer deadline(15000);
        while (!out.contains('\n') && !deadline.hasExpired() &&
               process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(100);
            out += process_.readAllStandardOutput();
        }
        static const QRegularExpression ready(QStringLiteral("camera=(\\d+)"));
        const auto match = ready.match(QString::fromLatin1(out));
        cameraPort_ = match.hasMatch() ? match.captured(1).toInt() : 0;
        return cameraPort_ > 0;
    }
    ~Simulator() {
        process_.terminate();
        process_.waitForFinished(3000);
    }
    int cameraPort() const { return cameraPort_; }

private:
    QProcess process_;
    int cameraPort_ = 0;
};

// Reads the stamp of each new picture as the camera window paints it.
class PaintProbe : public QObject {
public:
    PaintProbe(CameraWidget& camera, size_t wanted) : camera_(camera), wanted_(wanted) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &camera_ || event->type() != QEvent::Paint) {
            return false;
        }
        // The window paints first; the time is taken once it has.
        watched->event(event);
        const uint32_t now = sim::FrameStamp::nowMs();
        const std::optional<sim::FrameStamp> stamp = sim::FrameStamp::readFrom(camera_.picture());
        if (stamp && (!last_ || stamp->counter != *last_)) {
            last_ = stamp->counter;
            if (++seen_ > kWarmUp && ages_.size() < wanted_) {
                ages_.push_back(stamp->ageAt(now));
                if (ages_.size() == wanted_) {
                    emitDone();
                }
            }
        }
        return true;
    }

    std::vector<uint32_t> ages() const { return ages_; }
    std::function<void()> done;

private:
    static constexpr int kWarmUp = 15;  // the first second: connection and start-up
    void emitDone() {
        if (done) {
            done();
        }
    }

    CameraWidget& camera_;
    size_t wanted_;
    std::optional<uint16_t> last_;
    int seen_ = 0;
    std::vector<uint32_t> ages_;
};

Simulator* gSim = nullptr;

void BM_CameraLatency(benchmark::State& state) {
    const size_t frames =
        qEnvironmentVariableIsSet("VESPIN_LATENCY_FRAMES")
            ? static_cast<size_t>(qEnvironmentVariableIntValue("VESPIN_LATENCY_FRAMES"))
            : 300;
    QWidget view;
    view.resize(1024, 768);
    view.show();
    PlanObject object;
    object.rect = Rect{40, 120, 520, 480};
    object.label = QStringLiteral("Latence");
    CameraStream::Timing timing;
    timing.retryDelay = std::chrono::milliseconds(200);
    BenchCameraThreads threads;
    for (auto _ : state) {
        CameraWidget camera(&view, object, 5000, object.label, CameraWidget::ConditionsSource{},
                            timing, threads.starter());
        PaintProbe probe(camera, frames);
        QEventLoop loop;
        probe.done = [&loop] { loop.quit(); };
        camera.installEventFilter(&probe);
        camera.show();
        camera.connectCamera(QStringLiteral("127.0.0.1"), gSim->cameraPort(), {}, {});
        // 15 pictures a second: twice the time needed is plenty.
        QTimer::singleShot(static_cast<int>(frames) * 2000 / 15 + 10000, &loop, &QEventLoop::quit);
        loop.exec();
        camera.removeEventFilter(&probe);
        std::vector<uint32_t> ages = probe.ages();
        if (ages.size() < frames) {
            state.SkipWithError("the camera's pictures did not arrive");
            return;
        }
        std::sort(ages.begin(), ages.end());
        const double median = ages[ages.size() / 2];
        const double p95 = ages[std::min(ages.size() - 1, ages.size() * 95 / 100)];
        std::printf(
            "picture drawn to painted over %zu pictures: median %.0f ms, 95th percentile "
            "%.0f ms, worst %u ms (goal: under 150 ms)\n",
            ages.size(), median, p95, ages.back());
        state.SetIterationTime(median / 1000.0);
        state.counters["median_ms"] = median;
        state.counters["p95_ms"] = p95;
        state.counters["frames"] = static_cast<double>(ages.size());
    }
}
BENCHMARK(BM_CameraLatency)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Simulator sim;
    if (!sim.start()) {
        std::fprintf(stderr, "the device simulator did not start\n");
        return 1;
    }
    gSim = &sim;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
