// Repaint cost of a full-HD plan of 100 objects, beside the floor of copying a
// prepared full-HD picture to the window: the whole screen with nothing changed (the
// window uncovered, a plan shown again), the whole screen when the minute turns
// (timer 13 each minute: the dates and times change), the whole plan composed from
// scratch (a plan shown for the first time, and again with its pictures already
// scaled) and one object (a device update).
//
//   bench_render [--save frame.png] [benchmark options]
//
// --save writes the composed frame, to look at what is being measured.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "model/Plan.h"
#include "model/PlanObject.h"
#include "panel/ObjectRenderCache.h"
#include "panel/PanelFonts.h"
#include "panel/PlanRenderer.h"
#include "panel/ViewState.h"

namespace {

using vespin::ObjectNature;
using vespin::Rect;

constexpr Rect kScreen{0, 0, 1920, 1080};
constexpr double kOneObjectGoalMs = 1.0;
constexpr double kFullPlanGoalMs = 2.0;

vespin::Picture makePicture(int width, int height, const QColor& from, const QColor& to) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    vespin::Picture picture;
    picture.bitmap = image;
    picture.loaded = 1;
    picture.width = width;
    picture.height = height;
    return picture;
}

// A plan of 100 objects on a 10 x 10 grid, natures taken in turn.
struct BenchPlan {
    vespin::PlanRenderer renderer;
    vespin::Plan plan;
    vespin::ViewState state;
    vespin::PlanObject* lamp = nullptr;

    BenchPlan() {
        plan.background = makePicture(1600, 900, QColor(30, 60, 90), QColor(200, 180, 120));
        const ObjectNature natures[] = {ObjectNature::IpxLamp,    ObjectNature::Eedomus,
                                        ObjectNature::IpxShutter, ObjectNature::Eedomus,
                                        ObjectNature::IpxMode,    ObjectNature::Date,
                                        ObjectNature::IpxGate,    ObjectNature::Time,
                                        ObjectNature::Image,      ObjectNature::PlanAccess};
        for (int i = 0; i < 100; ++i) {
            auto object = std::make_unique<vespin::PlanObject>();
            const int column = i % 10;
            const int row = i / 10;
            object->nature = natures[i % 10];
            object->rect = Rect{20 + column * 190, 20 + row * 105, 20 + column * 190 + 150,
                                20 + row * 105 + 95};
            object->value = i % 3 == 0 ? 0.0 : 21.5 + i;
            object->label = QStringLiteral("Objet %1").arg(i);
            object->ipxRelay = {1, 2, 3, 0, 0};
            object->lastRelay = 2;
            if (object->nature == ObjectNature::Eedomus) {
                object->showTitle = 1;
                object->showValue = 1;
                if (i % 4 == 1) {
                    renderer.objectCache().setFont(*object, vespin::PanelFonts::panelFont(20));
                    object->textColor = 0x00ffffff;
                }
            }
            if (object->nature == ObjectNature::Image) {
                renderer.objectCache().setPicture(*object,
                                                  makePicture(320, 200, Qt::darkGreen, Qt::yellow));
            }
            auto* added = plan.addObject(std::move(object));
            if (lamp == nullptr && added->nature == ObjectNature::IpxLamp) {
                lamp = added;
            }
        }
        state.notReady = false;
        state.currentPlan = &plan;
        state.clientRect = kScreen;
        renderer.preparePlan(plan, kScreen);
    }
};

BenchPlan* gPlan = nullptr;

void BM_FullPlanRepaint(benchmark::State& state) {
    QImage window(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&window);
    for (auto _ : state) {
        gPlan->renderer.paint(painter, kScreen, gPlan->state);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullPlanRepaint)->Unit(benchmark::kMillisecond);

// The minute turns at each paint: the 20 dates and times are drawn again.
void BM_FullPlanRepaintNewMinute(benchmark::State& state) {
    QImage window(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&window);
    const QDateTime start(QDate(2026, 12, 17), QTime(7, 0));
    qint64 minutes = 0;
    gPlan->renderer.setClock([&] { return start.addSecs(60 * minutes); });
    for (auto _ : state) {
        ++minutes;
        gPlan->renderer.paint(painter, kScreen, gPlan->state);
        benchmark::ClobberMemory();
    }
    gPlan->renderer.setClock({});
}
BENCHMARK(BM_FullPlanRepaintNewMinute)->Unit(benchmark::kMillisecond);

// Every object drawn over the background, then the copy to the window: what the
// first paint of a plan costs, the first time a plan is shown: the drawing caches
// (pictures scaled to their objects' sizes, lines of text laid out) are emptied
// before each composition.
void BM_FullPlanComposeFirst(benchmark::State& state) {
    QImage window(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&window);
    for (auto _ : state) {
        gPlan->renderer.objectCache().scaledPictures().clear();
        gPlan->renderer.objectCache().textLines().clear();
        gPlan->renderer.compose(gPlan->plan, kScreen, gPlan->state);
        painter.drawImage(0, 0, gPlan->renderer.surfacesOf(gPlan->plan)->compose);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullPlanComposeFirst)->Unit(benchmark::kMillisecond);

// The same when the plan is composed again (coming back to a plan shown before):
// its pictures are already scaled and its lines laid out.
void BM_FullPlanCompose(benchmark::State& state) {
    QImage window(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&window);
    for (auto _ : state) {
        gPlan->renderer.compose(gPlan->plan, kScreen, gPlan->state);
        painter.drawImage(0, 0, gPlan->renderer.surfacesOf(gPlan->plan)->compose);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullPlanCompose)->Unit(benchmark::kMillisecond);

// The floor: one copy of a full-HD picture, what any repaint of the screen costs.
void BM_FullScreenCopyFloor(benchmark::State& state) {
    QImage window(1920, 1080, QImage::Format_RGB32);
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(QColor(30, 60, 90));
    QPainter painter(&window);
    for (auto _ : state) {
        painter.drawImage(0, 0, picture);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FullScreenCopyFloor)->Unit(benchmark::kMillisecond);

void BM_OneObjectRepaint(benchmark::State& state) {
    QImage window(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&window);
    double value = 0;
    for (auto _ : state) {
        value = value == 0 ? 1 : 0;
        gPlan->lamp->value = value;
        gPlan->renderer.paint(painter, gPlan->lamp->rect, gPlan->state);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OneObjectRepaint)->Unit(benchmark::kMillisecond);

// Keeps the console output and remembers the time per iteration of each run.
class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                const double toMs = 1000.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
                millis_[run.benchmark_name()] = {run.GetAdjustedRealTime() * toMs,
                                                 run.GetAdjustedCPUTime() * toMs};
            }
        }
    }
    void printGoals() const {
        const std::pair<const char*, double> goals[] = {
            {"BM_FullPlanRepaint", kFullPlanGoalMs},
            {"BM_FullPlanRepaintNewMinute", kFullPlanGoalMs},
            {"BM_FullPlanComposeFirst", kFullPlanGoalMs},
            {"BM_FullPlanCompose", kFullPlanGoalMs},
            {"BM_OneObjectRepaint", kOneObjectGoalMs}};
        // On a loaded machine the wall time counts other processes too: both are shown,
        // the ratio is taken on the CPU time of the drawing thread.
        std::printf("\n%-28s %12s %12s %10s %7s\n", "repaint", "wall", "cpu", "goal", "ratio");
        for (const auto& [name, goal] : goals) {
            const auto found = millis_.find(name);
            if (found == millis_.end()) {
                continue;
            }
            const auto [wallMs, cpuMs] = found->second;
            std::printf("%-28s %9.3f ms %9.3f ms %7.3f ms %7.2f %s\n", name, wallMs, cpuMs, goal,
                        cpuMs / goal, cpuMs <= goal ? "ok" : "OVER GOAL");
        }
    }

private:
    std::map<std::string, std::pair<double, double>> millis_;  // wall, cpu
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const char* savePath = nullptr;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc) {
            savePath = argv[++i];
        } else {
            args.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(args.size());
    QApplication app(count, args.data());
    BenchPlan plan;
    gPlan = &plan;
    if (savePath != nullptr) {
        plan.renderer.compose(plan.plan, kScreen, plan.state);
        plan.renderer.surfacesOf(plan.plan)->compose.save(QString::fromLocal8Bit(savePath));
    }
    benchmark::Initialize(&count, args.data());
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printGoals();
    benchmark::Shutdown();
    return 0;
}
