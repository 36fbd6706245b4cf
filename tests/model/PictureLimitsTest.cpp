#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "model/Picture.h"

namespace vespin {
namespace {

// A picture path may lead anywhere: only a regular file within the cap is decoded,
// and nothing blocks or grows without bound on the way.
TEST(PictureLimits, OnlyBoundedRegularFilesAreDecoded) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fond.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.png"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(Picture::kMaxPictureMiB) * 1024 * 1024 + 1));
    }
    // Small on disk, but more than the cap once decoded.
    const QString wide = dir.filePath(QStringLiteral("wide.png"));
    {
        QImage big(4200, 4200, QImage::Format_RGB32);
        big.fill(Qt::darkGreen);
        ASSERT_TRUE(big.save(wide, "PNG"));
    }
    const QString fine = dir.filePath(QStringLiteral("fine.png"));
    {
        QImage small(40, 30, QImage::Format_RGB32);
        small.fill(Qt::red);
        ASSERT_TRUE(small.save(fine, "PNG"));
    }
    struct Case {
        QString path;
        QSize size;
        const char* reason;
    };
    const Case cases[] = {
        {fifo, QSize(0, 0), "pas un fichier ordinaire"},
        {zero, QSize(0, 0), "pas un fichier ordinaire"},
        {huge, QSize(0, 0), "64 Mo"},
        {wide, QSize(0, 0), ""},
        {fine, QSize(40, 30), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Picture image;
        EXPECT_EQ(image.loadFile(c.path), c.size);
        EXPECT_EQ(image.loaded != 0, !c.size.isEmpty());
        EXPECT_TRUE(image.errorText().contains(QString::fromUtf8(c.reason)))
            << image.errorText().toStdString();
    }
}

}  // namespace
}  // namespace vespin
