/*
 * Checks ScaledPictureCache, which keeps scaled copies of pictures drawn at a destination
 * rectangle. It keeps one copy per picture and size, and none at the picture's own size or at an
 * empty size. It counts four bytes per pixel, drops the least recently drawn copy to stay within
 * its byte bound, and draws a copy too big for the bound without keeping it. It also forgets
 * copies whose bitmap no picture holds any more. Each test draws through a QPainter onto a white
 * canvas, then checks count, bytes, holds and pixel colours.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <optional>
#include <utility>
#include <vector>

#include "SolidPicture.h"
#include "model/Picture.h"
#include "panel/ScaledPictureCache.h"

namespace vespin {
namespace {

using test::solidPicture;

// White background, so pixels outside every destination stay white and can be told apart from the
// drawn pictures.
QImage canvas() {
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Expected cache cost of one copy at four bytes per pixel, for example 32 x 32 gives 4096.
size_t bytesOf(const QSize& size) {
    return size_t(size.width()) * size_t(size.height()) * 4;
}

TEST(ScaledPictureCacheTest, KeepsOneCopyPerPictureAndSizeButNoneAtThePicturesOwnSize) {
    const Picture picture = solidPicture(Qt::blue, 64, 64);
    ScaledPictureCache cache;
    QImage image = canvas();
    QPainter painter(&image);
    const struct {
        Rect destination;
        size_t count;
    } steps[] = {
        {{0, 0, 64, 64}, 0},    // its own size: drawn as it is
        {{10, 10, 42, 42}, 1},  // 32 x 32
        {{50, 50, 82, 82}, 1},  // 32 x 32 elsewhere: the same copy
        {{0, 0, 100, 50}, 2},   // 100 x 50
        {{0, 0, 0, 50}, 2},     // empty: nothing to keep
    };
    for (const auto& step : steps) {
        cache.draw(painter, picture, step.destination);
        EXPECT_EQ(cache.count(), step.count)
            << step.destination.width() << "x" << step.destination.height();
    }
    // Only the two kept copies count: 4096 + 100 * 50 * 4 = 24096 bytes.
    EXPECT_EQ(cache.bytes(), bytesOf({32, 32}) + bytesOf({100, 50}));
    painter.end();
    // (60, 60) lies inside the 50..82 destination, while (120, 120) lies outside every destination
    // drawn.
    EXPECT_EQ(image.pixelColor(60, 60), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(120, 120), QColor(Qt::white));
}

TEST(ScaledPictureCacheTest, TheLeastRecentlyDrawnCopyGoesFirstWhenTheBoundIsReached) {
    const QSize size(20, 20);
    // The bound fits exactly three 20 x 20 copies, 4800 bytes.
    ScaledPictureCache cache(3 * bytesOf(size));
    std::vector<Picture> pictures;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(solidPicture(QColor(i * 60, 0, 0), 50, 50));
    }
    QImage image = canvas();
    QPainter painter(&image);
    const Rect where{0, 0, size.width(), size.height()};
    for (int i : {0, 1, 2, 0, 3}) {  // 1 is then the least recently drawn
        cache.draw(painter, pictures[size_t(i)], where);
        EXPECT_LE(cache.bytes(), 3 * bytesOf(size));
    }
    // After 0, 1 and 2 fill the bound, drawing 0 again refreshes it, so drawing 3 pushes out only
    // 1.
    EXPECT_EQ(cache.count(), 3u);
    EXPECT_TRUE(cache.holds(pictures[0], size));
    EXPECT_FALSE(cache.holds(pictures[1], size));
    EXPECT_TRUE(cache.holds(pictures[2], size));
    EXPECT_TRUE(cache.holds(pictures[3], size));
}

TEST(ScaledPictureCacheTest, ACopyLargerThanTheBoundIsDrawnButNotKept) {
    const Picture picture = solidPicture(Qt::green, 10, 10);
    // The bound is 10000 bytes, while a 100 x 100 copy would need 40000.
    ScaledPictureCache cache(bytesOf({50, 50}));
    QImage image = canvas();
    QPainter painter(&image);
    cache.draw(painter, picture, {0, 0, 100, 100});
    painter.end();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
    // The picture is still painted scaled up over the whole destination, even though nothing was
    // kept.
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::green));
}

TEST(ScaledPictureCacheTest, CopiesOfPicturesGoneAreDropped) {
    ScaledPictureCache cache;
    const Picture kept = solidPicture(Qt::red, 40, 40);
    std::optional<Picture> gone = solidPicture(Qt::blue, 40, 40);
    Picture replaced = solidPicture(Qt::yellow, 40, 40);
    QImage image = canvas();
    QPainter painter(&image);
    for (const Picture* picture :
         {&kept, static_cast<const Picture*>(&*gone), &std::as_const(replaced)}) {
        cache.draw(painter, *picture, {0, 0, 20, 20});
    }
    ASSERT_EQ(cache.count(), 3u);
    // A copy of a picture (the same bitmap) keeps the copy alive.
    const Picture shared = replaced;
    // Destroys the only holder of the blue bitmap, while replaced gets a new bitmap and shared
    // keeps the old yellow one alive.
    gone.reset();
    replaced = solidPicture(Qt::yellow, 40, 40);
    cache.dropGone();
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_TRUE(cache.holds(kept, {20, 20}));
    EXPECT_TRUE(cache.holds(shared, {20, 20}));
    // The new yellow bitmap was never drawn, so no copy matches it.
    EXPECT_FALSE(cache.holds(replaced, {20, 20}));
    EXPECT_EQ(cache.bytes(), 2 * bytesOf({20, 20}));
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);
}

}  // namespace
}  // namespace vespin
