#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <chrono>
#include <future>

#include "model/Rect.h"

namespace vespin {

// The root plan's background, decoded and scaled to the screen on a thread of its
// own while the loading pauses, so that the first paint of the root does not wait
// for its picture. The thread finds the picture by reading the plan file's bytes
// alone (nothing is written, nothing is told); the loading then reads the
// configuration as ever, and the prepared surface serves only when the loaded root
// names the same file, unchanged since it was read, for the same screen rectangle.
//
// Owned and called by the user-interface thread; the thread reads nothing but its
// own copies and the files. The destructor waits for it (one local decoding).
class BackgroundPreload {
public:
    // Gives up waiting for a decoding after this long: the loading decodes itself.
    static constexpr std::chrono::milliseconds kWaitBound{10000};

    BackgroundPreload() = default;
    ~BackgroundPreload();
    BackgroundPreload(const BackgroundPreload&) = delete;
    BackgroundPreload& operator=(const BackgroundPreload&) = delete;

    // Starts preparing the surface of the root plan that configFolder (ending with
    // a separator) describes, for that screen rectangle. Does nothing while an
    // earlier preparation still runs.
    void start(const QString& configFolder, const Rect& rect);
    // Waits for the preparation to end, if one runs, at most kWaitBound. Returns
    // whether none runs any more.
    bool wait() const;
    // The surface prepared for that picture file and rectangle, waiting for the
    // thread when it still runs; a null image when none matches (then nothing is
    // kept, and the next start begins afresh).
    QImage take(const QString& path, const Rect& rect);

private:
    struct Prepared {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        Rect rect;
        QImage surface;
    };
    static Prepared prepare(const QString& configFolder, const Rect& rect);

    std::future<Prepared> pending_;
};

}  // namespace vespin
