/*
 * Drives the main window around a real panel view built over a written configuration, with fake
 * devices and a media centre that only records calls. The tests check the frame's look and the
 * show/hide toggle from the tray icon, the second-start event and the view. They also check how
 * the media centre and camera windows follow the panel, and that every close path runs the orderly
 * stop. Each test starts through startPanel, which waits for loading and running workers, and
 * TearDown asks for shutdown only if it has not finished. A death test checks that a worker
 * ignoring the stop still lets the process end with code 3, naming it.
 */
#include "app/MainWindow.h"

#include <gtest/gtest.h>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "AppTestSupport.h"
#include "FakeDevices.h"
#include "app/FrameEvents.h"
#include "app/VespinApplication.h"
#include "model/Plan.h"
#include "panel/PanelView.h"

namespace vespin {
namespace {

// An upper bound for every wait; qWaitFor returns as soon as its condition holds, so it costs
// nothing when things go well.
constexpr int kWaitMs = 10000;

class MainWindowTest : public testing::Test {
protected:
    // Writes the configuration, builds view and frame, starts the frame and waits
    // until the root plan is loaded and the workers run.
    void startPanel(const AppSettings& settings = {}, RootCamera camera = RootCamera::No) {
        ASSERT_TRUE(folder_.isValid());
        // Three child plans of four objects each; the first test checks the three children.
        ASSERT_TRUE(writeConfiguration(folder_.path() + QLatin1Char('/'), settings, 3, 4, camera));
        // The view's last hook only pumps pending events, whatever int it receives.
        view_ = new PanelView(nullptr, folder_.path() + QLatin1Char('/'), PanelView::TickSource{},
                              [](int) { QCoreApplication::processEvents(); });
        auto devices = std::make_unique<FakeDevices>();
        // Four workers, each built by pausingWorker with 2000 ms, so there are workers to see
        // running and to stop.
        for (const char* name : {"housekeeper", "snapshots", "ipx800", "eedomus"}) {
            devices->workers.emplace_back(QString::fromLatin1(name),
                                          pausingWorker(std::chrono::milliseconds(2000)));
        }
        // The pointer is taken before the unique_ptr moves into the runtime, which then owns the
        // devices.
        devices_ = devices.get();
        view_->runtime().setDeviceHooks(std::move(devices));
        // A notifier that drops every message.
        view_->runtime().setNotifier([](const QString&) {});
        frame_ = std::make_unique<MainWindow>(view_, std::make_unique<FakeMediaCentre>(media_));
        // The lambda reads trayAvailable_ when called, so a test sets it before startPanel to
        // choose how hiding behaves.
        frame_->setTrayAvailability([this] { return trayAvailable_; });
        // The spy exists before start, so a loadingFinished emitted during start is not missed.
        QSignalSpy loaded(view_, &PanelView::loadingFinished);
        frame_->start();
        ASSERT_TRUE(loaded.wait(kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([this] { return workers().anyRunning(); }, kWaitMs));
    }

    void TearDown() override {
        // A panel already stopped, for instance by a close test, is not asked again.
        if (frame_ && !view_->runtime().isShutdownFinished()) {
            view_->requestShutdown();
        }
        // Resetting here lets a test call TearDown mid-way and start a fresh panel, as the camera
        // test does.
        frame_.reset();
    }

    // Waits until the frame shows the panel (or hides it): the window follows the
    // state once command 1333 has been handled.
    bool waitShown(bool shown) {
        return QTest::qWaitFor(
            [&] { return frame_->panelShown() == shown && frame_->isVisible() == shown; }, kWaitMs);
    }

    // Waits until every event posted to the frame so far has been handled, and those
    // they post in turn (1332 posts 1333): a marker queued behind them has run, then
    // a second one queued behind whatever the first round posted.
    void handlePostedEvents() {
        // Each marker is a queued call to the frame, so it runs only after every event ahead of it
        // in the queue.
        for (int round = 0; round < 2; ++round) {
            bool reached = false;
            QMetaObject::invokeMethod(
                frame_.get(), [&reached] { reached = true; }, Qt::QueuedConnection);
            ASSERT_TRUE(QTest::qWaitFor([&] { return reached; }, kWaitMs));
        }
    }

    WorkerControl& workers() { return *devices_->control; }

    QTemporaryDir folder_;
    // Shared with the FakeMediaCentre, so tests set and read the state the frame sees.
    std::shared_ptr<MediaCentreState> media_ = std::make_shared<MediaCentreState>();
    // With a notification area, hiding takes the window out of sight; without one it minimises.
    bool trayAvailable_ = true;
    PanelView* view_ = nullptr;
    FakeDevices* devices_ = nullptr;
    std::unique_ptr<MainWindow> frame_;
};

TEST_F(MainWindowTest, OpensFrameless_FullScreen_OnTheRootPlan) {
    startPanel();
    EXPECT_TRUE(frame_->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(frame_->isFullScreen());
    // Full screen means the frame covers its whole screen, and the view fills the frame.
    EXPECT_EQ(frame_->geometry(), frame_->screen()->geometry());
    EXPECT_EQ(view_->size(), frame_->size());
    EXPECT_TRUE(frame_->panelShown());
    ASSERT_NE(view_->runtime().root(), nullptr);
    EXPECT_EQ(view_->currentPlan(), view_->runtime().root());
    EXPECT_EQ(view_->runtime().root()->children.size(), 3u);
    EXPECT_FALSE(view_->notReady());
    EXPECT_EQ(frame_->trayIcon()->toolTip(), QStringLiteral("Vespin"));
    EXPECT_FALSE(frame_->trayIcon()->icon().isNull());
}

TEST_F(MainWindowTest, OnlyAPlainClickOnTheIconToggles) {
    startPanel();
    // None of these reasons toggles; handlePostedEvents gives any posted toggle the chance to run
    // before the checks.
    for (auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick,
                        QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown}) {
        emit frame_->trayIcon()->activated(reason);
        handlePostedEvents();
        EXPECT_TRUE(frame_->panelShown()) << reason;
        EXPECT_TRUE(frame_->isVisible()) << reason;
    }
    emit frame_->trayIcon()->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(waitShown(false));
    EXPECT_FALSE(frame_->panelShown());
    EXPECT_FALSE(frame_->isVisible());
}

TEST_F(MainWindowTest, ToggleTwiceComesBackAndMovesTheMediaCentre) {
    startPanel();
    // Minimised while the panel shows, so hiding must restore it and showing must minimise it
    // again.
    media_->minimised = true;

    frame_->togglePanelVisibility();
    ASSERT_TRUE(waitShown(false));
    EXPECT_FALSE(frame_->isVisible());
    EXPECT_FALSE(media_->minimised);  // restored while the panel is away
    EXPECT_FALSE(view_->runtime().isShutdownFinished());
    EXPECT_TRUE(workers().anyRunning());  // the panel keeps running
    EXPECT_TRUE(view_->panelHidden());    // and does not blank the screen

    frame_->togglePanelVisibility();
    ASSERT_TRUE(waitShown(true));
    EXPECT_TRUE(frame_->panelShown());
    EXPECT_FALSE(view_->panelHidden());
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_TRUE(frame_->isFullScreen());
    EXPECT_TRUE(media_->minimised);
    // Exactly one call each way over the whole round trip.
    EXPECT_EQ(media_->restoreCalls, 1);
    EXPECT_EQ(media_->minimiseCalls, 1);
}

TEST_F(MainWindowTest, MediaCentreIsLeftAloneWhenAlreadyInTheRightState) {
    startPanel();
    media_->minimised = false;  // shown although the panel is: not touched on hiding
    frame_->togglePanelVisibility();
    ASSERT_TRUE(waitShown(false));
    media_->minimised = true;  // minimised by its user meanwhile: not touched on return
    frame_->togglePanelVisibility();
    ASSERT_TRUE(waitShown(true));
    EXPECT_EQ(media_->restoreCalls, 0);
    EXPECT_EQ(media_->minimiseCalls, 0);

    // With no media-centre window found, hiding still works.
    media_->exists = false;
    frame_->togglePanelVisibility();
    ASSERT_TRUE(waitShown(false));
    EXPECT_FALSE(frame_->isVisible());
}

TEST_F(MainWindowTest, WithoutANotificationAreaHidingMinimises) {
    trayAvailable_ = false;
    startPanel();
    frame_->togglePanelVisibility();
    // Hiding falls back to minimising: the window stays visible but minimised, and panelShown
    // turns false.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->isMinimized(); }, kWaitMs));
    EXPECT_FALSE(frame_->panelShown());
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_TRUE(frame_->isMinimized());

    // Brought back from the task bar: the panel counts as shown again.
    frame_->showFullScreen();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return frame_->panelShown() && !frame_->isMinimized(); }, kWaitMs));
    EXPECT_TRUE(frame_->panelShown());
    EXPECT_FALSE(frame_->isMinimized());
}

TEST_F(MainWindowTest, CameraWindowsFollowThePanelUnlessItRecords) {
    // Two runs: with no recording folder the camera window hides and shows with the panel; with
    // one it stays visible while the panel is hidden.
    for (const QString& recordingFolder : {QString(), folder_.path()}) {
        SCOPED_TRACE(recordingFolder.toStdString());
        AppSettings settings;
        settings.recordingFolder = recordingFolder;
        // Both runs write their configuration into the same folder_.
        startPanel(settings, RootCamera::Yes);
        ASSERT_EQ(devices_->cameras.size(), 1u);
        FakeCameraWindow& camera = *devices_->cameras.front();
        ASSERT_TRUE(camera.visible);
        const bool follows = recordingFolder.isEmpty();

        frame_->togglePanelVisibility();
        ASSERT_TRUE(waitShown(false));
        EXPECT_EQ(camera.visible, !follows);
        EXPECT_EQ(camera.hidden, follows);

        frame_->togglePanelVisibility();
        ASSERT_TRUE(waitShown(true));
        EXPECT_TRUE(camera.visible);
        EXPECT_FALSE(camera.hidden);
        // Stops this run's panel and drops the frame so the next run starts afresh; the fixture's
        // own TearDown then handles the second run.
        TearDown();
    }
}

TEST_F(MainWindowTest, ResidentSecondStartTogglesInsteadOfClosing) {
    AppSettings settings;
    // resident = 1 makes a second start toggle the panel; without it, the close cases below show
    // the same event closes it.
    settings.resident = 1;
    startPanel(settings);
    ASSERT_EQ(view_->settings().resident, 1);
    // Counts closes to prove that none of the toggles below closes the frame.
    QSignalSpy closed(frame_.get(), &MainWindow::closed);

    QCoreApplication::postEvent(frame_.get(),
                                new QEvent(toQEventType(FrameEventType::SecondStart)));
    ASSERT_TRUE(waitShown(false));
    EXPECT_FALSE(frame_->panelShown());
    EXPECT_FALSE(frame_->isVisible());

    QCoreApplication::postEvent(frame_.get(),
                                new QEvent(toQEventType(FrameEventType::SecondStart)));
    ASSERT_TRUE(waitShown(true));
    EXPECT_TRUE(frame_->panelShown());
    EXPECT_TRUE(frame_->isVisible());

    // The Previous object of the root, pressed, hides the panel the same way.
    view_->togglePanelVisibility();
    ASSERT_TRUE(waitShown(false));
    EXPECT_FALSE(frame_->panelShown());
    EXPECT_FALSE(frame_->isVisible());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_FALSE(view_->runtime().isShutdownFinished());
}

// Every close request that reaches the frame directly runs the orderly stop: the
// frame closes only once every worker has ended and been joined.
struct CloseCase {
    const char* name;
    // Sends one kind of close request, through the frame or the view.
    std::function<void(MainWindow&, PanelView&)> request;
};

void PrintTo(const CloseCase& closeCase, std::ostream* out) {
    *out << closeCase.name;
}

// Reuses the fixture's start and teardown, with one parameter for each close path.
class CloseRequestTest : public MainWindowTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseRequestTest, RunsTheOrderlyStopBeforeClosing) {
    startPanel();
    QSignalSpy closed(frame_.get(), &MainWindow::closed);
    // Each starts as the opposite of what is expected, so the checks fail if the closed handler
    // never runs.
    bool workersRunningAtClose = true;
    size_t leftAtClose = 1;
    bool stoppedAtClose = false;
    // Read inside the handler, so the values show the state at the moment of closing, not later.
    QObject::connect(frame_.get(), &MainWindow::closed, [&] {
        workersRunningAtClose = workers().anyRunning();
        leftAtClose = view_->runtime().workersLeftRunning().size();
        stoppedAtClose = view_->runtime().isShutdownFinished();
    });

    GetParam().request(*frame_, *view_);
    // A request may close before returning, so a signal already counted is accepted without
    // waiting.
    ASSERT_TRUE(closed.count() == 1 || closed.wait(kWaitMs));
    EXPECT_FALSE(workersRunningAtClose);
    EXPECT_EQ(leftAtClose, 0u);
    EXPECT_TRUE(stoppedAtClose);
    EXPECT_FALSE(frame_->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    CloseRequests, CloseRequestTest,
    testing::Values(
        CloseCase{"SecondStartWithoutResident",
                  [](MainWindow& frame, PanelView&) {
                      // Without resident, a second start closes the panel.
                      QCoreApplication::postEvent(
                          &frame, new QEvent(toQEventType(FrameEventType::SecondStart)));
                  }},
        CloseCase{"Backspace",
                  [](MainWindow&, PanelView& view) { QTest::keyClick(&view, Qt::Key_Backspace); }},
        CloseCase{"BrowserBack",
                  [](MainWindow&, PanelView& view) { QTest::keyClick(&view, Qt::Key_Back); }},
        CloseCase{"WindowClose", [](MainWindow& frame, PanelView&) { frame.close(); }},
        CloseCase{"RootPreviousObject", [](MainWindow&, PanelView& view) { view.postShutdown(); }}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// A panel whose second worker ignores the stop (a transfer stuck in a read),
// closed as a user would; ends the process.
[[noreturn]] void runPanelWithAStuckWorker() {
    QTemporaryDir folder;
    const QString path = folder.path() + QLatin1Char('/');
    // Exit code 2 marks a failed setup, kept apart from the expected 3.
    if (!writeConfiguration(path, AppSettings{}, 1, 2)) {
        std::exit(2);
    }
    auto* view = new PanelView(nullptr, path, PanelView::TickSource{},
                               [](int) { QCoreApplication::processEvents(); });
    // Static rather than local, so it does not live in this function's frame while its thread
    // stays stuck.
    static StuckWorker stuck;
    auto devices = std::make_unique<FakeDevices>();
    // The eedomus worker stops normally; "stuck transfer" runs stuck.body() and is the name the
    // test looks for.
    devices->workers = {{u"eedomus"_qs, pausingWorker(std::chrono::milliseconds(20))},
                        {u"stuck transfer"_qs, stuck.body()}};
    view->runtime().setDeviceHooks(std::move(devices));
    view->runtime().setNotifier([](const QString&) {});
    // A 100 ms stop deadline lets the close give up on the stuck worker well inside the 10 s
    // waits.
    view->runtime().setStopDeadline(std::chrono::milliseconds(100));
    // Allocated with new and never freed, since the process ends through exit instead of
    // returning.
    auto* frame = new MainWindow(
        view, std::make_unique<FakeMediaCentre>(std::make_shared<MediaCentreState>()));
    QSignalSpy loaded(view, &PanelView::loadingFinished);
    QSignalSpy closed(frame, &MainWindow::closed);
    frame->start();
    if (!loaded.wait(kWaitMs) || !stuck.waitStarted()) {
        std::exit(2);
    }
    frame->close();
    if (!closed.wait(kWaitMs)) {
        std::exit(2);
    }
    // Expected to end the process with code 3 and name the worker left running.
    VespinApplication::leaveIfWorkersLeftRunning(*view, 3);
    std::exit(4);  // not reached: the worker was left
}

// The panel still closes within the stop's deadline and the process ends at once,
// saying which worker it left, without destroying what that worker still uses.
TEST(StuckWorkerTest, ThePanelStillExitsAndNamesTheWorkerItLeft) {
    // The threadsafe style re-executes the test program for the child instead of forking a process
    // that already runs threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Passes only if the child exits with code 3 and its stderr contains "stuck transfer".
    EXPECT_EXIT(runPanelWithAStuckWorker(), testing::ExitedWithCode(3), "stuck transfer");
}

}  // namespace
}  // namespace vespin
