/*
 * Checks how Picture loads pictures from files, memory and resources, what it keeps after a failed
 * load, `clear` or `releaseDecoded`, and how `draw` maps a source rectangle of the picture onto a
 * destination. Each test writes a 4x4 quadrant PNG into its own temporary directory and paints
 * into a 40x40 black target, so any pixel that is not black was drawn by `Picture::draw`.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "model/Picture.h"

namespace vespin {
namespace {

// One-pixel red GIF: a two-colour table and the LZW codes clear, 0, end.
const QByteArray kRedGif = QByteArray::fromHex(
    "474946383961"     // GIF89a
    "010001008000 00"  // 1x1, global table of two colours
    "ff0000 000000"    // red, black
    "2c 00000000 01000100 00"
    "02 02 4401 00"  // minimum code size 2, one block of two bytes
    "3b");

// Alpha is forced to opaque so that the colour can be compared with `qRgb` values, which are
// always opaque, whatever the pixel's stored alpha.
QRgb rgbAt(const QImage& image, int x, int y) {
    return image.pixel(x, y) | 0xff000000u;
}

// A 4x4 picture with four 2x2 quadrants: red, green / blue, white.
QImage quadrants() {
    // Example: pixel (3, 1) has right true and bottom false, so it is green.
    QImage image(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool right = x >= 2;
            const bool bottom = y >= 2;
            image.setPixel(x, y,
                           bottom ? (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255))
                                  : (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)));
        }
    }
    return image;
}

class PictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        pngPath_ = dir_.filePath(QStringLiteral("quadrants.png"));
        ASSERT_TRUE(quadrants().save(pngPath_, "PNG"));
        // The target is made black again for every test, so the `targetIsBlack` checks and the
        // black samples in other tests mean that nothing was painted there.
        target_ = QImage(40, 40, QImage::Format_RGB32);
        target_.fill(Qt::black);
    }

    // The default empty source rectangle draws the whole picture, as
    // ZeroSourceDrawsTheWholePictureScaled shows.
    void draw(const Picture& image, const Rect& destination, const Rect& source = Rect{}) {
        QPainter painter(&target_);
        image.draw(painter, destination, source);
    }

    // Stops at the first pixel that is not black.
    bool targetIsBlack() const {
        for (int y = 0; y < target_.height(); ++y) {
            for (int x = 0; x < target_.width(); ++x) {
                if (rgbAt(target_, x, y) != qRgb(0, 0, 0)) {
                    return false;
                }
            }
        }
        return true;
    }

    QTemporaryDir dir_;
    QString pngPath_;
    QImage target_;
};

TEST_F(PictureTest, FailedLoadsLeaveNothingLoadedAndDrawNothing) {
    QFile garbage(dir_.filePath(QStringLiteral("garbage.png")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a picture at all");
    garbage.close();

    // The unary plus turns each captureless lambda into a plain function pointer, so the braced
    // list deduces one element type.
    const auto attempts = {
        +[](Picture& image, const QTemporaryDir& dir) {
            return image.loadFile(dir.filePath(QStringLiteral("missing.png")));
        },
        +[](Picture& image, const QTemporaryDir& dir) {
            return image.loadFile(dir.filePath(QStringLiteral("garbage.png")));
        },
        +[](Picture& image, const QTemporaryDir&) { return image.loadFile(QString()); },
        +[](Picture& image, const QTemporaryDir& dir) { return image.loadFile(dir.path()); },
        +[](Picture& image, const QTemporaryDir&) { return image.loadData(QByteArray()); },
        +[](Picture& image, const QTemporaryDir&) {
            // A GIF cut to half its bytes, so decoding must fail.
            return image.loadData(kRedGif.left(kRedGif.size() / 2));
        },
        +[](Picture& image, const QTemporaryDir&) {
            return image.loadResource(QStringLiteral(":/test/missing.png"));
        },
    };
    int attempt = 0;
    for (const auto& load : attempts) {
        Picture image;
        // A good picture is loaded first, so each failed load must actively reset the state rather
        // than just find it empty.
        ASSERT_EQ(image.loadFile(pngPath_), QSize(4, 4)) << attempt;
        // A failed load replaces a picture that was loaded before.
        EXPECT_EQ(load(image, dir_), QSize(0, 0)) << attempt;
        EXPECT_EQ(image.loaded, 0) << attempt;
        EXPECT_EQ(image.width, 0) << attempt;
        EXPECT_EQ(image.height, 0) << attempt;
        EXPECT_TRUE(image.bitmap.isNull()) << attempt;
        // Drawing a picture that failed to load must leave every target pixel black.
        draw(image, Rect{0, 0, 40, 40});
        EXPECT_TRUE(targetIsBlack()) << attempt;
        ++attempt;
    }
}

TEST_F(PictureTest, ZeroSourceDrawsTheWholePictureScaled) {
    Picture image;
    ASSERT_EQ(image.loadFile(pngPath_), QSize(4, 4));
    ASSERT_EQ(image.loaded, 1);
    // 40 / 4 gives 10 target pixels per source pixel, so target 0..19 maps to the red and blue
    // half; target 12 is inside source pixel 1 and is still pure red.
    draw(image, Rect{0, 0, 40, 40});
    // Each source pixel covers 10x10 target pixels; sample where filtering only
    // blends pixels of one quadrant.
    EXPECT_EQ(rgbAt(target_, 5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(rgbAt(target_, 12, 12), qRgb(255, 0, 0));
    EXPECT_EQ(rgbAt(target_, 30, 5), qRgb(0, 255, 0));
    EXPECT_EQ(rgbAt(target_, 5, 30), qRgb(0, 0, 255));
    EXPECT_EQ(rgbAt(target_, 30, 30), qRgb(255, 255, 255));
    EXPECT_EQ(rgbAt(target_, 39, 39), qRgb(255, 255, 255));
}

TEST_F(PictureTest, SourceRectangleSelectsPartOfThePicture) {
    Picture image;
    ASSERT_EQ(image.loadFile(pngPath_), QSize(4, 4));
    // The green quadrant, scaled into the middle of the target.
    draw(image, Rect{10, 10, 30, 30}, Rect{2, 0, 4, 2});
    EXPECT_EQ(rgbAt(target_, 17, 17), qRgb(0, 255, 0));
    EXPECT_EQ(rgbAt(target_, 20, 20), qRgb(0, 255, 0));
    EXPECT_EQ(rgbAt(target_, 23, 23), qRgb(0, 255, 0));
    EXPECT_EQ(rgbAt(target_, 5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(rgbAt(target_, 35, 35), qRgb(0, 0, 0));
    EXPECT_EQ(rgbAt(target_, 20, 5), qRgb(0, 0, 0));
}

TEST_F(PictureTest, DrawingLeavesThePaintersSmoothingAsItWas) {
    Picture image;
    ASSERT_EQ(image.loadFile(pngPath_), QSize(4, 4));
    QPainter painter(&target_);
    image.draw(painter, Rect{0, 0, 40, 40});
    // The hint must be off after `draw`, so any smoothing that `draw` turns on has to be restored.
    EXPECT_FALSE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
}

TEST_F(PictureTest, DecodesEveryPictureFormatOfTheConfiguration) {
    QImage solid(6, 3, QImage::Format_RGB32);
    solid.fill(qRgb(200, 40, 40));
    // JPEG is lossy, so channels are compared within a tolerance of 8.
    for (const char* format : {"PNG", "JPEG", "BMP"}) {
        const QString path = dir_.filePath(QStringLiteral("solid.") + QLatin1String(format));
        ASSERT_TRUE(solid.save(path, format)) << format;
        Picture image;
        EXPECT_EQ(image.loadFile(path), QSize(6, 3)) << format;
        EXPECT_EQ(image.loaded, 1) << format;
        const QColor pixel = image.bitmap.pixelColor(3, 1);
        EXPECT_NEAR(pixel.red(), 200, 8) << format;
        EXPECT_NEAR(pixel.green(), 40, 8) << format;
    }

    Picture gif;
    // The GIF is decoded from memory through `loadData`, not from a file.
    EXPECT_EQ(gif.loadData(kRedGif), QSize(1, 1));
    EXPECT_EQ(gif.loaded, 1);
    EXPECT_EQ(rgbAt(gif.bitmap, 0, 0), qRgb(255, 0, 0));
}

TEST_F(PictureTest, LoadsFromResourcesAndClears) {
    Picture image;
    // The resource comes from the test's compiled Qt resources; the checks sample its rightmost
    // column.
    EXPECT_EQ(image.loadResource(QStringLiteral(":/test/swatch3x2.png")), QSize(3, 2));
    EXPECT_EQ(image.loaded, 1);
    EXPECT_EQ(rgbAt(image.bitmap, 2, 0), qRgb(0, 0, 255));
    EXPECT_EQ(rgbAt(image.bitmap, 2, 1), qRgb(255, 255, 0));

    image.clear();
    EXPECT_EQ(image.loaded, 0);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_TRUE(image.bitmap.isNull());
}

// Releasing keeps only what a decoding from a file can make again.
TEST_F(PictureTest, ReleasingForgetsOnlyPixelsThatItsFileCanGiveAgain) {
    Picture fromFile;
    ASSERT_EQ(fromFile.loadFile(pngPath_), QSize(4, 4));
    // A copy of the pixels is kept to compare with the result of decoding again.
    const QImage decoded = fromFile.bitmap;
    fromFile.releaseDecoded();
    EXPECT_EQ(fromFile.loaded, 0);
    EXPECT_TRUE(fromFile.bitmap.isNull());
    EXPECT_TRUE(fromFile.hasPendingFile());
    // `loadPending` decodes again from the remembered file path and must give back the same image.
    EXPECT_TRUE(fromFile.loadPending());
    EXPECT_EQ(fromFile.bitmap.image(), decoded);

    Picture fromBytes;
    ASSERT_EQ(fromBytes.loadData(kRedGif), QSize(1, 1));
    Picture fromResource;
    ASSERT_EQ(fromResource.loadResource(QStringLiteral(":/test/swatch3x2.png")), QSize(3, 2));
    Picture cleared;
    ASSERT_EQ(cleared.loadFile(pngPath_), QSize(4, 4));
    cleared.clear();
    // Pictures made from bytes, from a resource, or cleared have no file to decode again, so
    // `releaseDecoded` must keep their state and pixels unchanged.
    for (Picture* kept : {&fromBytes, &fromResource, &cleared}) {
        const int loaded = kept->loaded;
        // An unchanged cache key shows that the same image data was kept, not just an equal copy.
        const qint64 key = kept->bitmap.image().cacheKey();
        kept->releaseDecoded();
        EXPECT_EQ(kept->loaded, loaded);
        EXPECT_EQ(kept->bitmap.image().cacheKey(), key);
        EXPECT_FALSE(kept->hasPendingFile());
    }
}

}  // namespace
}  // namespace vespin
