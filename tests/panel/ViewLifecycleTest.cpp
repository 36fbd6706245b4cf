// The panel view's life: the loading sequence with its progress texts, the
// rescaling of a stored configuration, the object list, the updates from the
// workers, and the orderly stop of the workers and the tree.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEvent>
#include <QRegion>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "FakeDevices.h"
#include "FakePanelHost.h"
#include "PanelViewProbe.h"
#include "panel/EditSeam.h"
#include "panel/PanelInput.h"
#include "panel/PanelView.h"
#include "panel/SleepController.h"
#include "panel/contract/PanelEvents.h"
#include "panel/contract/WorkerControl.h"
#include "platform/UiUtils.h"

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

    // A view of that size over the folder, with logging device hooks that start the
    // given workers, not yet loaded. Its waits only handle the events already there.
    PanelView& makeView(int width, int height,
                        std::vector<std::pair<QString, WorkerBody>> workers = {}) {
        view_ = std::make_unique<PanelView>(
            nullptr, dir_.path(), [this] { return nowMs_; },
            [](int) { QCoreApplication::processEvents(); });
        auto hooks = std::make_unique<FakeDevices>(&log_);
        hooks->workers = std::move(workers);
        hooks_ = hooks.get();
        view_->runtime().setDeviceHooks(std::move(hooks));
        view_->runtime().setNotifier(
            [this](const QString& text) { log_.push_back(QStringLiteral("notify ") + text); });
        view_->resize(width, height);
        QObject::connect(view_.get(), &PanelView::progressShown, [this](const QString& text) {
            log_.push_back(QStringLiteral("progress ") + text);
        });
        return *view_;
    }

    PlanObject* objectNamed(const QString& label) const {
        for (PlanObject* object : view_->runtime().allObjects()) {
            if (object->label == label) {
                return object;
            }
        }
        return nullptr;
    }

    QTemporaryDir dir_;
    uint32_t nowMs_ = 1000;  // the views' tick counter
    Log log_;
    std::unique_ptr<PanelView> view_;
    FakeDevices* hooks_ = nullptr;
};

TEST_F(ViewLifecycleTest, LoadingRunsItsStagesInOrderWithTheirTexts) {
    for (const bool lan : {false, true}) {
        SCOPED_TRACE(lan ? "LAN" : "WAN");
        log_.clear();
        writeConfig(standardTrans(), lan ? QStringLiteral(R"({ "ModeLanEedomus" : O })")
                                         : QStringLiteral(R"({ "ModeLanEedomus" : N })"));
        PanelView& view = makeView(800, 600);
        QSignalSpy loaded(&view, &PanelView::loadingFinished);
        view.initialUpdate();

        const QString mode = lan ? QStringLiteral("(LAN)") : QStringLiteral("(WAN)");
        const Log expected = {
            QStringLiteral("progress Chargement en cours"),
            QStringLiteral("clearCatalogue"),
            QStringLiteral("progress Chargement de la configuration"),
            QStringLiteral("progress Chargement des données eedomus ") + mode,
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
        EXPECT_FALSE(view.notReady());
        EXPECT_FALSE(view.runtime().busy());
        EXPECT_FALSE(view.runtime().registry().published().notReady());
        EXPECT_EQ(view.currentPlan(), view.runtime().root());
        EXPECT_EQ(view.runtime().root()->label, QStringLiteral("Accueil"));
        // Cameras are created in list order (the loader puts them in reverse).
        ASSERT_EQ(hooks_->cameras.size(), 3u);
        EXPECT_EQ(view.cameraOf(*objectNamed(QStringLiteral("CamC"))), hooks_->cameras[0]);
        view_.reset();
    }
}

// Records the progress text that each paint of the widget shows.
class PaintedTexts : public QObject {
public:
    explicit PaintedTexts(PanelView& view) : view_(view) { view.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &view_ && event->type() == QEvent::Paint && view_.notReady()) {
            const QString& text = view_.progressText();
            if (texts.empty() || texts.back() != text) {
                texts.push_back(text);
            }
        }
        return false;
    }
    Log texts;

private:
    PanelView& view_;
};

TEST_F(ViewLifecycleTest, EachProgressTextIsPaintedAsSoonAsItIsSet) {
    writeConfig(standardTrans());
    PanelView& view = makeView(800, 600);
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
        PanelView& view = makeView(800, 600);
        view.show();
        QSignalSpy loaded(&view, &PanelView::loadingFinished);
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
        EXPECT_EQ(view.runtime().root()->label,
                  transIsFifo ? QStringLiteral("Plan de synthèse") : QStringLiteral("Accueil"));
        EXPECT_EQ(view.settings(), AppSettings{});
        view_.reset();
    }
}

TEST_F(ViewLifecycleTest, StoredScreenIsRescaledToTheClientArea) {
    writeConfig(standardTrans());
    PanelView& view = makeView(1600, 900);
    view.initialUpdate();

    EXPECT_EQ(objectNamed(QStringLiteral("Lampe"))->rect, (Rect{725, 375, 875, 525}));
    EXPECT_EQ(objectNamed(QStringLiteral("Fixe"))->rect, (Rect{750, 400, 850, 500}));
    EXPECT_EQ(view.clientRect(), (Rect{0, 0, 1600, 900}));

    // The object dialog refreshes the plan again: nothing moves any more.
    view.refreshPlanTree(view.runtime().root());
    EXPECT_EQ(objectNamed(QStringLiteral("Lampe"))->rect, (Rect{725, 375, 875, 525}));
}

TEST_F(ViewLifecycleTest, SameOrNoStoredScreenLeavesRectanglesAsStored) {
    const QString odd = QStringLiteral(R"({ "Ecran" : "%1",
        "Objets" : [ { "Libelle" : "Impair", "Nature" : 4, "Ecran" : "11,13,22,28" } ] })");
    for (const QString& screen :
         {QStringLiteral("0,0,1024,768"), QStringLiteral("0,0,0,0"), QStringLiteral("0,0,1024")}) {
        SCOPED_TRACE(screen.toStdString());
        writeConfig(odd.arg(screen));
        PanelView& view = makeView(1024, 768);
        view.initialUpdate();
        EXPECT_EQ(objectNamed(QStringLiteral("Impair"))->rect, (Rect{11, 13, 22, 28}));
        view.runtime().runLoadingSequence();
        view.refreshPlanTree(view.runtime().root());
        EXPECT_EQ(objectNamed(QStringLiteral("Impair"))->rect, (Rect{11, 13, 22, 28}));
        view_.reset();
    }
}

TEST_F(ViewLifecycleTest, ObjectListAndPolledIdsSurviveAReload) {
    writeConfig(standardTrans());
    PanelView& view = makeView(800, 600);
    view.initialUpdate();
    EXPECT_EQ(view.runtime().registry().eedomusIdList(), QStringLiteral("12,7"));
    EXPECT_EQ(view.runtime().registry().published().snapshot()->eedomusIdList,
              QStringLiteral("12,7"));
    const size_t count = view.runtime().allObjects().size();
    // 8 root objects + its back object, Salon's own back object, Cuisine's new one.
    EXPECT_EQ(count, 11u);

    view.runtime().runLoadingSequence();
    EXPECT_EQ(view.runtime().registry().eedomusIdList(), QStringLiteral("12,7"));
    EXPECT_EQ(view.runtime().allObjects().size(), count);
}

TEST_F(ViewLifecycleTest, EveryPlanHasOneBackObjectNamedForItsPlace) {
    writeConfig(standardTrans());
    PanelView& view = makeView(800, 600);
    view.initialUpdate();
    view.runtime().runLoadingSequence();

    const auto backObjects = [](const Plan& plan) {
        QStringList labels;
        for (const auto& object : plan.objects) {
            if (object->nature == ObjectNature::Previous) {
                labels << object->label;
            }
        }
        return labels;
    };
    const Plan& root = *view.runtime().root();
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(backObjects(root), QStringList{QStringLiteral("Arreter")});
    EXPECT_EQ(backObjects(*root.children[0]), QStringList{QStringLiteral("Retour")});
    EXPECT_EQ(backObjects(*root.children[1]), QStringList{QStringLiteral("Précédent")});
}

TEST_F(ViewLifecycleTest, UpdatesForObjectsOfAnEarlierLoadAreDropped) {
    writeConfig(standardTrans());
    PanelView& view = makeView(800, 600);
    view.initialUpdate();

    PlanObject* lamp = objectNamed(QStringLiteral("Lampe"));
    const ObjectRef oldRef = view.runtime().registry().refOf(*lamp);
    RelayStateEvent relay({oldRef, 3, 1.0});
    QCoreApplication::sendEvent(&view, &relay);
    EXPECT_EQ(lamp->lastRelay, 3);
    EXPECT_EQ(lamp->value, 1.0);

    // One posted before the reload (handled while the loading waits), one after.
    QCoreApplication::postEvent(&view, new ValueEvent({oldRef, 42.0, QStringLiteral("42")}));
    view.runtime().runLoadingSequence();
    QCoreApplication::postEvent(&view, new ValueEvent({oldRef, 43.0, QStringLiteral("43")}));
    QCoreApplication::postEvent(&view, new RelayStateEvent({oldRef, 4, 1.0}));
    QCoreApplication::sendPostedEvents(&view);

    PlanObject* reloaded = objectNamed(QStringLiteral("Lampe"));
    EXPECT_EQ(reloaded->value, noValue);
    EXPECT_TRUE(reloaded->valueText.isEmpty());
    EXPECT_EQ(reloaded->lastRelay, 0);
    EXPECT_EQ(view.runtime().registry().find(oldRef), nullptr);
    // A uid of the current load that names nothing.
    EXPECT_EQ(view.runtime().registry().find({0, view.runtime().registry().generation()}), nullptr);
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
    PanelView& view = makeView(800, 600);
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
    view.editableSettings().sleepAllowed = 1;
    nowMs_ += 45000;
    PanelViewProbe(view).sleep().checkIdle();
    ASSERT_EQ(view.sleepStage(), SleepStage::Picture);
    QCoreApplication::processEvents();
    counter.paints = 0;
    ValueEvent first({view.runtime().registry().refOf(*temp), 21.5, u"21,5"_qs});
    QCoreApplication::sendEvent(&view, &first);
    QCoreApplication::processEvents();
    EXPECT_EQ(temp->value, 21.5);
    EXPECT_EQ(temp->valueText, QStringLiteral("21,5"));
    EXPECT_EQ(counter.paints, 0);

    PanelViewProbe(view).sleep().wake();
    QCoreApplication::processEvents();
    counter.paints = 0;
    ValueEvent second({view.runtime().registry().refOf(*temp), 22.0, u"22"_qs});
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
    PanelView& view = makeView(800, 600);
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
    EXPECT_TRUE(view.cameraOf(*objectNamed(QStringLiteral("CamA")))->isHidden());
    ASSERT_TRUE(repaintPlan());
    EXPECT_TRUE(regions.painted.contains(QPoint(50, 50)));
}

TEST_F(ViewLifecycleTest, RecordingTimerRunsOnlyWithARecordingFolder) {
    for (const bool folder : {false, true}) {
        writeConfig(standardTrans(),
                    folder ? QStringLiteral(R"({ "RepertoireEnregistrement" : "/tmp/videos" })")
                           : QStringLiteral(R"({ "RepertoireEnregistrement" : "" })"));
        PanelView& view = makeView(800, 600);
        view.initialUpdate();
        EXPECT_EQ(PanelViewProbe(view).recordTimer().isActive(), folder);
        if (folder) {
            EXPECT_EQ(PanelViewProbe(view).recordTimer().interval(), PanelView::kRecordFirstMs);
        }
        view_.reset();
    }
}

// The four workers of a panel with devices: a housekeeper that sleeps an hour, a
// snapshot loop that waits for the view at each pass, and two pollers, one of
// which posts a value for every published object.
std::vector<std::pair<QString, WorkerBody>> panelWorkers(
    std::shared_ptr<std::atomic<int>> snapshotsHandled) {
    return {
        {u"housekeeper"_qs, pausingWorker(WorkerControl::Duration(3600000))},
        {u"snapshots"_qs, snapshotWaitingWorker(WorkerControl::Duration(20), snapshotsHandled)},
        {u"ipx800"_qs, pausingWorker(WorkerControl::Duration(20))},
        {u"eedomus"_qs, valuePostingWorker(WorkerControl::Duration(20))},
    };
}

TEST_F(ViewLifecycleTest, ShutdownStopsWorkersCamerasAndTreeThenClosesTheFrame) {
    writeConfig(standardTrans());
    QWidget frame;
    auto snapshots = std::make_shared<std::atomic<int>>(0);
    makeView(800, 600, panelWorkers(snapshots));
    view_->setParent(&frame);
    PanelView& view = *view_;
    frame.show();
    view.initialUpdate();
    ASSERT_NE(hooks_->control, nullptr);
    WorkerControl& control = *hooks_->control;
    ASSERT_EQ(hooks_->ids.size(), 4u);
    // The snapshot loop's requests are handled: every camera takes its pictures.
    ASSERT_TRUE(waitUntil([&] { return snapshots->load() > 0; }));
    EXPECT_GT(hooks_->cameras[0]->snapshots, 0);
    // The eedomus worker's updates arrive as long as the view runs.
    ASSERT_TRUE(waitUntil([&] { return objectNamed(QStringLiteral("Temp"))->value == 1.0; }));

    QSignalSpy finished(&view, &PanelView::shutdownFinished);
    log_.clear();
    // A number being typed: timer 12 runs.
    PanelViewProbe(view).input().keyPress(Qt::Key_4);
    ASSERT_TRUE(PanelViewProbe(view).input().keyTimerActive());
    QCoreApplication::postEvent(&view, new ViewCommandEvent(2));
    ASSERT_TRUE(finished.wait(10000));

    // The key timer stops with the view's own timers.
    EXPECT_FALSE(PanelViewProbe(view).input().keyTimerActive());
    EXPECT_EQ(PanelViewProbe(view).input().typedNumber(), 0);

    for (const WorkerId id : hooks_->ids) {
        EXPECT_FALSE(control.isRunning(id)) << control.name(id).toStdString();
    }
    EXPECT_TRUE(view.runtime().workersLeftRunning().empty());
    EXPECT_TRUE(view.runtime().isShutdownFinished());
    EXPECT_EQ(view.progressText(), QStringLiteral("Arrêt en cours..."));
    EXPECT_TRUE(view.notReady());
    EXPECT_TRUE(view.runtime().busy());
    EXPECT_EQ(view.runtime().root(), nullptr);
    EXPECT_TRUE(view.runtime().allObjects().empty());
    EXPECT_EQ(view.currentPlan(), nullptr);
    // Every camera goes through its stop sequence in order; all are asked to stop
    // before the first goes (they stop in parallel); the catalogue is cleared.
    const auto at = [this](const QString& entry) {
        return std::find(log_.begin(), log_.end(), entry) - log_.begin();
    };
    int cameras = 0;
    for (const QString& name : {u"CAM5000"_qs, u"CAM5001"_qs, u"CAM5002"_qs}) {
        if (at(name + u" destroyed"_qs) == static_cast<long>(log_.size())) {
            continue;
        }
        ++cameras;
        EXPECT_LT(at(name + u" stopRecording"_qs), at(name + u" stopStream"_qs));
        EXPECT_LT(at(name + u" stopStream"_qs), at(name + u" closeStream"_qs));
        EXPECT_LT(at(name + u" closeStream"_qs), at(u"CAM5000 destroyed"_qs));
    }
    EXPECT_GE(cameras, 2);
    EXPECT_NE(std::find(log_.begin(), log_.end(), u"clearCatalogue"_qs), log_.end());

    EXPECT_TRUE(waitUntil([&] { return !frame.isVisible(); }));
    // A second request does nothing.
    view.requestShutdown();
    EXPECT_EQ(finished.count(), 1);
    view_.reset();
}

TEST_F(ViewLifecycleTest, AWorkerThatIgnoresTheStopIsLeftAndNamed) {
    writeConfig(standardTrans());
    QWidget frame;
    StuckWorker stuck;
    makeView(800, 600,
             {{u"ipx800"_qs, pausingWorker(WorkerControl::Duration(20))},
              {u"stuck transfer"_qs, stuck.body()}});
    view_->setParent(&frame);
    PanelView& view = *view_;
    view.runtime().setStopDeadline(std::chrono::milliseconds(100));
    frame.show();
    view.initialUpdate();
    ASSERT_TRUE(stuck.waitStarted());

    QSignalSpy finished(&view, &PanelView::shutdownFinished);
    view.requestShutdown();
    // The stop ends by its deadline and the frame still closes.
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(view.runtime().workersLeftRunning(), std::vector<QString>{u"stuck transfer"_qs});
    EXPECT_FALSE(hooks_->control->isRunning(hooks_->ids[0]));
    EXPECT_TRUE(hooks_->control->isRunning(hooks_->ids[1]));
    EXPECT_TRUE(waitUntil([&] { return !frame.isVisible(); }));

    // The transfer ends after all: the view can go.
    stuck.release();
    view_.reset();
}

TEST_F(ViewLifecycleTest, ShutdownAskedDuringLoadingRunsOnceLoadingEnds) {
    writeConfig(standardTrans());
    PanelView& view = makeView(800, 600, panelWorkers(std::make_shared<std::atomic<int>>(0)));
    QSignalSpy loaded(&view, &PanelView::loadingFinished);
    QSignalSpy finished(&view, &PanelView::shutdownFinished);
    // Handled while the loading's first step waits.
    QCoreApplication::postEvent(&view, new ViewCommandEvent(2));
    view.initialUpdate();

    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(view.runtime().root(), nullptr);
    EXPECT_EQ(std::count(log_.begin(), log_.end(), u"startWorkers"_qs), 0);
}

// Edit mode as a right press sees it: the press opens windows and waits on them.
class WindowOpeningEdit : public EditHandler {
public:
    explicit WindowOpeningEdit(std::function<void()> onRightPress)
        : onRightPress_(std::move(onRightPress)) {}
    void rightPress(int, int) override { onRightPress_(); }
    void press(int, int) override {}
    void move(int, int) override {}
    void release(int, int) override {}
    void doubleClick(int, int) override {}

private:
    std::function<void()> onRightPress_;
};

// Calls a function once when a window of the class shows.
class OnWindowShown : public QObject {
public:
    OnWindowShown(const char* className, std::function<void()> call)
        : className_(className), call_(std::move(call)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && call_ &&
            std::strcmp(watched->metaObject()->className(), className_) == 0) {
            std::exchange(call_, nullptr)();
        }
        return false;
    }

private:
    const char* className_;
    std::function<void()> call_;
};

// A stop asked for (as the frame asks it: queued) while edit mode waits on a window:
// the window closes as if cancelled, so does one that opens after it, and the stop
// runs only once the handler has returned, so that the code after the window still
// finds the tree.
TEST_F(ViewLifecycleTest, StopWhileAnEditWindowIsOpenCancelsItAndWaitsForTheHandler) {
    struct Case {
        const char* name;
        const char* shownWhenAsked;  // the class of the window open when the stop is asked
        std::function<bool(QWidget* parent)> openAndWait;  // true when it was cancelled
    };
    const Case cases[] = {
        {"dialog", "QDialog",
         [](QWidget* parent) {
             QDialog dialog(parent);
             return dialog.exec() == QDialog::Rejected;
         }},
        {"menu", "QMenu",
         [](QWidget* parent) {
             QMenu menu(parent);
             menu.addAction(QStringLiteral("Ajouter"));
             return menu.exec(QPoint(10, 10)) == nullptr;
         }},
        {"question", "QMessageBox",
         [](QWidget* parent) { return !askYesNo(QStringLiteral("Recommencer ?"), parent); }},
        {"message box over a dialog", "QMessageBox",
         [](QWidget* parent) {
             QDialog dialog(parent);
             QTimer::singleShot(0, &dialog, [&dialog] {
                 QMessageBox::warning(&dialog, QStringLiteral("Vespin"), QStringLiteral("Non"));
             });
             return dialog.exec() == QDialog::Rejected;
         }},
    };
    writeConfig(standardTrans());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelView& view = makeView(800, 600);
        view.show();
        view.initialUpdate();
        ASSERT_EQ(view.runtime().phase(), PanelRuntime::Phase::Shown);
        QSignalSpy finished(&view, &PanelView::shutdownFinished);
        bool cancelled = false;
        bool stoppedInside = true;
        bool treeInside = false;
        bool laterCancelled = false;
        WindowOpeningEdit edit([&] {
            cancelled = c.openAndWait(&view);
            stoppedInside = view.runtime().isShutdownFinished();
            treeInside = view.currentPlan() != nullptr;
            // One that opens once the stop has been asked for closes at once.
            QDialog later(&view);
            laterCancelled = later.exec() == QDialog::Rejected;
        });
        view.setEditHandler(&edit);
        const OnWindowShown ask(c.shownWhenAsked, [&view] {
            QMetaObject::invokeMethod(&view, &PanelView::requestShutdown, Qt::QueuedConnection);
        });
        // Should a window stay open, it goes after a while and the test fails.
        QTimer safety;
        QObject::connect(&safety, &QTimer::timeout, [] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (window->isVisible() && window->windowType() != Qt::Window) {
                    window->hide();
                }
            }
        });
        safety.start(3000);
        QTest::mousePress(&view, Qt::RightButton, {}, QPoint(400, 300));

        EXPECT_TRUE(cancelled);
        EXPECT_TRUE(laterCancelled);
        EXPECT_FALSE(stoppedInside);
        EXPECT_TRUE(treeInside);
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(view.runtime().root(), nullptr);
        view_.reset();
    }
}

TEST_F(ViewLifecycleTest, DestroyingTheViewStopsRunningWorkersFirst) {
    writeConfig(standardTrans());
    // Each worker notes, as it ends, whether the view had already left the ready
    // state: the view's own stop does that first, a bare join would not.
    auto sawNotReady = std::make_shared<std::atomic<int>>(0);
    const auto noting = [sawNotReady](std::stop_token, const WorkerContext& context) {
        while (context.control.pause(context.id, std::nullopt) ==
               WorkerControl::PauseResult::Continue) {
        }
        if (context.published.notReady()) {
            ++*sawNotReady;
        }
    };
    PanelView& view = makeView(800, 600, {{u"a"_qs, noting}, {u"b"_qs, noting}});
    view.initialUpdate();
    WorkerControl* control = hooks_->control;
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isRunning(hooks_->ids[0]));
    ASSERT_FALSE(view.runtime().registry().published().notReady());

    view_.reset();
    EXPECT_EQ(sawNotReady->load(), 2);
}

TEST_F(ViewLifecycleTest, TheRealLoadingPauseHandlesEventsForHalfASecond) {
    writeConfig(standardTrans());
    // The default wait, not the test's.
    view_ = std::make_unique<PanelView>(nullptr, dir_.path());
    auto hooks = std::make_unique<FakeDevices>(&log_);
    view_->runtime().setDeviceHooks(std::move(hooks));
    view_->runtime().setNotifier([](const QString&) {});
    view_->resize(800, 600);
    // A timer due well inside the pause fires before the loading goes on.
    QTimer::singleShot(PanelRuntime::kLoadingPauseMs - 200,
                       [this] { log_.push_back(u"timer"_qs); });
    view_->initialUpdate();
    const auto timer = std::find(log_.begin(), log_.end(), u"timer"_qs);
    const auto clear = std::find(log_.begin(), log_.end(), u"clearCatalogue"_qs);
    ASSERT_NE(timer, log_.end());
    EXPECT_LT(timer, clear);
}

// A click on a camera picture, as the camera component hands it over: a press and
// its release at the centre of the camera object once the caller has returned, so
// the object's press action while the panel runs and edit mode's press and release
// while editing.
TEST_F(ViewLifecycleTest, ACameraClickIsAPressAndReleaseAtTheCentreOfItsObject) {
    writeConfig(QStringLiteral(R"({"Libelle" : "Accueil", "Numero" : 0, "Ecran" : "0,0,800,600",
        "Objets" : [{"Libelle" : "Cam", "Nature" : 3, "Ecran" : "100,50,421,291"}]})"));
    PanelView& view = makeView(800, 600);
    test::RecordingDevices devices;
    test::RecordingEditHandler edit;
    view.setDeviceGestures(&devices);
    view.setEditHandler(&edit);
    view.initialUpdate();
    PlanObject* camera = objectNamed(QStringLiteral("Cam"));
    ASSERT_NE(camera, nullptr);

    view.cameraClicked(*camera);
    EXPECT_TRUE(devices.calls.empty());  // not within the caller
    ASSERT_TRUE(waitUntil([&] { return !devices.calls.empty(); }));
    ASSERT_EQ(devices.calls.size(), 1u);
    EXPECT_EQ(devices.calls[0].family, "camera");
    EXPECT_EQ(devices.calls[0].gesture, GestureKind::Press);
    EXPECT_EQ(devices.calls[0].object, camera);

    view.setEditMode(true);
    view.cameraClicked(*camera);
    ASSERT_TRUE(waitUntil([&] { return edit.calls.size() == 2u; }));
    EXPECT_EQ(edit.calls, (std::vector<std::string>{"press 260,170", "release 260,170"}));
    EXPECT_EQ(devices.calls.size(), 1u);
    view.setEditHandler(nullptr);
    view.setDeviceGestures(nullptr);
}

TEST_F(ViewLifecycleTest, SnapshotRequestsReachTheCamerasOfTheCurrentLoadOnly) {
    writeConfig(standardTrans());
    PanelView& view = makeView(800, 600);
    view.initialUpdate();
    ASSERT_EQ(hooks_->cameras.size(), 3u);
    PlanObject* camB = objectNamed(QStringLiteral("CamB"));
    FakeCameraWindow* windowB = static_cast<FakeCameraWindow*>(view.cameraOf(*camB));
    view.retire(*camB);

    SnapshotRequestEvent request;
    std::future<bool> handled = request.handledFuture();
    QCoreApplication::sendEvent(&view, &request);
    ASSERT_EQ(handled.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_TRUE(handled.get());
    int taken = 0;
    for (const FakeCameraWindow* camera : hooks_->cameras) {
        taken += camera->snapshots;
    }
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(windowB->snapshots, 0);
}

TEST_F(ViewLifecycleTest, ARetiredObjectLeavesEveryListButStaysUntilTheNextLoad) {
    writeConfig(standardTrans());
    PanelView& view = makeView(800, 600);
    view.initialUpdate();
    PlanObject* temp = objectNamed(QStringLiteral("Temp"));
    PlanObject* camA = objectNamed(QStringLiteral("CamA"));
    const ObjectRef tempRef = view.runtime().registry().refOf(*temp);
    const ObjectRef camRef = view.runtime().registry().refOf(*camA);
    view.selection().select(temp);
    const size_t count = view.runtime().allObjects().size();

    view.retire(*temp);
    view.retire(*camA);
    view.retire(*camA);  // twice is once
    EXPECT_EQ(view.runtime().allObjects().size(), count - 2);
    EXPECT_EQ(view.selection().selected(), nullptr);
    EXPECT_EQ(view.runtime().registry().find(tempRef), nullptr);
    const auto& rootObjects = view.runtime().root()->objects;
    EXPECT_TRUE(std::none_of(rootObjects.begin(), rootObjects.end(),
                             [&](const auto& o) { return o.get() == temp || o.get() == camA; }));
    EXPECT_EQ(view.cameraOf(*camA), nullptr);
    // The workers no longer see them.
    for (const PublishedObject& published :
         view.runtime().registry().published().snapshot()->objects) {
        EXPECT_NE(published.ref.uid, tempRef.uid);
        EXPECT_NE(published.ref.uid, camRef.uid);
    }

    // An update already on its way finds nothing, and the object is still there to
    // be looked at (not freed memory).
    ValueEvent late({tempRef, 5.0, u"5"_qs});
    QCoreApplication::sendEvent(&view, &late);
    EXPECT_EQ(temp->value, noValue);
    EXPECT_EQ(temp->plan, nullptr);
    // The recording restart names only the cameras still there.
    log_.clear();
    QMetaObject::invokeMethod(&PanelViewProbe(view).recordTimer(), "timeout", Qt::DirectConnection);
    EXPECT_EQ(log_, Log{u"restartRecording 2"_qs});
}

}  // namespace
}  // namespace vespin
