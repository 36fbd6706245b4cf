// Plan backgrounds are decoded when their plan is first prepared, not by the plan
// refresh: each plan still shows its picture, the first-start hint screen still
// stands in for a missing one, and a reload reads the picture files again.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "PanelViewProbe.h"
#include "model/Plan.h"
#include "panel/PanelView.h"
#include "panel/PlanRefresh.h"
#include "panel/PlanRenderer.h"

namespace vespin {
namespace {

constexpr Rect kScreen{0, 0, 320, 240};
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

    QTemporaryDir dir_;
    PlanRenderer renderer_;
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
    EXPECT_EQ(child->background.loaded, 1);
    EXPECT_FALSE(child->background.hasPendingFile());
    EXPECT_EQ(renderer_.surfacesOf(*child)->background.pixelColor(300, 200), kBlue);
    EXPECT_TRUE(root.background.hasPendingFile()) << "a plan not shown is not decoded";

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

}  // namespace
}  // namespace vespin
