#include "app/VespinApplication.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QMessageBox>
#include <QSocketNotifier>
#include <QTextStream>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/CameraComponentSetup.h"
#include "app/FfmpegCameraSetup.h"
#include "app/FrameEvents.h"
#include "app/MainWindow.h"
#include "app/ViewDeviceAccess.h"
#include "devices/camera/FfmpegCameraDevices.h"
#include "devices/eedomus/PeripheralCatalogue.h"
#include "devices/suite/DeviceSuite.h"
#include "edit/EditController.h"
#include "edit/dialogs/ObjectDialogContext.h"
#include "panel/PanelView.h"
#include "platform/OpenWindowCanceller.h"
#include "platform/SingleInstance.h"
#include "util/TextUtils.h"
#include "util/Version.h"

namespace vespin {

namespace {

// Dates and times are written in French; the other categories (numbers, text
// conversion) keep the C locale the configuration files rely on.
void setFrenchTimeLocale() {
    for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"}) {
        if (std::setlocale(LC_TIME, name)) {
            return;
        }
    }
}

// SIGTERM, SIGINT and SIGHUP only write a byte here; the event loop reads it and
// runs the orderly stop.
int stopSignalPipe[2] = {-1, -1};

void onStopSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopSignalPipe[1], &byte, 1);
    errno = saved;
}
// Owns the edit controller as a child of the view: both go together.
class EditHolder : public QObject {
public:
    explicit EditHolder(PanelView* view)
        : QObject(view), controller(std::make_unique<EditController>(*view)) {}
    std::unique_ptr<EditController> controller;
};

// Writes a line on stdout for each menu, dialog or message box that opens.
class WindowReporter : public QObject {
public:
    explicit WindowReporter(QObject* parent) : QObject(parent) {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            const auto* widget = static_cast<const QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && (type == Qt::Popup || type == Qt::Dialog)) {
                QTextStream out(stdout);
                out << "vespin: shown " << widget->metaObject()->className() << " \""
                    << widget->windowTitle() << "\"\n";
                out.flush();
            }
        }
        return false;
    }
};

// Waits for the first paint of the view once a plan is ready, then lets it finish.
class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(PanelView* view, std::function<void()> painted)
        : QObject(view), view_(view), painted_(std::move(painted)) {
        connect(view, &PanelView::loadingFinished, this, [this] {
            ready_ = true;
            view_->update();
        });
        view->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (ready_ && !done_ && watched == view_ && event->type() == QEvent::Paint) {
            done_ = true;
            // The paint runs as soon as the filter returns.
            QMetaObject::invokeMethod(this, painted_, Qt::QueuedConnection);
        }
        return false;
    }

private:
    PanelView* view_;
    std::function<void()> painted_;
    bool ready_ = false;
    bool done_ = false;
};

}  // namespace

VespinApplication::VespinApplication(int& argc, char** argv)
    : QApplication(argc, argv), camera_(std::make_unique<FfmpegCameraSetup>()) {
    sinceStart_.start();
    setApplicationName(QStringLiteral("Vespin"));
    setApplicationVersion(QLatin1String(kVespinVersion));
    setDesktopFileName(QLatin1String(kAppId));
    // The panel may live in the notification area alone: only the frame's close ends it.
    setQuitOnLastWindowClosed(false);
}

VespinApplication::~VespinApplication() {
    delete frame_;
}

void VespinApplication::setCameraComponentSetup(std::unique_ptr<CameraComponentSetup> setup) {
    camera_ = std::move(setup);
}

void VespinApplication::setMessageHook(std::function<void(const QString&)> show) {
    message_ = std::move(show);
}

int VespinApplication::run() {
    switch (initInstance()) {
        case StartResult::AlreadyRunning:
        case StartResult::Stopped:
            return 0;
        case StartResult::Failed:
            return 1;
        case StartResult::Run:
            break;
    }
    const int code = exec();
    if (frame_ != nullptr) {
        leaveIfWorkersLeftRunning(*frame_->view(), code);
    }
    return code;
}

void VespinApplication::leaveIfWorkersLeftRunning(const PanelView& view, int exitCode) {
    const std::vector<QString> left = view.runtime().workersLeftRunning();
    if (left.empty()) {
        return;
    }
    QString names;
    for (const QString& name : left) {
        names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + name;
    }
    std::fprintf(stderr, "vespin: leaving without waiting for the worker(s): %s\n",
                 qPrintable(names));
    std::fflush(stderr);
    std::fflush(stdout);
    std::_Exit(exitCode);
}

std::unique_ptr<CameraDevices> VespinApplication::createCameraDevices(DeviceHost& host,
                                                                      CameraStreamTiming timing) {
    return std::make_unique<FfmpegCameraDevices>(host, timing);
}

VespinApplication::StartResult VespinApplication::initInstance() {
    // From here on a stop signal waits for the event loop, which then stops in order.
    watchStopSignals();
    if (qEnvironmentVariableIntValue(kReportWindowsVariable) == 1) {
        new WindowReporter(this);
    }
    const QString componentPath = camera_->componentPath();
    if (!camera_->isPresent()) {
        showMessage(CameraComponentSetup::missingText(componentPath));
        return StartResult::Failed;
    }

    // A panel already runs for this user: it decides what a second start means.
    instance_ = new SingleInstance(SingleInstance::defaultServerName(), this);
    switch (instance_->start(kSecondStartMessage)) {
        case SingleInstance::Role::Secondary:
            return StartResult::AlreadyRunning;
        case SingleInstance::Role::Failed:
            // Never run unchecked beside another panel.
            showMessage(QStringLiteral("Impossible de vérifier qu'aucun autre panneau Vespin ne "
                                       "fonctionne déjà : %1.")
                            .arg(instance_->errorText()));
            return StartResult::Failed;
        case SingleInstance::Role::Primary:
            break;
    }

    setFrenchTimeLocale();

    if (!camera_->install()) {
        showMessage(CameraComponentSetup::installFailedText(componentPath));
    }
    if (stoppedBeforeFrame_) {
        return StartResult::Stopped;
    }

    auto* view = new PanelView(nullptr, programDirectory());
    // The devices: the view owns the suite, which reaches the view through the
    // host kept here (the view goes first, see the destructor).
    deviceHost_ = std::make_unique<ViewDeviceAccess>(*view);
    auto devices =
        std::make_unique<DeviceSuite>(programDirectory(), createCameraDevices(*deviceHost_));
    devices->setHost(deviceHost_.get());
    const DeviceSuite* suite = devices.get();
    view->setDeviceGestures(devices.get());
    view->runtime().setDeviceHooks(std::move(devices));
    // Edit mode lives as long as the view it edits.
    auto* edit = new EditHolder(view);
    view->setEditHandler(edit->controller.get());
    // The object dialog's "Code API :" list: the catalogue the loading read, on the
    // user-interface thread like the suite itself.
    edit->controller->setCatalogueSource([suite] {
        std::vector<CatalogueEntry> entries;
        for (const PeripheralRecord& record : suite->catalogue()) {
            entries.push_back({record.periphId, record.name});
        }
        return entries;
    });
    frame_ = new MainWindow(view);
    connect(frame_, &MainWindow::closed, this, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(instance_, &SingleInstance::messageReceived, frame_, [this](int message) {
        if (message == kSecondStartMessage) {
            postEvent(frame_, new QEvent(toQEventType(FrameEventType::SecondStart)));
        }
    });
    // Whatever ends the event loop, the workers stop before the view goes.
    connect(this, &QCoreApplication::aboutToQuit, &view->runtime(),
            &PanelRuntime::stopWorkersAndWait);

    if (qEnvironmentVariableIntValue(kExitAfterFirstPaintVariable) == 1) {
        new FirstPaintWatcher(view, [this] { exitAfterFirstPaint(); });
    }

    frame_->start();
    return StartResult::Run;
}

void VespinApplication::watchStopSignals() {
    if (stopSignalPipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, stopSignalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(stopSignalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(stopSignalPipe[0], bytes, sizeof bytes) > 0) {
        }
        // The same stop as Backspace: workers, camera windows, then the frame closes
        // and the event loop ends with 0.
        if (frame_) {
            frame_->close();
            return;
        }
        // A start-up message box is open: it closes as if answered, and the start
        // ends after it (with its failure when it told one).
        stoppedBeforeFrame_ = true;
        OpenWindowCanceller::cancelOpenWindows();
    });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

void VespinApplication::showMessage(const QString& text) {
    if (message_) {
        message_(text);
        return;
    }
    if (stoppedBeforeFrame_) {
        std::fprintf(stderr, "vespin: %s\n", qUtf8Printable(text));
        return;
    }
    QMessageBox::warning(nullptr, applicationName(), text, QMessageBox::Ok);
}

void VespinApplication::exitAfterFirstPaint() {
    QTextStream(stdout) << "vespin: first paint after " << sinceStart_.elapsed() << " ms\n";
    frame_->close();
}

}  // namespace vespin
