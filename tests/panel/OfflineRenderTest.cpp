// Drawing a configuration folder without a screen: what the "render" command of
// vespin-cfg writes.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "model/Plan.h"
#include "panel/OfflineRender.h"

namespace vespin {
namespace {

// Sizes are width x height, with either case of x. The rejected inputs include empty, single,
// zero, signed, non-numeric, three-part, oversized and spaced forms.
TEST(OfflineRenderArgsTest, SizesAndPlanPaths) {
    EXPECT_EQ(parseRenderSize(QStringLiteral("1024x768")), QSize(1024, 768));
    EXPECT_EQ(parseRenderSize(QStringLiteral("320X240")), QSize(320, 240));
    for (const char* bad : {"", "1024", "0x768", "1024x0", "-5x10", "axb", "10x10x10", "+5x5",
                            "20000x10", "1024 x 768"}) {
        EXPECT_FALSE(parseRenderSize(QString::fromLatin1(bad))) << bad;
    }

    // An empty string is the empty path, meaning the root. Otherwise the path is non-negative
    // integers joined by single slashes; empty segments, signs and decimals are rejected.
    EXPECT_EQ(parsePlanPath(QString()), std::vector<int>{});
    EXPECT_EQ(parsePlanPath(QStringLiteral("0/2")), (std::vector<int>{0, 2}));
    for (const char* bad : {"0/", "/", "a", "-1", "0//1", "1.5"}) {
        EXPECT_FALSE(parsePlanPath(QString::fromLatin1(bad))) << bad;
    }

    Plan root;
    Plan* first = root.addChild(std::make_unique<Plan>());
    Plan* nested = first->addChild(std::make_unique<Plan>());
    // Each index picks a child of the plan reached so far, so {0,0} is the first child's first
    // child. An index past the children, or a step below a leaf, gives nullptr.
    EXPECT_EQ(planAtPath(root, {}), &root);
    EXPECT_EQ(planAtPath(root, {0, 0}), nested);
    EXPECT_EQ(planAtPath(root, {1}), nullptr);
    EXPECT_EQ(planAtPath(root, {0, 0, 0}), nullptr);
}

// A folder whose root has a red background and whose only child a blue one, both
// given by paths relative to the folder.
class OfflineRenderTest : public ::testing::Test {
protected:
    // Writes two 40x30 solid images and a configuration whose root uses the red one and has one
    // transition using the blue one. Both images are named relative to the folder.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QImage red(40, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(dir_.filePath(QStringLiteral("rouge.png"))));
        QImage blue(40, 30, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        ASSERT_TRUE(blue.save(dir_.filePath(QStringLiteral("bleu.png"))));
        QFile trans(dir_.filePath(QStringLiteral("Trans.Cfg")));
        ASSERT_TRUE(trans.open(QIODevice::WriteOnly));
        trans.write(R"({ "Libelle" : "Accueil", "Image" : "rouge.png", "Ecran" : "0,0,320,240",
  "Transitions" : [ { "Libelle" : "Salon", "Image" : "bleu.png", "Numero" : 1 } ] })");
    }

    QTemporaryDir dir_;
};

TEST_F(OfflineRenderTest, DrawsTheChosenPlanAtTheChosenSize) {
    const OfflineRenderResult root = renderOffline(dir_.path(), QSize(320, 240), {});
    ASSERT_FALSE(root.image.isNull()) << root.error.toStdString();
    EXPECT_EQ(root.image.size(), QSize(320, 240));
    // Pixel (300,200) lies clear of the stop button, so it shows the background image.
    EXPECT_EQ(root.image.pixelColor(300, 200), QColor(Qt::red));
    // The root's stop button covers (10,10)-(100,100).
    EXPECT_NE(root.image.pixelColor(55, 55), QColor(Qt::red));

    // Path {0} selects the root's first child, the blue one.
    const OfflineRenderResult child = renderOffline(dir_.path(), QSize(320, 240), {0});
    ASSERT_FALSE(child.image.isNull()) << child.error.toStdString();
    EXPECT_EQ(child.image.pixelColor(300, 200), QColor(Qt::blue));
}

TEST_F(OfflineRenderTest, BadFolderOrPlanIsAnError) {
    // The root has one child, so index 3 finds none. The error message repeats the path.
    const OfflineRenderResult missingPlan = renderOffline(dir_.path(), QSize(320, 240), {3});
    EXPECT_TRUE(missingPlan.image.isNull());
    EXPECT_EQ(missingPlan.error, QStringLiteral("no plan at 3"));

    const OfflineRenderResult missingFolder =
        renderOffline(dir_.filePath(QStringLiteral("absent")), QSize(320, 240), {});
    EXPECT_TRUE(missingFolder.image.isNull());
    EXPECT_TRUE(missingFolder.error.startsWith(QStringLiteral("not a folder")));
}

}  // namespace
}  // namespace vespin
