#pragma once

// Process-wide FFmpeg set-up of the camera component and its installation check.
// Any thread.

#include <QStringList>

namespace vespin {

// How many FFmpeg lines a thread (a camera) writes per minute at most: a camera
// that keeps sending broken pictures must not flood the system's log. The lines
// held back are counted in one line when the minute is over.
inline constexpr int kFfmpegLogLinesPerMinute = 10;

// Network start-up and our log callback (errors only, scrubbed of URLs and
// credentials, through Qt's warning channel, kFfmpegLogLinesPerMinute per thread).
// Idempotent.
void initialiseFfmpeg();

// The FFmpeg parts the camera component needs that this FFmpeg lacks (demuxers,
// decoders, muxers, encoders, protocols), by name; empty when all are there.
QStringList missingFfmpegParts();

// Whether the cameras can work (nothing missing); checked once, then remembered.
// Without it the panel creates no camera windows.
bool cameraComponentReady();

// The name of the component in start-up messages.
QString cameraComponentName();

}  // namespace vespin
