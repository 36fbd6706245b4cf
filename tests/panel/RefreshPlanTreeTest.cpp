// The plan refresh: rounding of the scaled coordinates, the rescaling of rectangles
// from the stored screen to the client area, the back object of every plan and
// the list of polled peripherals.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <utility>

#include "model/Plan.h"
#include "model/PlanObject.h"
#include "panel/ObjectRenderCache.h"
#include "panel/PlanRefresh.h"

namespace vespin {
namespace {

// One row of mulDivRound: the three operands a, b and c of a*b/c, and the rounded result the test
// expects.
struct MulDivCase {
    int64_t a, b, c, expected;
};

// Halves round away from zero and the divisor's sign counts as well: 3*1/2 = 1.5 gives 2, 3*1/-2
// gives -2, and 7*3/2 = 10.5 gives 11. Other fractions go to the nearest integer, so 1/3 gives 0
// and 2/3 gives 1. The last row's product, 2^80, does not fit in int64_t, so 2^50 only comes out
// if the product is carried wider than 64 bits before the division.
TEST(MulDivRoundTest, RoundsHalvesAwayFromZeroIn64Bits) {
    const MulDivCase cases[] = {
        {3, 1, 2, 2},
        {-3, 1, 2, -2},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {3, 1, -2, -2},
        {7, 3, 2, 11},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {-2, 1, 3, -1},
        {45, 900, 600, 68},
        {0, 5, 7, 0},
        // Products beyond 32 bits, and beyond 64 bits before the division.
        {2147483647, 2147483647, 2147483647, 2147483647},
        {int64_t{1} << 40, int64_t{1} << 40, int64_t{1} << 30, int64_t{1} << 50},
    };
    for (const MulDivCase& c : cases) {
        // The streamed operands name the failing row, since the loop itself gives gtest no case
        // name.
        EXPECT_EQ(mulDivRound(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
    }
}

// rect is given in the coordinates of the design screen, the one it was stored for. It is rescaled
// to the client area according to the two flags, and expected is the result.
struct RescaleCase {
    const char* name;
    Rect rect;
    bool resizable;
    bool keepAspect;
    Rect design;
    Rect client;
    Rect expected;
};

// Traces of the first three rows: the centre (400,300) moves to (800,450) with qx = 2 and qy =
// 1.5. A keep-aspect object scales its half size of 50 by the smaller factor, 1.5, to 75, which
// gives 725..875 by 375..525. A non-resizable object keeps its 100 pixels. The free-aspect object
// scales by 2 across and 1.5 down. In "width decides" the half size is 50*2 = 100 around
// (800,1200). A design with no width or no height returns the rectangle unchanged.
TEST(RescaleRectTest, MovesAndScalesAroundTheCentre) {
    const Rect d800{0, 0, 800, 600};
    const Rect c1600{0, 0, 1600, 900};
    const RescaleCase cases[] = {
        // qx = 2, qy = 1: keep-aspect objects follow the height, 900/600.
        {"keep aspect", {350, 250, 450, 350}, true, true, d800, c1600, {725, 375, 875, 525}},
        {"not resizable", {350, 250, 450, 350}, false, true, d800, c1600, {750, 400, 850, 500}},
        {"free aspect", {350, 250, 450, 350}, true, false, d800, c1600, {700, 375, 900, 525}},
        // qx = 2 < qy = 4: the width decides.
        {"width decides",
         {350, 250, 450, 350},
         true,
         true,
         d800,
         {0, 0, 1600, 2400},
         {700, 1100, 900, 1300}},
        {"centre rounds up", {1, 1, 2, 2}, true, true, {0, 0, 4, 4}, {0, 0, 6, 6}, {2, 2, 2, 2}},
        {"negative halves",
         {-3, -3, -1, -1},
         true,
         true,
         {0, 0, 4, 4},
         {0, 0, 6, 6},
         {-5, -5, -1, -1}},
        {"smaller screen",
         {100, 100, 300, 200},
         true,
         true,
         {0, 0, 1000, 1000},
         {0, 0, 500, 500},
         {50, 50, 150, 100}},
        // Same screen: odd sizes keep every pixel.
        {"same screen",
         {11, 13, 22, 28},
         true,
         true,
         {0, 0, 1024, 768},
         {0, 0, 1024, 768},
         {11, 13, 22, 28}},
        // Nothing to scale from.
        {"zero design width",
         {11, 13, 22, 28},
         true,
         true,
         {0, 0, 0, 768},
         {0, 0, 1024, 768},
         {11, 13, 22, 28}},
        {"zero design height",
         {11, 13, 22, 28},
         true,
         false,
         {5, 5, 800, 5},
         {0, 0, 1024, 768},
         {11, 13, 22, 28}},
        {"empty design", {11, 13, 22, 28}, true, true, {}, {0, 0, 1024, 768}, {11, 13, 22, 28}},
    };
    for (const RescaleCase& c : cases) {
        // The case name goes into the failure message because several rows share the same inputs
        // and differ only in one flag.
        EXPECT_EQ(rescaleRect(c.rect, c.resizable, c.keepAspect, c.design, c.client), c.expected)
            << c.name;
    }
}

TEST(RescaleRectTest, HugeScaleIsClampedInsteadOfOverflowing) {
    // The factor of 1000 would carry the 2e9 edges far past the int range, so the test expects
    // each edge to be clamped to INT_MAX.
    const Rect result =
        rescaleRect({0, 0, 2000000000, 2000000000}, true, false, {0, 0, 1, 1}, {0, 0, 1000, 1000});
    EXPECT_EQ(result,
              (Rect{0, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}));
    // Edges whose sum leaves the int range still find their centre.
    EXPECT_EQ(
        rescaleRect({2000000000, 0, 2100000000, 10}, false, false, {0, 0, 2, 2}, {0, 0, 1, 1}),
        (Rect{975000000, -2, 1075000000, 8}));
}

// The plan takes ownership. The returned pointer stays usable only while the plan keeps the
// object.
PlanObject* addObject(Plan& plan, ObjectNature nature, const QString& label = {}) {
    auto object = std::make_unique<PlanObject>();
    object->nature = nature;
    object->label = label;
    return plan.addObject(std::move(object));
}

// Counts Previous objects in this plan only; child plans are not visited.
int countPrevious(const Plan& plan) {
    int count = 0;
    for (const auto& object : plan.objects) {
        count += object->nature == ObjectNature::Previous ? 1 : 0;
    }
    return count;
}

// At the start only withBack holds a back object, the one labelled "Retour", and the other three
// plans hold none. Refreshing twice checks that an existing back object is never duplicated. The
// added one goes at the end of objects: "Arreter" on the root, "Précédent" on plans with a parent.
TEST(RefreshPlanTreeTest, EveryPlanGetsExactlyOneBackObject) {
    Plan root;
    Plan* withBack = root.addChild(std::make_unique<Plan>());
    Plan* without = root.addChild(std::make_unique<Plan>());
    Plan* grandChild = without->addChild(std::make_unique<Plan>());
    addObject(*withBack, ObjectNature::Previous, QStringLiteral("Retour"));
    addObject(root, ObjectNature::Date);

    // Design and client rectangles are equal, so nothing is rescaled and the back object keeps its
    // default (10,10,100,100). The third field is the folder in front of relative picture paths,
    // as the picture tests below pass it.
    const PlanRefreshContext context{{0, 0, 800, 600}, {0, 0, 800, 600}, {}, {}};
    refreshPlanTree(&root, context);
    refreshPlanTree(&root, context);  // a second refresh adds nothing

    for (const Plan* plan : {&root, withBack, without, grandChild}) {
        EXPECT_EQ(countPrevious(*plan), 1);
    }
    EXPECT_EQ(root.objects.back()->label, QStringLiteral("Arreter"));
    EXPECT_EQ(without->objects.back()->label, QStringLiteral("Précédent"));
    EXPECT_EQ(grandChild->objects.back()->label, QStringLiteral("Précédent"));
    EXPECT_EQ(withBack->objects.back()->label, QStringLiteral("Retour"));
    EXPECT_EQ(root.objects.back()->rect, (Rect{10, 10, 100, 100}));
}

TEST(RefreshPlanTreeTest, AddedBackObjectIsRescaledWithTheOthers) {
    Plan root;
    PlanObject* lamp = addObject(root, ObjectNature::IpxLamp);
    lamp->rect = {350, 250, 450, 350};
    // The lamp's expected rectangle equals the keep-aspect row of RescaleRectTest, and the added
    // back object is scaled in the same pass.
    refreshPlanTree(&root, {{0, 0, 800, 600}, {0, 0, 1600, 900}, {}, {}});

    EXPECT_EQ(lamp->rect, (Rect{725, 375, 875, 525}));
    // (10,10,100,100): centre (55,55), half size 45 -> 68; centre -> (110,83).
    EXPECT_EQ(root.objects.back()->rect, (Rect{42, 15, 178, 151}));
}

// Only an object whose font has a face name gets a font. The Time object with an empty face gets
// no font-cache entry, and createFont is never called for it.
TEST(RefreshPlanTreeTest, FontsAreBuiltOnlyForObjectsWithAFace) {
    Plan root;
    PlanObject* named = addObject(root, ObjectNature::Date);
    named->font.faceName = QStringLiteral("Comic Sans MS");
    PlanObject* plain = addObject(root, ObjectNature::Time);
    int calls = 0;
    ObjectRenderCache cache;
    PlanRefreshContext context{{0, 0, 10, 10}, {0, 0, 10, 10}, {}, {}, &cache};
    // createFont is a callable field set after aggregate initialisation. The counter shows how
    // many fonts the refresh asked for.
    context.createFont = [&calls](const FontDescriptor& font) {
        ++calls;
        return QFont(font.faceName);
    };
    refreshPlanTree(&root, context);

    EXPECT_EQ(calls, 1);
    ASSERT_NE(cache.fontOf(*named), nullptr);
    EXPECT_EQ(cache.fontOf(*named)->family(), QStringLiteral("Comic Sans MS"));
    EXPECT_EQ(cache.fontOf(*plain), nullptr);
}

TEST(RefreshPlanTreeTest, MissingPicturesStayNotLoaded) {
    Plan root;
    root.imagePath = QStringLiteral("nowhere/fond.png");
    PlanObject* image = addObject(root, ObjectNature::Image);
    image->imagePath = QStringLiteral("nowhere/image.png");
    ObjectRenderCache cache;
    refreshPlanTree(&root,
                    {{0, 0, 10, 10}, {0, 0, 10, 10}, QStringLiteral("/nonexistent/"), {}, &cache});
    EXPECT_EQ(root.background.loaded, 0);
    EXPECT_EQ(cache.pictureOf(*image), nullptr);
    EXPECT_EQ(cache.size(), 0u);
}

// A load decodes no picture of the objects: each is decoded when its object is
// first drawn, from the file as it is then.
TEST(RefreshPlanTreeTest, PicturesAreDecodedWhenFirstAskedFor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Overwrites the same photo.png with a 4x4 solid colour and reports whether saving worked, so
    // the file can change between the refresh and the first lookup.
    const auto write = [&dir](const QColor& color) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(color);
        return image.save(dir.filePath(QStringLiteral("photo.png")));
    };
    ASSERT_TRUE(write(Qt::red));
    Plan root;
    PlanObject* image = addObject(root, ObjectNature::Image);
    image->imagePath = QStringLiteral("photo.png");
    ObjectRenderCache cache;
    // The file is red while this refresh runs, but blue before pictureOf is first called. Seeing
    // blue proves that the refresh did not decode it. Seeing blue again after the file turns green
    // proves it is decoded only once.
    refreshPlanTree(&root, {{0, 0, 10, 10}, {0, 0, 10, 10}, dir.path() + '/', {}, &cache});
    ASSERT_TRUE(write(Qt::blue));
    const Picture* picture = cache.pictureOf(*image);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->bitmap.pixelColor(0, 0), QColor(Qt::blue));
    ASSERT_TRUE(write(Qt::green));
    EXPECT_EQ(cache.pictureOf(*image)->bitmap.pixelColor(0, 0), QColor(Qt::blue)) << "once";
}

// What the object dialog does on OK: the edited copy goes back over the object.
void acceptEdit(PlanObject& object, const std::function<void(PlanObject&)>& change) {
    // The edit goes through a copy and copyFrom, so the object keeps its address. The cache, keyed
    // by that object, goes on serving the old font and picture until a refresh compares them
    // again.
    PlanObject copy;
    copy.copyFrom(object);
    change(copy);
    object.copyFrom(copy);
}

QColor pictureColor(const ObjectRenderCache& cache, const PlanObject& object) {
    const Picture* picture = cache.pictureOf(object);
    // Returns an invalid QColor when there is no picture, so a missing picture fails the
    // comparison instead of dereferencing null.
    return picture != nullptr ? picture->bitmap.pixelColor(0, 0) : QColor();
}

// The renderer's font and picture of an object follow its edits: an accepted edit
// keeps them until the refresh that follows it, which makes them again from the
// new description, and drops a picture that is gone or no longer wanted.
TEST(RefreshPlanTreeTest, RefreshRemakesTheFontAndPictureAnEditChanged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& [name, color] :
         {std::pair{"rouge.png", QColor(Qt::red)}, std::pair{"bleu.png", QColor(Qt::blue)}}) {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(dir.filePath(QLatin1String(name))));
    }
    Plan root;
    PlanObject* image = addObject(root, ObjectNature::Image);
    image->imagePath = QStringLiteral("rouge.png");
    PlanObject* text = addObject(root, ObjectNature::Time);
    text->font.faceName = QStringLiteral("Alpha");
    ObjectRenderCache cache;
    PlanRefreshContext context{{0, 0, 10, 10}, {0, 0, 10, 10}, dir.path() + '/', {}, &cache};
    context.createFont = [](const FontDescriptor& font) { return QFont(font.faceName); };
    // Returns an empty family when the object has no cached font.
    const auto family = [&cache](const PlanObject& object) {
        const QFont* font = cache.fontOf(object);
        return font != nullptr ? font->family() : QString();
    };
    refreshPlanTree(&root, context);
    EXPECT_EQ(pictureColor(cache, *image), QColor(Qt::red));
    EXPECT_EQ(family(*text), QStringLiteral("Alpha"));

    acceptEdit(*image, [](PlanObject& copy) { copy.imagePath = QStringLiteral("bleu.png"); });
    acceptEdit(*text, [](PlanObject& copy) { copy.font.faceName = QStringLiteral("Beta"); });
    EXPECT_EQ(pictureColor(cache, *image), QColor(Qt::red)) << "kept until the refresh";
    EXPECT_EQ(family(*text), QStringLiteral("Alpha")) << "kept until the refresh";
    refreshPlanTree(&root, context);
    EXPECT_EQ(pictureColor(cache, *image), QColor(Qt::blue));
    EXPECT_EQ(family(*text), QStringLiteral("Beta"));

    const struct {
        const char* edit;
        std::function<void(PlanObject&)> change;
    } drops[] = {
        {"a picture file that is not there",
         [](PlanObject& copy) { copy.imagePath = QStringLiteral("absente.png"); }},
        {"no picture file", [](PlanObject& copy) { copy.imagePath.clear(); }},
        {"no longer an Image", [](PlanObject& copy) { copy.nature = ObjectNature::Date; }},
    };
    // Each round first restores an Image pointing at bleu.png and refreshes, so there is a picture
    // for the next edit to drop. The ASSERT ends the round if that setup fails.
    for (const auto& drop : drops) {
        SCOPED_TRACE(drop.edit);
        acceptEdit(*image, [](PlanObject& copy) {
            copy.nature = ObjectNature::Image;
            copy.imagePath = QStringLiteral("bleu.png");
        });
        refreshPlanTree(&root, context);
        ASSERT_EQ(pictureColor(cache, *image), QColor(Qt::blue));
        acceptEdit(*image, drop.change);
        refreshPlanTree(&root, context);
        EXPECT_EQ(cache.pictureOf(*image), nullptr);
        // The text object's "Beta" font is the single entry left, so a dropped picture must leave
        // no empty slot behind.
        EXPECT_EQ(cache.size(), 1u) << "the text's font only";
    }
}

// Only Eedomus objects with a non-zero id count. A repeated id appears once, at its first
// position, and ids are joined by bare commas. An empty object list gives an empty string.
TEST(EedomusIdListTest, DistinctIdsOfEedomusObjectsInFirstSeenOrder) {
    Plan root;
    addObject(root, ObjectNature::Eedomus)->eedomusPeriphId = 12;
    addObject(root, ObjectNature::IpxLamp)->eedomusPeriphId = 5;  // not an eedomus object
    addObject(root, ObjectNature::Eedomus)->eedomusPeriphId = 12;
    addObject(root, ObjectNature::Eedomus)->eedomusPeriphId = 0;  // not bound
    addObject(root, ObjectNature::Eedomus)->eedomusPeriphId = 7;
    EXPECT_EQ(buildEedomusIdList(collectAllObjects(root)), QStringLiteral("12,7"));
    EXPECT_EQ(buildEedomusIdList({}), QString());
}

}  // namespace
}  // namespace vespin
