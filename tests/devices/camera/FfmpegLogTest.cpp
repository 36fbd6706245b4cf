#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <thread>

#include "devices/camera/FfmpegPtr.h"
#include "devices/camera/FfmpegSupport.h"

using namespace vespin;

namespace {

QStringList* captured = nullptr;  // written before the camera thread starts

void capture(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (captured != nullptr && text.startsWith(QLatin1String("camera:"))) {
        *captured << text;
    }
}

// A camera that sends nothing but broken pictures makes FFmpeg complain about each
// one; the log gets a few of those lines a minute, not all of them.
TEST(FfmpegLogTest, ACameraThatKeepsFailingDoesNotFloodTheLog) {
    initialiseFfmpeg();
    QStringList lines;
    captured = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    // A thread of its own, as a camera has: the limit is per thread.
    std::thread camera([] {
        for (int i = 0; i < 200; ++i) {
            av_log(nullptr, AV_LOG_ERROR, "broken picture %d\n", i);
        }
    });
    camera.join();
    qInstallMessageHandler(previous);
    captured = nullptr;
    ASSERT_EQ(lines.size(), kFfmpegLogLinesPerMinute);
    EXPECT_TRUE(lines.front().contains(QLatin1String("broken picture 0")));
}

}  // namespace
