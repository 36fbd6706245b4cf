// The panel view's life: the loading sequence with its progress texts, the
// rescaling of a stored configuration, the object list, the updates from the
// workers, and the orderly stop of the workers and the tree.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPaintEvent>
#include <QRegion>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "panel/CNimboView.h"
#include "panel/CameraWindow.h"
#include "panel/DeviceHooks.h"
#include "panel/PanelEvents.h"
#include "panel/PanelInput.h"
#include "panel/WorkerControl.h"

namespace vespin {
namespace {

using Log = std::vector<QString>;

void writeLatin1(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toLatin1());
}

template <typename Pred>
bool waitUntil(Pred pred, int timeoutMs = 5000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

class LoggingCamera : public CameraWindow {
public:
    LoggingCamera(Log& log, QString name) : log_(log), name_(std::move(name)) {}
    ~LoggingCamera() override { log_.push_back(name_ + QStringLiteral(" destroyed")); }
    bool isHidden() const override { return hidden_; }
    void setHidden(bool hidden) override { hidden_ = hidden; }
    void hideWindow() override {}
    void showWindow() override {}
    void moveWindow(const Rect&) override {}
    void stopRecording() override { log_.push_back(name_ + QStringLiteral(" stopRecording")); }
    void stopStream() override { log_.push_back(name_ + QStringLiteral(" stopStream")); }
    void closeStream() override { log_.push_back(name_ + QStringLiteral(" closeStream")); }
    bool isBusy() const override { return false; }
    void takeSnapshot() override { ++snapshots; }
    int snapshots = 0;

private:
    Log& log_;
    QString name_;
    bool hidden_ = false;
};

// Device hooks that log each call; on demand it runs four workers that follow the
// stop protocol and talk to the view as the real ones do.
class RecordingHooks : public DeviceHooks {
public:
    explicit RecordingHooks(Log& log, bool runWorkers = false)
        : log_(log), runWorkers_(runWorkers) {}
    ~RecordingHooks() override { joinWorkers(); }

    void loadCatalogue(const AppSettings&) override { log_.push_back(QStringLiteral("catalogue")); }
    void clearCatalogue() override { log_.push_back(QStringLiteral("clearCatalogue")); }
    void loadValueLists(const std::vector<PlanObject*>& objects, const AppSettings&) override {
        log_.push_back(QStringLiteral("valueLists %1").arg(objects.size()));
    }
    std::unique_ptr<CameraWindow> createCameraWindow(QWidget&, PlanObject&, int controlId,
                                                     const QString& name,
                                                     const AppSettings&) override {
        log_.push_back(QStringLiteral("camera %1 %2").arg(name).arg(controlId));
        return std::make_unique<LoggingCamera>(log_, name);
    }
    void startWorkers(const WorkerContext& context) override {
        log_.push_back(QStringLiteral("startWorkers"));
        if (!runWorkers_) {
            return;
        }
        for (int i = 0; i < kWorkerCount; ++i) {
            threads_.emplace_back(
                [context, this, id = static_cast<WorkerId>(i)] { work(context, id); });
        }
    }
    void joinWorkers() override {
        for (std::thread& t : threads_) {
            t.join();
        }
        joined_ = !threads_.empty();
        threads_.clear();
    }
    bool joined() const { return joined_; }
    std::atomic<int> passes{0};

private:
    void work(const WorkerContext& context, WorkerId id) {
        WorkerRunningScope running(context.control, id);
        // The snapshot loop waits without limit, the housekeeper an hour: only the
        // stop ends their pause.
        const std::optional<WorkerControl::Duration> timeout =
            id == WorkerId::SnapshotLoop  ? std::nullopt
            : id == WorkerId::Housekeeper ? std::optional(WorkerControl::Duration(3600000))
                                          : std::optional(WorkerControl::Duration(20));
        while (context.control.pause(id, timeout) == WorkerControl::PauseResult::Continue) {
            ++passes;
            if (id == WorkerId::SnapshotLoop) {
                // Waits for the view as a synchronous send would.
                auto* request = new SnapshotRequestEvent;
                std::future<void> handled = request->handledFuture();
                postToView(context.view, request);
                handled.wait();
            } else if (id == WorkerId::EedomusPoller && !context.published.notReady()) {
                const auto snapshot = context.published.snapshot();
                for (const PublishedObject& object : snapshot->objects) {
                    postToView(context.view,
                               new ValueEvent({object.ref, 1.0, QStringLiteral("1")}));
                }
            }
        }
    }

    Log& log_;
    bool runWorkers_;
    std::vector<std::thread> threads_;
    bool joined_ = false;
};

// A configuration with a root at 800 x 600 holding a lamp that keeps its aspect, a
// lamp that does not follow the screen, three eedomus objects (12, 12, 7), three
// cameras, a child plan with its own back object and a child without.
QString standardTrans(const QString& screen = QStringLiteral("0,0,800,600")) {
    return QStringLiteral(R"({
  "Libelle" : "Accueil",
  "Image" : "",
  "Numero" : 0,
  "Ecran" : "%1",
  "Objets" : [
    { "Libelle" : "Lampe", "Nature" : 7, "Ecran" : "350,250,450,350" },
    { "Libelle" : "Fixe", "Nature" : 7, "Ecran" : "350,250,450,350", "Agrandissement" : N },
    { "Libelle" : "Temp", "Nature" : 2, "Ecran" : "0,0,10,10", "APIEedomus" : 12 },
    { "Libelle" : "Temp2", "Nature" : 2, "Ecran" : "0,0,10,10", "APIEedomus" : 12 },
    { "Libelle" : "Volet", "Nature" : 2, "Ecran" : "0,0,10,10", "APIEedomus" : 7 },
    { "Libelle" : "CamA", "Nature" : 3, "Ecran" : "0,0,100,100" },
    { "Libelle" : "CamB", "Nature" : 3, "Ecran" : "0,0,100,100" },
    { "Libelle" : "CamC", "Nature" : 3, "Ecran" : "0,0,100,100" }
  ],
  "Transitions" : [
    { "Libelle" : "Salon", "Numero" : 1,
      "Objets" : [ { "Libelle" : "Retour", "Nature" : 1, "Ecran" : "0,0,50,50" } ] },
    { "Libelle" : "Cuisine", "Numero" : 2 }
  ]
})")
        .arg(screen);
}

class ViewLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    void writeConfig(const QString& trans, const QString& run = {}) {
        writeLatin1(dir_.filePath(QStringLiteral("Trans.Cfg")), trans);
        if (!run.isEmpty()) {
            writeLatin1(dir_.filePath(QStringLiteral("Run.Cfg")), run);
        }
    }

    // A view of that size over the folder, with logging hooks, not yet loaded.
    CNimboView& makeView(int width, int height, bool runWorkers = false) {
        view_ = std::make_unique<CNimboView>(nullptr, dir_.path());
        auto hooks = std::make_unique<RecordingHooks>(log_, runWorkers);
        hooks_ = hooks.get();
        view_->setDeviceHooks(std::move(hooks));
        view_->setNotifier(
            [this](const QString& text) { log_.push_back(QStringLiteral("notify ") + text); });
        view_->resize(width, height);
        QObject::connect(view_.get(), &CNimboView::progressShown, [this](const QString& text) {
            log_.push_back(QStringLiteral("progress ") + text);
        });
        return *view_;
    }

    PlanObject* objectNamed(const QString& label) const {
        for (PlanObject* object : view_->allObjects()) {
            if (object->label == label) {
                return object;
            }
        }
        return nullptr;
    }

    QTemporaryDir dir_;
    Log log_;
    std::unique_ptr<CNimboView> view_;
    RecordingHooks* hooks_ = nullptr;
};

TEST_F(ViewLifecycleTest, LoadingRunsItsStagesInOrderWithTheirTexts) {
    for (const bool lan : {false, true}) {
        SCOPED_TRACE(lan ? "LAN" : "WAN");
        log_.clear();
        writeConfig(standardTrans(), lan ? QStringLiteral(R"({ "ModeLanEedomus" : O })")
                                         : QStringLiteral(R"({ "ModeLanEedomus" : N })"));
        CNimboView& view = makeView(800, 600);
        QSignalSpy loaded(&view, &CNimboView::loadingFinished);
        view.initialUpdate();

        const QString mode = lan ? QStringLiteral("(LAN)") : QStringLiteral("(WAN)");
        const Log expected = {
            QStringLiteral("progress Chargement en cours"),
            QStringLiteral("clearCatalogue"),
            QStringLiteral("progress Chargement de la configuration"),
            QStringLiteral("progress Chargement des données eedomus ") + mode,
            QStringLiteral("catalogue"),
            QStringLiteral("progress Chargement des objets"),
            QStringLiteral("progress Chargement des états eedomus ") + mode,
            QStringLiteral("valueLists 11"),
            QStringLiteral("progress Chargement des caméras"),
            QStringLiteral("camera CAM5000 5000"),
            QStringLiteral("camera CAM5001 5001"),
            QStringLiteral("camera CAM5002 5002"),
            QStringLiteral("progress Préparation des plans"),
            QStringLiteral("startWorkers"),
        };
        EXPECT_EQ(log_, expected);
        EXPECT_EQ(loaded.count(), 1);
        EXPECT_EQ(view.state().notReady, 0);
        EXPECT_EQ(view.state().busy, 0);
        EXPECT_FALSE(view.published().notReady());
        EXPECT_EQ(view.state().currentPlan, view.root());
        EXPECT_EQ(view.root()->label, QStringLiteral("Accueil"));
        // Cameras are created in list order (the loader puts them in reverse).
        EXPECT_NE(objectNamed(QStringLiteral("CamC"))->camera, nullptr);
        view_.reset();
    }
}

// Records the progress text that each paint of the widget shows.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(CNimboView& view) : view_(view) { view.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &view_ && event->type() == QEvent::Paint && view_.state().notReady) {
            const QString& text = view_.state().progressText;
            if (texts.empty() || texts.back() != text) {
                texts.push_back(text);
            }
        }
        return false;
    }
    Log texts;

private:
    CNimboView& view_;
};

TEST_F(ViewLifecycleTest, EachProgressTextIsPaintedAsSoonAsItIsSet) {
    writeConfig(standardTrans());
    CNimboView& view = makeView(800, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    PaintedTexts painted(view);
    view.initialUpdate();
    const Log expected = {
        u"Chargement en cours"_qs,
        u"Chargement de la configuration"_qs,
        u"Chargement des données eedomus (WAN)"_qs,
        u"Chargement des objets"_qs,
        u"Chargement des états eedomus (WAN)"_qs,
        u"Chargement des caméras"_qs,
        u"Préparation des plans"_qs,
    };
    EXPECT_EQ(painted.texts, expected);

    // The stop shows its text at once too.
    view.requestShutdown();
    ASSERT_FALSE(painted.texts.empty());
    EXPECT_EQ(painted.texts.back(), u"Arrêt en cours..."_qs);
    view_.reset();
}

// FIFOs where the panel reads its files: none of them may hold the user-interface
// thread. The loading ends, the user is told which files were not read, and the
// panel shows the defaults in their place.
TEST_F(ViewLifecycleTest, FifosInPlaceOfItsFilesNeverHoldTheLoading) {
    const auto fifo = [this](const char* name) {
        return ::mkfifo(QFile::encodeName(dir_.filePath(QLatin1String(name))).constData(), 0600) ==
               0;
    };
    ASSERT_TRUE(fifo("Run.Cfg"));
    ASSERT_TRUE(fifo("RaccourciClavier.Txt"));
    ASSERT_TRUE(fifo("fond.png"));
    for (const bool transIsFifo : {false, true}) {
        SCOPED_TRACE(transIsFifo ? "Trans.Cfg is a FIFO" : "the picture is a FIFO");
        log_.clear();
        if (transIsFifo) {
            QFile::remove(dir_.filePath(QStringLiteral("Trans.Cfg")));
            ASSERT_TRUE(fifo("Trans.Cfg"));
        } else {
            writeConfig(QStringLiteral(R"({ "Libelle" : "Accueil", "Image" : "fond.png" })"));
        }
        CNimboView& view = makeView(800, 600);
        view.show();
        QSignalSpy loaded(&view, &CNimboView::loadingFinished);
        view.initialUpdate();
        EXPECT_EQ(loaded.count(), 1);
        view.repaint();  // the background picture is decoded for this paint
        QStringList notices;
        for (const QString& line : log_) {
            if (line.startsWith(u"notify ")) {
                notices << line;
            }
        }
        ASSERT_EQ(notices.size(), transIsFifo ? 3 : 2) << notices.join(u'\n').toStdString();
        EXPECT_TRUE(notices[0].contains(dir_.filePath(QStringLiteral("RaccourciClavier.Txt"))));
        EXPECT_TRUE(notices.join(u'\n').contains(dir_.filePath(QStringLiteral("Run.Cfg"))));
        EXPECT_EQ(view.root()->label,
                  transIsFifo ? QStringLiteral("Plan de synthèse") : QStringLiteral("Accueil"));
        EXPECT_EQ(view.settings(), AppSettings{});
        view_.reset();
    }
}

TEST_F(ViewLifecycleTest, StoredScreenIsRescaledToTheClientArea) {
    writeConfig(standardTrans());
    CNimboView& view = makeView(1600, 900);
    view.initialUpdate();

    EXPECT_EQ(objectNamed(QStringLiteral("Lampe"))->rect, (Rect{725, 375, 875, 525}));
    EXPECT_EQ(objectNamed(QStringLiteral("Fixe"))->rect, (Rect{750, 400, 850, 500}));
    EXPECT_EQ(view.state().designRect, (Rect{0, 0, 1600, 900}));

    // The object dialog refreshes the plan again: nothing moves any more.
    view.refreshPlanTree(view.root());
    EXPECT_EQ(objectNamed(QStringLiteral("Lampe"))->rect, (Rect{725, 375, 875, 525}));
}

TEST_F(ViewLifecycleTest, SameOrNoStoredScreenLeavesRectanglesAsStored) {
    const QString odd = QStringLiteral(R"({ "Ecran" : "%1",
        "Objets" : [ { "Libelle" : "Impair", "Nature" : 4, "Ecran" : "11,13,22,28" } ] })");
    for (const QString& screen :
         {QStringLiteral("0,0,1024,768"), QStringLiteral("0,0,0,0"), QStringLiteral("0,0,1024")}) {
        SCOPED_TRACE(screen.toStdString());
        writeConfig(odd.arg(screen));
        CNimboView& view = makeView(1024, 768);
        view.initialUpdate();
        EXPECT_EQ(objectNamed(QStringLiteral("Impair"))->rect, (Rect{11, 13, 22, 28}));
        view.runLoadingSequence();
        view.refreshPlanTree(view.root());
        EXPECT_EQ(objectNamed(QStringLiteral("Impair"))->rect, (Rect{11, 13, 22, 28}));
        view_.reset();
    }
}

TEST_F(ViewLifecycleTest, ObjectListAndPolledIdsSurviveAReload) {
    writeConfig(standardTrans());
    CNimboView& view = makeView(800, 600);
    view.initialUpdate();
    EXPECT_EQ(view.eedomusIdList(), QStringLiteral("12,7"));
    EXPECT_EQ(view.published().snapshot()->eedomusIdList, QStringLiteral("12,7"));
    const size_t count = view.allObjects().size();
    // 8 root objects + its back object, Salon's own back object, Cuisine's new one.
    EXPECT_EQ(count, 11u);

    view.runLoadingSequence();
    EXPECT_EQ(view.eedomusIdList(), QStringLiteral("12,7"));
    EXPECT_EQ(view.allObjects().size(), count);
}

TEST_F(ViewLifecycleTest, EveryPlanHasOneBackObjectNamedForItsPlace) {
    writeConfig(standardTrans());
    CNimboView& view = makeView(800, 600);
    view.initialUpdate();
    view.runLoadingSequence();

    const auto backObjects = [](const Plan& plan) {
        QStringList labels;
        for (const auto& object : plan.objects) {
            if (object->nature == ObjectNature::Previous) {
                labels << object->label;
            }
        }
        return labels;
    };
    const Plan& root = *view.root();
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(backObjects(root), QStringList{QStringLiteral("Arreter")});
    EXPECT_EQ(backObjects(*root.children[0]), QStringList{QStringLiteral("Retour")});
    EXPECT_EQ(backObjects(*root.children[1]), QStringList{QStringLiteral("Précédent")});
}

TEST_F(ViewLifecycleTest, UpdatesForObjectsOfAnEarlierLoadAreDropped) {
    writeConfig(standardTrans());
    CNimboView& view = makeView(800, 600);
    view.initialUpdate();

    PlanObject* lamp = objectNamed(QStringLiteral("Lampe"));
    const ObjectRef oldRef = view.refOf(*lamp);
    RelayStateEvent relay({oldRef, 3, 1.0});
    QCoreApplication::sendEvent(&view, &relay);
    EXPECT_EQ(lamp->lastRelay, 3);
    EXPECT_EQ(lamp->value, 1.0);

    // One posted before the reload (handled while the loading waits), one after.
    QCoreApplication::postEvent(&view, new ValueEvent({oldRef, 42.0, QStringLiteral("42")}));
    view.runLoadingSequence();
    QCoreApplication::postEvent(&view, new ValueEvent({oldRef, 43.0, QStringLiteral("43")}));
    QCoreApplication::postEvent(&view, new RelayStateEvent({oldRef, 4, 1.0}));
    QCoreApplication::sendPostedEvents(&view);

    PlanObject* reloaded = objectNamed(QStringLiteral("Lampe"));
    EXPECT_EQ(reloaded->value, noValue);
    EXPECT_TRUE(reloaded->valueText.isEmpty());
    EXPECT_EQ(reloaded->lastRelay, 0);
    EXPECT_EQ(view.findObject(oldRef), nullptr);
    // A uid of the current load that names nothing.
    EXPECT_EQ(view.findObject({0, view.generation()}), nullptr);
}

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST_F(ViewLifecycleTest, UpdateWhileAsleepChangesTheObjectWithoutRepaint) {
    writeConfig(standardTrans());
    CNimboView& view = makeView(800, 600);
    view.show();
    view.initialUpdate();
    PaintCounter counter;
    view.installEventFilter(&counter);
    ASSERT_TRUE(waitUntil([&] {
        counter.paints = 0;
        QCoreApplication::processEvents();
        return counter.paints == 0;
    }));

    PlanObject* temp = objectNamed(QStringLiteral("Temp"));
    view.state().sleepState = 1;
    ValueEvent first({view.refOf(*temp), 21.5, u"21,5"_qs});
    QCoreApplication::sendEvent(&view, &first);
    QCoreApplication::processEvents();
    EXPECT_EQ(temp->value, 21.5);
    EXPECT_EQ(temp->valueText, QStringLiteral("21,5"));
    EXPECT_EQ(counter.paints, 0);

    view.state().sleepState = 0;
    ValueEvent second({view.refOf(*temp), 22.0, u"22"_qs});
    QCoreApplication::sendEvent(&view, &second);
    EXPECT_TRUE(waitUntil([&] { return counter.paints > 0; }));
    EXPECT_EQ(temp->value, 22.0);
}

// Records the region of each paint.
class PaintRegions : public QObject {
public:
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

TEST_F(ViewLifecycleTest, PlanRepaintSparesTheShownCameras) {
    writeConfig(standardTrans(QStringLiteral("0,0,800,600")));
    CNimboView& view = makeView(800, 600);
    view.show();
    view.initialUpdate();
    PaintRegions regions;
    view.installEventFilter(&regions);
    const auto repaintPlan = [&] {
        QCoreApplication::processEvents();
        regions.painted = QRegion();
        view.invalidatePlan();
        return waitUntil([&] { return !regions.painted.isEmpty(); });
    };

    // The three cameras lie on (0,0)-(100,100) of the root.
    ASSERT_TRUE(repaintPlan());
    EXPECT_FALSE(regions.painted.contains(QPoint(50, 50)));
    EXPECT_TRUE(regions.painted.contains(QPoint(400, 300)));

    // The frame hides into the notification area: the cameras go, the plan shows.
    view.setCameraWindowsVisible(false);
    EXPECT_TRUE(objectNamed(QStringLiteral("CamA"))->camera->isHidden());
    ASSERT_TRUE(repaintPlan());
    EXPECT_TRUE(regions.painted.contains(QPoint(50, 50)));
}

TEST_F(ViewLifecycleTest, RecordingTimerRunsOnlyWithARecordingFolder) {
    for (const bool folder : {false, true}) {
        writeConfig(standardTrans(),
                    folder ? QStringLiteral(R"({ "RepertoireEnregistrement" : "/tmp/videos" })")
                           : QStringLiteral(R"({ "RepertoireEnregistrement" : "" })"));
        CNimboView& view = makeView(800, 600);
        view.initialUpdate();
        EXPECT_EQ(view.recordTimer().isActive(), folder);
        if (folder) {
            EXPECT_EQ(view.recordTimer().interval(), CNimboView::kRecordFirstMs);
        }
        view_.reset();
    }
}

TEST_F(ViewLifecycleTest, ShutdownStopsWorkersCamerasAndTreeThenClosesTheFrame) {
    writeConfig(standardTrans());
    QWidget frame;
    makeView(800, 600, true);
    view_->setParent(&frame);
    CNimboView& view = *view_;
    frame.show();
    view.initialUpdate();
    WorkerControl& control = view.workerControl();
    ASSERT_TRUE(waitUntil([&] {
        return control.isRunning(WorkerId::Housekeeper) &&
               control.isRunning(WorkerId::SnapshotLoop) &&
               control.isRunning(WorkerId::IpxPoller) &&
               control.isRunning(WorkerId::EedomusPoller) && hooks_->passes > 0;
    }));
    // The eedomus worker's updates arrive as long as the view runs.
    ASSERT_TRUE(waitUntil([&] { return objectNamed(QStringLiteral("Temp"))->value == 1.0; }));

    QSignalSpy finished(&view, &CNimboView::shutdownFinished);
    log_.clear();
    // A number being typed: timer 12 runs.
    view.input().keyPress(Qt::Key_4);
    ASSERT_TRUE(view.input().keyTimerActive());
    QCoreApplication::postEvent(&view, new ViewCommandEvent(2));
    ASSERT_TRUE(finished.wait(10000));

    // The key timer stops with the view's own timers.
    EXPECT_FALSE(view.input().keyTimerActive());
    EXPECT_EQ(view.input().typedNumber(), 0);

    for (int i = 0; i < kWorkerCount; ++i) {
        EXPECT_FALSE(control.isRunning(static_cast<WorkerId>(i))) << i;
    }
    EXPECT_TRUE(hooks_->joined());
    EXPECT_TRUE(view.isShutdownFinished());
    EXPECT_EQ(view.state().progressText, QStringLiteral("Arrêt en cours..."));
    EXPECT_EQ(view.state().notReady, 1);
    EXPECT_EQ(view.state().busy, 1);
    EXPECT_EQ(view.root(), nullptr);
    EXPECT_TRUE(view.allObjects().empty());
    EXPECT_EQ(view.state().currentPlan, nullptr);
    // Each camera is stopped in order before it goes; the catalogue is cleared.
    const Log cameraStop = {u"CAM5000 stopRecording"_qs, u"CAM5000 stopStream"_qs,
                            u"CAM5000 closeStream"_qs, u"CAM5000 destroyed"_qs};
    const auto first = std::find(log_.begin(), log_.end(), cameraStop[0]);
    ASSERT_NE(first, log_.end());
    EXPECT_TRUE(std::equal(cameraStop.begin(), cameraStop.end(), first));
    EXPECT_NE(std::find(log_.begin(), log_.end(), u"CAM5002 destroyed"_qs), log_.end());
    EXPECT_NE(std::find(log_.begin(), log_.end(), u"clearCatalogue"_qs), log_.end());

    EXPECT_TRUE(waitUntil([&] { return !frame.isVisible(); }));
    // A second request does nothing.
    view.requestShutdown();
    EXPECT_EQ(finished.count(), 1);
    view_.reset();
}

TEST_F(ViewLifecycleTest, ShutdownAskedDuringLoadingRunsOnceLoadingEnds) {
    writeConfig(standardTrans());
    CNimboView& view = makeView(800, 600, true);
    QSignalSpy loaded(&view, &CNimboView::loadingFinished);
    QSignalSpy finished(&view, &CNimboView::shutdownFinished);
    // Handled while the loading's first step waits.
    QCoreApplication::postEvent(&view, new ViewCommandEvent(2));
    view.initialUpdate();

    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(view.root(), nullptr);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), u"startWorkers"_qs), 0);
}

TEST_F(ViewLifecycleTest, DestroyingTheViewStopsRunningWorkersFirst) {
    writeConfig(standardTrans());
    CNimboView& view = makeView(800, 600, true);
    view.initialUpdate();
    ASSERT_TRUE(waitUntil([&] { return view.workerControl().anyRunning(); }));
    // The frame's direct close path.
    view.stopWorkersAndWait();
    EXPECT_FALSE(view.workerControl().anyRunning());
    EXPECT_TRUE(hooks_->joined());
    EXPECT_TRUE(view.published().notReady());
    view_.reset();
}

TEST(WorkerControlTest, WakeCutsThePauseShortAndStopEndsIt) {
    WorkerControl control;
    std::atomic<int> passes{0};
    std::thread worker([&] {
        WorkerRunningScope running(control, WorkerId::IpxPoller);
        while (control.pause(WorkerId::IpxPoller, std::nullopt) ==
               WorkerControl::PauseResult::Continue) {
            ++passes;
        }
    });
    ASSERT_TRUE(waitUntil([&] { return control.isRunning(WorkerId::IpxPoller); }));
    // Other workers' wake flags leave this one asleep; its own wakes it.
    control.wake(WorkerId::EedomusPoller);
    control.wake(WorkerId::IpxPoller);
    ASSERT_TRUE(waitUntil([&] { return passes.load() >= 1; }));

    control.requestStop();
    EXPECT_TRUE(control.waitForStop(std::chrono::milliseconds(0)));
    worker.join();
    EXPECT_FALSE(control.anyRunning());
    EXPECT_TRUE(control.waitAllStopped(std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace vespin
