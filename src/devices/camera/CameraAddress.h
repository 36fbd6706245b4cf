#pragma once

// How a camera is reached: the address given to the component (a host with its
// port, or a full stream URL), the live-stream URL and the pan-tilt command URL
// made from it. Plain values, any thread.

#include <QString>

namespace vespin {

struct CameraAddress {
    QString host;  // a bare host, or a full URL (holding "://")
    int port = 0;
    QString user;
    QString password;

    // A full stream URL (rtsp:// or http://) rather than a camera of the CGI kind.
    bool isFullUrl() const { return host.contains(QStringLiteral("://")); }
    bool isEmpty() const { return host.trimmed().isEmpty(); }
};

// The live stream: a full URL with the user and password as URL credentials (unless
// it carries its own), or "http://host:port/videostream.cgi?user=..&pwd=..". The
// credentials are percent-encoded so that no character of theirs changes the URL.
QString streamUrl(const CameraAddress& address);

// Whether the stream is the multipart MJPEG of a CGI camera (its demuxer is then
// chosen without probing).
bool isCgiCamera(const CameraAddress& address);

// "http://host:port/decoder_control.cgi?command=<code>&user=..&pwd=..", or empty when
// the camera takes no pan-tilt commands (an rtsp:// URL). A full http URL sends them
// to its own host and port.
QString panTiltUrl(const CameraAddress& address, int code);

// The address as it may be shown or logged: scheme, host and port, never the user,
// the password or the query.
QString displayAddress(const CameraAddress& address);

// Removes anything that looks like a URL or a credential field from a text about to
// be logged (FFmpeg's own messages).
QString scrubLogText(const QString& text);

}  // namespace vespin
