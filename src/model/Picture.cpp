#include "model/Picture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtDebug>
#include <mutex>
#include <utility>

#include "util/BoundedFile.h"

namespace vespin {

namespace {

// Pictures are drawn many times and decoded once: keep them in the format the
// raster painter draws fastest (GIF and some PNG decode to indexed colours).
QImage toDrawingFormat(QImage image) {
    const QImage::Format format =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format) {
        image.convertTo(format);
    }
    return image;
}

// Qt refuses to decode a picture whose pixels would take more than this; set once,
// before the first decoding, on whichever thread decodes first.
void limitDecoding() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(Picture::kMaxPictureMiB); });
}

}  // namespace

QSize Picture::loadFile(const QString& path) {
    clear();
    limitDecoding();
    if (path.isEmpty()) {
        return QSize(0, 0);
    }
    FileReadResult file = readBoundedFile(path, qint64(kMaxPictureMiB) * kMiB);
    if (!file.ok()) {
        errorText_ = file.errorText;
        if (file.status != FileReadStatus::Missing) {
            qWarning().noquote() << "vespin:" << errorText_;
        }
        return QSize(0, 0);
    }
    QBuffer buffer(&file.bytes);
    buffer.open(QIODevice::ReadOnly);
    // The name's suffix is a hint; the content decides when it is wrong.
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLatin1());
    QImage image;
    if (reader.read(&image) && !image.isNull()) {
        bitmap = toDrawingFormat(std::move(image));
        loaded = 1;
        width = bitmap.width();
        height = bitmap.height();
        filePath_ = path;
    }
    return QSize(width, height);
}

void Picture::releaseDecoded() {
    if (loaded && !filePath_.isEmpty()) {
        setPendingFile(QString(filePath_));
    }
}

void Picture::setPendingFile(const QString& path) {
    clear();
    pendingPath_ = path;
}

bool Picture::loadPending() {
    if (!pendingPath_.isEmpty()) {
        const QString path = std::exchange(pendingPath_, QString());
        loadFile(path);
    }
    return loaded != 0;
}

QSize Picture::loadResource(const QString& resourcePath) {
    QFile file(resourcePath);
    if (!file.open(QIODevice::ReadOnly)) {
        clear();
        return QSize(0, 0);
    }
    return loadData(file.readAll());
}

QSize Picture::loadData(const QByteArray& bytes) {
    clear();
    limitDecoding();
    QImage image;
    if (!bytes.isEmpty() && image.loadFromData(bytes) && !image.isNull()) {
        bitmap = toDrawingFormat(std::move(image));
        loaded = 1;
        width = bitmap.width();
        height = bitmap.height();
    }
    return QSize(width, height);
}

void Picture::draw(QPainter& painter, const Rect& destination, const Rect& source) const {
    if (!loaded || bitmap.isNull()) {
        return;
    }
    const Rect whole{0, 0, width, height};
    const Rect& from = source == Rect{} ? whole : source;
    const QRectF target(destination.left, destination.top, destination.width(),
                        destination.height());
    const QRectF part(from.left, from.top, from.width(), from.height());
    // Scaled pictures are filtered, not sampled to the nearest pixel.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, bitmap, part);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void Picture::clear() {
    bitmap = QImage();
    loaded = 0;
    width = 0;
    height = 0;
    pendingPath_.clear();
    filePath_.clear();
    errorText_.clear();
}

}  // namespace vespin
