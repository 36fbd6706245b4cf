#include <gtest/gtest.h>

#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <memory>

#include "CameraPeers.h"
#include "CameraThreads.h"
#include "FakeDeviceHost.h"
#include "devices/camera/CameraEventRouter.h"
#include "devices/camera/CameraStream.h"
#include "devices/camera/CameraWidget.h"
#include "devices/camera/FfmpegSupport.h"
#include "devices/camera/PanTiltSender.h"
#include "devices/camera/SnapshotWriter.h"
#include "model/PlanObject.h"

using namespace vespin;
using namespace vespin::test;

namespace {

constexpr int kWaitMs = 20000;

// Handles events until the condition holds; false when it did not within the time.
template <typename Pred>
bool waitFor(Pred pred, int timeoutMs = kWaitMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

CameraStream::Timing quickTiming() {
    CameraStream::Timing timing;
    timing.retryDelay = std::chrono::milliseconds(200);
    timing.openLimit = std::chrono::milliseconds(5000);
    timing.stallLimit = std::chrono::milliseconds(3000);
    return timing;
}

// Many colours: a picture, not an empty or uniform window.
bool showsAPicture(const QImage& image) {
    if (image.isNull()) {
        return false;
    }
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 8) {
        for (int x = 0; x < image.width(); x += 8) {
            colours.insert(image.pixel(x, y));
        }
    }
    return colours.size() > 16;
}

// A view with camera windows on it, their events handled as the panel does.
struct CameraViewFixture : testing::Test {
    CameraViewFixture() {
        view.resize(1024, 768);
        router = std::make_unique<CameraEventRouter>(host);
    }
    ~CameraViewFixture() override {
        router->clear();
        cameras.clear();
    }

    CameraWidget& addCamera(int controlId, const Rect& rect = Rect{0, 0, 320, 240}) {
        auto object = std::make_unique<PlanObject>();
        object->nature = ObjectNature::IpCamera;
        object->rect = rect;
        object->label = QStringLiteral("Cam %1").arg(controlId);
        object->continuousRecording = 1;
        auto camera = std::make_unique<CameraWidget>(
            &view, *object, controlId, QStringLiteral("CAM%1").arg(controlId),
            [this] { return conditions; }, quickTiming(), threads.starter());
        router->add(camera.get());
        CameraWidget& result = *camera;
        objects.push_back(std::move(object));
        cameras.push_back(std::move(camera));
        return result;
    }

    CameraThreads threads;
    QWidget view;
    FakeDeviceHost host;
    CameraWidget::Conditions conditions;
    std::unique_ptr<CameraEventRouter> router;
    std::vector<std::unique_ptr<PlanObject>> objects;
    std::vector<std::unique_ptr<CameraWidget>> cameras;
};

TEST_F(CameraViewFixture, LivePictureRecordingAndSnapshotFromAnMjpegCamera) {
    FfmpegCamera server(freeLoopbackPort());
    server.start();
    CameraWidget& camera = addCamera(5000, Rect{10, 20, 250, 200});
    camera.connectCamera(u"127.0.0.1"_qs, server.port(), u"admin"_qs, u"pw"_qs);

    // The picture arrives, scaled to the window.
    ASSERT_TRUE(waitFor([&] { return showsAPicture(camera.picture()); }));
    EXPECT_EQ(camera.picture().size(), QSize(240, 180));
    EXPECT_TRUE(camera.isControlBusy());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    conditions.recordingFolder = dir.path() + u"/"_qs;

    // A recording through the panel's restart: named after the time and label.
    const QDateTime start(QDate(2026, 5, 6), QTime(7, 8, 9));
    camera.restartRecording(conditions, start);
    EXPECT_EQ(camera.recordingFile(), u"20260506_070809_Cam 5000.Avi"_qs);
    ASSERT_TRUE(waitFor([&] { return camera.stream().packetsRecorded() >= 20; }));
    camera.takeSnapshot(conditions, start);
    const QString snapshot = conditions.recordingFolder + camera.snapshotFile();
    ASSERT_TRUE(waitFor([&] { return QFileInfo(snapshot).size() > 0; }));
    camera.stopRecording();
    ASSERT_TRUE(waitFor([&] { return !camera.stream().isRecording(); }));

    const QImage picture(snapshot);
    EXPECT_EQ(picture.size(), QSize(320, 240));
    EXPECT_TRUE(showsAPicture(picture));

    const auto [status, output] = runProgram(
        {VESPIN_FFPROBE, "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,nb_read_frames", "-of", "default=noprint_wrappers=1",
         (conditions.recordingFolder + camera.recordingFile()).toStdString()});
    const QString info = QString::fromStdString(output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(info.contains(u"codec_name=mjpeg"_qs)) << output;
    const QRegularExpression frames(QStringLiteral(R"(nb_read_frames=(\d+))"));
    const auto m = frames.match(info);
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    EXPECT_GE(m.captured(1).toInt(), 20);

    // The stop: the control reports it has stopped and is no longer busy.
    host.viewBusy = true;
    camera.stopStreaming();
    camera.stopControl();
    ASSERT_TRUE(waitFor([&] { return !camera.isControlBusy(); }));
}

TEST_F(CameraViewFixture, NoRecordingWithoutFolderContinuousRecordingOrWhileBusy) {
    CameraWidget& camera = addCamera(5000);
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        const char* what;
        QString folder;
        int continuous;
        bool notReady;
        bool busy;
    } cases[] = {
        {"no folder", QString(), 1, false, false},
        {"not continuous", u"/tmp/"_qs, 0, false, false},
        {"view not ready", u"/tmp/"_qs, 1, true, false},
        {"view busy", u"/tmp/"_qs, 1, false, true},
    };
    for (const auto& c : cases) {
        camera.owner().continuousRecording = c.continuous;
        camera.restartRecording({c.folder, c.notReady, c.busy}, now);
        EXPECT_TRUE(camera.recordingFile().isEmpty()) << c.what;
    }
    // Snapshots do not depend on continuous recording.
    camera.owner().continuousRecording = 0;
    camera.takeSnapshot({u"/tmp/"_qs, false, false}, now);
    EXPECT_TRUE(camera.snapshotFile().endsWith(u"_Cam 5000.Jpg"_qs));
    camera.takeSnapshot({QString(), false, false}, now);
    EXPECT_TRUE(camera.snapshotFile().isEmpty());
}

// A twelfth camera comes back too: the lost connection is handled for every
// camera, whatever its number.
TEST_F(CameraViewFixture, ATwelfthCameraReconnectsAfterItsServerRestarts) {
    FfmpegCamera server(freeLoopbackPort());
    server.start();
    CameraWidget& camera = addCamera(5011);
    camera.connectCamera(u"127.0.0.1"_qs, server.port(), u"u"_qs, u"p"_qs);
    ASSERT_TRUE(waitFor([&] { return showsAPicture(camera.picture()); }));
    const uint64_t opened = camera.stream().sessionsOpened();

    server.stop();
    server.start();
    ASSERT_TRUE(waitFor([&] { return camera.stream().sessionsOpened() > opened; }));
    const uint64_t decoded = camera.stream().picturesDecoded();
    ASSERT_TRUE(waitFor([&] { return camera.stream().picturesDecoded() > decoded + 5; }));
}

TEST_F(CameraViewFixture, PanTiltCodesReachTheCameraAndTwoSwipesStartThenStop) {
    PanTiltPeer peer;
    CameraWidget& camera = addCamera(5000);
    camera.connectCamera(u"127.0.0.1"_qs, peer.port(), u"admin"_qs, u"p&w"_qs);
    camera.panTilt(GestureKind::SwipeLeft);
    EXPECT_TRUE(camera.isMoving());
    camera.panTilt(GestureKind::SwipeUp);
    EXPECT_FALSE(camera.isMoving());
    camera.panTilt(GestureKind::SwipeDown);
    camera.panTilt(GestureKind::Press);
    ASSERT_TRUE(waitFor([&] { return peer.commands().size() == size_t{4}; }));
    EXPECT_EQ(peer.commands(), (std::vector<std::string>{"6 admin p&w", "1 admin p&w",
                                                         "2 admin p&w", "1 admin p&w"}));
    EXPECT_EQ(camera.panTiltSender().failed(), 0);
}

TEST_F(CameraViewFixture, EventsOfEveryCameraAreHandledWhateverItsNumber) {
    std::vector<CameraWidget*> all;
    for (const int id : {5000, 5010, 5011, 5250}) {
        all.push_back(&addCamera(id));
        emit all.back()->controlEvent(id, static_cast<int>(CameraEvent::Busy), 0);
        EXPECT_TRUE(all.back()->isControlBusy()) << id;
    }
    // An id that names no camera is ignored.
    router->handle(5003, static_cast<int>(CameraEvent::Stopped), 0);
    for (const CameraWidget* camera : all) {
        EXPECT_TRUE(camera->isControlBusy()) << camera->controlId();
    }
    emit all.back()->controlEvent(5250, static_cast<int>(CameraEvent::Stopped), 0);
    EXPECT_FALSE(all.back()->isControlBusy());
}

// A click on the picture reaches the panel as a click on the camera's object, once
// (the panel takes it as a press at the object's centre).
TEST_F(CameraViewFixture, ClickOnThePictureIsHandedToThePanelForItsObject) {
    addCamera(5000);
    CameraWidget& camera = addCamera(5001, Rect{100, 50, 421, 291});
    view.show();
    QTest::mouseClick(&camera, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(host.clicked, std::vector<const PlanObject*>{&camera.owner()});
}

// Distinct JPEG pictures of the size, as a camera's encoder would send them.
enum class Colours { Colour, Grey };

std::vector<std::string> jpegPictures(QSize size, int count, Colours colours = Colours::Colour) {
    std::vector<std::string> pictures;
    for (int i = 0; i < count; ++i) {
        QImage image(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                image.setPixel(x, y,
                               qRgb((x * 255) / size.width(), (y * 255) / size.height(),
                                    (i * 60 + x * y) % 256));
            }
        }
        if (colours == Colours::Grey) {
            image.convertTo(QImage::Format_Grayscale8);  // a JPEG of one component
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 85);
        pictures.push_back(bytes.toStdString());
    }
    return pictures;
}

// The JPEG without its Huffman tables (DHT segments), as some cameras stream it: the
// decoder falls back on the standard tables, which Qt's encoder uses.
std::string withoutHuffmanTables(const std::string& jpeg) {
    std::string out = jpeg.substr(0, 2);
    size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at + 1]) != 0xDA) {
        const size_t length = (static_cast<size_t>(static_cast<uint8_t>(jpeg[at + 2])) << 8) |
                              static_cast<uint8_t>(jpeg[at + 3]);
        if (static_cast<uint8_t>(jpeg[at + 1]) != 0xC4) {
            out += jpeg.substr(at, 2 + length);
        }
        at += 2 + length;
    }
    return out + jpeg.substr(at);
}

std::string fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

TEST(CameraDecodeTest, ReductionIsTheLargestWhosePictureStillCoversTheWindow) {
    const struct {
        QSize stream;
        QSize window;
        int maxReduction;
        int expected;
    } cases[] = {
        {{640, 480}, {640, 480}, 3, 0},   // full size
        {{640, 480}, {1280, 960}, 3, 0},  // a window larger than the stream
        {{640, 480}, {320, 240}, 3, 1},   // exactly half
        {{640, 480}, {321, 240}, 3, 0},   // one pixel more than half
        {{640, 480}, {320, 241}, 3, 0},   // the height decides too
        {{640, 480}, {160, 120}, 3, 2},
        {{640, 480}, {80, 60}, 3, 3},
        {{640, 480}, {40, 30}, 3, 3},  // never beyond the decoder's most
        {{640, 480}, {40, 30}, 2, 2},
        {{640, 480}, {40, 30}, 0, 0},    // a codec without reduced decoding
        {{640, 480}, {300, 100}, 3, 1},  // another shape: the width decides
        {{100, 100}, {13, 13}, 3, 3},    // reduced sizes are rounded up (13)
        {{100, 100}, {14, 14}, 3, 2},
        {{640, 480}, {0, 0}, 3, 3},  // hidden: nothing to cover
        {{640, 480}, {320, 0}, 3, 3},
        {{0, 0}, {320, 240}, 3, 0},  // the stream's size not known yet
        {{1920, 1080}, {480, 270}, 3, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CameraStream::decodeReduction(c.stream, c.window, c.maxReduction), c.expected)
            << c.stream.width() << "x" << c.stream.height() << " in " << c.window.width() << "x"
            << c.window.height() << " (most " << c.maxReduction << ")";
    }
}

TEST(CameraDecodeTest, WholeJpegNeedsItsStartItsHuffmanTablesAndWholeSegments) {
    const std::string whole = jpegPictures(QSize(32, 24), 1).front();
    const std::string noTables = withoutHuffmanTables(whole);
    ASSERT_LT(noTables.size(), whole.size());
    const size_t scan = whole.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    const struct {
        const char* what;
        std::string bytes;
        bool expected;
    } cases[] = {
        {"whole", whole, true},
        {"fill bytes before a marker", whole.substr(0, 2) + "\xFF\xFF" + whole.substr(2), true},
        {"no Huffman tables", noTables, false},
        {"no start of image", whole.substr(2), false},
        {"cut in the headers", whole.substr(0, scan / 2), false},
        {"cut before the scan", whole.substr(0, scan), false},
        {"a segment longer than the bytes", whole.substr(0, 4) + "\xFF\xFF", false},
        {"not a marker after a segment", whole.substr(0, 2) + "xx" + whole.substr(4), false},
        {"empty", std::string(), false},
        {"start of image only", "\xFF\xD8", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isWholeJpeg(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
                  c.expected)
            << c.what;
    }
}

// A window smaller than the stream gets a reduced decode of the smallest size that
// still covers it, and a larger one (the zoom) once it grows: whole colour JPEGs
// (Qt's reader), grey ones and JPEGs without Huffman tables (FFmpeg's decoder).
TEST_F(CameraViewFixture, MjpegIsDecodedAtTheSmallestSizeThatCoversItsWindow) {
    std::vector<std::string> stripped;
    for (const std::string& picture : jpegPictures(QSize(320, 240), 3)) {
        stripped.push_back(withoutHuffmanTables(picture));
    }
    const struct {
        const char* what;
        std::vector<std::string> pictures;
    } streams[] = {
        {"whole colour JPEGs", jpegPictures(QSize(320, 240), 3)},
        {"grey JPEGs", jpegPictures(QSize(320, 240), 3, Colours::Grey)},
        {"JPEGs without Huffman tables", stripped},
    };
    const struct {
        Rect window;
        QSize decoded;
    } steps[] = {
        {Rect{0, 0, 80, 60}, QSize(80, 60)},      // a quarter
        {Rect{0, 0, 100, 75}, QSize(160, 120)},   // grows: half, scaled down
        {Rect{0, 0, 320, 240}, QSize(320, 240)},  // the zoom: full size
        {Rect{0, 0, 640, 480}, QSize(320, 240)},  // larger than the stream
        // An eighth, converted at the same size: a width (40) that FFmpeg's
        // converter does not divide into its blocks.
        {Rect{0, 0, 40, 30}, QSize(40, 30)},
    };
    view.show();
    int controlId = 5000;
    for (const auto& stream : streams) {
        SCOPED_TRACE(stream.what);
        MjpegPeer peer(stream.pictures);
        CameraWidget& camera = addCamera(controlId++, steps[0].window);
        camera.showWindow();
        camera.connectCamera(u"127.0.0.1"_qs, peer.port(), u"u"_qs, u"p"_qs);
        for (const auto& step : steps) {
            camera.moveWindow(step.window);
            const QSize window = step.window.toQRect().size();
            EXPECT_TRUE(waitFor([&] {
                return camera.stream().decodedSize() == step.decoded &&
                       camera.picture().size() == window && showsAPicture(camera.picture());
            })) << window.width()
                << "x" << window.height() << ": decoded " << camera.stream().decodedSize().width()
                << "x" << camera.stream().decodedSize().height();
        }
        camera.stopControl();
    }
}

// The snapshot of an MJPEG camera is its own picture at full size, whatever the
// window's size: the JPEG as received, or when the stream leaves out its Huffman
// tables, a whole JPEG made of it.
TEST_F(CameraViewFixture, MjpegSnapshotIsTheCamerasOwnPictureAtFullSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    conditions.recordingFolder = dir.path() + u"/"_qs;
    const std::vector<std::string> pictures = jpegPictures(QSize(320, 240), 3);
    std::vector<std::string> stripped;
    for (const std::string& picture : pictures) {
        stripped.push_back(withoutHuffmanTables(picture));
    }
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "whole JPEG pictures" : "pictures without Huffman tables");
        MjpegPeer peer(whole ? pictures : stripped);
        CameraWidget& camera = addCamera(whole ? 5000 : 5001, Rect{0, 0, 80, 60});
        camera.connectCamera(u"127.0.0.1"_qs, peer.port(), u"u"_qs, u"p"_qs);
        ASSERT_TRUE(waitFor([&] { return camera.stream().decodedSize() == QSize(80, 60); }));

        camera.takeSnapshot(conditions, QDateTime(QDate(2026, 5, 6), QTime(7, 8, whole ? 9 : 10)));
        const QString snapshot = conditions.recordingFolder + camera.snapshotFile();
        ASSERT_TRUE(waitFor([&] { return QFileInfo(snapshot).size() > 0; }));
        const std::string bytes = fileBytes(snapshot);
        if (whole) {
            EXPECT_TRUE(std::find(pictures.begin(), pictures.end(), bytes) != pictures.end())
                << "the snapshot (" << bytes.size() << " bytes) is none of the pictures sent";
        } else {
            EXPECT_TRUE(isWholeJpeg(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
            const QImage picture(snapshot);
            EXPECT_EQ(picture.size(), QSize(320, 240));
            EXPECT_TRUE(showsAPicture(picture));
        }
        camera.stopControl();
    }
}

// Counts the events a stream raised, taking them as a window would.
struct EventCounter {
    explicit EventCounter(CameraStream& s) : stream(s) {}
    long count(CameraEvent e) {
        for (const auto got : stream.drain().events) {
            events.push_back(got);
        }
        return std::count(events.begin(), events.end(), e);
    }
    CameraStream& stream;
    std::vector<CameraEvent> events;
};

// The camera thread ends on the stop even while FFmpeg waits on a camera that
// never answers, and a stop of the control reports Stopped.
TEST(CameraStreamStopTest, SilentCameraDoesNotHoldTheStop) {
    SilentPeer peer;
    auto stream = std::make_shared<CameraStream>(quickTiming());
    CameraThreads threads;
    const auto thread =
        threads.workers.start(u"CAM5000"_qs, [stream](std::stop_token stop) { stream->run(stop); });
    const CameraAddress address{u"127.0.0.1"_qs, peer.port(), u"u"_qs, u"p"_qs};
    EventCounter counter(*stream);

    stream->connectTo(address);
    ASSERT_TRUE(waitFor([&] { return counter.count(CameraEvent::Busy) == 1L; }));
    stream->stop();
    ASSERT_TRUE(waitFor([&] { return counter.count(CameraEvent::Stopped) == 1L; }));
    // Ended by the stop, not by a failure.
    EXPECT_EQ(counter.count(CameraEvent::PictureError), 0);

    stream->connectTo(address);
    ASSERT_TRUE(waitFor([&] { return counter.count(CameraEvent::Busy) == 2L; }));
    EXPECT_TRUE(thread->stopAndJoin(std::chrono::milliseconds(kWaitMs)));
}

// A camera thread of the worker owner that counts the joins the window made.
class WatchedThread : public CameraThreadHandle {
public:
    WatchedThread(std::unique_ptr<CameraThreadHandle> thread, int& joined)
        : thread_(std::move(thread)), joined_(joined) {}
    void requestStop() override { thread_->requestStop(); }
    bool hasEnded() const override { return thread_->hasEnded(); }
    bool stopAndJoin(std::chrono::milliseconds timeout) override {
        const bool ended = thread_->stopAndJoin(timeout);
        joined_ += ended ? 1 : 0;
        return ended;
    }

private:
    std::unique_ptr<CameraThreadHandle> thread_;
    int& joined_;
};

// A window that goes while its camera is still connecting and a pan-tilt request
// waits on a peer that never answers ends both its threads and joins them, either
// straight away or after its owner ended them and waited for them.
TEST(CameraStreamStopTest, WindowDestroyedWhileConnectingJoinsItsThreads) {
    SilentPeer peer;
    CameraThreads threads;
    QWidget view;
    PlanObject object;
    object.rect = Rect{0, 0, 100, 100};
    for (const bool endedFirst : {false, true}) {
        int started = 0;
        int joined = 0;
        const auto starter = [&](const QString& name, CameraWidget::ThreadBody body) {
            ++started;
            return std::make_unique<WatchedThread>(threads.workers.start(name, std::move(body)),
                                                   joined);
        };
        auto camera = std::make_unique<CameraWidget>(&view, object, 5000, u"CAM5000"_qs,
                                                     CameraWidget::ConditionsSource{},
                                                     quickTiming(), starter);
        ASSERT_EQ(started, 2);
        camera->connectCamera(u"127.0.0.1"_qs, peer.port(), QString(), QString());
        camera->sendPanTilt(CameraWidget::Up);
        if (endedFirst) {
            camera->endThreads();
            ASSERT_TRUE(waitFor([&] { return camera->threadsEnded(); })) << "ended first";
        }
        camera.reset();
        EXPECT_EQ(joined, 2) << (endedFirst ? "ended first" : "destroyed at once");
    }
}

}  // namespace

namespace {

TEST(CameraComponentTest, ThisFfmpegProvidesWhatTheCamerasNeed) {
    EXPECT_EQ(missingFfmpegParts(), QStringList());
    EXPECT_TRUE(cameraComponentReady());
    EXPECT_TRUE(cameraComponentName().startsWith(u"FFmpeg "_qs));
}

}  // namespace
