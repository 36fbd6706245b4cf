#pragma once

#include <QImage>
#include <QString>

#include "model/Rect.h"
#include "model/SharedImage.h"

class QPainter;

namespace vespin {

// Holds one decoded picture: a plan background, an Image object's picture, a value
// icon or a built-in picture.
class Picture {
public:
    int loaded = 0;
    int width = 0;
    int height = 0;
    SharedImage bitmap;

    // The largest picture file read, and the most memory Qt may take to decode one
    // picture (in MiB).
    static constexpr int kMaxPictureMiB = 64;

    // Decodes a file; on failure loaded, width and height are 0. Returns the size.
    // Only a regular file of at most kMaxPictureMiB is read, without blocking;
    // errorText() then says why another was not (and it goes to the log).
    QSize loadFile(const QString& path);
    const QString& errorText() const { return errorText_; }
    // Remembers a file to decode when the picture is first needed (loadPending);
    // until then the picture reads as not loaded. An empty path clears it.
    void setPendingFile(const QString& path);
    bool hasPendingFile() const { return !pendingPath_.isEmpty(); }
    // Decodes the remembered file, if any, as loadFile does. Returns loaded.
    bool loadPending();
    // Forgets the pixels of a picture decoded from a file, which is remembered to be
    // decoded again when next needed (loadPending). Any other picture is kept.
    void releaseDecoded();
    // Decodes a picture embedded in the program's resources (a Qt resource path
    // such as ":/pictures/314.png").
    QSize loadResource(const QString& resourcePath);
    // Decodes bytes held in memory (value icons arrive this way).
    QSize loadData(const QByteArray& bytes);
    // Draws the source part of the picture scaled into the destination; a source
    // of four zeros means the whole picture. Does nothing unless loaded.
    void draw(QPainter& painter, const Rect& destination, const Rect& source = Rect{}) const;
    // Forgets the picture and any file waiting to be decoded.
    void clear();

private:
    QString pendingPath_;
    QString filePath_;  // the file the pixels were decoded from
    QString errorText_;
};

}  // namespace vespin
