#pragma once

#include <QImage>
#include <memory>

namespace vespin {

// A decoded picture held through a shared pointer, so that making, copying and
// destroying its holder (a Picture inside a plan) calls nothing of QtGui: a
// program that loads plans without drawing them, such as vespin-cfg, then starts
// without the graphical libraries. Read as a const QImage (a null one when
// empty); a new image is assigned whole, never changed in place.
class SharedImage {
public:
    SharedImage() = default;
    SharedImage& operator=(QImage image) {
        image_ = image.isNull() ? nullptr : std::make_shared<const QImage>(std::move(image));
        return *this;
    }

    const QImage& image() const {
        static const QImage empty;
        return image_ ? *image_ : empty;
    }
    operator const QImage&() const { return image(); }

    // Tells holders of something made from the picture when it is gone.
    std::weak_ptr<const QImage> weak() const { return image_; }

    bool isNull() const { return !image_; }
    int width() const { return image().width(); }
    int height() const { return image().height(); }
    QSize size() const { return image().size(); }
    QColor pixelColor(int x, int y) const { return image().pixelColor(x, y); }
    QRgb pixel(int x, int y) const { return image().pixel(x, y); }

private:
    std::shared_ptr<const QImage> image_;
};

}  // namespace vespin
