#include "app/CVespinApp.h"

#include <QMessageBox>
#include <QTextStream>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "app/CMainFrame.h"
#include "app/CameraComponentSetup.h"
#include "app/FrameEvents.h"
#include "edit/EditController.h"
#include "panel/CNimboView.h"
#include "platform/SingleInstance.h"
#include "util/TextUtils.h"

namespace vespin {

namespace {

// Dates and times are written in French; the other categories (numbers, text
// conversion) keep the C locale the configuration files rely on.
void setFrenchTimeLocale() {
    for (const char* name : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"}) {
        if (std::setlocale(LC_TIME, name))
            return;
    }
}

// Owns the edit controller as a child of the view: both go together.
class EditHolder : public QObject {
public:
    explicit EditHolder(CNimboView* view)
        : QObject(view), controller(std::make_unique<EditController>(*view)) {}
    std::unique_ptr<EditController> controller;
};

// Waits for the first paint of the view once a plan is ready, then lets it finish.
class FirstPaintWatcher : public QObject {
public:
    FirstPaintWatcher(CNimboView* view, std::function<void()> painted)
        : QObject(view), view_(view), painted_(std::move(painted)) {
        connect(view, &CNimboView::loadingFinished, this, [this] {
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
    CNimboView* view_;
    std::function<void()> painted_;
    bool ready_ = false;
    bool done_ = false;
};

}  // namespace

CVespinApp::CVespinApp(int& argc, char** argv)
    : QApplication(argc, argv), camera_(CameraComponentSetup::createDefault()) {
    sinceStart_.start();
    setApplicationName(QStringLiteral("Vespin"));
    setApplicationVersion(QStringLiteral(VESPIN_VERSION));
    setDesktopFileName(QLatin1String(kAppId));
    // The panel may live in the notification area alone: only the frame's close ends it.
    setQuitOnLastWindowClosed(false);
}

CVespinApp::~CVespinApp() {
    delete frame_;
}

void CVespinApp::setCameraComponentSetup(std::unique_ptr<CameraComponentSetup> setup) {
    camera_ = std::move(setup);
}

void CVespinApp::setMessageHook(std::function<void(const QString&)> show) {
    message_ = std::move(show);
}

int CVespinApp::run() {
    switch (initInstance()) {
        case StartResult::AlreadyRunning:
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

void CVespinApp::leaveIfWorkersLeftRunning(const CNimboView& view, int exitCode) {
    const std::vector<QString> left = view.workersLeftRunning();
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

CVespinApp::StartResult CVespinApp::initInstance() {
    const QString componentPath = camera_->componentPath();
    if (!camera_->isPresent()) {
        showMessage(CameraComponentSetup::missingText(componentPath));
        return StartResult::Failed;
    }

    // A panel already runs for this user: it decides what a second start means.
    instance_ = new SingleInstance(SingleInstance::defaultServerName(), this);
    if (instance_->start(kSecondStartMessage) == SingleInstance::Role::Secondary)
        return StartResult::AlreadyRunning;
    // Failed: the socket could not be made; this panel runs without being found.

    setFrenchTimeLocale();

    if (!camera_->install())
        showMessage(CameraComponentSetup::installFailedText(componentPath));

    auto* view = new CNimboView(nullptr, ProgramDirectory());
    // Edit mode lives as long as the view it edits. The peripheral catalogue of the
    // object dialog comes with the eedomus client; until then the list is empty.
    auto* edit = new EditHolder(view);
    view->setEditHandler(edit->controller.get());
    frame_ = new CMainFrame(view);
    connect(frame_, &CMainFrame::closed, this, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(instance_, &SingleInstance::messageReceived, frame_, [this](int message) {
        if (message == kSecondStartMessage)
            postEvent(frame_, new QEvent(toQEventType(FrameEventType::SecondStart)));
    });
    // Whatever ends the event loop, the workers stop before the view goes.
    connect(this, &QCoreApplication::aboutToQuit, view, &CNimboView::stopWorkersAndWait);

    if (qEnvironmentVariableIntValue(kExitAfterFirstPaintVariable) == 1)
        new FirstPaintWatcher(view, [this] { exitAfterFirstPaint(); });

    frame_->start();
    return StartResult::Run;
}

void CVespinApp::showMessage(const QString& text) {
    if (message_) {
        message_(text);
        return;
    }
    QMessageBox::warning(nullptr, applicationName(), text, QMessageBox::Ok);
}

void CVespinApp::exitAfterFirstPaint() {
    QTextStream(stdout) << "vespin: first paint after " << sinceStart_.elapsed() << " ms\n";
    frame_->close();
}

}  // namespace vespin
