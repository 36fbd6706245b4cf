// CPU and memory of showing four cameras of 640 x 480 at 15 frames per second,
// beside the floor of decoding the same four streams with `ffmpeg -i URL -f null -`,
// in the same run. The cameras are ffmpeg's own test pattern served as multipart
// MJPEG on loopback. Prints the CPU seconds of both, their ratio (goal: at most
// 1.3), the same with all four cameras recording, and the resident memory (goal:
// under 150 MB). VESPIN_BENCH_SECONDS sets the length of each phase (30 s).

#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "devices/camera/CDDVM_IPCam2.h"
#include "model/PlanObject.h"

namespace {

using namespace vespin;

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

// Our component: CPU seconds of this process while four cameras show (and record).
double measureCameras(int phaseMs, bool record, QWidget& view, const QString& folder) {
    std::vector<pid_t> servers;
    std::vector<int> ports;
    for (int i = 0; i < kCameras; ++i) {
        ports.push_back(freePort());
        servers.push_back(serveCamera(ports.back()));
    }
    std::vector<std::unique_ptr<PlanObject>> objects;
    std::vector<std::unique_ptr<CDDVM_IPCam2>> cameras;
    for (int i = 0; i < kCameras; ++i) {
        auto object = std::make_unique<PlanObject>();
        object->rect = Rect{(i % 2) * 512, (i / 2) * 384, (i % 2) * 512 + 480, (i / 2) * 384 + 360};
        object->label = QStringLiteral("Bench%1").arg(i);
        CameraStream::Timing timing;
        timing.retryDelay = std::chrono::milliseconds(200);
        auto camera = std::make_unique<CDDVM_IPCam2>(&view, *object, 5000 + i, object->label,
                                                     CDDVM_IPCam2::ConditionsSource{}, timing);
        camera->show();
        QObject::connect(camera.get(), &CDDVM_IPCam2::controlEvent, camera.get(),
                         [c = camera.get()](int, int event, int) {
                             if (event == CDDVM_IPCam2::PictureError) {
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
    std::printf("  %s: %.2f CPU s, %llu pictures decoded\n",
                record ? "showing + recording" : "showing", used,
                static_cast<unsigned long long>(after - before));
    cameras.clear();
    for (pid_t pid : servers) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return used;
}

// The floor: four `ffmpeg -i URL -f null -` decoders, their CPU over the same time.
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
    // The start-up of the decoders is left out like that of our cameras.
    ::usleep(2000000);
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    ::usleep(static_cast<useconds_t>(phaseMs) * 1000);
    double used = 0;
    for (pid_t pid : decoders) {
        ::kill(pid, SIGKILL);
        rusage usage{};
        int status = 0;
        ::wait4(pid, &status, 0, &usage);
        used += seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    for (pid_t pid : servers) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    std::printf("  floor (ffmpeg -f null): %.2f CPU s (start-up included)\n", used);
    return used;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int phaseMs = 1000 * (qEnvironmentVariableIsSet("VESPIN_BENCH_SECONDS")
                                    ? qEnvironmentVariableIntValue("VESPIN_BENCH_SECONDS")
                                    : 30);
    QTemporaryDir dir;
    QWidget view;
    view.resize(1024, 768);
    view.show();
    std::printf("4 cameras 640x480 at 15 fps, %d s per phase\n", phaseMs / 1000);
    const double floor = measureFloor(phaseMs);
    const double showing = measureCameras(phaseMs, false, view, dir.path() + u'/');
    const double recording = measureCameras(phaseMs, true, view, dir.path() + u'/');
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("ratio to the floor: %.2f (goal <= 1.3)\n", showing / floor);
    std::printf("recording adds: %.1f %% (goal < 5 %%)\n", 100.0 * (recording - showing) / showing);
    std::printf("peak resident memory: %.1f MB (goal < 150 MB)\n",
                static_cast<double>(usage.ru_maxrss) / 1024.0);
    return 0;
}
