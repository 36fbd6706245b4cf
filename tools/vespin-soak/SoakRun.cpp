/*
 * Runs one soak of the panel against a vespin-sim child process. prepare writes the simulator
 * state, starts the simulator on free ports, parses its ready line, writes a matching panel
 * configuration and enters that folder; exec then runs the panel's event loop. Timers share the
 * run: sampler_ records memory every second, dropper_ can cycle the camera endpoint down and up,
 * and a single shot calls endChurn. endChurn signals the simulator and starts checker_.
 * readSimulator captures the final state, checkValues compares the panel's objects with it, and
 * finish reports, sets passed_ and closes the window so exec returns.
 */
#include "SoakRun.h"

#include <curl/curl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/MainWindow.h"
#include "app/VespinApplication.h"
#include "devices/camera/CameraWidget.h"
#include "model/PlanObject.h"
#include "panel/PanelView.h"

namespace vespin::soak {

namespace {

// readSimulator skips exactly this prefix, not counting the terminating zero, to reach the JSON
// that follows it.
constexpr char kStoppedLine[] = "vespin-sim churn stopped ";

// Takes the second field of /proc/self/statm (resident pages) and converts it to MB with the
// system page size: 25600 pages of 4096 bytes give 100 MB. Returns 0 if the file can't be opened
// or is too short.
double residentMb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.read(256).split(' ');
    if (fields.size() < 2) {
        return 0;
    }
    return fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Proportional set size: the pages of shared libraries count as a share of the
// processes that map them.
double proportionalMb() {
    // The Pss line is in kB, so "Pss:   102400 kB" yields 100 MB. Returns 0 when the file or the
    // line is missing.
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : rollup.readAll().split('\n')) {
        if (line.startsWith("Pss:")) {
            return line.mid(4).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

// Sets a fault mode of the simulator through its control endpoint; the answer is not
// read. Bounded by a timeout.
void postFault(int port, const std::string& body) {
    CURL* curl = ::curl_easy_init();
    if (curl == nullptr) {
        return;
    }
    // NOSIGNAL keeps libcurl's timeout from relying on signals, which matters because this runs on
    // its own thread. The write callback discards the answer, which libcurl would otherwise print
    // to stdout, where the soak report goes.
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/sim/fault";
    ::curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    ::curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    ::curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
    ::curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    ::curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION,
        +[](char*, size_t size, size_t count, void*) { return size * count; });
    ::curl_easy_perform(curl);
    ::curl_easy_cleanup(curl);
}

// Adds the user and system CPU time of the whole process, in seconds. finish divides the growth of
// this figure by the measured wall time to get a percentage of one core.
double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Takes its argument by value so it can sort the copy. An even count averages the two middle
// values, so {3,1,4,2} gives 2.5. An empty list gives 0, which reportMemory treats as having no
// baseline.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

// The timers are only wired here; exec, endChurn and a delayed single shot start them. checker_
// polls every 100 ms so convergence is noticed quickly, and dropper_ steps the drop cycle every
// 200 ms.
SoakRun::SoakRun(SoakOptions options, VespinApplication& app)
    : options_(std::move(options)), app_(app) {
    sampler_.setInterval(1000);
    connect(&sampler_, &QTimer::timeout, this, &SoakRun::sample);
    checker_.setInterval(100);
    connect(&checker_, &QTimer::timeout, this, &SoakRun::checkValues);
    connect(&sim_, &QProcess::readyReadStandardOutput, this, &SoakRun::readSimulator);
    dropper_.setInterval(200);
    connect(&dropper_, &QTimer::timeout, this, &SoakRun::dropStep);
}

// Keeps the simulator from outliving the soak: it is terminated first, then killed if it has not
// exited within 5 s.
SoakRun::~SoakRun() {
    if (sim_.state() != QProcess::NotRunning) {
        sim_.terminate();
        if (!sim_.waitForFinished(5000)) {
            sim_.kill();
            sim_.waitForFinished(5000);
        }
    }
}

// A negative option asks for the default of a quarter of the run, capped at 120 s: a 200 s run
// warms up for 50 s, a 3600 s run for 120 s. The warm-up never exceeds the run.
int SoakRun::warmupSeconds() const {
    if (options_.warmupSeconds >= 0) {
        return std::min(options_.warmupSeconds, options_.seconds);
    }
    return std::min(120, options_.seconds / 4);
}

// Sets the width of both median windows in reportMemory: 5 % of the run, but at least 10 s. A 3600
// s run gives 180 s.
double SoakRun::baselineSeconds() const {
    return std::max(10.0, 0.05 * options_.seconds);
}

bool SoakRun::prepare(QString* error) {
    // prepare must succeed before exec. Each failure fills error and returns false.
    if (!folder_.isValid() || !runtime_.isValid()) {
        *error = QStringLiteral("cannot make the scratch folders");
        return false;
    }
    // A runtime folder of its own (a panel running on this desktop is not reached)
    // and a key store of its own for the protected secret.
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The runtime folder is restricted to its owner before it is exported, as XDG_RUNTIME_DIR
    // requires.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(runtime_.path() + QStringLiteral("/config")));
    const QString folder = folder_.path() + u'/';

    const QString statePath = folder + QStringLiteral("sim-state.json");
    QFile state(statePath);
    // The state is written in full before the simulator starts, because the simulator loads it at
    // startup and exits with status 1 if it can't.
    const QByteArray stateBytes = simulatorState(options_.size);
    if (!state.open(QIODevice::WriteOnly) || state.write(stateBytes) != stateBytes.size()) {
        *error = QStringLiteral("cannot write %1").arg(statePath);
        return false;
    }
    state.close();

    // The simulator's stderr passes straight through, while its stdout stays readable here for the
    // ready line and later for the final state.
    sim_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim_.start(
        options_.simBinary,
        {QStringLiteral("--state"), statePath, QStringLiteral("--eedomus-port"),
         QStringLiteral("0"), QStringLiteral("--ipx-ports"), QStringLiteral("0,0"),
         QStringLiteral("--camera-port"), QStringLiteral("0"), QStringLiteral("--control-port"),
         QStringLiteral("0"), QStringLiteral("--churn"), QString::number(options_.churnPerSecond)});
    static const QRegularExpression ready(
        QStringLiteral("ready eedomus=(\\d+) ipx=(\\d+),(\\d+) camera=(\\d+) control=(\\d+)"));
    QRegularExpressionMatch match;
    // Polls up to 300 times for 100 ms each, about 30 s, collecting output until the ready line
    // matches. It stops early if the simulator exits. All ports are given as 0, so the simulator
    // picks free ones.
    for (int i = 0; i < 300 && !match.hasMatch() && sim_.state() != QProcess::NotRunning; ++i) {
        sim_.waitForReadyRead(100);
        simOutput_ += sim_.readAllStandardOutput();
        match = ready.match(QString::fromLatin1(simOutput_));
    }
    if (!match.hasMatch()) {
        *error = QStringLiteral("the device simulator did not start (%1)").arg(options_.simBinary);
        return false;
    }
    // Output up to the ready line is dropped so readSimulator only searches what comes later.
    // Capture 1 is eedomus, 2 and 3 the boards, 4 the camera and 5 the control port.
    simOutput_.clear();
    controlPort_ = match.captured(5).toInt();
    const SimPorts ports{match.captured(1).toInt(), match.captured(2).toInt(),
                         match.captured(3).toInt(), match.captured(4).toInt()};
    if (!writePanelConfiguration(folder, options_.size, ports)) {
        *error = QStringLiteral("cannot write the panel configuration into %1").arg(folder);
        return false;
    }
    // The panel reads its configuration from the current folder.
    if (!QDir::setCurrent(folder)) {
        *error = QStringLiteral("cannot enter %1").arg(folder);
        return false;
    }
    std::printf("soak: %d s, %d changes/s, %d peripherals, %d lamps, %d cameras, warm-up %d s\n",
                options_.seconds, options_.churnPerSecond, options_.size.peripherals,
                2 * options_.size.lampsPerBoard, options_.size.cameras, warmupSeconds());
    std::fflush(stdout);
    return true;
}

int SoakRun::exec() {
    clock_.start();
    sampler_.start();
    // app_.run() blocks until finish closes the window. A non-zero exit code from the panel fails
    // the soak whatever the checks found.
    QTimer::singleShot(options_.seconds * 1000, this, &SoakRun::endChurn);
    // With a 3600 s run and the default warm-up, the first drop cycle starts at 120 + 180 = 300 s.
    if (options_.cameraDrops > 0) {
        // Once the baseline is taken.
        QTimer::singleShot(int((warmupSeconds() + baselineSeconds()) * 1000), &dropper_,
                           qOverload<>(&QTimer::start));
    }
    const int code = app_.run();
    if (code != 0) {
        std::printf("soak: the panel ended with %d\n", code);
        return 1;
    }
    return passed_ ? 0 : 1;
}

void SoakRun::sample() {
    // Runs every second and once more from endChurn. The first sample at or past the warm-up fixes
    // the CPU and time origin of the CPU figure.
    const double now = clock_.elapsed() / 1000.0;
    samples_.push_back({now, residentMb(), proportionalMb()});
    if (cpuAtWarmup_ < 0 && now >= warmupSeconds()) {
        cpuAtWarmup_ = cpuSeconds();
        secondsAtWarmup_ = now;
    }
}

// Sums the sessions opened and pictures decoded over every camera widget of the shown plan.
// Returns zeros while the plan isn't shown.
std::pair<uint64_t, uint64_t> SoakRun::cameraCounts() const {
    uint64_t sessions = 0;
    uint64_t pictures = 0;
    PanelView* view = app_.mainWindow() ? app_.mainWindow()->view() : nullptr;
    if (view == nullptr || view->runtime().phase() != PanelRuntime::Phase::Shown) {
        return {0, 0};
    }
    for (PlanObject* object : view->runtime().allObjects()) {
        if (const auto* camera = dynamic_cast<const CameraWidget*>(view->cameraOf(*object))) {
            sessions += camera->stream().sessionsOpened();
            pictures += camera->stream().picturesDecoded();
        }
    }
    return {sessions, pictures};
}

void SoakRun::setCameraFault(const char* mode) {
    // Through libcurl rather than Qt's network module, which the panel does not load:
    // the memory figures stay those of the panel.
    faultRequest_ =
        std::jthread(postFault, controlPort_, std::string("endpoint=camera&mode=") + mode);
}

// Advanced by dropper_ every 200 ms. Streaming waits for 10 more pictures than at the last
// reconnection, Down keeps the camera endpoint down for at least 1 s, and Reconnecting waits until
// the session count has grown by the number of cameras, then counts one drop.
void SoakRun::dropStep() {
    const auto [sessions, pictures] = cameraCounts();
    switch (dropPhase_) {
        case DropPhase::Streaming:
            // This test comes before a new drop is triggered, so dropsDone_ never goes past
            // options_.cameraDrops.
            if (dropsDone_ == options_.cameraDrops) {
                dropPhase_ = DropPhase::Done;
                dropper_.stop();
                std::printf("soak: the camera dropped its streams %d times\n", dropsDone_);
                std::fflush(stdout);
            } else if (pictures >= picturesAtStreaming_ + 10) {
                sessionsAtDrop_ = sessions;
                setCameraFault("down");
                downFor_.start();
                dropPhase_ = DropPhase::Down;
            }
            break;
        case DropPhase::Down:
            if (downFor_.elapsed() >= 1000) {
                setCameraFault("none");
                dropPhase_ = DropPhase::Reconnecting;
            }
            break;
        case DropPhase::Reconnecting:
            // Every camera opened a new session.
            if (sessions >= sessionsAtDrop_ + uint64_t(options_.size.cameras)) {
                ++dropsDone_;
                picturesAtStreaming_ = pictures;
                dropPhase_ = DropPhase::Streaming;
            }
            break;
        case DropPhase::Done:
            break;
    }
}

void SoakRun::endChurn() {
    // The last sample is taken before the sampler stops, so the end window reaches the final
    // moment. CPU and time are frozen next so the checking phase is left out of the CPU figure.
    // settle_ then times how long the panel takes to agree with the simulator.
    sample();
    sampler_.stop();
    dropper_.stop();
    cpuAtEnd_ = cpuSeconds();
    secondsAtEnd_ = clock_.elapsed() / 1000.0;
    ::kill(pid_t(sim_.processId()), SIGUSR1);
    settle_.start();
    // The simulator answers with its final state; checkValues waits for it.
    checker_.start();
}

void SoakRun::readSimulator() {
    // Output can arrive in pieces, so it accumulates until the stopped line is complete with its
    // newline. The prefix is 25 characters, so the JSON starts 25 bytes after the match.
    simOutput_ += sim_.readAllStandardOutput();
    const qsizetype start = simOutput_.indexOf(kStoppedLine);
    const qsizetype end = start < 0 ? -1 : simOutput_.indexOf('\n', start);
    if (end < 0) {
        return;
    }
    const qsizetype from = start + qsizetype(sizeof kStoppedLine) - 1;
    truth_ = QJsonDocument::fromJson(simOutput_.mid(from, end - from)).object();
    churnStopped_ = true;
    simOutput_.clear();
}

void SoakRun::checkValues() {
    // Checks are retried every 100 ms. A mismatch or a missing state only fails once
    // kSettleBoundMs have passed since the churn stopped.
    const bool late = settle_.elapsed() > kSettleBoundMs;
    if (!churnStopped_) {
        if (late) {
            finish(false, QStringLiteral("the simulator did not report its final state"));
        }
        return;
    }
    PanelView* view = app_.mainWindow() ? app_.mainWindow()->view() : nullptr;
    if (view == nullptr || view->runtime().phase() != PanelRuntime::Phase::Shown) {
        if (late) {
            finish(false, QStringLiteral("the panel is not showing its plan"));
        }
        return;
    }
    // The final state keys peripherals by id as text, with their values as strings, and holds
    // outputs as one array per board.
    const QJsonObject peripherals = truth_.value(QLatin1String("peripherals")).toObject();
    const QJsonArray outputs = truth_.value(QLatin1String("outputs")).toArray();
    QStringList wrong;
    int checked = 0;
    for (PlanObject* object : view->runtime().allObjects()) {
        double expected = 0;
        if (object->nature == ObjectNature::IpCamera) {
            // Every camera showed pictures during the soak.
            auto* camera = dynamic_cast<CameraWidget*>(view->cameraOf(*object));
            const uint64_t pictures = camera ? camera->stream().picturesDecoded() : 0;
            picturesShown_ += pictures;
            ++checked;
            if (pictures == 0) {
                wrong << QStringLiteral("%1 showed no picture").arg(object->label);
            }
            continue;
        }
        if (object->nature == ObjectNature::Eedomus) {
            const QJsonValue v = peripherals.value(QString::number(object->eedomusPeriphId));
            expected = v.toString().toDouble();
        } else if (object->nature == ObjectNature::IpxLamp) {
            // Board and relay become 0-based positions. A missing output reads as -1, which makes
            // the expected value -100.
            const int board = object->ipxBoard - 1;
            const int relay = object->ipxRelay[0] - 1;
            // The panel holds an output that is on as 100.
            expected = 100.0 * outputs.at(board).toArray().at(relay).toInt(-1);
        } else {
            continue;
        }
        ++checked;
        // Values count as equal within 0.00001.
        if (std::fabs(object->value - expected) >= 0.00001) {
            wrong << QStringLiteral("%1 shows %2, the device holds %3")
                         .arg(object->label)
                         .arg(object->value)
                         .arg(expected);
        }
    }
    // picturesShown_ adds up over every check. Resetting it after a failed check that is not yet
    // late keeps the total from counting several checks.
    if (!wrong.isEmpty() && !late) {
        picturesShown_ = 0;  // counted again at the next check
    }
    // No checkable object fails at once, without waiting for the bound.
    if (checked == 0) {
        finish(false, QStringLiteral("no device object to check"));
    } else if (wrong.isEmpty()) {
        finish(true, QStringLiteral("%1 objects show the last value, %2 ms after the churn stopped")
                         .arg(checked)
                         .arg(settle_.elapsed()));
    } else if (late) {
        finish(false, QStringLiteral("%1 of %2 objects wrong %3 ms after the churn stopped: %4")
                          .arg(wrong.size())
                          .arg(checked)
                          .arg(settle_.elapsed())
                          .arg(wrong.mid(0, 5).join(QStringLiteral("; "))));
    }
}

// Growth is the end median compared with the baseline median as a percentage: a 100 MB baseline
// and a 103 MB end give +3.00 %. Only RSS growth decides the memory result; PSS is only reported.
bool SoakRun::reportMemory(QJsonObject& figures) const {
    // The baseline is the median of the samples just after the warm-up, the end the
    // median of as many samples at the end: a single allocation peak moves neither.
    const double warmup = warmupSeconds();
    const double window = baselineSeconds();
    std::vector<double> base;
    std::vector<double> last;
    std::vector<double> pssBase;
    std::vector<double> pssLast;
    double peak = 0;
    double pssPeak = 0;
    for (const Sample& s : samples_) {
        peak = std::max(peak, s.rssMb);
        pssPeak = std::max(pssPeak, s.pssMb);
        if (s.seconds >= warmup && s.seconds < warmup + window) {
            base.push_back(s.rssMb);
            pssBase.push_back(s.pssMb);
        }
        if (s.seconds >= secondsAtEnd_ - window) {
            last.push_back(s.rssMb);
            pssLast.push_back(s.pssMb);
        }
    }
    const double baseMb = median(base);
    const double endMb = median(last);
    const double pssBaseMb = median(pssBase);
    const double pssEndMb = median(pssLast);
    const double growth = baseMb > 0 ? 100.0 * (endMb - baseMb) / baseMb : 0;
    std::printf("RSS (MB) every tenth of the run:");
    for (int tenth = 0; tenth <= 10 && !samples_.empty(); ++tenth) {
        // The index is clamped because tenth 10 points one past the end: with 3601 samples it
        // gives 3601, clamped to 3600.
        const size_t i = std::min(samples_.size() - 1, samples_.size() * size_t(tenth) / 10);
        std::printf(" %.1f", samples_[i].rssMb);
    }
    std::printf("\nRSS after warm-up %.1f MB, at the end %.1f MB, peak %.1f MB: growth %+.2f %%",
                baseMb, endMb, peak, growth);
    const bool ok = !options_.memoryCheck || growth < options_.maxGrowthPercent;
    if (options_.memoryCheck) {
        std::printf(" (limit %.1f %%)\n", options_.maxGrowthPercent);
    } else {
        std::printf(" (not checked)\n");
    }
    figures.insert(QStringLiteral("rss_base_mb"), baseMb);
    figures.insert(QStringLiteral("rss_end_mb"), endMb);
    figures.insert(QStringLiteral("rss_peak_mb"), peak);
    figures.insert(QStringLiteral("rss_growth_percent"), growth);
    std::printf("PSS after warm-up %.1f MB, at the end %.1f MB, peak %.1f MB\n", pssBaseMb,
                pssEndMb, pssPeak);
    figures.insert(QStringLiteral("pss_base_mb"), pssBaseMb);
    figures.insert(QStringLiteral("pss_end_mb"), pssEndMb);
    figures.insert(QStringLiteral("pss_peak_mb"), pssPeak);
    return ok;
}

void SoakRun::finish(bool valuesOk, const QString& detail) {
    // checker_ stops first so no later tick calls finish again. The verdict needs the values, the
    // memory check and the drop count to pass.
    checker_.stop();
    QJsonObject figures;
    std::printf("values: %s\n", qPrintable(detail));
    if (options_.size.cameras > 0) {
        std::printf("cameras: %llu pictures shown\n",
                    static_cast<unsigned long long>(picturesShown_));
    }
    const bool memoryOk = reportMemory(figures);
    const double measured = secondsAtEnd_ - secondsAtWarmup_;
    // The CPU figure is -1 when no sample reached the warm-up. Example: 30 CPU seconds over 3000 s
    // give 1 %.
    const double cpuPercent =
        cpuAtWarmup_ >= 0 && measured > 0 ? 100.0 * (cpuAtEnd_ - cpuAtWarmup_) / measured : -1;
    std::printf("CPU after warm-up: %.2f %% of one core over %.0f s\n", cpuPercent, measured);
    const bool dropsOk = dropsDone_ >= options_.cameraDrops;
    if (options_.cameraDrops > 0) {
        std::printf("camera drops: %d of %d, each followed by new sessions of every camera\n",
                    dropsDone_, options_.cameraDrops);
    }
    passed_ = valuesOk && memoryOk && dropsOk;
    std::printf("soak verdict: %s\n", passed_ ? "PASS" : "FAIL");
    std::fflush(stdout);

    figures.insert(QStringLiteral("seconds"), options_.seconds);
    figures.insert(QStringLiteral("churn_per_second"), options_.churnPerSecond);
    figures.insert(QStringLiteral("peripherals"), options_.size.peripherals);
    figures.insert(QStringLiteral("cameras"), options_.size.cameras);
    figures.insert(QStringLiteral("cpu_percent"), cpuPercent);
    figures.insert(QStringLiteral("cpu_seconds_measured"), measured);
    figures.insert(QStringLiteral("changes"), truth_.value(QLatin1String("changes")));
    figures.insert(QStringLiteral("camera_pictures"), double(picturesShown_));
    figures.insert(QStringLiteral("camera_drops"), dropsDone_);
    figures.insert(QStringLiteral("values_ok"), valuesOk);
    figures.insert(QStringLiteral("passed"), passed_);
    if (!options_.jsonOut.isEmpty()) {
        QFile out(options_.jsonOut);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(QJsonDocument(figures).toJson());
        }
    }
    // The orderly stop, as a stop signal would run it.
    if (app_.mainWindow() != nullptr) {
        app_.mainWindow()->close();
    } else {
        // With no window, exit(1) ends the event loop, and exec reports the code 1 as a failed
        // soak.
        QCoreApplication::exit(1);
    }
}

}  // namespace vespin::soak
