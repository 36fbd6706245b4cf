// Cameras on loopback.
//
// BM_CameraLatency: the time from a picture leaving the device simulator's camera
// (tools/vespin-sim, 640 x 480 MJPEG at 15 frames per second) to that picture
// painted in a camera window of 480 x 360. Each picture carries a FrameStamp with
// the steady-clock time it was drawn (the simulator's JPEG encoding is inside the
// measure); the window's paint reads it back. Counters median_ms and p95_ms (goal:
// under 150 ms). VESPIN_LATENCY_FRAMES sets the pictures measured (300).
//
// BM_FourCamerasCpu: CPU of this process showing four cameras of 640 x 480 at 15
// frames per second, each figure beside its floor measured over the same seconds:
// the CPU of `ffmpeg -i URL -f null -` decoding the same four streams, run beside
// our cameras so that the load of a shared machine falls on both alike.
// - MJPEG: ffmpeg's own test pattern served as multipart MJPEG on loopback (one ffmpeg
//   server a camera, and as many started with them for the floor's decoders: the
//   same pictures), shown in windows of 320 x 240 (counter mjpeg_small_ratio, goal:
//   at most 0.6) and of 640 x 480 (mjpeg_full_ratio beside its own floor, goal: at
//   most 1.1); decode_ratio is the same with the windows hidden. These ratios are of
//   the CPU a picture (mjpeg_*_ms_a_picture): the floor's decoders report the
//   pictures they decoded, and over the same seconds they need not decode as many
//   as our cameras (one starts late, one falls behind and catches up).
// - Recording the four MJPEG cameras shown in 320 x 240: recording_pct, the CPU a
//   picture that recording adds (goal: under 3 %): the CPU a picture of the camera
//   threads that record (the remux and its writes happen there, the rest of the
//   process does the same work either way) less that of the camera threads that do
//   not record over the same seconds, as a share of the whole process's CPU a
//   picture showing alone. Half the cameras record at a time, swapped in six
//   slices; the spread of the slices is printed. A file's opening is charged once
//   per two minutes of pictures, the length of a recording file in the panel; its
//   writes and its close with the index are counted in full. The kernel's part of
//   the threads' CPU is printed beside it.
// - H.264 over RTSP: bench/rtsp-server.py (GStreamer's RTSP server, x264) serving four
//   moving test patterns, shown in windows of 320 x 240 (rtsp_ratio, goal: at most
//   1.2); left out, with a message, when that server does not start. The floor's
//   decoders are clients of the same mounts: the very same stream.
// rss_mb is the peak resident memory. On a loaded machine the sources may send fewer
// pictures in one phase than in another: the CPU a picture of each phase is printed
// too. VESPIN_BENCH_SECONDS sets the length of each phase (30 s).

#include <netinet/in.h>
#include <pthread.h>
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
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
// The CPU clock of a thread, readable from another thread while it runs.
class ThreadClock {
public:
    void start() {
        std::lock_guard lock(mutex_);
        running_ = pthread_getcpuclockid(pthread_self(), &clock_) == 0;
        thread_ = ::gettid();
    }
    void end() {
        // The last readings stay.
        seconds();
        kernelSeconds();
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    // The part of it spent in the kernel (file writes, network reads), as the
    // kernel's accounting splits it: in clock ticks, sampled.
    double kernelSeconds() {
        std::lock_guard lock(mutex_);
        if (running_) {
            std::ifstream stat("/proc/self/task/" + std::to_string(thread_) + "/stat");
            std::string line;
            const size_t close = std::getline(stat, line) ? line.rfind(')') : std::string::npos;
            if (close != std::string::npos) {
                // The fields after the command name; stime is the 15th.
                std::istringstream fields(line.substr(close + 2));
                std::string field;
                for (int i = 3; i <= 15 && fields >> field; ++i) {
                    if (i == 15) {
                        kernelSeconds_ =
                            std::stod(field) / static_cast<double>(::sysconf(_SC_CLK_TCK));
                    }
                }
            }
        }
        return kernelSeconds_;
    }
    // CPU seconds the thread has used (user and kernel), its last reading once ended.
    double seconds() {
        std::lock_guard lock(mutex_);
        timespec now{};
        if (running_ && clock_gettime(clock_, &now) == 0) {
            seconds_ = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
        }
        return seconds_;
    }

private:
    std::mutex mutex_;
    clockid_t clock_{};
    pid_t thread_ = 0;
    bool running_ = false;
    double seconds_ = 0;
    double kernelSeconds_ = 0;
};

// The cameras' threads run as the panel runs them: workers of a control (of the
// benchmark's own, whose sink takes nothing). Each thread's CPU clock is kept by its
// name.
struct BenchCameraThreads : WorkerSink {
    BenchCameraThreads() { workers.attach(control); }
    CameraWidget::ThreadStarter starter() {
        return [this](const QString& name, CameraWidget::ThreadBody body) {
            auto clock = std::make_shared<ThreadClock>();
            clocks[name] = clock;
            return workers.start(name, [clock, body = std::move(body)](std::stop_token stop) {
                clock->start();
                body(stop);
                clock->end();
            });
        };
    }
    std::map<QString, std::shared_ptr<ThreadClock>> clocks;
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
constexpr int kStreamWidth = 640;
constexpr int kStreamHeight = 480;
constexpr int kFps = 15;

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

// Whether something listens on the loopback port, tried until the time is up.
bool waitForListener(int port, pid_t server, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (::waitpid(server, nullptr, WNOHANG) == server) {
            return false;  // the server ended
        }
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (connected) {
            return true;
        }
        QThread::msleep(100);
    }
    return false;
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

void endProcess(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

enum class Source { Mjpeg, Rtsp };

const char* nameOf(Source source) {
    return source == Source::Mjpeg ? "MJPEG" : "RTSP H.264";
}

// The four cameras of one kind, as servers on loopback: one ffmpeg a camera for
// MJPEG (each serves a single connection, like a real camera, and then ends), one
// RTSP server with a mount point a camera.
class Servers {
public:
    explicit Servers(Source source) : source_(source) {}
    ~Servers() {
        for (const pid_t pid : pids_) {
            endProcess(pid);
        }
    }
    Servers(const Servers&) = delete;
    Servers& operator=(const Servers&) = delete;

    bool start() {
        if (source_ == Source::Mjpeg) {
            for (int i = 0; i < kCameras; ++i) {
                ports_.push_back(freePort());
                pids_.push_back(
                    spawn({"ffmpeg", "-nostdin", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
                           "testsrc=size=" + std::to_string(kStreamWidth) + "x" +
                               std::to_string(kStreamHeight) + ":rate=" + std::to_string(kFps),
                           "-f", "mpjpeg", "-q:v", "5", "-listen", "1", url(i)}));
            }
            // ffmpeg listens once its filter graph runs; the cameras and decoders retry.
            return true;
        }
        ports_.push_back(freePort());
        pids_.push_back(spawn({"/usr/bin/python3", VESPIN_RTSP_SERVER, std::to_string(ports_[0]),
                               std::to_string(kCameras), std::to_string(kStreamWidth),
                               std::to_string(kStreamHeight), std::to_string(kFps)}));
        if (!waitForListener(ports_[0], pids_[0], 20000)) {
            std::printf("  the RTSP server (%s) did not start: RTSP left out\n",
                        VESPIN_RTSP_SERVER);
            return false;
        }
        return true;
    }

    Source source() const { return source_; }
    std::string url(int i) const {
        if (source_ == Source::Mjpeg) {
            return "http://127.0.0.1:" + std::to_string(ports_[static_cast<size_t>(i)]) +
                   "/videostream.cgi";
        }
        return "rtsp://127.0.0.1:" + std::to_string(ports_[0]) + "/cam" + std::to_string(i);
    }
    // What the camera's connect call takes: a host and port for a CGI camera, else
    // the full URL.
    QString host(int i) const {
        return source_ == Source::Mjpeg ? QStringLiteral("127.0.0.1")
                                        : QString::fromStdString(url(i));
    }
    int port(int i) const { return source_ == Source::Mjpeg ? ports_[static_cast<size_t>(i)] : 0; }

private:
    Source source_;
    std::vector<pid_t> pids_;
    std::vector<int> ports_;
};

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double selfCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The part of it spent in the kernel (network reads, file writes).
double selfSystemCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_stime);
}

// Runs the event loop for the time, as the panel does (no polling).
void pumpFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU seconds and pictures decoded over a stretch of time; stretches add up.
struct Measure {
    double cpu = 0;
    double systemCpu = 0;
    uint64_t pictures = 0;
    Measure operator-(const Measure& other) const {
        return Measure{cpu - other.cpu, systemCpu - other.systemCpu, pictures - other.pictures};
    }
    Measure& operator+=(const Measure& other) {
        cpu += other.cpu;
        systemCpu += other.systemCpu;
        pictures += other.pictures;
        return *this;
    }
    double msPerPicture() const {
        return pictures > 0 ? 1000.0 * cpu / static_cast<double>(pictures) : 0.0;
    }
    // For the threads' own clocks; their kernel part is sampled in clock ticks.
    void printThreads(const char* what) const {
        std::printf(
            "  %s: %.2f CPU s (%.2f s in the kernel), %llu pictures decoded (%.3f ms of CPU a "
            "picture)\n",
            what, cpu, systemCpu, static_cast<unsigned long long>(pictures), msPerPicture());
    }
    void print(const char* what) const {
        std::printf(
            "  %s: %.2f CPU s (%.2f s in the kernel), %llu pictures decoded (%.2f ms of CPU a "
            "picture)\n",
            what, cpu, systemCpu, static_cast<unsigned long long>(pictures), msPerPicture());
    }
};

// Four camera windows of the given size on the view, connected to the servers, as
// the panel shows them.
class CameraSet {
public:
    CameraSet(QWidget& view, const Servers& servers, QSize window) {
        for (int i = 0; i < kCameras; ++i) {
            auto object = std::make_unique<PlanObject>();
            const int left = (i % 2) * (window.width() + 8);
            const int top = (i / 2) * (window.height() + 8);
            object->rect = Rect{left, top, left + window.width(), top + window.height()};
            object->label = QStringLiteral("Bench%1").arg(i);
            CameraStream::Timing timing;
            timing.retryDelay = std::chrono::milliseconds(200);
            auto camera = std::make_unique<CameraWidget>(&view, *object, 5000 + i, object->label,
                                                         CameraWidget::ConditionsSource{}, timing,
                                                         threads_.starter());
            camera->show();
            // A camera whose server was not listening yet tries again.
            QObject::connect(camera.get(), &CameraWidget::controlEvent, camera.get(),
                             [c = camera.get()](int, int event, int) {
                                 if (event == static_cast<int>(CameraEvent::PictureError)) {
                                     c->restartPicture();
                                 }
                             });
            camera->connectCamera(servers.host(i), servers.port(i), {}, {});
            objects_.push_back(std::move(object));
            cameras_.push_back(std::move(camera));
        }
    }
    ~CameraSet() { cameras_.clear(); }

    // Until every camera has decoded a few pictures.
    bool waitUntilShowing() {
        const QDeadlineTimer ready(20000);
        const auto allShowing = [this] {
            return std::all_of(cameras_.begin(), cameras_.end(),
                               [](const auto& c) { return c->stream().picturesDecoded() >= 5; });
        };
        while (!allShowing() && !ready.hasExpired()) {
            pumpFor(50);
        }
        return allShowing();
    }
    void setShown(bool shown) {
        for (auto& c : cameras_) {
            shown ? c->showWindow() : c->hideWindow();
        }
    }
    int size() const { return static_cast<int>(cameras_.size()); }
    void recordTo(int i, const QString& folder, int slice) {
        CameraWidget& c = *cameras_[static_cast<size_t>(i)];
        c.recordTo(folder + c.objectName() + QStringLiteral("_%1.Avi").arg(slice));
    }
    void closeVideos() {
        for (auto& c : cameras_) {
            c->closeVideo();
        }
    }
    // Until the cameras told to record have their files open.
    bool waitUntilRecording(const std::function<bool(int)>& records) {
        const QDeadlineTimer opened(5000);
        const auto allRecording = [&] {
            for (int i = 0; i < size(); ++i) {
                if (records(i) && !cameras_[static_cast<size_t>(i)]->stream().isRecording()) {
                    return false;
                }
            }
            return true;
        };
        while (!allRecording() && !opened.hasExpired()) {
            pumpFor(5);
        }
        return allRecording();
    }
    // Until no camera records any more (its file closed with its index).
    bool waitUntilClosed() {
        const QDeadlineTimer closed(5000);
        const auto noneRecording = [this] {
            return std::none_of(cameras_.begin(), cameras_.end(),
                                [](const auto& c) { return c->stream().isRecording(); });
        };
        while (!noneRecording() && !closed.hasExpired()) {
            pumpFor(10);
        }
        return noneRecording();
    }
    // The CPU of the cameras' own threads and the pictures they decoded so far.
    Measure threads() {
        Measure sum;
        for (int i = 0; i < size(); ++i) {
            sum += thread(i);
        }
        return sum;
    }
    // The CPU of camera i's own thread and the pictures it decoded so far.
    Measure thread(int i) {
        const CameraWidget& c = *cameras_[static_cast<size_t>(i)];
        const auto clock = threads_.clocks.find(c.objectName());
        if (clock == threads_.clocks.end()) {
            return Measure{0, 0, c.stream().picturesDecoded()};
        }
        return Measure{clock->second->seconds(), clock->second->kernelSeconds(),
                       c.stream().picturesDecoded()};
    }
    Measure measure(int ms) {
        const uint64_t before = pictures();
        const double start = selfCpu();
        const double startSystem = selfSystemCpu();
        pumpFor(ms);
        return Measure{selfCpu() - start, selfSystemCpu() - startSystem, pictures() - before};
    }

private:
    uint64_t pictures() const {
        uint64_t sum = 0;
        for (const auto& c : cameras_) {
            sum += c->stream().picturesDecoded();
        }
        return sum;
    }

    BenchCameraThreads threads_;
    std::vector<std::unique_ptr<PlanObject>> objects_;
    std::vector<std::unique_ptr<CameraWidget>> cameras_;
};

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

// The floor: four `ffmpeg -i URL -f null -` decoders, one a camera, the CPU they
// use and the pictures they decoded (their start-up left out, like that of our
// cameras). Each decoder reports its count of pictures in a progress file five
// times a second, so the floor is counted per picture: a decoder that falls behind
// or catches up during a phase does not move the figure.
class FloorDecoders {
public:
    explicit FloorDecoders(const Servers& servers) : source_(servers.source()) {
        for (int i = 0; i < kCameras; ++i) {
            const std::string progress =
                progressDir_.filePath(QStringLiteral("decoder%1").arg(i)).toStdString();
            std::vector<std::string> args = {"ffmpeg",    "-nostdin", "-loglevel",     "quiet",
                                             "-progress", progress,   "-stats_period", "0.2"};
            if (source_ == Source::Mjpeg) {
                ::usleep(300000);  // the server's start
                args.insert(args.end(), {"-f", "mpjpeg"});
            } else {
                args.insert(args.end(), {"-rtsp_transport", "tcp"});
            }
            args.insert(args.end(), {"-i", servers.url(i), "-f", "null", "-"});
            pids_.push_back(spawn(args));
            args_.push_back(std::move(args));
            progress_.push_back(progress);
        }
    }
    // Starts again each decoder that has ended (one that came before its server
    // listened: an MJPEG server takes a single connection, so nothing may probe it
    // first); whether one was started.
    bool restartEnded() {
        bool restarted = false;
        for (size_t i = 0; i < pids_.size(); ++i) {
            if (::waitpid(pids_[i], nullptr, WNOHANG) == pids_[i]) {
                pids_[i] = spawn(args_[i]);
                restarted = true;
            }
        }
        return restarted;
    }
    ~FloorDecoders() {
        for (const pid_t pid : pids_) {
            endProcess(pid);
        }
    }
    FloorDecoders(const FloorDecoders&) = delete;
    FloorDecoders& operator=(const FloorDecoders&) = delete;

    // CPU seconds the decoders have used and pictures they decoded so far; the
    // difference of two readings is a stretch of time.
    Measure reading() const {
        Measure sum;
        for (size_t i = 0; i < pids_.size(); ++i) {
            sum += Measure{childCpu(pids_[i]), 0, picturesIn(progress_[i])};
        }
        return sum;
    }
    void print(const Measure& stretch) const {
        std::printf(
            "  %s floor (ffmpeg -f null): %.2f CPU s, %llu pictures decoded (%.2f ms "
            "of CPU a picture)\n",
            nameOf(source_), stretch.cpu, static_cast<unsigned long long>(stretch.pictures),
            stretch.msPerPicture());
    }

private:
    // The last count of pictures a progress file reports ("frame=N" lines).
    static uint64_t picturesIn(const std::string& path) {
        std::ifstream file(path);
        std::string line;
        uint64_t pictures = 0;
        while (std::getline(file, line)) {
            if (line.rfind("frame=", 0) == 0) {
                pictures = std::strtoull(line.c_str() + 6, nullptr, 10);
            }
        }
        return pictures;
    }

    Source source_;
    QTemporaryDir progressDir_;
    std::vector<pid_t> pids_;
    std::vector<std::vector<std::string>> args_;
    std::vector<std::string> progress_;
};

// The floor's start-up (connection, probing), left out as that of our cameras is.
constexpr int kFloorStartMs = 3000;

int remainingMs(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
}

int phaseMs() {
    return 1000 * (qEnvironmentVariableIsSet("VESPIN_BENCH_SECONDS")
                       ? qEnvironmentVariableIntValue("VESPIN_BENCH_SECONDS")
                       : 30);
}

// One MJPEG phase: four cameras in windows of the size on their own servers, and
// the floor's decoders beside them on servers started at the same time (the same
// pictures), measured over the same seconds.
class MjpegPhase {
public:
    MjpegPhase(QWidget& view, QSize window)
        : floor_(startServers()), floorStarted_(kFloorStartMs), cameras_(view, servers_, window) {}

    // Until every camera shows and the floor's start-up is over, the start-up of
    // any decoder started again included (within a bound); false when the cameras
    // do not show.
    bool ready() {
        if (!cameras_.waitUntilShowing()) {
            return false;
        }
        const QDeadlineTimer bound(20000);
        while (!floorStarted_.hasExpired() && !bound.hasExpired()) {
            if (floor_.restartEnded()) {
                floorStarted_.setRemainingTime(kFloorStartMs);
            }
            pumpFor(std::min(100, remainingMs(floorStarted_)));
        }
        return true;
    }
    CameraSet& cameras() { return cameras_; }
    const FloorDecoders& floor() const { return floor_; }

private:
    const Servers& startServers() {
        servers_.start();
        floorServers_.start();
        return floorServers_;
    }

    Servers servers_{Source::Mjpeg};
    Servers floorServers_{Source::Mjpeg};
    FloorDecoders floor_;
    QDeadlineTimer floorStarted_;
    CameraSet cameras_;
};

constexpr QSize kSmallWindow(320, 240);
constexpr QSize kFullWindow(kStreamWidth, kStreamHeight);
// The slices of the recording phase; each camera records in every other one.
constexpr int kRecordingSlices = 6;
// How long a recording file lasts in the panel: it is restarted every two minutes.
constexpr double kRecordingFileSeconds = 120.0;

void BM_FourCamerasCpu(benchmark::State& state) {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QWidget view;
    view.resize(2 * kFullWindow.width() + 8, 2 * kFullWindow.height() + 8);
    view.show();
    const int ms = phaseMs();
    for (auto _ : state) {
        std::printf("4 cameras %dx%d at %d fps, %d s per phase\n", kStreamWidth, kStreamHeight,
                    kFps, ms / 1000);
        // Each floor's decoders run beside our cameras, on servers of their own
        // started at the same time (the same pictures), over the same seconds.
        Measure hiddenFloor;
        Measure smallFloor;
        Measure hidden;
        Measure small;
        Measure recordingThreads;        // the camera threads while they record
        Measure showingThreads;          // the others at the same time
        double openingMsPerPicture = 0;  // the files' opening, at a file's real length
        {
            MjpegPhase phase(view, kSmallWindow);
            if (!phase.ready()) {
                state.SkipWithError("the MJPEG cameras did not show");
                return;
            }
            CameraSet& cameras = phase.cameras();
            const FloorDecoders& floor = phase.floor();
            cameras.setShown(false);
            Measure floorBefore = floor.reading();
            hidden = cameras.measure(ms);
            hiddenFloor = floor.reading() - floorBefore;
            floor.print(hiddenFloor);
            hidden.print("MJPEG, windows hidden (decoding only)");
            cameras.setShown(true);
            pumpFor(1000);
            const Measure smallThreadsBefore = cameras.threads();
            floorBefore = floor.reading();
            small = cameras.measure(ms);
            smallFloor = floor.reading() - floorBefore;
            const Measure smallThreads = cameras.threads() - smallThreadsBefore;
            floor.print(smallFloor);
            // What recording adds, on the threads that do the work: in each slice half
            // the cameras record and the other half do not, swapped every slice, and
            // each camera thread's CPU counts on its side. Both sides share the same
            // seconds of the same machine; a slice ends once the files are closed, so
            // the writes, the last of them at the close, and the index are all counted.
            // A file is opened once for two minutes of pictures in the panel, not once
            // a slice: a slice starts once the files are open, and the opening (the
            // recording threads' CPU while they open, less the pictures they decoded
            // meanwhile at the other threads' rate) is charged once a file's length.
            const int sliceMs = ms / kRecordingSlices;
            const int recordingCameras = cameras.size() / 2;
            std::vector<double> slicePct;
            double openingMs = 0;
            double recordedSeconds = 0;  // of each recording camera, added up
            for (int slice = 0; slice < kRecordingSlices; ++slice) {
                const auto records = [slice](int i) { return (i + slice) % 2 == 0; };
                std::vector<Measure> asked;
                for (int i = 0; i < cameras.size(); ++i) {
                    asked.push_back(cameras.thread(i));
                    if (records(i)) {
                        cameras.recordTo(i, folder, slice);
                    }
                }
                cameras.waitUntilRecording(records);
                std::vector<Measure> before;
                for (int i = 0; i < cameras.size(); ++i) {
                    before.push_back(cameras.thread(i));
                }
                const auto start = std::chrono::steady_clock::now();
                pumpFor(sliceMs);
                cameras.closeVideos();
                cameras.waitUntilClosed();
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                Measure recorded;
                Measure showing;
                Measure opening;
                for (int i = 0; i < cameras.size(); ++i) {
                    const auto at = static_cast<size_t>(i);
                    (records(i) ? recorded : showing) += cameras.thread(i) - before[at];
                    if (records(i)) {
                        opening += before[at] - asked[at];
                    }
                }
                recordingThreads += recorded;
                showingThreads += showing;
                const double sliceOpeningMs =
                    1000.0 * opening.cpu -
                    static_cast<double>(opening.pictures) * showing.msPerPicture();
                openingMs += sliceOpeningMs;
                recordedSeconds += recordingCameras * seconds;
                const double picturesPerFile = kRecordingFileSeconds *
                                               static_cast<double>(recorded.pictures) /
                                               (recordingCameras * seconds);
                slicePct.push_back(
                    100.0 *
                    (recorded.msPerPicture() - showing.msPerPicture() +
                     std::max(sliceOpeningMs, 0.0) / recordingCameras / picturesPerFile) /
                    small.msPerPicture());
            }
            const double files = kRecordingSlices * recordingCameras;
            const double picturesPerFile = kRecordingFileSeconds *
                                           static_cast<double>(recordingThreads.pictures) /
                                           recordedSeconds;
            openingMsPerPicture = std::max(openingMs, 0.0) / files / picturesPerFile;
            std::sort(slicePct.begin(), slicePct.end());
            std::printf("  recording adds, slice by slice: %.1f to %.1f %% (median %.1f %%)\n",
                        slicePct.front(), slicePct.back(), slicePct[slicePct.size() / 2]);
            std::printf(
                "  opening a recording file: %.2f ms of CPU, charged once per %.0f s (%.0f "
                "pictures): %.4f ms a picture\n",
                openingMs / files, kRecordingFileSeconds, picturesPerFile, openingMsPerPicture);
            small.print("MJPEG, 320x240 windows");
            smallThreads.printThreads("MJPEG, 320x240 windows, the camera threads alone");
            recordingThreads.printThreads(
                "MJPEG, 320x240 windows, threads of the cameras recording");
            showingThreads.printThreads(
                "MJPEG, 320x240 windows, threads of the cameras not recording");
        }
        Measure fullFloor;
        Measure full;
        {
            MjpegPhase phase(view, kFullWindow);
            if (!phase.ready()) {
                state.SkipWithError("the MJPEG cameras did not show");
                return;
            }
            const Measure floorBefore = phase.floor().reading();
            full = phase.cameras().measure(ms);
            fullFloor = phase.floor().reading() - floorBefore;
            phase.floor().print(fullFloor);
            full.print("MJPEG, 640x480 windows");
        }
        double rtspFloor = 0;  // 0: not measured
        Measure rtsp;
        {
            Servers servers(Source::Rtsp);
            if (servers.start()) {
                // The floor runs beside our cameras: the server sends each camera's one
                // stream to all its clients, so both decode the same seconds of the same
                // pictures, and the load of a shared machine falls on both alike.
                const QDeadlineTimer floorStarted(kFloorStartMs);
                const FloorDecoders floor(servers);
                CameraSet cameras(view, servers, kSmallWindow);
                if (cameras.waitUntilShowing()) {
                    pumpFor(remainingMs(floorStarted));
                    const Measure floorBefore = floor.reading();
                    const Measure threadsBefore = cameras.threads();
                    rtsp = cameras.measure(ms);
                    const Measure rtspFloorStretch = floor.reading() - floorBefore;
                    rtspFloor = rtspFloorStretch.cpu;
                    (cameras.threads() - threadsBefore)
                        .printThreads("RTSP H.264, 320x240 windows, the camera threads alone");
                    floor.print(rtspFloorStretch);
                    rtsp.print("RTSP H.264, 320x240 windows");
                } else {
                    std::printf("  the RTSP cameras did not show: RTSP left out\n");
                }
            }
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double rssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
        const double recordingPct = 100.0 *
                                    (recordingThreads.msPerPicture() -
                                     showingThreads.msPerPicture() + openingMsPerPicture) /
                                    small.msPerPicture();
        // The MJPEG ratios are of the CPU a picture: ours and the floor's decoders
        // count their pictures over the same seconds.
        const auto perPicture = [](const Measure& ours, const Measure& floor) {
            return floor.msPerPicture() > 0 ? ours.msPerPicture() / floor.msPerPicture() : 0.0;
        };
        std::printf(
            "MJPEG in 320x240 windows: %.2f x the floor a picture (goal <= 0.6; %.2f x its CPU "
            "seconds); windows hidden: %.2f\n",
            perPicture(small, smallFloor), small.cpu / smallFloor.cpu,
            perPicture(hidden, hiddenFloor));
        std::printf(
            "MJPEG in 640x480 windows: %.2f x the floor a picture (goal <= 1.1; %.2f x its CPU "
            "seconds)\n",
            perPicture(full, fullFloor), full.cpu / fullFloor.cpu);
        std::printf("recording adds: %.1f %% a picture (goal < 3 %%)\n", recordingPct);
        if (rtspFloor > 0) {
            std::printf("RTSP H.264 in 320x240 windows: %.2f x the floor (goal <= 1.2)\n",
                        rtsp.cpu / rtspFloor);
        }
        std::printf("peak resident memory: %.1f MB\n", rssMb);
        state.SetIterationTime(small.cpu);
        state.counters["mjpeg_floor_cpu_s"] = smallFloor.cpu;
        state.counters["mjpeg_small_cpu_s"] = small.cpu;
        state.counters["mjpeg_full_cpu_s"] = full.cpu;
        state.counters["mjpeg_full_floor_cpu_s"] = fullFloor.cpu;
        state.counters["mjpeg_floor_ms_a_picture"] = smallFloor.msPerPicture();
        state.counters["mjpeg_small_ms_a_picture"] = small.msPerPicture();
        state.counters["mjpeg_full_floor_ms_a_picture"] = fullFloor.msPerPicture();
        state.counters["mjpeg_full_ms_a_picture"] = full.msPerPicture();
        state.counters["mjpeg_small_ratio"] = perPicture(small, smallFloor);
        state.counters["mjpeg_full_ratio"] = perPicture(full, fullFloor);
        state.counters["decode_ratio"] = perPicture(hidden, hiddenFloor);
        state.counters["recording_pct"] = recordingPct;
        if (rtspFloor > 0) {
            state.counters["rtsp_floor_cpu_s"] = rtspFloor;
            state.counters["rtsp_cpu_s"] = rtsp.cpu;
            state.counters["rtsp_ratio"] = rtsp.cpu / rtspFloor;
        }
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
