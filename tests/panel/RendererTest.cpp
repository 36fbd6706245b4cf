/*
 * Checks the pixels PlanRenderer produces. The fixture builds one 640x480 plan over a white
 * background, prepares its surfaces and keeps a copy of the prepared background as the baseline.
 * Each test adds objects, composes or paints, and compares the result with an image it builds
 * itself with QPainter (withPicture, withText), or with counts and bounding boxes of dark or
 * changed pixels. Other tests exercise the renderer's other outputs: built-in pictures decoded
 * lazily or ahead, the incremental paint path, sleep, hint and progress screens, and caption
 * placement by percentages.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>

#include "SolidPicture.h"
#include "model/Plan.h"
#include "model/PlanObject.h"
#include "model/SmoothScale.h"
#include "panel/ObjectRenderCache.h"
#include "panel/PanelFonts.h"
#include "panel/PanelPictures.h"
#include "panel/PlanRenderer.h"
#include "panel/ScaledPictureCache.h"
#include "panel/ViewState.h"

namespace vespin {
namespace {

// A background on which the white frame of selectable objects becomes visible.
const QColor kGrey(128, 128, 128);
const QColor kWhiteColor(255, 255, 255);
constexpr Rect kClient{0, 0, 640, 480};

using test::solidPicture;

bool isDark(QRgb pixel) {
    // Any pixel whose grey level is under 100 counts as ink from text or frames on the white
    // background.
    return qGray(pixel) < 100;
}

// Dark pixels of an image inside a rectangle.
int darkPixels(const QImage& image, const Rect& area) {
    int count = 0;
    // The area is half-open: right and bottom are excluded, as they are for every Rect these tests
    // build.
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            count += isDark(image.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// The smallest rectangle holding every pixel that differs between two images.
Rect changedBox(const QImage& a, const QImage& b) {
    // Starts inverted, with left at the width and right at 0, so the first differing pixel sets
    // all four edges. When the images are equal, the box stays inverted. Both images must have a's
    // size.
    Rect box{a.width(), a.height(), 0, 0};
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                // The +1 keeps right and bottom exclusive, matching the half-open rectangles that
                // the other helpers use.
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    }
    return box;
}

bool sameArea(const QImage& a, const QImage& b, const Rect& area) {
    return a.copy(area.toQRect()) == b.copy(area.toQRect());
}

// One plan over a plain background, ready to draw.
class RendererTest : public ::testing::Test {
protected:
    // The background must be set before preparePlan builds the surfaces from it. background_ is
    // copied afterwards, so it holds the prepared surface, the reference for untouched areas.
    // notReady is cleared because a composition made while not ready changes nothing.
    RendererTest() {
        plan_.background = solidPicture(kBackground_, 640, 480);
        state_.notReady = false;
        state_.currentPlan = &plan_;
        state_.clientRect = kClient;
        renderer_.preparePlan(plan_, kClient);
        background_ = renderer_.surfacesOf(plan_)->background.copy();
    }

    PlanObject& add(ObjectNature nature, const Rect& rect) {
        auto object = std::make_unique<PlanObject>();
        object->nature = nature;
        object->rect = rect;
        return *plan_.addObject(std::move(object));
    }

    // Returns a copy, so a later composition cannot alter an image a test still holds.
    QImage compose(const Rect& clip = kClient) {
        renderer_.compose(plan_, clip, state_);
        return renderer_.surfacesOf(plan_)->compose.copy();
    }

    // The background with one picture drawn into a rectangle: scaled smoothly to
    // its size (averaging what it shrinks), then copied 1:1.
    QImage withPicture(const Picture& picture, const Rect& rect) const {
        QImage image = background_.copy();
        QPainter painter(&image);
        const QSize size(rect.width(), rect.height());
        // The same smooth scaling the renderer is expected to use, placed at the top-left corner
        // with no offset. Any other scaling would fail the exact comparisons.
        painter.drawImage(QPoint(rect.left, rect.top), scaleSmoothly(picture.bitmap.image(), size));
        return image;
    }

    // The background with one line of text at (x, y), top-left placement.
    QImage withText(const QString& text, const QFont& font, int x, int y, const Rect& clip,
                    const QColor& color = Qt::black) const {
        QImage image = background_.copy();
        QPainter painter(&image);
        painter.setClipRect(clip.toQRect());
        painter.setFont(font);
        painter.setPen(color);
        // drawText takes a baseline, so adding the ascent makes y the top of the text, the
        // convention the expected positions below use.
        painter.drawText(x, y + QFontMetrics(font).ascent(), text);
        return image;
    }

    // Declared before the other members, so it is initialised before the constructor body reads
    // it.
    const QColor kBackground_ = kWhiteColor;
    PlanRenderer renderer_;
    Plan plan_;
    ViewState state_;
    QImage background_;
};

TEST_F(RendererTest, BuiltInPicturesHaveTheirSizes) {
    const struct {
        int number;
        int width;
        int height;
    } sizes[] = {{314, 128, 128}, {315, 128, 128}, {316, 96, 96},   {317, 96, 96},
                 {319, 35, 35},   {321, 35, 35},   {322, 35, 35},   {324, 128, 128},
                 {325, 35, 27},   {326, 93, 93},   {327, 1024, 768}};
    // Every listed number must be loaded with exactly its size. Number 318 is expected to stay
    // unloaded.
    for (const auto& size : sizes) {
        const Picture& picture = renderer_.pictures().picture(size.number);
        EXPECT_TRUE(picture.loaded) << size.number;
        EXPECT_EQ(picture.width, size.width) << size.number;
        EXPECT_EQ(picture.height, size.height) << size.number;
    }
    EXPECT_FALSE(renderer_.pictures().picture(318).loaded);
    EXPECT_EQ(QImage(PanelPictures::programIconPath()).size(), QSize(128, 128));
}

// childPlan gives the plan a parent, which changes which picture a Previous object shows.
// expectedPicture is the built-in picture number the object must look like.
struct PictureCase {
    const char* name;
    ObjectNature nature;
    double value;
    int lastRelay;
    bool childPlan;
    int expectedPicture;
};

// gtest calls this to print a parameter, so failures show the case name instead of raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) {
    *os << c.name;
}

class RendererPictureTest : public RendererTest,
                            public ::testing::WithParamInterface<PictureCase> {};

TEST_P(RendererPictureTest, DrawsThePictureOfTheState) {
    const PictureCase& c = GetParam();
    // The parent is a local Plan, so plan_.parent is cleared at the end of the test, before the
    // local is destroyed. Only non-fatal checks come before that line, so it always runs.
    Plan parent;
    if (c.childPlan) {
        plan_.parent = &parent;
    }
    const Rect rect{100, 80, 180, 160};
    PlanObject& object = add(c.nature, rect);
    object.value = c.value;
    object.lastRelay = c.lastRelay;
    object.ipxRelay = {1, 3, 4, 0, 0};  // swipe up opens with relay 3, swipe down relay 4

    const QImage composed = compose();
    const QImage expected = withPicture(renderer_.pictures().picture(c.expectedPicture), rect);
    EXPECT_TRUE(sameArea(composed, expected, kClient)) << c.name;
    plan_.parent = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Natures, RendererPictureTest,
    ::testing::Values(
        PictureCase{"lamp off", ObjectNature::IpxLamp, 0.0, 0, false, 316},
        PictureCase{"lamp on", ObjectNature::IpxLamp, 1.0, 0, false, 317},
        PictureCase{"lamp almost off", ObjectNature::IpxLamp, 0.000001, 0, false, 316},
        PictureCase{"shutter closed", ObjectNature::IpxShutter, 0.0, 3, false, 319},
        PictureCase{"shutter opening", ObjectNature::IpxShutter, 100.0, 3, false, 322},
        PictureCase{"shutter closing", ObjectNature::IpxShutter, 100.0, 4, false, 321},
        PictureCase{"shutter never moved", ObjectNature::IpxShutter, 1.0, 0, false, 321},
        PictureCase{"gate", ObjectNature::IpxGate, 0.0, 0, false, 324},
        PictureCase{"previous on the root", ObjectNature::Previous, 0.0, 0, false, 315},
        PictureCase{"previous on a child", ObjectNature::Previous, 0.0, 0, true, 314}),
    [](const auto& info) {
        std::string name = info.param.name;
        // gtest accepts only letters, digits and underscores in parameter names, so spaces become
        // underscores.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(RendererTest, ImagesAndCameraPads) {
    PlanObject& image = add(ObjectNature::Image, {10, 10, 110, 60});
    // The picture comes straight into the object cache, bypassing files, and must fill the image
    // rectangle.
    renderer_.objectCache().setPicture(image, solidPicture(QColor(0, 0, 255)));
    PlanObject& camera = add(ObjectNature::IpCamera, {200, 200, 400, 350});
    camera.padRect = {300, 250, 393, 343};

    QImage composed = compose();
    EXPECT_EQ(composed.pixelColor(50, 30), QColor(0, 0, 255));
    // With the pad hidden, the camera object draws nothing at all. Shown, the direction pad is
    // scaled into padRect like any picture.
    EXPECT_TRUE(sameArea(composed, background_, camera.rect)) << "hidden pad";

    camera.padVisible = 1;
    composed = compose();
    const QImage expected =
        withPicture(renderer_.pictures().picture(PanelPictures::kDirectionPad), camera.padRect);
    EXPECT_TRUE(sameArea(composed, expected, camera.rect));
}

// A strong reduction averages the pixels it shrinks: fine stripes come out as an
// even grey, not as stripes of their own (aliasing).
TEST_F(RendererTest, PicturesShrunkStronglyAreAveraged) {
    // Alternating black and white columns, one pixel wide: a plain resample would pick mostly one
    // colour, while averaging gives grey.
    QImage stripes(320, 200, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x) {
        const QRgb color = x % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        for (int y = 0; y < stripes.height(); ++y) {
            stripes.setPixel(x, y, color);
        }
    }
    Picture picture;
    picture.bitmap = stripes;
    picture.loaded = 1;
    picture.width = stripes.width();
    picture.height = stripes.height();
    // 320x200 into 17x33 is a reduction of about 19 across. Each output pixel covers many columns,
    // so every pixel must land within 24 grey levels of 128.
    const Rect rect{100, 100, 117, 133};
    PlanObject& image = add(ObjectNature::Image, rect);
    renderer_.objectCache().setPicture(image, picture);
    const QImage composed = compose();
    int farFromGrey = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            farFromGrey += std::abs(qGray(composed.pixel(x, y)) - 128) > 24 ? 1 : 0;
        }
    }
    EXPECT_EQ(farFromGrey, 0);
}

// A picture replaced by another of the same size shows the new one, never the
// scaled copy of the old one; the old copy is dropped with its picture.
TEST_F(RendererTest, AReplacedPictureIsDrawnAnewAndItsOldCopyDropped) {
    const Rect rect{10, 10, 110, 60};
    PlanObject& image = add(ObjectNature::Image, rect);
    ScaledPictureCache& scaled = renderer_.objectCache().scaledPictures();
    // Both pictures have the same size, so only the picture itself tells the scaled copies apart.
    // The count staying at 1 shows the old copy is replaced, not kept beside the new one.
    for (const QColor& color : {QColor(0, 0, 255), QColor(0, 255, 0)}) {
        renderer_.objectCache().setPicture(image, solidPicture(color));
        EXPECT_EQ(compose().pixelColor(60, 30), color);
        EXPECT_EQ(scaled.count(), 1u);
    }
    renderer_.objectCache().forget(image);
    EXPECT_EQ(scaled.count(), 0u);
}

TEST_F(RendererTest, ModeWritesNormalOrEcoOverItsPicture) {
    const Rect rect{100, 100, 240, 208};
    PlanObject& object = add(ObjectNature::IpxMode, rect);
    const Picture& picture = renderer_.pictures().picture(PanelPictures::kMode);
    // 100 writes "Normal"; 0 and noValue, nothing reported yet, both write "Eco".
    for (const auto& [value, text] :
         {std::pair{100.0, QStringLiteral("Normal")}, std::pair{0.0, QStringLiteral("Eco")},
          std::pair{noValue, QStringLiteral("Eco")}}) {
        object.value = value;
        QImage expected = withPicture(picture, rect);
        {
            QPainter painter(&expected);
            painter.setPen(Qt::black);
            renderer_.drawCaption(painter, text, 50, 40, rect, &renderer_.fonts().caption(),
                                  picture);
        }
        const QImage composed = compose();
        EXPECT_TRUE(sameArea(composed, expected, kClient)) << text.toStdString();
        // The caption must really change the picture's area. Otherwise the equality above could
        // pass with no text drawn at all.
        EXPECT_FALSE(sameArea(composed, withPicture(picture, rect), rect)) << "no caption";
    }
}

// A 100x150 object is taller than wide. The icon takes the top 100x100 square, showing the lamp-on
// picture for value 1, and the value text sits on the bottom edge with blank space between.
TEST_F(RendererTest, EedomusTallObjectPutsTheIconAboveAndTheValueAtTheBottom) {
    const Rect rect{100, 100, 200, 250};
    PlanObject& object = add(ObjectNature::Eedomus, rect);
    object.showValue = 1;
    object.valueText = QStringLiteral("21,5");
    object.value = 1;

    const QImage composed = compose();
    const Rect icon{100, 100, 200, 200};
    const QImage withIcon = withPicture(renderer_.pictures().picture(PanelPictures::kLampOn), icon);
    EXPECT_TRUE(sameArea(composed, withIcon, icon));

    const QFont& font = renderer_.fonts().defaultObject();
    const QFontMetrics metrics(font);
    const int th = metrics.height();
    const int tw = metrics.horizontalAdvance(object.valueText);
    EXPECT_EQ(darkPixels(composed, {100, 200, 200, 250 - th}), 0) << "gap above the text";
    EXPECT_GT(darkPixels(composed, {100, 250 - th, 200, 250}), 0);
    const QRect band(100, 200, 100, 50);
    // The band is compared in its own coordinates, 0..100 by 0..50. The text must be centred to
    // within a pixel: its left edge is about (100 - tw)/2.
    const Rect box = changedBox(background_.copy(band), composed.copy(band));
    EXPECT_GE(box.left, (100 - tw) / 2 - 1);
    EXPECT_LE(box.right, (100 + tw) / 2 + 1);
    EXPECT_LE(box.bottom, 50);
}

// A 150x100 object is wider than tall. The icon takes the left 100x100 square, lamp-off for value
// 0, and the text starts right after it at x = 200.
TEST_F(RendererTest, EedomusWideObjectPutsTheIconLeftAndTheTextAfterIt) {
    const Rect rect{100, 100, 250, 200};
    PlanObject& object = add(ObjectNature::Eedomus, rect);
    object.showValue = 1;
    object.valueText = QStringLiteral("21,5");
    object.value = 0;

    const QImage composed = compose();
    const Rect icon{100, 100, 200, 200};
    EXPECT_TRUE(sameArea(
        composed, withPicture(renderer_.pictures().picture(PanelPictures::kLampOff), icon), icon));

    const QFont& font = renderer_.fonts().defaultObject();
    // The text is vertically centred, rounding half up. With a font height of 15, for example, y =
    // 100 + 86/2 = 143.
    const int y = 100 + (100 - QFontMetrics(font).height() + 1) / 2;
    const QImage expected = withText(object.valueText, font, 200, y, rect);
    EXPECT_TRUE(sameArea(composed, expected, {200, 100, 250, 200}));
    EXPECT_GT(darkPixels(composed, {200, 100, 250, 200}), 0);
}

// With no icon, title and value share one line, joined by a colon without a space. This value has
// no valueText, so 19.25 is written with a decimal comma.
TEST_F(RendererTest, EedomusTitleAndValueShareTheLine) {
    const Rect rect{100, 100, 400, 140};
    PlanObject& object = add(ObjectNature::Eedomus, rect);
    object.showIcon = 0;
    object.showTitle = 1;
    object.showValue = 1;
    object.label = QStringLiteral("Salon");
    object.value = 19.25;

    const QFont& font = renderer_.fonts().defaultObject();
    const int y = 100 + (40 - QFontMetrics(font).height() + 1) / 2;
    EXPECT_TRUE(
        sameArea(compose(), withText(QStringLiteral("Salon:19,25"), font, 100, y, rect), kClient));

    object.value = noValue;  // nothing reported yet: the title alone
    EXPECT_TRUE(
        sameArea(compose(), withText(QStringLiteral("Salon"), font, 100, y, rect), kClient));
}

TEST_F(RendererTest, EedomusValueListIconFollowsIntegralValuesOnly) {
    const Rect rect{100, 100, 200, 200};
    PlanObject& object = add(ObjectNature::Eedomus, rect);
    for (const auto& [value, color] :
         {std::pair{2, QColor(255, 0, 0)}, std::pair{3, QColor(0, 255, 0)}}) {
        auto entry = std::make_unique<ValueEntry>();
        entry->value = value;
        entry->icon = solidPicture(color);
        object.values.push_back(std::move(entry));
    }
    object.value = 3.000001;
    EXPECT_EQ(compose().pixelColor(150, 150), QColor(0, 255, 0));
    object.value = 2;
    EXPECT_EQ(compose().pixelColor(150, 150), QColor(255, 0, 0));
    object.value = 2.5;
    EXPECT_TRUE(sameArea(compose(), background_, kClient)) << "fractional value";
    object.value = 7;
    EXPECT_TRUE(sameArea(compose(), background_, kClient)) << "value outside the list";
}

// The default value counts as unreported, so showValue alone draws nothing until a value arrives.
TEST_F(RendererTest, EedomusWithoutReportedValueWritesNothing) {
    PlanObject& object = add(ObjectNature::Eedomus, {100, 100, 300, 140});
    object.showIcon = 0;
    object.showValue = 1;
    EXPECT_TRUE(sameArea(compose(), background_, kClient));
    object.value = 3.5;
    EXPECT_GT(darkPixels(compose(), object.rect), 0);
}

TEST_F(RendererTest, DateAndTimeFollowTheClock) {
    // The clock is injected, so the text is fixed: 5 March, 9:05:42.
    renderer_.setClock([] { return QDateTime(QDate(2015, 3, 5), QTime(9, 5, 42)); });
    const Rect dateRect{100, 100, 300, 140};
    const Rect timeRect{100, 200, 300, 240};
    add(ObjectNature::Date, dateRect);
    PlanObject& time = add(ObjectNature::Time, timeRect);
    const QFont timeFont = PanelFonts::panelFont(30);
    // The Time object's own cached font replaces the default object font, and its expected text
    // must use that font.
    renderer_.objectCache().setFont(time, timeFont);
    time.textColor = 0x0000ff;  // red

    const QImage composed = compose();
    const QFont& font = renderer_.fonts().defaultObject();
    // Centres the text, rounding the half difference away from zero: dx = 11 gives 6 and dx = -11
    // gives -6. Text wider than the rectangle therefore starts left of it.
    auto centred = [](const QFont& f, const QString& text, const Rect& r) {
        const QFontMetrics metrics(f);
        const int dx = r.width() - metrics.horizontalAdvance(text);
        const int dy = r.height() - metrics.height();
        return QPoint(r.left + (dx >= 0 ? (dx + 1) / 2 : (dx - 1) / 2),
                      r.top + (dy >= 0 ? (dy + 1) / 2 : (dy - 1) / 2));
    };
    const QString date = QStringLiteral("05/03/2015");
    QPoint at = centred(font, date, dateRect);
    EXPECT_TRUE(sameArea(composed, withText(date, font, at.x(), at.y(), dateRect), dateRect));
    // Rejecting the form without leading zeros pins the date to two-digit day and month. The hour,
    // by contrast, has no leading zero ("9:05").
    const QString wrongDate = QStringLiteral("5/3/2015");
    at = centred(font, wrongDate, dateRect);
    EXPECT_FALSE(sameArea(composed, withText(wrongDate, font, at.x(), at.y(), dateRect), dateRect));

    const QString clock = QStringLiteral("9:05");
    at = centred(timeFont, clock, timeRect);
    EXPECT_TRUE(
        sameArea(composed, withText(clock, timeFont, at.x(), at.y(), timeRect, Qt::red), timeRect));
}

// A value far wider than the 30x20 object must be clipped to it, so no pixel outside changes.
TEST_F(RendererTest, TextStaysInsideItsObject) {
    PlanObject& object = add(ObjectNature::Eedomus, {100, 100, 130, 120});
    object.showIcon = 0;
    object.showValue = 1;
    object.valueText = QStringLiteral("a long value that does not fit");
    const Rect box = changedBox(background_, compose());
    EXPECT_GE(box.left, 100);
    EXPECT_LE(box.right, 130);
    EXPECT_GE(box.top, 100);
    EXPECT_LE(box.bottom, 120);
}

TEST_F(RendererTest, OnlyTheClipAreaChanges) {
    PlanObject& lamp = add(ObjectNature::IpxLamp, {100, 100, 300, 300});
    lamp.value = 0;
    const QImage before = compose();
    lamp.value = 1;
    // The clip covers only part of the lamp and reaches below it. Only pixels inside the clip may
    // change, and some must, since the lamp's picture differs.
    const Rect clip{150, 150, 200, 400};
    const QImage after = compose(clip);
    const Rect box = changedBox(before, after);
    EXPECT_FALSE(box.isEmpty());
    EXPECT_GE(box.left, clip.left);
    EXPECT_GE(box.top, clip.top);
    EXPECT_LE(box.right, clip.right);
    EXPECT_LE(box.bottom, clip.bottom);
}

// In edit mode the PlanAccess object gets a red frame and the caption "Accès à", followed by the
// label of the child plan whose number matches. Other objects get a white frame, invisible on the
// white background.
TEST_F(RendererTest, EditOverlayFramesWhatCanBePicked) {
    Plan* child = plan_.addChild(std::make_unique<Plan>());
    child->number = 4;
    child->label = QStringLiteral("Cuisine");
    PlanObject& access = add(ObjectNature::PlanAccess, {100, 100, 300, 200});
    access.targetPlanNumber = 4;
    PlanObject& device = add(ObjectNature::Eedomus, {400, 100, 500, 200});
    device.showIcon = 0;
    state_.editMode = true;

    QImage composed = compose();
    for (const QPoint& corner : {QPoint(100, 100), QPoint(299, 150), QPoint(200, 199)}) {
        EXPECT_EQ(composed.pixelColor(corner), QColor(255, 0, 0));
    }
    // The frame lies on the object's inner edge pixels. Column 300 is outside the half-open
    // rectangle, so it stays background.
    EXPECT_EQ(composed.pixelColor(300, 150), kWhiteColor) << "right edge is exclusive";
    EXPECT_EQ(composed.pixelColor(400, 150), kWhiteColor);
    EXPECT_EQ(composed.pixelColor(499, 199), kWhiteColor);
    const QFont& font = renderer_.fonts().defaultObject();
    QImage expected = withText(QStringLiteral("Accès à Cuisine"), font, 105, 105, kClient);
    // The caption starts 5 pixels inside the object, and only the area inside the frame is
    // compared, so the frame pixels do not count.
    EXPECT_TRUE(sameArea(composed, expected, {101, 101, 299, 199}));

    // On a grey background the white frame shows; without selectOthers it is gone.
    plan_.background = solidPicture(kGrey, 640, 480);
    // preparePlan keeps surfaces that still fit, as PreparePlanKeepsFittingSurfaces shows, so they
    // must be forgotten for the grey background to be used.
    renderer_.forgetSurfaces(plan_);
    renderer_.preparePlan(plan_, kClient);
    composed = compose();
    EXPECT_EQ(composed.pixelColor(400, 150), kWhiteColor);
    // Each filter flag hides its own kind of frame: others removes the white frame, and planAccess
    // removes the red one. Leaving edit mode draws no frame, whatever the filter.
    state_.editFilter.others = false;
    composed = compose();
    EXPECT_EQ(composed.pixelColor(400, 150), kGrey);
    EXPECT_EQ(composed.pixelColor(100, 100), QColor(255, 0, 0));
    state_.editFilter.planAccess = false;
    EXPECT_EQ(compose().pixelColor(100, 100), kGrey);
    state_.editMode = false;
    state_.editFilter = EditFilter{};
    EXPECT_EQ(compose().pixelColor(100, 100), kGrey);
}

TEST_F(RendererTest, SelectedObjectShowsItsGrips) {
    PlanObject& object = add(ObjectNature::Image, {100, 100, 201, 301});
    renderer_.objectCache().setPicture(object, solidPicture(kGrey));
    state_.editMode = true;
    // cx = 150, cy = 200: corner, right and bottom grips.
    const QPoint inGrips[] = {{198, 298}, {198, 197}, {148, 298}, {195, 295}, {200, 202}};
    const QPoint outside[] = {{194, 294}, {198, 190}, {140, 298}};
    QImage composed = compose();
    // Edit mode alone draws no grips, only selecting the object does.
    for (const QPoint& p : {QPoint(198, 298), QPoint(198, 197), QPoint(148, 298)}) {
        EXPECT_EQ(composed.pixelColor(p), kGrey) << "not selected";
    }
    state_.selectedObject = &object;
    composed = compose();
    for (const QPoint& p : inGrips) {
        EXPECT_EQ(composed.pixelColor(p), QColor(0, 0, 0)) << p.x() << "," << p.y();
    }
    for (const QPoint& p : outside) {
        EXPECT_EQ(composed.pixelColor(p), kGrey) << p.x() << "," << p.y();
    }
}

TEST_F(RendererTest, ValuePopupShowsEveryEntry) {
    PlanObject& object = add(ObjectNature::Eedomus, {10, 10, 60, 60});
    object.showIcon = 0;
    const QColor colors[] = {QColor(255, 0, 0), QColor(0, 0, 255)};
    for (int i = 0; i < 2; ++i) {
        auto entry = std::make_unique<ValueEntry>();
        entry->value = i;
        entry->text = i == 0 ? QStringLiteral("Off") : QStringLiteral("On");
        entry->icon = solidPicture(colors[i]);
        object.values.push_back(std::move(entry));
        // Two 75x75 cells side by side, 90 pixels apart. Each entry's icon must fill its cell,
        // with its text drawn in white below it.
        state_.popupLayout.cells.push_back(Rect{200 + 90 * i, 200, 275 + 90 * i, 275});
    }
    state_.popupObject = &object;
    state_.popupLayout.frame = Rect{185, 185, 380, 315};
    const QImage composed = compose();
    EXPECT_EQ(composed.pixelColor(237, 237), colors[0]);
    EXPECT_EQ(composed.pixelColor(327, 237), colors[1]);
    // This pixel lies between the frame edge and the first cell, so it must be the popup's black.
    EXPECT_EQ(composed.pixelColor(190, 250), QColor(0, 0, 0)) << "frame";
    EXPECT_GT(darkPixels(composed, {185, 185, 380, 315}), 0);
    // Captions in white in the band under each icon.
    int white = 0;
    for (int y = 275; y < 300; ++y) {
        for (int x = 200; x < 275; ++x) {
            white += qGray(composed.pixel(x, y)) > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 0);
    EXPECT_EQ(composed.pixelColor(120, 120), kWhiteColor) << "outside the popup";
}

TEST_F(RendererTest, PreparePlanKeepsFittingSurfaces) {
    ASSERT_NE(renderer_.surfacesOf(plan_), nullptr);
    // cacheKey changes whenever the image is reallocated. An equal key proves the background
    // surface was kept for the same rectangle.
    const qint64 key = renderer_.surfacesOf(plan_)->background.cacheKey();
    renderer_.preparePlan(plan_, kClient);
    EXPECT_EQ(renderer_.surfacesOf(plan_)->background.cacheKey(), key);
    renderer_.preparePlan(plan_, Rect{0, 0, 320, 200});
    EXPECT_EQ(renderer_.surfacesOf(plan_)->compose.size(), QSize(320, 200));
    EXPECT_EQ(renderer_.surfacesOf(plan_)->background.size(), QSize(320, 200));
    EXPECT_EQ(renderer_.surfacesOf(plan_)->rect, (Rect{0, 0, 320, 200}));
    // A plan prepared for nothing draws nothing and does not fail.
    renderer_.preparePlan(plan_, Rect{});
    renderer_.compose(plan_, kClient, state_);
    EXPECT_TRUE(renderer_.surfacesOf(plan_)->compose.isNull());
}

TEST_F(RendererTest, NothingIsComposedWhileNotReady) {
    PlanObject& lamp = add(ObjectNature::IpxLamp, {100, 100, 200, 200});
    lamp.value = 1;
    const QImage before = compose();
    lamp.value = 0;
    state_.notReady = true;
    // While notReady, compose must leave the previous composition as it was, even though the lamp
    // changed.
    EXPECT_EQ(compose(), before);
}

// A plan with no background gets a black hint screen: four lines of white text, 25 pixels apart,
// starting 50 above the centre and 200 left of it. Nothing is drawn above, below or to the left of
// them.
TEST_F(RendererTest, PlanWithoutBackgroundShowsTheHintScreen) {
    Plan bare;
    renderer_.preparePlan(bare, kClient);
    const QImage& hint = renderer_.surfacesOf(bare)->background;
    const int cx = 320;
    const int cy = 240;
    EXPECT_EQ(hint.pixelColor(5, 5), QColor(0, 0, 0));
    EXPECT_EQ(hint.pixelColor(630, 470), QColor(0, 0, 0));
    auto whitePixels = [&hint](const Rect& area) {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                count += qGray(hint.pixel(x, y)) > 128 ? 1 : 0;
            }
        }
        return count;
    };
    const int th = QFontMetrics(PanelFonts::panelFont(PanelFonts::kHintHeight)).height();
    for (int line = 0; line < 4; ++line) {
        const int top = cy - 50 + 25 * line;
        EXPECT_GT(whitePixels({cx - 200, top, 640, top + th}), 0) << "line " << line;
    }
    EXPECT_EQ(whitePixels({0, 0, 640, cy - 50}), 0);
    EXPECT_EQ(whitePixels({0, cy + 25 + th, 640, 480}), 0);
    EXPECT_EQ(whitePixels({0, 0, cx - 200, 480}), 0);

    // Composing the bare plan shows it; a loaded background replaces it.
    state_.currentPlan = &bare;
    renderer_.compose(bare, kClient, state_);
    // The bare plan's composition equals its hint background, since it has no objects.
    EXPECT_EQ(renderer_.surfacesOf(bare)->compose, renderer_.surfacesOf(bare)->background);
}

// Paints a screen into an image first filled with a marker colour.
QImage paintScreen(const PlanRenderer& renderer, const ViewState& state, const QColor& marker) {
    // The marker colour shows any pixel that paint leaves untouched.
    QImage screen(640, 480, QImage::Format_RGB32);
    screen.fill(marker);
    QPainter painter(&screen);
    renderer.paint(painter, kClient, state);
    return screen;
}

TEST_F(RendererTest, PaintCopiesTheComposedPlan) {
    PlanObject& lamp = add(ObjectNature::IpxLamp, {100, 100, 200, 200});
    lamp.value = 1;
    const QImage screen = paintScreen(renderer_, state_, Qt::green);
    // With a plan composed and ready, paint must cover the whole client area with exactly the
    // composed surface.
    EXPECT_EQ(screen, renderer_.surfacesOf(plan_)->compose);
}

// A paint outside edit mode draws again only the objects whose look changed since
// the last paint: after each change below, what it shows must be what composing the
// whole plan afresh shows, and must differ from what was shown before the change.
TEST_F(RendererTest, APaintAfterAChangeShowsWhatAFreshCompositionShows) {
    // 07:59, so "minute turns" changes the hour as well, and a day later the date changes.
    QDateTime now(QDate(2026, 12, 17), QTime(7, 59));
    renderer_.setClock([&now] { return now; });
    PlanObject& lamp = add(ObjectNature::IpxLamp, {10, 10, 90, 90});
    lamp.value = 0;
    PlanObject& shutter = add(ObjectNature::IpxShutter, {100, 10, 180, 90});
    // gestureSlot turns a gesture into its index in ipxRelay, so the relays 3 and 4 used for the
    // shutter's direction go into the right slots.
    shutter.ipxRelay[size_t(gestureSlot(GestureKind::SwipeUp))] = 3;
    shutter.ipxRelay[size_t(gestureSlot(GestureKind::SwipeDown))] = 4;
    shutter.value = 100;
    shutter.lastRelay = 3;
    PlanObject& text = add(ObjectNature::Eedomus, {10, 100, 300, 140});
    text.showIcon = 0;
    text.showTitle = 1;
    text.showValue = 1;
    text.label = QStringLiteral("Salon");
    text.valueText = QStringLiteral("19,25");
    PlanObject& list = add(ObjectNature::Eedomus, {320, 10, 420, 110});
    list.value = 1;
    PlanObject& image = add(ObjectNature::Image, {450, 10, 550, 110});
    renderer_.objectCache().setPicture(image, solidPicture(Qt::blue));
    add(ObjectNature::Time, {10, 200, 200, 240});
    add(ObjectNature::Date, {10, 250, 200, 290});
    PlanObject& pad = add(ObjectNature::IpCamera, {300, 200, 500, 400});
    pad.padRect = {350, 250, 450, 350};

    // The changes build on each other and run in order. The icon can be replaced only after the
    // list has arrived. "object removed" comes last because image refers to an object destroyed
    // with gone at the end of that lambda.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"lamp switched on", [&] { lamp.value = 100; }},
        {"shutter goes the other way", [&] { shutter.lastRelay = 4; }},
        {"new value text", [&] { text.valueText = QStringLiteral("20,50"); }},
        {"new label", [&] { text.label = QStringLiteral("Cuisine"); }},
        {"title hidden", [&] { text.showTitle = 0; }},
        {"font of its own",
         [&] { renderer_.objectCache().setFont(text, PanelFonts::panelFont(28)); }},
        {"text colour", [&] { text.textColor = 0x0000ff; }},
        {"value list arrives",
         [&] {
             auto entry = std::make_unique<ValueEntry>();
             entry->value = 1;
             entry->icon = solidPicture(Qt::red);
             list.values.push_back(std::move(entry));
         }},
        {"list icon replaced", [&] { list.values[0]->icon = solidPicture(Qt::green); }},
        {"picture replaced",
         [&] { renderer_.objectCache().setPicture(image, solidPicture(Qt::yellow)); }},
        {"minute turns", [&] { now = now.addSecs(60); }},
        {"day turns", [&] { now = now.addSecs(24 * 3600); }},
        {"object moved",
         [&] {
             lamp.rect = {200, 300, 280, 380};
         }},
        {"pad shown", [&] { pad.padVisible = 1; }},
        {"built-in picture replaced",
         [&] { renderer_.pictures().picture(PanelPictures::kLampOn) = solidPicture(Qt::magenta); }},
        {"object removed", [&] { const auto gone = plan_.takeObject(&image); }},
    };
    for (const auto& [name, change] : changes) {
        // Each paint starts from a fresh marker image, so an area the incremental paint skipped
        // would show green and fail the comparison.
        const QImage before = paintScreen(renderer_, state_, Qt::green);
        change();
        const QImage after = paintScreen(renderer_, state_, Qt::green);
        EXPECT_NE(after, before) << name;
        // compose() recomposes the whole plan. The paint just made must already show the same
        // image.
        EXPECT_EQ(after, compose()) << name;
    }
    // Nothing changed: the same picture.
    const QImage shown = paintScreen(renderer_, state_, Qt::green);
    EXPECT_EQ(paintScreen(renderer_, state_, Qt::green), shown);
    EXPECT_EQ(shown, compose());
}

// The sleep stage shows the sleep picture over the client area. Only the two lines of text may
// differ from the bare picture, and they must lie between y = 200 and y = 300.
TEST_F(RendererTest, SleepScreenShowsThePictureAndTwoLines) {
    state_.sleep = SleepStage::Picture;
    const QImage screen = paintScreen(renderer_, state_, Qt::green);
    QImage pictureOnly(640, 480, QImage::Format_RGB32);
    {
        QPainter painter(&pictureOnly);
        renderer_.pictures().sleep().draw(painter, kClient);
    }
    const Rect box = changedBox(pictureOnly, screen);
    EXPECT_FALSE(box.isEmpty());
    EXPECT_GT(box.top, 200);
    EXPECT_LT(box.bottom, 300);
}

// The built-in sleep picture is decoded when the sleep screen first needs it, and
// again after each return to it (each load), not before.
TEST_F(RendererTest, TheBuiltInSleepPictureWaitsForTheSleepScreen) {
    // The sleep picture is pending from the start. Painting a plan leaves it pending; only the
    // sleep screen decodes it. resetSleepPicture makes it pending again, and redecoding must give
    // the same screen.
    EXPECT_TRUE(renderer_.pictures().sleepPending());
    paintScreen(renderer_, state_, Qt::green);
    EXPECT_TRUE(renderer_.pictures().sleepPending()) << "a plan does not need it";
    state_.sleep = SleepStage::Picture;
    const QImage asleep = paintScreen(renderer_, state_, Qt::green);
    EXPECT_FALSE(renderer_.pictures().sleepPending());
    renderer_.resetSleepPicture();
    EXPECT_TRUE(renderer_.pictures().sleepPending());
    EXPECT_EQ(paintScreen(renderer_, state_, Qt::green), asleep);
}

// The other built-in pictures are decoded when first asked for, or all at once
// ahead of their use (the loading's pause), but for the sleep picture; either way
// they are the resources' pixels.
TEST_F(RendererTest, BuiltInPicturesAreDecodedWhenAskedForOrAhead) {
    // load() alone decodes nothing: every number stays pending until picture() asks for that one
    // number. Its pixels must equal the resource file converted to the bitmap's own format.
    PanelPictures onDemand;
    onDemand.load();
    for (int number : PanelPictures::kNumbers) {
        EXPECT_TRUE(onDemand.pending(number)) << number;
    }
    const Picture& lamp = onDemand.picture(PanelPictures::kLampOn);
    EXPECT_FALSE(onDemand.pending(PanelPictures::kLampOn));
    EXPECT_TRUE(onDemand.pending(PanelPictures::kLampOff)) << "only the one asked for";
    ASSERT_EQ(lamp.loaded, 1);
    EXPECT_EQ(lamp.bitmap.image(),
              QImage(QStringLiteral(":/pictures/%1.png").arg(PanelPictures::kLampOn))
                  .convertToFormat(lamp.bitmap.image().format()));

    PanelPictures ahead;
    ahead.load();
    // decodeAhead decodes every number except kSleep, which stays pending, and gives the same
    // pixels as decoding on demand.
    ahead.decodeAhead();
    for (int number : PanelPictures::kNumbers) {
        SCOPED_TRACE(number);
        EXPECT_EQ(ahead.pending(number), number == PanelPictures::kSleep);
        const Picture& picture = ahead.picture(number);
        EXPECT_EQ(picture.loaded, 1);
        EXPECT_EQ(picture.bitmap.image(), onDemand.picture(number).bitmap.image());
    }
}

TEST_F(RendererTest, UndecodableSleepPictureGivesAPlainWhiteScreen) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("veille.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // A file that cannot be decoded is refused with false. The screen saver stage then paints
    // plain white over the whole client area.
    EXPECT_FALSE(renderer_.setSleepPicture(path));

    state_.sleep = SleepStage::ScreenSaver;
    const QImage screen = paintScreen(renderer_, state_, Qt::green);
    QImage white(640, 480, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(screen, white);

    renderer_.resetSleepPicture();
    // resetSleepPicture goes back to the built-in picture, which is loaded again.
    EXPECT_TRUE(renderer_.pictures().sleep().loaded);
}

TEST_F(RendererTest, ProgressScreenDrawsOnlyItsBox) {
    state_.notReady = true;
    state_.progressText = QStringLiteral("Chargement en cours");
    const QImage screen = paintScreen(renderer_, state_, Qt::green);
    // The box (cx - 200, cy - 50, cx + 200, cy + 50) and its outline, nothing else.
    const Rect box = changedBox(paintScreen(renderer_, ViewState{}, Qt::green), screen);
    EXPECT_GE(box.left, 117);
    EXPECT_LE(box.left, 120);
    EXPECT_GE(box.top, 187);
    EXPECT_LE(box.top, 190);
    EXPECT_GE(box.right, 520);
    EXPECT_LE(box.right, 523);
    EXPECT_GE(box.bottom, 290);
    EXPECT_LE(box.bottom, 293);
    // The box's corner pixel keeps the marker, so the corner is rounded. Inside, the box is black
    // with white text.
    EXPECT_EQ(screen.pixelColor(120, 190), QColor(Qt::green)) << "rounded corner";
    EXPECT_EQ(screen.pixelColor(130, 240), QColor(0, 0, 0));
    int white = 0;
    for (int y = 190; y < 290; ++y) {
        for (int x = 120; x < 520; ++x) {
            white += qGray(screen.pixel(x, y)) > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 0);

    // With no client area, the progress box is not drawn at all, and the screen equals the empty
    // state's paint.
    state_.clientRect = Rect{};
    EXPECT_EQ(paintScreen(renderer_, state_, Qt::green),
              paintScreen(renderer_, ViewState{}, Qt::green));
}

TEST_F(RendererTest, DrawCaptionPlacesByPercentages) {
    const QFont font = PanelFonts::panelFont(20);
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("Normal");
    const int tw = metrics.horizontalAdvance(text);
    const int th = metrics.height();
    const Rect rect{100, 100, 300, 200};
    const Picture guard = solidPicture(Qt::black);
    // h and v are percentages placing the text inside rect: 0,0 at its top-left corner and 100,100
    // at its bottom-right. The caption is drawn only when the guard picture g is loaded.
    auto draw = [&](int h, int v, const Picture& g) {
        QImage image = background_.copy();
        QPainter painter(&image);
        painter.setPen(Qt::black);
        renderer_.drawCaption(painter, text, h, v, rect, &font, g);
        return image;
    };
    const Rect topLeft = changedBox(background_, draw(0, 0, guard));
    EXPECT_GE(topLeft.left, 100);
    EXPECT_LT(topLeft.left, 100 + 4);
    EXPECT_GE(topLeft.top, 100);
    const Rect bottomRight = changedBox(background_, draw(100, 100, guard));
    EXPECT_LE(bottomRight.right, 100 + 200 + 1);
    EXPECT_GT(bottomRight.right, 100 + 200 - 4);
    EXPECT_LE(bottomRight.bottom, 200);
    // At 50,50 the text must match withText exactly, centred with halves rounded up: x = 100 +
    // (200 - tw + 1)/2.
    EXPECT_EQ(draw(50, 50, guard),
              withText(text, font, 100 + (200 - tw + 1) / 2, 100 + (100 - th + 1) / 2, kClient));
    // An unloaded Picture{} as guard draws no caption at all.
    EXPECT_EQ(draw(50, 50, Picture{}), background_) << "no guard picture";

    // Text larger than the rectangle starts at its corner and is not clipped.
    const Rect small{100, 100, 110, 105};
    QImage image = background_.copy();
    {
        QPainter painter(&image);
        // The text is larger than the 10x5 rectangle, so it starts at the rectangle's corner and
        // runs past its right edge unclipped.
        renderer_.drawCaption(painter, text, 50, 50, small, &font, guard);
    }
    EXPECT_GT(changedBox(background_, image).right, 110);
}

}  // namespace
}  // namespace vespin
