#pragma once

// The application object: checks the camera component, makes sure one panel runs
// per user (a second start hands the running panel message 1334 and ends), sets
// the French time locale and creates the main frame with the panel view.

#include <QApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>

#include "devices/camera/CameraStream.h"

namespace vespin {

class MainWindow;
class PanelView;
class CameraComponentSetup;
class CameraDevices;
class DeviceHost;
class ViewDeviceAccess;
class SingleInstance;

class VespinApplication : public QApplication {
    Q_OBJECT

public:
    // Given to the framework as the desktop identity of the program.
    static constexpr char kAppId[] = "Vespin.AppID.NoVersion";
    static constexpr int kSecondStartMessage = 1334;
    // Benchmark hook: when set to 1, the panel quits right after it has painted its
    // first ready plan, writing "vespin: first paint after N ms" on stdout first.
    static constexpr char kExitAfterFirstPaintVariable[] = "VESPIN_EXIT_AFTER_FIRST_PAINT";
    // Script hook: when set to 1, each menu, dialog or message box that opens writes
    // "vespin: shown CLASS \"TITLE\"" on stdout.
    static constexpr char kReportWindowsVariable[] = "VESPIN_REPORT_WINDOWS";

    VespinApplication(int& argc, char** argv);
    ~VespinApplication() override;

    // Before run: another camera component check, another way to tell the user.
    void setCameraComponentSetup(std::unique_ptr<CameraComponentSetup> setup);
    void setMessageHook(std::function<void(const QString&)> show);

    // The instance initialisation, then the event loop; the process exit code.
    int run();

    MainWindow* mainWindow() const { return frame_; }

    // Once the windows are closed: when the view's stop left a worker running, says
    // which on stderr and ends the process at once with the exit code, destroying
    // nothing the worker may still use (the configuration is saved by then).
    // Returns otherwise.
    static void leaveIfWorkersLeftRunning(const PanelView& view, int exitCode);

    // The cameras on the FFmpeg component, over the panel's host (tests pass shorter
    // timings). The host must outlive them.
    static std::unique_ptr<CameraDevices> createCameraDevices(DeviceHost& host,
                                                              CameraStreamTiming timing = {});

private:
    enum class StartResult { Run, AlreadyRunning, Stopped, Failed };

    StartResult initInstance();
    // SIGTERM, SIGINT and SIGHUP run the orderly stop through the event loop; before
    // the frame exists (a start-up message box is open), they close the box and the
    // start ends.
    void watchStopSignals();
    void showMessage(const QString& text);
    void exitAfterFirstPaint();

    QElapsedTimer sinceStart_;
    std::unique_ptr<CameraComponentSetup> camera_;

    std::unique_ptr<ViewDeviceAccess> deviceHost_;
    std::function<void(const QString&)> message_;
    SingleInstance* instance_ = nullptr;
    MainWindow* frame_ = nullptr;
    bool stoppedBeforeFrame_ = false;
};

}  // namespace vespin
