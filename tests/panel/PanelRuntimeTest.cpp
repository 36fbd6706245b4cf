// The runtime on its own, without a view: its loading and stop sequences in the
// order the screen sees them, its workers, and its destruction while they run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>

#include "FakeDevices.h"
#include "model/PlanObject.h"
#include "panel/PanelRuntime.h"
#include "panel/contract/PanelEvents.h"

namespace vespin {
namespace {

// Records the steps the runtime tells its screen, and whether a worker still ran
// when the tree was released.
class RecordingScreen : public PanelRuntime::Screen {
public:
    void showProgress(const QString& text) override { calls << QStringLiteral("progress ") + text; }
    // Reads runtime->workers(), so the runtime pointer must be set before the runtime can call
    // this. The recorded text shows whether the stop ended the workers before releasing the tree.
    void releaseTree() override {
        calls << (runtime->workers().anyRunning() ? QStringLiteral("releaseTree, workers running")
                                                  : QStringLiteral("releaseTree"));
    }
    void treeLoaded(Plan&, const QString&) override { calls << QStringLiteral("treeLoaded"); }
    void createCameraWindows(const std::vector<PlanObject*>& objects) override {
        calls << QStringLiteral("cameras for %1").arg(objects.size());
    }
    void showRoot(Plan&) override { calls << QStringLiteral("showRoot"); }
    void loadingEnded() override { calls << QStringLiteral("loadingEnded"); }
    void stopAsked() override { calls << QStringLiteral("stopAsked"); }
    void stopping() override { calls << QStringLiteral("stopping"); }
    void stopped() override { calls << QStringLiteral("stopped"); }
    void objectChanged(PlanObject& object) override {
        calls << QStringLiteral("changed ") + object.label;
    }

    PanelRuntime* runtime = nullptr;
    QStringList calls;
};

// Posts one value for the first published object, then pauses until the stop.
WorkerBody postingWorker(std::shared_ptr<std::atomic<bool>> ended) {
    // Takes a fresh snapshot on each pass and posts one value once the first published object
    // exists. It keeps pausing 20 ms until pause stops returning Continue, then sets ended. The
    // shared flag outlives the runtime, so tests can read it after destruction.
    return [ended](std::stop_token, const WorkerContext& context) {
        bool posted = false;
        do {
            const auto snapshot = context.published.snapshot();
            if (!posted && !snapshot->objects.empty()) {
                context.sink.post(
                    ValueUpdate{snapshot->objects.front().ref, 21.5, QStringLiteral("21,5")});
                posted = true;
            }
        } while (context.control.pause(context.id, std::chrono::milliseconds(20)) ==
                 WorkerControl::PauseResult::Continue);
        ended->store(true);
    };
}

class PanelRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QFile file(dir_.filePath(QStringLiteral("Trans.Cfg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One root plan with a single object labelled Temp, which becomes the first published
        // object the worker sees.
        file.write(R"({
  "Libelle" : "Accueil", "Image" : "", "Numero" : 0, "Ecran" : "0,0,800,600",
  "Objets" : [ { "Libelle" : "Temp", "Nature" : 2, "Ecran" : "0,0,10,10", "APIEedomus" : 12 } ]
})");
    }

    // A runtime over the folder whose devices start a posting worker.
    std::unique_ptr<PanelRuntime> makeRuntime() {
        // The callback given to the runtime processes pending Qt events and ignores its integer
        // argument.
        auto runtime = std::make_unique<PanelRuntime>(
            dir_.path(), [](int) { QCoreApplication::processEvents(); });
        auto devices = std::make_unique<FakeDevices>();
        devices->workers.emplace_back(QStringLiteral("poster"), postingWorker(ended_));
        runtime->setDeviceHooks(std::move(devices));
        runtime->setNotifier([](const QString&) {});
        return runtime;
    }

    QTemporaryDir dir_;
    std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(PanelRuntimeTest, RunsAloneInOrderFromLoadingToStop) {
    const auto runtime = makeRuntime();
    RecordingScreen screen;
    screen.runtime = runtime.get();
    runtime->setScreen(&screen);

    // The whole load runs inside start: on return the phase is Shown and the screen has already
    // seen every step below.
    runtime->start(Rect{0, 0, 800, 600});
    ASSERT_EQ(runtime->phase(), PanelRuntime::Phase::Shown);
    EXPECT_FALSE(runtime->notReady());
    PlanObject* temp = nullptr;
    for (PlanObject* object : runtime->allObjects()) {
        // Keeps the last object labelled Temp, or null if there is none.
        temp = object->label == QStringLiteral("Temp") ? object : temp;
    }
    ASSERT_NE(temp, nullptr);
    // The first releaseTree comes before any workers start, so it carries no running note. The
    // camera step receives every object of the tree.
    EXPECT_EQ(
        screen.calls,
        (QStringList{QStringLiteral("progress Chargement en cours"), QStringLiteral("releaseTree"),
                     QStringLiteral("progress Chargement de la configuration"),
                     QStringLiteral("progress Chargement des données eedomus (WAN)"),
                     QStringLiteral("treeLoaded"), QStringLiteral("progress Chargement des objets"),
                     QStringLiteral("progress Chargement des états eedomus (WAN)"),
                     QStringLiteral("progress Chargement des caméras"),
                     QStringLiteral("cameras for %1").arg(runtime->allObjects().size()),
                     QStringLiteral("progress Préparation des plans"), QStringLiteral("showRoot"),
                     QStringLiteral("loadingEnded")}));

    // The worker's update comes to the runtime, which applies it to the tree.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen.calls.last() == QStringLiteral("changed Temp"); }));
    EXPECT_EQ(temp->value, 21.5);

    // The stop: the workers have ended before the tree goes.
    screen.calls.clear();
    // The stop completes inside the call. releaseTree is recorded without the running note, so the
    // workers ended before the tree was released.
    runtime->requestShutdown();
    EXPECT_EQ(screen.calls,
              (QStringList{QStringLiteral("stopAsked"),
                           QStringLiteral("progress Arrêt en cours..."), QStringLiteral("stopping"),
                           QStringLiteral("releaseTree"), QStringLiteral("stopped")}));
    EXPECT_TRUE(ended_->load());
    EXPECT_TRUE(runtime->isShutdownFinished());
    EXPECT_TRUE(runtime->notReady());
    EXPECT_EQ(runtime->root(), nullptr);
    // After the stop, the tree and its object list are gone and the runtime reports not ready
    // again.
    EXPECT_TRUE(runtime->allObjects().empty());
}

TEST_F(PanelRuntimeTest, DestroyedWhileItsWorkersRunStopsThemFirst) {
    auto runtime = makeRuntime();
    runtime->start(Rect{0, 0, 800, 600});
    ASSERT_TRUE(runtime->workers().anyRunning());
    // The worker is still pausing when the runtime is destroyed. ended being true right after
    // reset shows that its body returned before destruction finished.
    runtime.reset();
    EXPECT_TRUE(ended_->load());
}

}  // namespace
}  // namespace vespin
