#pragma once

// A camera of the CGI kind for the simulator: a multipart MJPEG stream of a
// synthetic scene (640 x 480 at 15 frames per second, the time of day and the
// pan-tilt position drawn in) on /videostream.cgi, and /decoder_control.cgi whose
// commands move the scene (0 up, 2 down, 4 and 6 sideways, 1 stop). Each picture
// carries a FrameStamp (time drawn, counter, pan-tilt position). Installed on
// one of the simulator's endpoints; every method may be called from any thread.

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <mutex>

namespace httplib {
class Server;
}

namespace vespin::sim {

class SimCamera {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kFramesPerSecond = 15;
    static constexpr int kStep = 4;  // pixels moved per frame while moving

    void install(httplib::Server& server);

    // Applies a pan-tilt command; false for an unknown code.
    bool command(int code);
    // Advances the move by one frame and draws the scene.
    QImage nextFrame();
    static QByteArray jpeg(const QImage& image);

    int panX() const;
    int panY() const;

private:
    mutable std::mutex mutex_;
    int dx_ = 0;           // guarded by mutex_
    int dy_ = 0;           // guarded by mutex_
    int x_ = 0;            // guarded by mutex_
    int y_ = 0;            // guarded by mutex_
    uint16_t frames_ = 0;  // guarded by mutex_
};

}  // namespace vespin::sim
