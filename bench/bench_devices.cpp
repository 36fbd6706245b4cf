// Device clients against the simulator on loopback (a process of its own, so its
// CPU time is not counted): the CPU time of one eedomus poll pass for 100 polled
// peripherals beside its floor, a bare libcurl fetch of the same URL whose body is
// dropped unread; the time from a relay press to the new state reported by the
// IPX800 poller; and, in a panel view with the device suite (offscreen), the time
// from a press on a lamp to the lamp painted in its new state. Prints the ratio to
// the floor and the press times at the end.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <map>

#include "app/ViewDeviceAccess.h"
#include "devices/common/HttpSession.h"
#include "devices/eedomus/EedomusStatePoller.h"
#include "devices/eedomus/EedomusUrls.h"
#include "devices/ipx800/IpxAddressing.h"
#include "devices/ipx800/IpxStatusPoller.h"
#include "devices/suite/DeviceSuite.h"
#include "panel/PanelView.h"

namespace {

using namespace vespin;

constexpr int kPeripherals = 100;

// Writes a state file into its own temporary folder, starts the simulator on it and reads back the
// ports it listens on, then points `settings` at loopback and writes a one-lamp panel
// configuration into the same folder; `start` must succeed before `settings` or `panelFolder` are
// used.
class Simulator {
public:
    bool start() {
        // Each entry gets id 1000 + i and value i × 1.5, with a leading comma from the second on:
        // for i = 2 the text is `,{"id": 1002, "name": "Capteur 1002", "value": 3, "unit": "W"}`,
        // since the second `arg` fills both `%2`.
        QString list = QStringLiteral("[");
        for (int i = 1; i <= kPeripherals; ++i) {
            list +=
                QStringLiteral(R"(%1{"id": %2, "name": "Capteur %2", "value": %3, "unit": "W"})")
                    .arg(i > 1 ? QStringLiteral(",") : QString())
                    .arg(1000 + i)
                    .arg(i * 1.5);
        }
        list += u']';
        const QByteArray state =
            (QStringLiteral(R"({"apiUser": "demo", "apiSecret": "demo-secret", "peripherals": )") +
             list + QStringLiteral(R"(, "boards": [{"outputs": [1, 0]}, {"outputs": []}]})"))
                .toUtf8();
        const QString path = dir_.filePath(QStringLiteral("state.json"));
        QFile file(path);
        // A failed open or a short write fails the whole start.
        if (!file.open(QIODevice::WriteOnly) || file.write(state) != state.size()) {
            return false;
        }
        file.close();
        // Every port is given as 0, so the real ports are only known from the process's first line
        // of output, parsed below.
        process_.start(QStringLiteral(VESPIN_SIM_BINARY),
                       {QStringLiteral("--state"), path, QStringLiteral("--eedomus-port"),
                        QStringLiteral("0"), QStringLiteral("--ipx-ports"), QStringLiteral("0,0")});
        QByteArray out;
        QDeadlineTimer deadline(15000);
        // Reads until a full line has come, the process has exited, or 15 seconds have passed, in
        // waits of at most 100 ms.
        while (!out.contains('\n') && !deadline.hasExpired() &&
               process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(100);
            out += process_.readAllStandardOutput();
        }
        // Captures the eedomus port and the IPX port before the first comma: from "eedomus=41000
        // ipx=41001,41002", captures 1 and 2 are 41000 and 41001. Only that first IPX port is
        // used, for board 1.
        static const QRegularExpression ready(QStringLiteral("eedomus=(\\d+) ipx=(\\d+),"));
        const auto match = ready.match(QString::fromLatin1(out));
        if (!match.hasMatch()) {
            return false;
        }
        settings.eedomusLanMode = 1;
        settings.eedomusLanAddress = QStringLiteral("http://127.0.0.1:") + match.captured(1);
        settings.apiUser = QStringLiteral("demo");
        settings.apiSecret = QStringLiteral("demo-secret");
        settings.ipx800LanMode = 1;
        settings.ipx800Boards[1].lanAddress = QStringLiteral("127.0.0.1:") + match.captured(2);
        // Comes last because the panel file embeds board 1's address, set just above.
        return writePanelConfig();
    }

    // A panel with one lamp on relay 1 of board 1, pressed to toggle it.
    bool writePanelConfig() {
        const QString trans =
            QStringLiteral(R"({"Libelle" : "Maison", "Numero" : 0, "Ecran" : "0,0,800,600",
            "IPX800" : [{"Numero" : 1, "Lan" : "%1"}],
            "Objets" : [{"Libelle" : "Lampe", "Nature" : 7, "Detection" : O,
                         "Ecran" : "10,10,90,90", "ActionAppuie" : 3, "NumeroIPX" : 1,
                         "IPXAppuie" : 1}]})")
                .arg(settings.ipx800Boards[1].lanAddress);
        const QString run = QStringLiteral(R"({"ModeLanIPX800" : O})");
        // Both files are written as Latin-1 into the simulator's folder; any open or write error
        // makes `start` fail.
        for (const auto& [name, text] : {std::pair{QStringLiteral("Trans.Cfg"), trans},
                                         std::pair{QStringLiteral("Run.Cfg"), run}}) {
            QFile file(panelFolder() + name);
            if (!file.open(QIODevice::WriteOnly) || file.write(text.toLatin1()) < 0) {
                return false;
            }
        }
        return true;
    }
    // Asks the process to end and waits up to 5 seconds for it.
    ~Simulator() {
        process_.terminate();
        process_.waitForFinished(5000);
    }

    // Ends in a slash so that file names can be appended directly, as `writePanelConfig` does.
    QString panelFolder() const { return dir_.path() + QStringLiteral("/"); }

    AppSettings settings;

private:
    QTemporaryDir dir_;
    QProcess process_;
};

// Set by `main` only after `start` succeeds and before any benchmark runs, so the benchmarks can
// read it freely.
Simulator* gSim = nullptr;

// One eedomus object per peripheral, refs {1,1} to {100,1}, and the id list "1001,1002,…,1100"
// matching the simulator's state.
PublishedSnapshot pollSnapshot() {
    PublishedSnapshot snapshot;
    snapshot.generation = 1;
    snapshot.settings = gSim->settings;
    QStringList ids;
    for (int i = 1; i <= kPeripherals; ++i) {
        ids << QString::number(1000 + i);
        PublishedObject o;
        o.ref = {uint64_t(i), 1};
        o.nature = ObjectNature::Eedomus;
        o.eedomusPeriphId = 1000 + i;
        snapshot.objects.push_back(o);
    }
    snapshot.eedomusIdList = ids.join(u',');
    return snapshot;
}

void BM_PollPass100(benchmark::State& state) {
    const PublishedSnapshot snapshot = pollSnapshot();
    EedomusStatePoller poller;
    HttpSession session;
    int64_t posts = 0;
    for (auto _ : state) {
        // Each reported value increments `posts`; the counter below holds the total over all
        // iterations, not the count of one pass.
        poller.pass(snapshot, session, {}, {}, [&](ValueUpdate) { ++posts; });
    }
    state.counters["posts"] = double(posts);
}
BENCHMARK(BM_PollPass100)->Unit(benchmark::kMicrosecond);

// Returning the full byte count tells libcurl the chunk was taken, so the transfer goes on while
// the body is dropped.
size_t dropBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

// The floor for `BM_PollPass100`: the same URL through one easy handle reused across iterations,
// so libcurl can keep its connection open as a session would. The result of each perform is
// ignored.
void BM_BareCurlFetch(benchmark::State& state) {
    const QByteArray url =
        eedomusStatesUrl(gSim->settings, pollSnapshot().eedomusIdList).toLatin1();
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &dropBody);
    for (auto _ : state) {
        curl_easy_perform(curl);
    }
    curl_easy_cleanup(curl);
}
BENCHMARK(BM_BareCurlFetch)->Unit(benchmark::kMicrosecond);

// A press on relay 1 of board 1 (the command request), then poller passes until
// the new state is reported. Wall-clock time.
void BM_RelayPressToReportedState(benchmark::State& state) {
    PublishedSnapshot snapshot;
    snapshot.generation = 1;
    snapshot.settings = gSim->settings;
    PublishedObject lamp;
    lamp.ref = {1, 1};
    lamp.nature = ObjectNature::IpxLamp;
    lamp.ipxBoard = 1;
    lamp.ipxRelay = {1, 0, 0, 0, 0};
    snapshot.objects = {lamp};
    IpxStatusPoller poller;
    HttpSession pollSession;
    HttpSession commandSession;
    double shown = -1;
    // A first, untimed pass sets `shown` to the relay's current state, so each iteration has a
    // value to wait to change from.
    poller.pass(snapshot, pollSession, {}, {}, false, [&](RelayStateUpdate u) { shown = u.value; });
    const QString command = ipxRelayCommandUrl(gSim->settings, 1, 1);
    for (auto _ : state) {
        const double before = shown;
        if (auto answer = commandSession.open(command)) {
            drainResponse(*answer);
        }
        // Polls until the reported value differs from the one before the press, giving up after
        // 100 passes; the iteration still ends and its time counts.
        for (int i = 0; i < 100 && shown == before; ++i) {
            poller.pass(snapshot, pollSession, {}, {}, false,
                        [&](RelayStateUpdate u) { shown = u.value; });
        }
    }
}
// Real time, since most of the wait is spent in the simulator's process, whose CPU time is not
// counted here.
BENCHMARK(BM_RelayPressToReportedState)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lamp's value at the view's latest paint.
class PaintWatcher : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        // Samples the value when the paint event arrives, before the view paints, and returns
        // false so the view still receives it.
        if (event->type() == QEvent::Paint && lamp != nullptr) {
            paintedValue = lamp->value;
        }
        return false;
    }
    const PlanObject* lamp = nullptr;
    double paintedValue = noValue;
};

// A press on the lamp (a click of the pointer) until the view has painted
// the lamp's new state. Wall-clock time.
void BM_PressToPaintedState(benchmark::State& state) {
    // The suite is given to the view both as gestures (a raw pointer) and as the runtime's hooks,
    // which take ownership, so it lives as long as the view's runtime.
    PanelView view(nullptr, gSim->panelFolder());
    auto suite = std::make_unique<DeviceSuite>(gSim->panelFolder());
    ViewDeviceAccess access(view);
    suite->setHost(&access);
    view.setDeviceGestures(suite.get());
    view.runtime().setDeviceHooks(std::move(suite));
    view.runtime().setNotifier([](const QString&) {});
    view.resize(800, 600);
    view.show();
    view.initialUpdate();
    PaintWatcher watcher;
    view.installEventFilter(&watcher);
    // The panel file holds a single object, so the first one is the lamp.
    PlanObject* lamp =
        view.runtime().allObjects().empty() ? nullptr : view.runtime().allObjects().front();
    watcher.lamp = lamp;
    // Runs the event loop in slices of at most 5 ms until `done` holds or 10 seconds pass, and
    // returns the final check.
    const auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return done();
    };
    // Timing starts only once the device state has been reported once; before that the value is
    // `noValue` and a press would not be measured from a known state.
    if (lamp == nullptr || !waitFor([&] { return lamp->value != noValue; })) {
        state.SkipWithError("the lamp was never reported");
        return;
    }
    for (auto _ : state) {
        const double before = lamp->value;
        // The middle of the lamp's rectangle: for 10,10,90,90 that is (50, 50).
        const QPoint centre((lamp->rect.left + lamp->rect.right) / 2,
                            (lamp->rect.top + lamp->rect.bottom) / 2);
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, centre);
        // Done only when the value has changed and the latest paint saw that new value, so the
        // time covers the repaint too.
        if (!waitFor(
                [&] { return lamp->value != before && watcher.paintedValue == lamp->value; })) {
            state.SkipWithError("the new state was not painted");
            break;
        }
    }
    // Workers are stopped before `view` and the suite are destroyed at the end of the scope.
    view.runtime().stopWorkersAndWait();
}
BENCHMARK(BM_PressToPaintedState)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// Keeps the CPU and real time per iteration, in seconds, of each iteration run that finished
// without error, keyed by function name, for `printRatios`.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred) {
                cpu_[run.run_name.function_name] =
                    run.cpu_accumulated_time / double(run.iterations);
                real_[run.run_name.function_name] =
                    run.real_accumulated_time / double(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const {
        const auto pass = cpu_.find("BM_PollPass100");
        const auto floor = cpu_.find("BM_BareCurlFetch");
        // The ratio is printed only when both rows ran and the floor is above zero; the times are
        // converted from seconds to milliseconds.
        if (pass != cpu_.end() && floor != cpu_.end() && floor->second > 0) {
            std::printf("ratio BM_PollPass100 / BM_BareCurlFetch (CPU): %.2f (goal: at most 2)\n",
                        pass->second / floor->second);
        }
        const auto press = real_.find("BM_RelayPressToReportedState");
        if (press != real_.end()) {
            std::printf("relay press to reported state: %.1f ms\n", press->second * 1000.0);
        }
        const auto painted = real_.find("BM_PressToPaintedState");
        if (painted != real_.end()) {
            std::printf("press to new state painted: %.1f ms (goal: at most 100 ms)\n",
                        painted->second * 1000.0);
        }
    }

private:
    std::map<std::string, double> cpu_;
    std::map<std::string, double> real_;
};

}  // namespace

int main(int argc, char** argv) {
    // Defaults to the offscreen platform unless one is set; it has to be set before the
    // `QApplication` is made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Simulator sim;
    // Without the simulator no benchmark can run, so the program stops with status 1.
    if (!sim.start()) {
        std::fprintf(stderr, "the device simulator did not start\n");
        return 1;
    }
    gSim = &sim;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
