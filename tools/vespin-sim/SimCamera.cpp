/*
 * Serves a simulated pan-tilt camera over HTTP. command() records a direction under the mutex, and
 * each nextFrame() call steps the position by it, clamps it and numbers the frame. It then draws
 * the scene, clock, position and a FrameStamp without holding the lock. The stream handler calls
 * nextFrame() once per part, encodes it to JPEG and paces itself to about 15 parts a second. Every
 * open stream advances the same position and counter, so two viewers make the scene step twice per
 * frame time.
 */
#include "SimCamera.h"

#include "FrameStamp.h"

#include <httplib.h>

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTime>
#include <chrono>
#include <thread>

namespace vespin::sim {

namespace {

// Seven-segment digits: no font is needed (the simulator has no GUI application).
void drawDigit(QPainter& painter, int digit, int x, int y, int size) {
    static const int segments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    // Bar thickness is a fifth of the digit's width; a digit is size wide and 2 * size tall.
    const int t = size / 5;
    const QRect bars[7] = {
        {x, y, size, t},                    // a: top
        {x + size - t, y, t, size},         // b: upper right
        {x + size - t, y + size, t, size},  // c: lower right
        {x, y + 2 * size - t, size, t},     // d: bottom
        {x, y + size, t, size},             // e: lower left
        {x, y, t, size},                    // f: upper left
        {x, y + size - t / 2, size, t},     // g: middle
    };
    for (int i = 0; i < 7; ++i) {
        // Bit i of the digit's mask lights bar i, in the order a to g listed above.
        if ((segments[digit] >> i) & 1) {
            painter.fillRect(bars[i], Qt::white);
        }
    }
}

void drawNumber(QPainter& painter, const QString& digits, int x, int y, int size) {
    for (const QChar c : digits) {
        if (c.isDigit()) {
            drawDigit(painter, c.digitValue(), x, y, size);
        } else {
            // Any character other than a digit is drawn as two stacked dots, which serve as the
            // colons of hh:mm:ss.
            painter.fillRect(x + size / 3, y + size / 2, size / 4, size / 4, Qt::white);
            painter.fillRect(x + size / 3, y + size * 3 / 2, size / 4, size / 4, Qt::white);
        }
        // Each character advances one and a half digit widths: 36 pixels at size 24.
        x += size + size / 2;
    }
}

}  // namespace

bool SimCamera::command(int code) {
    std::lock_guard lock(mutex_);
    switch (code) {
        case 0:
            dx_ = 0;
            // The direction stays in force on every following frame until another command arrives;
            // code 0 moves up by lowering y.
            dy_ = -kStep;
            return true;
        case 2:
            dx_ = 0;
            dy_ = kStep;
            return true;
        case 4:
            dx_ = kStep;
            dy_ = 0;
            return true;
        case 6:
            dx_ = -kStep;
            dy_ = 0;
            return true;
        // Stops the move; the position stays where it is.
        case 1:
            dx_ = 0;
            dy_ = 0;
            return true;
        // Unknown codes leave the current move unchanged.
        default:
            return false;
    }
}

int SimCamera::panX() const {
    std::lock_guard lock(mutex_);
    return x_;
}

int SimCamera::panY() const {
    std::lock_guard lock(mutex_);
    return y_;
}

QImage SimCamera::nextFrame() {
    int x = 0;
    int y = 0;
    uint16_t counter = 0;
    QString clock;
    {
        std::lock_guard lock(mutex_);
        // The local time reads the time zone, which the C library does not guard
        // for ThreadSanitizer: one stream at a time.
        clock = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
        // The move is applied once per frame, not once per command, and the position stays within
        // ±640 horizontally and ±480 vertically.
        x_ = std::clamp(x_ + dx_, -kWidth, kWidth);
        y_ = std::clamp(y_ + dy_, -kHeight, kHeight);
        x = x_;
        y = y_;
        // The counter is taken before the increment and wraps at 65536.
        counter = frames_++;
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    // A landscape that slides against the pan-tilt position.
    for (int band = 0; band < 12; ++band) {
        // Bands are 40 pixels tall and shift with y modulo 40; for example, y 50 raises every band
        // by 10 pixels.
        const int top = band * kHeight / 12 - (y % (kHeight / 12));
        // The hue drifts by y / 8 degrees, at most 60 either way; adding 720 keeps the sum
        // positive before the modulo.
        painter.fillRect(0, top, kWidth, kHeight / 12 + 1,
                         QColor::fromHsv((band * 30 + y / 8 + 720) % 360, 120, 160));
    }
    for (int i = -2; i < 8; ++i) {
        // Ten posts 120 pixels apart, starting two spacings left of the picture, so the visible
        // width stays covered after the shift by x modulo 120.
        const int left = i * 120 - (x % 120);
        painter.fillRect(left, kHeight / 2, 40, kHeight / 2, QColor(40, 40, 40));
    }
    // The time of day at (20, 20) in 24-pixel digits, 48 pixels tall.
    drawNumber(painter, clock, 20, 20, 24);
    // Pan values are drawn without sign, in digits 32 pixels tall that end at row 422, above the
    // stamp strip at 448.
    drawNumber(painter, QString::number(std::abs(x)), 20, kHeight - 90, 16);
    drawNumber(painter, QString::number(std::abs(y)), 220, kHeight - 90, 16);
    // Ends this painter before drawInto opens its own on the same image, since a Qt paint device
    // takes only one active painter at a time.
    painter.end();
    // The stamp's time is taken after drawing, so it marks the moment the picture was finished.
    FrameStamp{FrameStamp::nowMs(), counter, x, y}.drawInto(image);
    return image;
}

QByteArray SimCamera::jpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    writer.write(image);
    return bytes;
}

void SimCamera::install(httplib::Server& server) {
    server.Get("/decoder_control.cgi",
               [this](const httplib::Request& request, httplib::Response& response) {
                   const bool known =
                       request.has_param("command") &&
                       command(QString::fromStdString(request.get_param_value("command")).toInt());
                   // A missing command parameter or an unknown code gets 400 and an error body; a
                   // known code gets 200 and "ok.".
                   response.status = known ? 200 : 400;
                   response.set_content(known ? "ok.\r\n" : "error\r\n", "text/plain");
               });
    server.Get("/videostream.cgi", [this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "multipart/x-mixed-replace;boundary=vespinframe",
            [this](size_t, httplib::DataSink& sink) {
                // 1000 / 15 in integer milliseconds is 66, so the stream runs slightly above 15
                // frames a second.
                const auto frameTime = std::chrono::milliseconds(1000 / kFramesPerSecond);
                // The deadline is set before drawing and encoding, so their time counts against
                // the frame interval.
                const auto due = std::chrono::steady_clock::now() + frameTime;
                const QByteArray picture = jpeg(nextFrame());
                // Each part carries its own boundary line, type and length, with the boundary
                // matching the one named in the content type.
                const std::string head =
                    "--vespinframe\r\nContent-Type: image/jpeg\r\n"
                    "Content-Length: " +
                    std::to_string(picture.size()) + "\r\n\r\n";
                // A failed write returns false, which ends this stream.
                if (!sink.write(head.data(), head.size()) ||
                    !sink.write(picture.constData(), static_cast<size_t>(picture.size())) ||
                    !sink.write("\r\n", 2)) {
                    return false;
                }
                // Returning true makes the server call this provider again for the next part.
                std::this_thread::sleep_until(due);
                return true;
            });
    });
}

}  // namespace vespin::sim
