// The demo configuration in demo/ (what scripts/demo runs): it loads into the tree
// the README describes, points only at pictures that exist, and the panel draws
// each plan over its background picture rather than the first-start hint screen.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <map>
#include <vector>

#include "ConfigTestSupport.h"
#include "model/ObjectNature.h"

namespace vespin {
namespace {

// Three levels above the test data, cleaned. The trailing slash lets file names be appended
// directly.
const QString kDemoFolder =
    QDir::cleanPath(QStringLiteral(VESPIN_TEST_DATA "/../../../demo")) + u'/';

using NatureCounts = std::map<ObjectNature, int>;

// renderPath is empty for the root, and then no --plan option is passed. path holds the same
// indices as integers for planAt. counts lists every nature expected on the plan.
struct DemoPlan {
    const char* renderPath;  // child indices for vespin-cfg render --plan
    std::vector<int> path;
    const char* label;
    int number;
    const char* picture;
    NatureCounts counts;
};

// Built once on first use. The root's three PlanAccess objects pair with its three children.
const std::vector<DemoPlan>& demoPlans() {
    using N = ObjectNature;
    static const std::vector<DemoPlan> plans = {
        {"",
         {},
         "Maison",
         0,
         "pictures/maison.png",
         {{N::Previous, 1},
          {N::Time, 1},
          {N::Date, 1},
          {N::PlanAccess, 3},
          {N::Eedomus, 4},
          {N::IpxMode, 1}}},
        {"0",
         {0},
         "Salon",
         1,
         "pictures/salon.png",
         {{N::Previous, 1}, {N::Time, 1}, {N::IpxLamp, 2}, {N::IpxShutter, 2}, {N::Eedomus, 4}}},
        {"1",
         {1},
         "Cuisine",
         2,
         "pictures/cuisine.png",
         {{N::Previous, 1},
          {N::Time, 1},
          {N::IpxLamp, 2},
          {N::IpxShutter, 1},
          {N::Eedomus, 3},
          {N::IpxMode, 1}}},
        {"2",
         {2},
         "Extérieur",
         3,
         "pictures/exterieur.png",
         {{N::Previous, 1},
          {N::Time, 1},
          {N::IpxGate, 1},
          {N::IpxLamp, 2},
          {N::Image, 1},
          {N::IpCamera, 1},
          {N::Eedomus, 2}}},
    };
    return plans;
}

struct LoadedDemo {
    AppSettings settings;
    Rect designRect;
    Plan root;
};

// Any message from the loader fails the test. EXPECT rather than ASSERT lets the caller's checks
// still run.
void loadDemo(LoadedDemo& demo) {
    QStringList messages;
    loadConfiguration(kDemoFolder, demo.settings, demo.designRect, demo.root,
                      [&messages](const QString& text) { messages << text; });
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// Follows child indices from root, so an empty path returns root and {1} returns the second child.
// An index past the end gives nullptr.
const Plan* planAt(const Plan& root, const std::vector<int>& path) {
    const Plan* plan = &root;
    for (int index : path) {
        if (index >= static_cast<int>(plan->children.size())) {
            return nullptr;
        }
        plan = plan->children[static_cast<size_t>(index)].get();
    }
    return plan;
}

TEST(DemoConfig, SettingsUseLoopbackDevicesWithoutSecrets) {
    test::ScopedKeyHome keys;
    LoadedDemo demo;
    loadDemo(demo);
    const AppSettings& s = demo.settings;
    // 1024 by 768 is the size every background picture and object rect is checked against below.
    EXPECT_EQ(demo.designRect, (Rect{0, 0, 1024, 768}));
    EXPECT_NE(s.eedomusLanMode, 0);
    EXPECT_NE(s.ipx800LanMode, 0);
    EXPECT_NE(s.cameraLanMode, 0);
    EXPECT_EQ(s.eedomusLanAddress, QStringLiteral("http://127.0.0.1:8081"));
    EXPECT_TRUE(s.apiSecret.isEmpty());
    EXPECT_EQ(s.ipx800Boards[1].lanAddress, QStringLiteral("127.0.0.1:8082"));
    EXPECT_EQ(s.ipx800Boards[2].lanAddress, QStringLiteral("127.0.0.1:8083"));
    // The cloud roots too: the demo reaches nothing but the simulator.
    EXPECT_EQ(s.eedomusCloudUrl, QStringLiteral("http://127.0.0.1:8081"));
    EXPECT_EQ(s.eedomusIconServer, QStringLiteral("http://127.0.0.1:8081"));
    // The files hold no secret at all, neither protected nor plain.
    for (const char* name : {"Run.Cfg", "Trans.Cfg"}) {
        const QByteArray bytes = test::readBytes(kDemoFolder + QLatin1String(name));
        ASSERT_FALSE(bytes.isEmpty()) << name;
        EXPECT_FALSE(bytes.contains("\"Password\"")) << name;
    }
}

TEST(DemoConfig, TreeHoldsTheDescribedPlansAndObjects) {
    test::ScopedKeyHome keys;
    LoadedDemo demo;
    loadDemo(demo);
    // Exactly three plans under the root, matching the three entries with one-element paths.
    ASSERT_EQ(demo.root.children.size(), 3u);
    for (const DemoPlan& expected : demoPlans()) {
        SCOPED_TRACE(expected.label);
        const Plan* plan = planAt(demo.root, expected.path);
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->label, QString::fromUtf8(expected.label));
        EXPECT_EQ(plan->number, expected.number);
        EXPECT_EQ(plan->imagePath, QLatin1String(expected.picture));

        const QImage background(kDemoFolder + plan->imagePath);
        EXPECT_EQ(background.size(), QSize(1024, 768));

        NatureCounts counts;
        for (const auto& object : plan->objects) {
            ++counts[object->nature];
            const Rect& r = object->rect;
            // Each rect must lie inside the 1024 by 768 screen and have positive width and height.
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= 1024 && r.bottom <= 768 &&
                        r.left < r.right && r.top < r.bottom)
                << object->label.toStdString();
            if (object->nature == ObjectNature::Image) {
                EXPECT_TRUE(QFileInfo(kDemoFolder + object->imagePath).isFile())
                    << object->imagePath.toStdString();
            }
            // The target must match exactly one child of this plan: zero means a broken link, two
            // means duplicate numbers.
            if (object->nature == ObjectNature::PlanAccess) {
                int targets = 0;
                for (const auto& child : plan->children) {
                    targets += child->number == object->targetPlanNumber ? 1 : 0;
                }
                EXPECT_EQ(targets, 1) << object->label.toStdString();
            }
            // Relies on the order in ObjectNature: every nature at or after IpxLamp must name
            // board 1 or 2.
            if (object->nature >= ObjectNature::IpxLamp) {
                EXPECT_TRUE(object->ipxBoard == 1 || object->ipxBoard == 2);
            }
        }
        // Map equality also fails when a plan holds a nature the expected counts do not list.
        EXPECT_EQ(counts, expected.counts);
    }
}

// The share of sample points outside every object where the rendering shows the
// background picture's own pixel.
double backgroundShare(const QImage& rendered, const QImage& background, const Plan& plan) {
    int sampled = 0;
    int matching = 0;
    // Starting at 4 and stepping 16 gives 48 rows by 64 columns, at most 3072 points.
    for (int y = 4; y < 768; y += 16) {
        for (int x = 4; x < 1024; x += 16) {
            bool covered = false;
            for (const auto& object : plan.objects) {
                const Rect& r = object->rect;
                // Each rect is widened by 4 pixels on every side: rect 10,20,210,120 excludes x 6
                // to 213 and y 16 to 123.
                covered = covered || (x >= r.left - 4 && x < r.right + 4 && y >= r.top - 4 &&
                                      y < r.bottom + 4);
            }
            if (covered) {
                continue;
            }
            const QColor a = rendered.pixelColor(x, y);
            const QColor b = background.pixelColor(x, y);
            ++sampled;
            // A point matches when each of red, green and blue is within 8 of the picture's value.
            matching += (std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
                         std::abs(a.blue() - b.blue()) <= 8)
                            ? 1
                            : 0;
        }
    }
    // With no uncovered point the share is 0, which fails the caller's check instead of dividing
    // by zero.
    return sampled == 0 ? 0.0 : static_cast<double>(matching) / sampled;
}

TEST(DemoConfig, RenderToolDrawsEveryPlanOverItsBackground) {
    test::ScopedKeyHome keys;
    LoadedDemo demo;
    loadDemo(demo);
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    for (const DemoPlan& expected : demoPlans()) {
        SCOPED_TRACE(expected.label);
        // Each plan overwrites the same file, which is read back before the next run.
        const QString png = out.filePath(QStringLiteral("plan.png"));
        QStringList args = {QStringLiteral("render"), kDemoFolder, png};
        if (*expected.renderPath != '\0') {
            args << QStringLiteral("--plan") << QLatin1String(expected.renderPath);
        }
        QProcess tool;
        tool.start(QStringLiteral(VESPIN_BINARY_DIR "/tools/vespin-cfg/vespin-cfg"), args);
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

        const QImage rendered(png);
        ASSERT_EQ(rendered.size(), QSize(1024, 768));
        const Plan* plan = planAt(demo.root, expected.path);
        ASSERT_NE(plan, nullptr);
        const QImage background(kDemoFolder + plan->imagePath);
        // Over 95% of the uncovered points must show the picture itself; a hint screen drawn in
        // its place would fail this.
        EXPECT_GT(backgroundShare(rendered, background, *plan), 0.95);
    }
}

}  // namespace
}  // namespace vespin
