// The panel as the application wires it (view, device suite, FFmpeg cameras)
// against the simulator in the same process, with each fault mode of the
// simulator in force on every endpoint it applies to. For each mode the panel
// must keep answering its input, show nothing the devices did not say, come back
// by itself once the fault ends, stop within its bound with the fault in force,
// and not grow.
//
// Time-outs are shortened through the suite's and the cameras' timing so that a
// fault outlasts them; the recovery bound follows from them (see kDeviceRecovery).

#include <gtest/gtest.h>

#include <httplib.h>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "SimCamera.h"
#include "SimServer.h"
#include "SimState.h"
#include "app/VespinApplication.h"
#include "app/ViewDeviceAccess.h"
#include "devices/camera/CameraWidget.h"
#include "devices/camera/FfmpegCameraDevices.h"
#include "devices/common/HttpSession.h"
#include "devices/eedomus/EedomusStatePoller.h"
#include "devices/suite/DeviceSuite.h"
#include "panel/PanelView.h"
#include "panel/contract/PanelEvents.h"
#include "panel/contract/WorkerControl.h"

namespace vespin {
namespace {

using namespace std::chrono_literals;
using sim::FaultMode;
using Clock = std::chrono::steady_clock;

// Requests and camera times, short so that every fault outlasts them.
const HttpTimeouts kTimeouts{1000ms, std::chrono::seconds(2), 3000ms};
const CameraStreamTiming kCameraTiming{300ms, 2000ms, 2000ms};
// How long a fault is held: longer than any request time-out.
constexpr auto kFaultHold = 4000ms;
// Once a fault ends, a request started just before it may run to its time-out,
// then the poller pauses once: the new state shows within both plus a second.
constexpr auto kDeviceRecovery = kTimeouts.total + EedomusStatePoller::kPause + 1000ms;
// A camera: a stall to notice, the retry delay, an opening, plus a second.
constexpr auto kCameraRecovery =
    kCameraTiming.stallLimit + kCameraTiming.retryDelay + kCameraTiming.openLimit + 1000ms;
// The user-interface thread answers a posted event within this. ThreadSanitizer
// slows every thread several times over on a shared machine: there the bound is
// looser, still well under any request time-out, which is what a user-interface
// thread waiting on a device would show.
#if defined(__SANITIZE_THREAD__)
constexpr auto kResponsive = 1000ms;
#else
constexpr auto kResponsive = 200ms;
#endif
constexpr auto kProbePeriod = 50ms;
constexpr double kGrowthAllowed = 0.05;
// Resident memory says whether the panel grows only in a plain build: the
// ThreadSanitizer runtime keeps freed blocks in quarantine and grows its shadow
// as threads come and go, so there the figure is printed, not checked.
#if defined(__SANITIZE_THREAD__)
constexpr bool kChecksGrowth = false;
#else
constexpr bool kChecksGrowth = true;
#endif
// The panel is shown and paints, except under ThreadSanitizer: Qt scales large
// pictures on its own thread pool, whose hand-overs (inside the distribution's Qt,
// not instrumented) it reports as races. Hidden, the view and the cameras do all
// their other work.
#if defined(__SANITIZE_THREAD__)
constexpr bool kShown = false;
#else
constexpr bool kShown = true;
#endif

// Peripheral 13 and output 0 of each board never change; peripheral 14 and
// output 1 change while the fault holds.
const QByteArray kState = R"({"apiUser": "demo", "apiSecret": "demo-secret",
    "peripherals": [{"id": 13, "name": "Temoin", "value": 10},
                    {"id": 14, "name": "Salon", "value": 20}],
    "boards": [{"outputs": [1, 0]}, {"outputs": [1, 0]}], "icons": {}})";

std::string describe(const std::set<QString>& values) {
    QStringList list(values.begin(), values.end());
    return list.join(u' ').toStdString();
}

long residentPages() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.read(256).split(' ');
    return fields.size() > 1 ? fields[1].toLong() : 0;
}

// Posts an event to the user-interface thread from a thread of its own every
// kProbePeriod and records, on the user-interface thread, the longest time from a
// post to its handling. A user-interface thread that blocks makes it grow, which a
// timer on that thread would not show.
class ResponsivenessProbe : public QObject {
public:
    ResponsivenessProbe() : type_(QEvent::Type(QEvent::registerEventType())) {
        thread_ = std::thread([this] { run(); });
    }
    ~ResponsivenessProbe() override {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
        QCoreApplication::removePostedEvents(this);
    }
    // Handles what waits, then forgets the longest delay seen so far.
    void restart() {
        QCoreApplication::sendPostedEvents(this, type_);
        worst_ = Clock::duration::zero();
    }
    Clock::duration worst() const { return worst_; }

protected:
    bool event(QEvent* event) override {
        receivedByView(event);
        if (event->type() != type_) {
            return QObject::event(event);
        }
        const auto posted = static_cast<Stamp*>(event)->posted;
        worst_ = std::max(worst_, Clock::now() - posted);
        return true;
    }

private:
    struct Stamp : QEvent {
        Stamp(Type type, Clock::time_point at) : QEvent(type), posted(at) {}
        Clock::time_point posted;
    };
    void run() {
        std::unique_lock lock(mutex_);
        while (!changed_.wait_for(lock, kProbePeriod, [this] { return stop_; })) {
            postToView(this, new Stamp(type_, Clock::now()));
        }
    }

    const QEvent::Type type_;
    Clock::duration worst_{};  // user-interface thread
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;  // guarded by mutex_
    std::thread thread_;
};

struct FaultCase {
    FaultMode mode;
    bool devices;  // the controller and both boards
    bool camera;
};

std::string caseName(const testing::TestParamInfo<FaultCase>& info) {
    return sim::faultModeName(info.param.mode).toStdString();
}

class FaultSuiteTest : public testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(state_.loadJson(kState, &error)) << error.toStdString();
        server_ = std::make_unique<sim::SimServer>(state_, sim::SimOptions{0, {0, 0}, {}});
        server_->addServer(QStringLiteral("camera"), 0,
                           [this](httplib::Server& http) { camera_.install(http); });
        ASSERT_TRUE(server_->start(&error)) << error.toStdString();
        writeConfig();
        makeView();
    }

    void TearDown() override {
        if (view_) {
            view_->runtime().stopWorkersAndWait();
        }
        view_.reset();
        server_->stop();
    }

    void writeConfig() {
        auto object = [](const QString& label, int nature, const QString& rect,
                         const QString& extra) {
            return QStringLiteral(R"({"Libelle" : "%1", "Nature" : %2, "Detection" : O,
                "Ecran" : "%3", %4})")
                .arg(label)
                .arg(nature)
                .arg(rect, extra);
        };
        const QString host = QStringLiteral("127.0.0.1:%1");
        const QStringList objects = {
            object(u"Temoin"_qs, 2, u"10,10,110,110"_qs, uR"("APIEedomus" : 13)"_qs),
            object(u"Salon"_qs, 2, u"120,10,220,110"_qs, uR"("APIEedomus" : 14)"_qs),
            object(u"Lampe1a"_qs, 7, u"10,200,80,270"_qs,
                   uR"("NumeroIPX" : 1, "IPXAppuie" : 1)"_qs),
            object(u"Lampe1b"_qs, 7, u"90,200,160,270"_qs,
                   uR"("NumeroIPX" : 1, "IPXAppuie" : 2)"_qs),
            object(u"Lampe2a"_qs, 7, u"170,200,240,270"_qs,
                   uR"("NumeroIPX" : 2, "IPXAppuie" : 1)"_qs),
            object(u"Lampe2b"_qs, 7, u"250,200,320,270"_qs,
                   uR"("NumeroIPX" : 2, "IPXAppuie" : 2)"_qs),
            object(u"Camera"_qs, 3, u"400,300,720,540"_qs,
                   QStringLiteral(R"("IPLocale" : "127.0.0.1", "PortLocal" : %1)")
                       .arg(server_->extraPorts().at(0))),
        };
        const QString trans =
            QStringLiteral(R"({"Libelle" : "Maison", "Numero" : 0, "Ecran" : "0,0,800,600",
            "AdresseLanEedomus" : "http://127.0.0.1:%1", "APIUser" : demo,
            "APISecret" : demo-secret,
            "IPX800" : [{"Numero" : 1, "Lan" : "%2"}, {"Numero" : 2, "Lan" : "%3"}],
            "Objets" : [%4]})")
                .arg(server_->eedomusPort())
                .arg(host.arg(server_->ipxPorts().at(0)), host.arg(server_->ipxPorts().at(1)),
                     objects.join(u','));
        const QString local = QStringLiteral("http://127.0.0.1:%1").arg(server_->eedomusPort());
        const QString run = QStringLiteral(R"({"ModeLanEedomus" : O, "ModeLanIPX800" : O,
            "ModeLanCamera" : O, "AdresseApiEedomus" : "%1", "AdresseIconesEedomus" : "%1"})")
                                .arg(local);
        write(QStringLiteral("Trans.Cfg"), trans);
        write(QStringLiteral("Run.Cfg"), run);
    }

    void write(const QString& name, const QString& text) {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toLatin1());
    }

    // The view, the suite and the cameras as the application puts them together.
    void makeView() {
        view_ = std::make_unique<PanelView>(nullptr, dir_.path());
        PanelView& view = *view_;
        access_ = std::make_unique<ViewDeviceAccess>(view);
        auto suite = std::make_unique<DeviceSuite>(
            dir_.path(), VespinApplication::createCameraDevices(*access_, kCameraTiming),
            kTimeouts);
        suite->setHost(access_.get());
        view.setDeviceGestures(suite.get());
        view.runtime().setDeviceHooks(std::move(suite));
        view.runtime().setNotifier([](const QString&) {});
        view.resize(800, 600);
        if (kShown) {
            view.show();
        }
        view.initialUpdate();
    }

    PlanObject* object(const QString& label) const {
        for (PlanObject* o : view_->runtime().allObjects()) {
            if (o->label == label) {
                return o;
            }
        }
        return nullptr;
    }
    double value(const QString& label) const { return object(label)->value; }

    const CameraWidget* camera() const {
        return dynamic_cast<const CameraWidget*>(view_->cameraOf(*object(u"Camera"_qs)));
    }
    uint64_t pictures() const { return camera()->stream().picturesDecoded(); }

    void setFault(FaultMode mode) {
        const FaultCase& c = GetParam();
        QStringList endpoints;
        if (c.devices) {
            endpoints << u"eedomus"_qs << u"ipx1"_qs << u"ipx2"_qs;
        }
        if (c.camera) {
            endpoints << u"camera"_qs;
        }
        for (const QString& endpoint : endpoints) {
            const QString error = server_->setFault(endpoint, mode);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        }
    }

    // Runs the event loop until done() or the time is up; true when done.
    template <typename Done>
    bool runUntil(Clock::duration limit, Done done, const std::function<void()>& each = {}) {
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (each) {
                each();
            }
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return done();
    }

    void waitHealthy() {
        ASSERT_TRUE(runUntil(15s, [this] {
            return value(u"Temoin"_qs) == 10.0 && value(u"Salon"_qs) == 20.0 &&
                   value(u"Lampe1a"_qs) == 100.0 && value(u"Lampe1b"_qs) == 0.0 &&
                   value(u"Lampe2a"_qs) == 100.0 && value(u"Lampe2b"_qs) == 0.0 &&
                   pictures() > 10 && (!kShown || !camera()->picture().isNull());
        })) << "the panel never showed the simulator's first states";
    }

    QTemporaryDir dir_;
    sim::SimState state_;
    sim::SimCamera camera_;
    std::unique_ptr<sim::SimServer> server_;
    std::unique_ptr<PanelView> view_;
    std::unique_ptr<ViewDeviceAccess> access_;
};

TEST_P(FaultSuiteTest, PanelBearsTheFaultAndComesBackAfterIt) {
    const FaultCase& c = GetParam();
    waitHealthy();
    // Warm-up: a few passes of every worker and some seconds of pictures, so that
    // caches, pools and thread stacks have taken their size.
    runUntil(3s, [] { return false; });
    const long residentBefore = residentPages();
    ResponsivenessProbe probe;

    setFault(c.mode);
    probe.restart();
    // The fault holds; meanwhile the devices change.
    state_.setValue(u"14"_qs, u"25"_qs);
    ASSERT_TRUE(state_.toggleOutput(0, 1));
    ASSERT_TRUE(state_.toggleOutput(1, 1));
    std::set<QString> falseValues;  // each wrong value once
    const auto watchSteady = [&] {
        // What did not change on the devices must not change on the panel; what did
        // may show its new value, never another.
        const std::pair<const char16_t*, std::pair<double, double>> expected[] = {
            {u"Temoin", {10.0, 10.0}}, {u"Lampe1a", {100.0, 100.0}}, {u"Lampe2a", {100.0, 100.0}},
            {u"Salon", {20.0, 25.0}},  {u"Lampe1b", {0.0, 100.0}},   {u"Lampe2b", {0.0, 100.0}},
        };
        for (const auto& [label, allowed] : expected) {
            const double v = value(QString::fromUtf16(label));
            if (v != allowed.first && v != allowed.second) {
                falseValues.insert(QStringLiteral("%1=%2").arg(QString::fromUtf16(label)).arg(v));
            }
        }
    };
    runUntil(
        kFaultHold, [] { return false; }, watchSteady);
    EXPECT_TRUE(falseValues.empty()) << describe(falseValues);

    // The fault ends: the changes show within the bound, by themselves.
    const uint64_t picturesAtEnd = pictures();
    setFault(FaultMode::None);
    const auto end = Clock::now();
    if (c.devices) {
        EXPECT_TRUE(runUntil(
            kDeviceRecovery,
            [this] {
                return value(u"Salon"_qs) == 25.0 && value(u"Lampe1b"_qs) == 100.0 &&
                       value(u"Lampe2b"_qs) == 100.0;
            },
            watchSteady))
            << "Salon=" << value(u"Salon"_qs) << " Lampe1b=" << value(u"Lampe1b"_qs)
            << " Lampe2b=" << value(u"Lampe2b"_qs);
    }
    if (c.camera) {
        EXPECT_TRUE(runUntil(kCameraRecovery - (Clock::now() - end), [&] {
            return pictures() > picturesAtEnd + 5;
        })) << "no new pictures after the fault";
    }
    EXPECT_TRUE(falseValues.empty()) << describe(falseValues);
    EXPECT_LT(probe.worst(), kResponsive)
        << "the user interface was held for "
        << std::chrono::duration_cast<std::chrono::milliseconds>(probe.worst()).count() << " ms";

    // Same steady state as before the fault: no growth.
    runUntil(1s, [] { return false; });
    const long residentAfter = residentPages();
    // For the record (not checked further): what this run measured.
    std::printf("%s: longest user-interface delay %lld ms, resident pages %ld -> %ld\n",
                qPrintable(sim::faultModeName(c.mode)),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(probe.worst()).count()),
                residentBefore, residentAfter);
    if (kChecksGrowth) {
        EXPECT_LE(double(residentAfter), double(residentBefore) * (1.0 + kGrowthAllowed))
            << "resident pages " << residentBefore << " -> " << residentAfter;
    }

    // The stop, with the fault in force and requests held by it.
    setFault(c.mode);
    runUntil(1500ms, [] { return false; });
    view_->runtime().setStopDeadline(WorkerControl::kStopDeadline);
    view_->runtime().stopWorkersAndWait();
    EXPECT_TRUE(view_->runtime().workersLeftRunning().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, FaultSuiteTest,
                         testing::Values(FaultCase{FaultMode::Down, true, true},
                                         FaultCase{FaultMode::Blackhole, true, true},
                                         FaultCase{FaultMode::Drip, true, false},
                                         FaultCase{FaultMode::Cut, true, false},
                                         FaultCase{FaultMode::Http500, true, true},
                                         FaultCase{FaultMode::Garbage, true, true},
                                         FaultCase{FaultMode::BadAuth, true, true},
                                         FaultCase{FaultMode::CamStop, false, true},
                                         FaultCase{FaultMode::CamCorrupt, false, true}),
                         caseName);

}  // namespace
}  // namespace vespin

namespace vespin {
namespace {

// A controller with a list-valued peripheral, for the loading's own requests: the
// catalogue and the value list. The icons are already in the icon folder (the
// simulator renders icons on Qt's thread pool, whose hand-overs inside the system
// Qt ThreadSanitizer cannot see).
const QByteArray kListState = R"({"apiUser": "demo", "apiSecret": "demo-secret",
    "peripherals": [{"id": 21, "name": "Mode", "valueType": "list", "value": 0, "values": [
        {"value": 0, "description": "Arret", "icon": "arret.png"},
        {"value": 1, "description": "Confort", "icon": "confort.png"}]}],
    "boards": [{"outputs": [0]}, {"outputs": [0]}], "icons": {}})";

// Loadings while the controller holds its requests: the user-interface thread
// goes on answering, and a loading once the fault ends brings the catalogue and
// the lists.
class LoadingFaultTest : public testing::TestWithParam<FaultMode> {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(state_.loadJson(kListState, &error)) << error.toStdString();
        server_ = std::make_unique<sim::SimServer>(state_, sim::SimOptions{0, {0, 0}, {}});
        ASSERT_TRUE(server_->start(&error)) << error.toStdString();
        for (const QString& icon : {u"arret.png"_qs, u"confort.png"_qs}) {
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::darkGray);
            ASSERT_TRUE(picture.save(dir_.filePath(icon)));
        }
        const QString local = QStringLiteral("http://127.0.0.1:%1").arg(server_->eedomusPort());
        write(u"Trans.Cfg"_qs, QStringLiteral(R"({"Libelle" : "Maison", "Numero" : 0,
            "Ecran" : "0,0,800,600", "AdresseLanEedomus" : "%1", "APIUser" : demo,
            "APISecret" : demo-secret, "Objets" : [{"Libelle" : "Mode", "Nature" : 2,
            "Detection" : O, "Ecran" : "10,10,110,110", "APIEedomus" : 21}]})")
                                   .arg(local));
        write(u"Run.Cfg"_qs, QStringLiteral(R"({"ModeLanEedomus" : O, "AdresseApiEedomus" : "%1",
            "AdresseIconesEedomus" : "%1"})")
                                 .arg(local));
        // One plain request first: the simulator's HTTP library sets up some of its
        // state on the first request it serves, unsynchronised, and a held first
        // request would leave that to race with the next ones.
        {
            HttpSession session(kTimeouts);
            auto answer = session.open(local + u"/api/get"_qs);
            ASSERT_NE(answer, nullptr);
            char block[256];
            while (answer->read(block, sizeof block) > 0) {
            }
        }
        view_ = std::make_unique<PanelView>(nullptr, dir_.path());
        auto suite = std::make_unique<DeviceSuite>(dir_.path(), nullptr, kTimeouts);
        suite_ = suite.get();
        access_ = std::make_unique<ViewDeviceAccess>(*view_);
        suite->setHost(access_.get());
        view_->setDeviceGestures(suite.get());
        view_->runtime().setDeviceHooks(std::move(suite));
        view_->runtime().setNotifier([](const QString&) {});
        view_->resize(800, 600);
    }

    void TearDown() override {
        if (view_) {
            view_->runtime().stopWorkersAndWait();
        }
        view_.reset();
        server_->stop();
    }

    void write(const QString& name, const QString& text) {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toLatin1());
    }

    void setFault(FaultMode mode) {
        const QString error = server_->setFault(u"eedomus"_qs, mode);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    PlanObject* mode() const {
        const auto& objects = view_->runtime().allObjects();
        return objects.empty() ? nullptr : objects.front();
    }

    // Runs the event loop for the time given; what was seen is checked each turn.
    void runFor(Clock::duration span, const std::function<void()>& each) {
        const auto deadline = Clock::now() + span;
        while (Clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            each();
            std::this_thread::sleep_for(10ms);
        }
    }

    QTemporaryDir dir_;
    sim::SimState state_;
    std::unique_ptr<sim::SimServer> server_;
    std::unique_ptr<PanelView> view_;
    std::unique_ptr<ViewDeviceAccess> access_;
    DeviceSuite* suite_ = nullptr;
};

TEST_P(LoadingFaultTest, LoadingsGoOnWhileTheControllerHoldsAndBringTheListsAfterIt) {
    setFault(GetParam());
    ResponsivenessProbe probe;
    probe.restart();
    bool listSeen = false;
    const auto watch = [&] {
        listSeen = listSeen || !suite_->catalogue().empty() ||
                   (mode() != nullptr && !mode()->values.empty());
    };

    // The first loading and a reload, each with the controller holding its
    // requests longer than the view would bear.
    view_->initialUpdate();
    ASSERT_NE(mode(), nullptr);
    runFor(kFaultHold / 2, watch);
    view_->runtime().runLoadingSequence();
    runFor(kFaultHold / 2, watch);
    EXPECT_FALSE(listSeen) << "a list or a catalogue while the controller holds";
    EXPECT_LT(probe.worst(), kResponsive)
        << "the user interface was held for "
        << std::chrono::duration_cast<std::chrono::milliseconds>(probe.worst()).count() << " ms";

    // The fault ends: the next loading brings the catalogue and the list.
    setFault(FaultMode::None);
    view_->runtime().runLoadingSequence();
    QTRY_VERIFY_WITH_TIMEOUT(suite_->valueListsArrived(), 10000);
    ASSERT_EQ(suite_->catalogue().size(), 1u);
    EXPECT_TRUE(suite_->catalogue().front().listValued);
    ASSERT_EQ(mode()->values.size(), 2u);
    EXPECT_EQ(mode()->values[1]->text, u"Confort"_qs);
    EXPECT_TRUE(mode()->values[1]->icon.loaded);
    EXPECT_LT(probe.worst(), kResponsive);
    // For the record (not checked further): what this run measured.
    std::printf("loading under %s: longest user-interface delay %lld ms\n",
                qPrintable(sim::faultModeName(GetParam())),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(probe.worst()).count()));
}

INSTANTIATE_TEST_SUITE_P(Modes, LoadingFaultTest,
                         testing::Values(FaultMode::Blackhole, FaultMode::Drip),
                         [](const testing::TestParamInfo<FaultMode>& info) {
                             return sim::faultModeName(info.param).toStdString();
                         });

}  // namespace
}  // namespace vespin
