// Plan backgrounds are decoded when their plan is first prepared, not by the plan
// refresh: each plan still shows its picture, the first-start hint screen still
// stands in for a missing one, and a reload reads the picture files again.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "FakeDevices.h"
#include "PanelViewProbe.h"
#include "model/Plan.h"
#include "panel/BackgroundPreload.h"
#include "panel/PanelFonts.h"
#include "panel/PanelPictures.h"
#include "panel/PanelView.h"
#include "panel/PlanRefresh.h"
#include "panel/PlanRenderer.h"
#include "panel/ViewState.h"
#include "panel/contract/PublishedState.h"
#include "panel/contract/WorkerControl.h"

namespace vespin {
namespace {

constexpr Rect kScreen{0, 0, 320, 240};
constexpr int kWaitMs = 10000;
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

int lightPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qGray(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    return count;
}

class BackgroundDecodingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    void writePicture(const QString& name, const QColor& color) {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(dir_.filePath(name), "PNG"));
    }

    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    PlanRefreshContext context() const { return {kScreen, kScreen, dir_.path() + '/', {}}; }

    // A view of the test folder, its loading run at once: each wait of the loading
    // calls onWait with the view instead of pausing.
    std::unique_ptr<PanelView> runView(std::function<void(PanelView&)> onWait) {
        auto shown = std::make_shared<PanelView*>(nullptr);
        auto view = std::make_unique<PanelView>(
            nullptr, dir_.path(), PanelView::TickSource{},
            [shown, onWait = std::move(onWait)](int) { onWait(**shown); });
        *shown = view.get();
        view->runtime().setNotifier([](const QString&) {});
        view->resize(kScreen.width(), kScreen.height());
        view->initialUpdate();
        return view;
    }

    QTemporaryDir dir_;
    PlanRenderer renderer_;
    PublishedState published_;
    CountingSink sink_;
    WorkerControl workers_{published_, sink_};
};

TEST_F(BackgroundDecodingTest, RefreshLeavesEachBackgroundToItsPlansFirstPreparation) {
    writePicture(QStringLiteral("rouge.png"), kRed);
    writePicture(QStringLiteral("bleu.png"), kBlue);
    Plan root;
    root.imagePath = QStringLiteral("rouge.png");  // relative to the folder
    Plan* child = root.addChild(std::make_unique<Plan>());
    child->imagePath = dir_.filePath(QStringLiteral("bleu.png"));
    refreshPlanTree(&root, context());
    for (const Plan* plan : {static_cast<const Plan*>(&root), static_cast<const Plan*>(child)}) {
        EXPECT_EQ(plan->background.loaded, 0);
        EXPECT_TRUE(plan->background.hasPendingFile());
    }

    renderer_.preparePlan(*child, kScreen);
    EXPECT_EQ(renderer_.surfacesOf(*child)->background.pixelColor(300, 200), kBlue);
    EXPECT_TRUE(root.background.hasPendingFile()) << "a plan not shown is not decoded";
    // Once scaled, the picture at its file's size is not kept; another screen size
    // decodes the file again.
    EXPECT_EQ(child->background.loaded, 0);
    EXPECT_TRUE(child->background.hasPendingFile());
    constexpr Rect kLarger{0, 0, 400, 300};
    renderer_.preparePlan(*child, kLarger);
    EXPECT_EQ(renderer_.surfacesOf(*child)->background.size(), QSize(400, 300));
    EXPECT_EQ(renderer_.surfacesOf(*child)->background.pixelColor(399, 299), kBlue);

    // The root looks exactly as with a background decoded before preparing.
    renderer_.preparePlan(root, kScreen);
    Plan eager;
    eager.background.loadFile(dir_.filePath(QStringLiteral("rouge.png")));
    renderer_.preparePlan(eager, kScreen);
    EXPECT_EQ(renderer_.surfacesOf(root)->background.pixelColor(300, 200), kRed);
    EXPECT_EQ(renderer_.surfacesOf(root)->background, renderer_.surfacesOf(eager)->background);
}

TEST_F(BackgroundDecodingTest, PlanWithoutUsablePictureShowsTheHintScreen) {
    writeFile(QStringLiteral("texte.png"), "not a picture");
    Plan bare;
    renderer_.preparePlan(bare, kScreen);
    const QImage& hint = renderer_.surfacesOf(bare)->background;
    ASSERT_EQ(hint.pixelColor(5, 5), QColor(0, 0, 0));
    ASSERT_GT(lightPixels(hint), 0) << "the hint lines are drawn";

    struct Case {
        const char* name;
        QString imagePath;
    };
    const Case cases[] = {
        {"no picture", QString()},
        {"missing file", QStringLiteral("absent.png")},
        {"not a picture", QStringLiteral("texte.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plan plan;
        plan.imagePath = c.imagePath;
        refreshPlanTree(&plan, context());
        renderer_.preparePlan(plan, kScreen);
        EXPECT_EQ(plan.background.loaded, 0);
        EXPECT_FALSE(plan.background.hasPendingFile());
        EXPECT_EQ(renderer_.surfacesOf(plan)->background, hint);
    }
}

// Surfaces beyond the budget go, least recently prepared first, but never those of
// the plan being prepared nor of the plan painted last; a plan whose surfaces went
// shows its picture again when prepared again.
TEST_F(BackgroundDecodingTest, SurfacesBeyondTheBudgetGoLeastRecentlyUsedFirst) {
    const QColor kGreen(0, 255, 0);
    writePicture(QStringLiteral("rouge.png"), kRed);
    writePicture(QStringLiteral("bleu.png"), kBlue);
    writePicture(QStringLiteral("vert.png"), kGreen);
    Plan a;
    Plan b;
    Plan c;
    a.imagePath = QStringLiteral("rouge.png");
    b.imagePath = QStringLiteral("bleu.png");
    c.imagePath = QStringLiteral("vert.png");
    for (Plan* plan : {&a, &b, &c}) {
        refreshPlanTree(plan, context());
    }
    const qint64 onePlan = qint64(kScreen.width()) * kScreen.height() * 4 * 2;
    renderer_.setSurfaceBudget(2 * onePlan);
    const auto kept = [this](const Plan& plan) { return renderer_.surfacesOf(plan) != nullptr; };

    renderer_.preparePlan(a, kScreen);
    renderer_.preparePlan(b, kScreen);
    renderer_.preparePlan(a, kScreen);  // shown again: b is now the least recent
    renderer_.preparePlan(c, kScreen);
    EXPECT_TRUE(kept(a));
    EXPECT_FALSE(kept(b));
    EXPECT_TRUE(kept(c));

    // b is painted, then a plan is prepared: a goes although b is older.
    renderer_.preparePlan(b, kScreen);
    EXPECT_FALSE(kept(a));
    ViewState state;
    state.notReady = false;
    state.currentPlan = &b;
    state.clientRect = kScreen;
    QImage window(kScreen.width(), kScreen.height(), QImage::Format_RGB32);
    {
        QPainter painter(&window);
        renderer_.paint(painter, kScreen, state);
    }
    EXPECT_EQ(window.pixelColor(300, 200), kBlue);
    renderer_.preparePlan(c, kScreen);  // already kept: nothing goes
    renderer_.preparePlan(a, kScreen);
    EXPECT_TRUE(kept(a));
    EXPECT_TRUE(kept(b)) << "the plan painted last keeps its surfaces";
    EXPECT_FALSE(kept(c));
    EXPECT_EQ(renderer_.surfacesOf(a)->background.pixelColor(300, 200), kRed)
        << "the picture is decoded again from its file";
}

TEST_F(BackgroundDecodingTest, ReloadShowsAPictureFileChangedSinceTheLastLoad) {
    writePicture(QStringLiteral("fond.png"), kRed);
    writePicture(QStringLiteral("salon.png"), kRed);
    writeFile(QStringLiteral("Trans.Cfg"),
              R"({ "Libelle" : "Accueil", "Image" : "fond.png", "Ecran" : "0,0,320,240",
  "Transitions" : [ { "Libelle" : "Salon", "Image" : "salon.png", "Numero" : 1 } ] })");
    PanelView view(nullptr, dir_.path(), PanelView::TickSource{},
                   [](int) { QCoreApplication::processEvents(); });
    view.runtime().setNotifier([](const QString&) {});
    view.resize(kScreen.width(), kScreen.height());
    view.initialUpdate();
    ASSERT_NE(view.runtime().root(), nullptr);
    ASSERT_EQ(view.runtime().root()->children.size(), 1u);
    EXPECT_EQ(PanelViewProbe(view)
                  .renderer()
                  .surfacesOf(*view.runtime().root())
                  ->background.pixelColor(300, 200),
              kRed);
    EXPECT_TRUE(view.runtime().root()->children[0]->background.hasPendingFile());
    view.showPlan(view.runtime().root()->children[0].get());
    EXPECT_EQ(PanelViewProbe(view)
                  .renderer()
                  .surfacesOf(*view.runtime().root()->children[0])
                  ->background.pixelColor(300, 200),
              kRed);

    // Both pictures change on disk; leaving edit mode loads everything again.
    writePicture(QStringLiteral("fond.png"), kBlue);
    writePicture(QStringLiteral("salon.png"), kBlue);
    view.runtime().runLoadingSequence();
    ASSERT_EQ(view.currentPlan(), view.runtime().root());
    EXPECT_EQ(PanelViewProbe(view)
                  .renderer()
                  .surfacesOf(*view.runtime().root())
                  ->background.pixelColor(300, 200),
              kBlue);
    view.showPlan(view.runtime().root()->children[0].get());
    EXPECT_EQ(PanelViewProbe(view)
                  .renderer()
                  .surfacesOf(*view.runtime().root()->children[0])
                  ->background.pixelColor(300, 200),
              kBlue);
    view.runtime().stopWorkersAndWait();
}

// A surface made ahead of time stands in for the decoding and scaling of the
// plan's picture, for that plan at that rectangle only, and only once.
TEST_F(BackgroundDecodingTest, AnOfferedSurfaceServesOnlyItsPlanAtItsRectangle) {
    writePicture(QStringLiteral("rouge.png"), kRed);
    QImage green(kScreen.width(), kScreen.height(), QImage::Format_RGB32);
    green.fill(Qt::green);
    Plan other;
    struct Case {
        const char* name;
        const Plan* offeredFor;
        Rect offeredAt;
        QColor shown;
    };
    const Case cases[] = {
        {"its plan and rectangle", nullptr, kScreen, Qt::green},
        {"another plan", &other, kScreen, kRed},
        {"another rectangle", nullptr, Rect{0, 0, 160, 120}, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Plan plan;
        plan.imagePath = QStringLiteral("rouge.png");
        refreshPlanTree(&plan, context());
        renderer_.offerBackground(c.offeredFor ? *c.offeredFor : plan, c.offeredAt,
                                  green.copy(0, 0, c.offeredAt.width(), c.offeredAt.height()));
        renderer_.preparePlan(plan, kScreen);
        EXPECT_EQ(renderer_.surfacesOf(plan)->background.pixelColor(300, 200), c.shown);
        EXPECT_EQ(renderer_.surfacesOf(plan)->background.size(), QSize(320, 240));
        EXPECT_TRUE(plan.background.hasPendingFile());

        // The offer served once at most: a new preparation decodes the file.
        renderer_.forgetSurfaces(plan);
        renderer_.preparePlan(plan, kScreen);
        EXPECT_EQ(renderer_.surfacesOf(plan)->background.pixelColor(300, 200), kRed);
    }
}

// The preparation during the loading's pause gives exactly the surface the loading
// would make, and nothing when the root it is asked for is not the one it read.
TEST_F(BackgroundDecodingTest, PreloadServesOnlyTheSameUnchangedPictureAtTheSameRectangle) {
    QImage gradient(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y) {
        for (int x = 0; x < gradient.width(); ++x) {
            gradient.setPixel(x, y, qRgb(x * 4, y * 5, 128));
        }
    }
    const QString picture = dir_.filePath(QStringLiteral("fond.png"));
    ASSERT_TRUE(gradient.save(picture, "PNG"));
    writeFile(QStringLiteral("Trans.Cfg"), R"({ "Libelle" : "Accueil", "Image" : "fond.png" })");
    const QString folder = dir_.path() + '/';
    Picture eager;
    eager.loadFile(picture);
    const QImage expected = PlanRenderer::backgroundSurface(eager, kScreen);

    {
        BackgroundPreload preload;
        preload.start(workers_, folder, kScreen);
        EXPECT_EQ(preload.take(picture, kScreen), expected);
        EXPECT_TRUE(preload.take(picture, kScreen).isNull()) << "taken once";
    }
    struct Case {
        const char* name;
        QString path;
        Rect rect;
    };
    const Case cases[] = {
        {"another picture", dir_.filePath(QStringLiteral("autre.png")), kScreen},
        {"no picture", QString(), kScreen},
        {"another rectangle", picture, Rect{0, 0, 160, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackgroundPreload preload;
        preload.start(workers_, folder, kScreen);
        EXPECT_TRUE(preload.take(c.path, c.rect).isNull());
    }

    // The file changes once read: the loading decodes it again.
    BackgroundPreload preload;
    preload.start(workers_, folder, kScreen);
    ASSERT_TRUE(preload.wait());
    gradient.fill(kBlue);
    ASSERT_TRUE(gradient.save(picture, "PNG"));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                 QFileDevice::FileModificationTime));
    file.close();
    EXPECT_TRUE(preload.take(picture, kScreen).isNull());

    // Nothing to prepare: no plan file, or a root without a usable picture.
    writeFile(QStringLiteral("texte.png"), "not a picture");
    for (const QByteArray& trans :
         {QByteArray(), QByteArray(R"({ "Libelle" : "Accueil", "Image" : "texte.png" })")}) {
        QFile::remove(dir_.filePath(QStringLiteral("Trans.Cfg")));
        if (!trans.isEmpty()) {
            writeFile(QStringLiteral("Trans.Cfg"), trans);
        }
        BackgroundPreload nothing;
        nothing.start(workers_, folder, kScreen);
        EXPECT_TRUE(nothing.take(dir_.filePath(QStringLiteral("texte.png")), kScreen).isNull());
    }
}

// The configuration the preparation reads is handed over as soon as it is read,
// before the picture is decoded, once, and only for the rectangle it was read for.
TEST_F(BackgroundDecodingTest, PreloadHandsTheConfigurationOverBeforeDecoding) {
    writePicture(QStringLiteral("fond.png"), kRed);
    writeFile(QStringLiteral("Trans.Cfg"), R"({ "Libelle" : "Accueil", "Image" : "fond.png" })");
    const QString folder = dir_.path() + '/';
    const QString label = QStringLiteral("Plan de synthèse");
    for (const Rect& rect : {kScreen, Rect{0, 0, 160, 120}}) {
        SCOPED_TRACE(rect.width());
        std::mutex mutex;
        std::condition_variable changed;
        bool read = false;
        bool checked = false;
        BackgroundPreload preload;
        preload.start(workers_, folder, kScreen, label, [&](BackgroundPreload::Step step) {
            if (step != BackgroundPreload::Step::PlansRead) {
                return;
            }
            std::unique_lock lock(mutex);
            read = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return checked; });
        });
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(
                changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return read; }));
        }
        // The worker waits before its decoding.
        EXPECT_TRUE(preload.configurationEnded());
        EXPECT_FALSE(preload.ended());
        ConfigurationReadAhead ahead = preload.takeConfiguration(rect);
        if (rect == kScreen) {
            ASSERT_TRUE(ahead.root);
            EXPECT_TRUE(ahead.complete);
            EXPECT_EQ(ahead.root->label, QStringLiteral("Accueil"));
            EXPECT_EQ(ahead.root->imagePath, QStringLiteral("fond.png"));
            EXPECT_EQ(ahead.rootLabel, label);
            EXPECT_FALSE(preload.takeConfiguration(rect).root) << "taken once";
        } else {
            EXPECT_FALSE(ahead.root);
        }
        {
            const std::lock_guard lock(mutex);
            checked = true;
            changed.notify_all();
        }
        // The picture still follows.
        EXPECT_FALSE(preload.take(dir_.filePath(QStringLiteral("fond.png")), kScreen).isNull());
    }
}

// The preparation is a worker of the control it is given: a stop, or a loading
// that no longer wants it, ends it at its next step with nothing handed back, and
// the stop leaves no thread behind. Once the stop was requested nothing starts.
TEST_F(BackgroundDecodingTest, AStopOrADropEndsThePreparationAtItsNextStep) {
    writePicture(QStringLiteral("fond.png"), kRed);
    writeFile(QStringLiteral("Trans.Cfg"), R"({ "Libelle" : "Accueil", "Image" : "fond.png" })");
    const QString folder = dir_.path() + '/';
    const QString picture = dir_.filePath(QStringLiteral("fond.png"));
    using Step = BackgroundPreload::Step;
    struct Case {
        const char* name;
        Step endsAfter;
        bool dropped;  // the loading drops it instead of a stop
    };
    const Case cases[] = {
        {"stop once the plans are read", Step::PlansRead, false},
        {"stop once decoded", Step::Decoded, false},
        {"stop once scaled", Step::Scaled, false},
        {"dropped once the plans are read", Step::PlansRead, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PublishedState published;
        CountingSink sink;
        WorkerControl workers(published, sink);
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<Step> seen;
        bool dropped = false;
        BackgroundPreload preload;
        preload.start(workers, folder, kScreen, QString(), [&](Step step) {
            std::unique_lock lock(mutex);
            seen.push_back(step);
            if (step != c.endsAfter) {
                return;
            }
            if (c.dropped) {
                changed.notify_all();
                changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return dropped; });
            } else {
                workers.requestStop();
            }
        });
        ASSERT_TRUE(preload.worker().valid());
        const WorkerId worker = preload.worker();
        EXPECT_EQ(workers.name(worker), QString::fromLatin1(BackgroundPreload::kWorkerName));
        if (c.dropped) {
            std::unique_lock lock(mutex);
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                                         [&] { return !seen.empty(); }));
            preload.cancel();
            dropped = true;
            changed.notify_all();
        }
        // It ends on its own (a drop, or a stop its own step asked for); the orderly
        // stop then has one ended thread to join.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !workers.isRunning(worker); }, kWaitMs));
        EXPECT_TRUE(workers.stopAndJoin().empty());
        EXPECT_EQ(workers.held(), 0);
        EXPECT_TRUE(workers.isJoined(worker));
        EXPECT_TRUE(preload.take(picture, kScreen).isNull());
        std::vector<Step> expected;
        for (Step step : {Step::PlansRead, Step::Decoded, Step::Scaled}) {
            expected.push_back(step);
            if (step == c.endsAfter) {
                break;
            }
        }
        const std::lock_guard lock(mutex);
        EXPECT_EQ(seen, expected);

        preload.start(workers, folder, kScreen);
        EXPECT_FALSE(preload.worker().valid());
        EXPECT_TRUE(preload.take(picture, kScreen).isNull());
    }
}

// A stop asked for during the loading's pause: the loading does not wait for the
// preparation, and the stop ends its worker with the others, leaving none. The
// screen's own work ahead (the built-in pictures but the sleep one, the fonts,
// which making the view leaves undone) is done before the pause waits.
TEST_F(BackgroundDecodingTest, AStopDuringTheLoadingsPauseJoinsThePreparation) {
    // Large enough for its decoding to outlast the pause.
    QImage large(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < large.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x) {
            line[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
        }
    }
    ASSERT_TRUE(large.save(dir_.filePath(QStringLiteral("fond.jpg")), "JPEG"));
    writeFile(QStringLiteral("Trans.Cfg"),
              R"({ "Libelle" : "Accueil", "Image" : "fond.jpg", "Ecran" : "0,0,320,240" })");
    {
        PanelView made(nullptr, dir_.path(), PanelView::TickSource{}, [](int) {});
        EXPECT_FALSE(PanelViewProbe(made).renderer().fonts().ready());
    }
    std::vector<int> pendingInPause;  // the built-in pictures still to be decoded
    bool fontsInPause = false;
    const auto view = runView([&](PanelView& shown) {
        fontsInPause = PanelViewProbe(shown).renderer().fonts().ready();
        const PanelPictures& pictures = PanelViewProbe(shown).renderer().pictures();
        for (int number : PanelPictures::kNumbers) {
            if (pictures.pending(number)) {
                pendingInPause.push_back(number);
            }
        }
        shown.runtime().requestShutdown();
        QCoreApplication::processEvents();
    });

    EXPECT_TRUE(view->runtime().isShutdownFinished());
    EXPECT_TRUE(view->runtime().workersLeftRunning().empty());
    const WorkerControl& workers = view->runtime().workers();
    EXPECT_EQ(workers.count(), 1) << "the preparation, and no device worker";
    EXPECT_EQ(workers.held(), 0);
    EXPECT_TRUE(workers.isJoined(WorkerId{0}));
    EXPECT_EQ(pendingInPause, std::vector<int>{PanelPictures::kSleep});
    EXPECT_TRUE(fontsInPause);
}

// A preparation that outlasts the pause is waited for while events are handled: a
// stop that arrives then is heard at once, not after the decoding.
TEST_F(BackgroundDecodingTest, AStopWhileTheLoadingWaitsForThePreparationIsHeardAtOnce) {
    QImage large(4000, 3000, QImage::Format_RGB32);
    large.fill(qRgb(40, 90, 160));
    ASSERT_TRUE(large.save(dir_.filePath(QStringLiteral("fond.png")), "PNG"));
    writeFile(QStringLiteral("Trans.Cfg"),
              R"({ "Libelle" : "Accueil", "Image" : "fond.png", "Ecran" : "0,0,320,240" })");
    int waits = 0;
    bool preparationRanAtTheStop = false;
    // The pause itself returns at once, so the preparation is still under way when
    // the loading needs it.
    const auto view = runView([&](PanelView& shown) {
        if (++waits == 2) {
            preparationRanAtTheStop = shown.runtime().workers().anyRunning();
            shown.runtime().requestShutdown();
            QCoreApplication::processEvents();
        }
    });

    EXPECT_GE(waits, 2) << "the loading blocked on the preparation";
    EXPECT_TRUE(preparationRanAtTheStop);
    EXPECT_TRUE(view->runtime().isShutdownFinished());
    EXPECT_TRUE(view->runtime().workersLeftRunning().empty());
}

}  // namespace
}  // namespace vespin
