/*
 * Sets up FFmpeg once per process and checks that the FFmpeg installation has every part the
 * cameras use. initialiseFfmpeg installs logCallback, which formats only error-level messages,
 * scrubs them and sends them to Qt's warning channel. Each thread's lines are capped per minute by
 * logLineAllowed. missingFfmpegParts asks FFmpeg's registries by name, and cameraComponentReady
 * caches its answer for the whole run.
 */
#include "devices/camera/FfmpegSupport.h"

#include <QtGlobal>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "devices/camera/CameraAddress.h"
#include "devices/camera/FfmpegPtr.h"

namespace vespin {

namespace {

// Whether this thread may write one more line now; writes the count of the lines
// held back when a new minute starts.
bool logLineAllowed() {
    using Clock = std::chrono::steady_clock;
    // Both counters are thread_local, so each camera thread has its own minute and its own budget,
    // and no lock is needed.
    static thread_local Clock::time_point minuteStart{};
    static thread_local int lines = 0;
    const auto now = Clock::now();
    if (lines == 0 || now - minuteStart >= std::chrono::minutes(1)) {
        if (lines > kFfmpegLogLinesPerMinute) {
            qWarning("camera: %d more FFmpeg messages held back", lines - kFfmpegLogLinesPerMinute);
        }
        minuteStart = now;
        lines = 0;
    }
    // The counter keeps rising past the limit, so the held-back count stays exact.
    return ++lines <= kFfmpegLogLinesPerMinute;
}

void logCallback(void* object, int level, const char* format, va_list arguments) {
    // Lower levels are more severe, so anything above AV_LOG_ERROR (warnings, info, debug) is
    // dropped before any formatting is done.
    if (level > AV_LOG_ERROR) {
        return;
    }
    char line[1024];
    int prefix = 1;
    // av_log_format_line2 keeps the state of a line split over several calls.
    static thread_local int printPrefix = 1;
    prefix = printPrefix;
    av_log_format_line2(object, level, format, arguments, line, sizeof line, &prefix);
    printPrefix = prefix;
    // Trimming removes FFmpeg's trailing newline. A line that is empty after scrubbing is dropped
    // before logLineAllowed, so it does not use up the budget.
    const QString text = scrubLogText(QString::fromUtf8(line).trimmed());
    if (!text.isEmpty() && logLineAllowed()) {
        qWarning("camera: %s", qUtf8Printable(text));
    }
}

bool hasProtocol(const char* name) {
    void* opaque = nullptr;
    // opaque starts at null and carries the position in the list. An output flag of 0 lists the
    // input protocols.
    while (const char* protocol = avio_enum_protocols(&opaque, 0)) {
        if (qstrcmp(protocol, name) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void initialiseFfmpeg() {
    static std::once_flag once;
    // call_once makes repeated calls from any thread install the callback and start networking
    // only once.
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(logCallback);
        avformat_network_init();
    });
}

QStringList missingFfmpegParts() {
    QStringList missing;
    for (const char* demuxer : {"mpjpeg", "rtsp", "mjpeg"}) {
        if (av_find_input_format(demuxer) == nullptr) {
            missing << QStringLiteral("demuxer %1").arg(QLatin1String(demuxer));
        }
    }
    for (const auto& [id, name] :
         {std::pair{AV_CODEC_ID_MJPEG, "mjpeg"}, std::pair{AV_CODEC_ID_H264, "h264"}}) {
        if (avcodec_find_decoder(id) == nullptr) {
            missing << QStringLiteral("decoder %1").arg(QLatin1String(name));
        }
    }
    if (av_guess_format("avi", nullptr, nullptr) == nullptr) {
        missing << QStringLiteral("muxer avi");
    }
    if (avcodec_find_encoder(AV_CODEC_ID_MJPEG) == nullptr) {
        missing << QStringLiteral("encoder mjpeg");
    }
    for (const char* protocol : {"http", "tcp"}) {
        if (!hasProtocol(protocol)) {
            missing << QStringLiteral("protocol %1").arg(QLatin1String(protocol));
        }
    }
    return missing;
}

bool cameraComponentReady() {
    // This is computed on the first call, with thread-safe static initialisation. An FFmpeg that
    // changes later is not noticed.
    static const bool ready = missingFfmpegParts().isEmpty();
    return ready;
}

QString cameraComponentName() {
    return QStringLiteral("FFmpeg ") + QString::fromLatin1(av_version_info());
}

}  // namespace vespin
