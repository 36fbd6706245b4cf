#include "app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "app/FrameEvents.h"
#include "panel/PanelPictures.h"
#include "panel/PanelView.h"
#include "platform/MediaCentreWindow.h"
#include "platform/UiUtils.h"

namespace vespin {

namespace {

// How long the first update waits for the window manager to give the frame its
// full-screen size before it goes on with the size it has.
constexpr int kSizeWaitMs = 1000;

QIcon programIcon() {
    QIcon icon(PanelPictures::programIconPath());
    if (!icon.isNull()) {
        return icon;
    }
    // Without the embedded picture the notification area still needs something to
    // show, or the icon could not be clicked.
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(0x20, 0x50, 0x90));
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("V"));
    return QIcon(pixmap);
}

}  // namespace

MainWindow::MainWindow(PanelView* view, std::unique_ptr<MediaCentreWindow> mediaCentre,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      view_(view),
      mediaCentre_(mediaCentre ? std::move(mediaCentre) : MediaCentreWindow::create()),
      trayAvailable_(&QSystemTrayIcon::isSystemTrayAvailable) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    view_->setFocus();

    const QIcon icon = programIcon();
    setWindowIcon(icon);
    setDocumentTitle(QString());

    trayIcon_ = new QSystemTrayIcon(icon, this);
    trayIcon_->setToolTip(QStringLiteral("Vespin"));
    connect(trayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                QCoreApplication::postEvent(this, new TrayNotificationEvent(reason));
            });
    // Shown even when the desktop has no notification area yet: the icon docks when
    // one appears.
    trayIcon_->show();

    connect(view_, &PanelView::panelVisibilityToggleRequested, this,
            &MainWindow::togglePanelVisibility);
    connect(view_, &PanelView::documentTitleChanged, this, &MainWindow::setDocumentTitle);
    // The keys typed in the other windows of the panel (see eventFilter).
    QCoreApplication::instance()->installEventFilter(this);
}

MainWindow::~MainWindow() {
    trayIcon_->hide();
}

void MainWindow::start() {
    started_ = true;
    showFullScreenNow();
    QTimer::singleShot(0, this, [this] { runInitialUpdate(SizeWait::UntilFullScreen); });
    QTimer::singleShot(kSizeWaitMs, this, [this] { runInitialUpdate(SizeWait::None); });
}

void MainWindow::setTrayAvailability(TrayAvailability available) {
    trayAvailable_ = available ? std::move(available) : &QSystemTrayIcon::isSystemTrayAvailable;
}

void MainWindow::togglePanelVisibility() {
    if (panelShown_) {
        if (mediaCentre_->find() && mediaCentre_->isMinimised()) {
            mediaCentre_->restore();
        }
    } else {
        if (mediaCentre_->find() && !mediaCentre_->isMinimised()) {
            mediaCentre_->minimise();
        }
    }
    panelShown_ = panelShown_ ? 0 : 1;
    QCoreApplication::postEvent(this, new QEvent(toQEventType(FrameEventType::ApplyPanelShown)));
}

bool MainWindow::event(QEvent* event) {
    switch (static_cast<int>(event->type())) {
        case static_cast<int>(FrameEventType::TrayNotification):
            onTrayNotification(static_cast<TrayNotificationEvent*>(event)->reason());
            return true;
        case static_cast<int>(FrameEventType::ApplyPanelShown):
            applyPanelShown();
            return true;
        case static_cast<int>(FrameEventType::SecondStart):
            onSecondStart();
            return true;
        default:
            return QWidget::event(event);
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Backspace && key != Qt::Key_Back) {
        return false;
    }
    // Where the key goes: the open menu, else the widget with the focus.
    QWidget* target = QApplication::activePopupWidget();
    if (target == nullptr) {
        target = QApplication::focusWidget();
    }
    if (target == nullptr && watched->isWidgetType()) {
        target = static_cast<QWidget*>(watched);
    }
    // The panel's own keys are the view's; a text entry keeps its Backspace.
    if (target == nullptr || target->window() == this || takesTypedText(target)) {
        return false;
    }
    close();
    return true;
}

void MainWindow::onTrayNotification(int reason) {
    // Only a plain click on the icon counts; the context menu, double clicks and
    // middle clicks do nothing.
    if (reason == QSystemTrayIcon::Trigger) {
        togglePanelVisibility();
    }
}

void MainWindow::onSecondStart() {
    if (view_->settings().resident) {
        togglePanelVisibility();
    } else {
        close();
    }
}

void MainWindow::applyPanelShown() {
    // With a recording folder the cameras keep recording and keep their windows as
    // they are while the panel is away.
    const bool camerasFollow = view_->settings().recordingFolder.isEmpty();
    view_->setPanelHidden(!panelShown_);
    if (panelShown_) {
        if (camerasFollow) {
            view_->setCameraWindowsVisible(true);
        }
        showFullScreenNow();
        repaint();
        raise();
        activateWindow();
    } else {
        if (camerasFollow) {
            view_->setCameraWindowsVisible(false);
        }
        if (trayAvailable_()) {
            hide();
        } else {
            showMinimized();  // no notification area: the task bar brings it back
        }
    }
}

void MainWindow::showFullScreenNow() {
    // Without a window manager nobody honours the full-screen request: the frame
    // takes the whole screen itself.
    if (const QScreen* target = screen() ? screen() : QGuiApplication::primaryScreen()) {
        setGeometry(target->geometry());
    }
    showFullScreen();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Without a notification area the hidden panel is a minimised window; when the
    // user brings it back from the task bar, it is shown again for good.
    if (event->type() == QEvent::WindowStateChange && !panelShown_ && isVisible() &&
        !isMinimized()) {
        togglePanelVisibility();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (view_->runtime().isShutdownFinished()) {
        trayIcon_->hide();
        event->accept();
        emit closed();
        return;
    }
    // Backspace, Browser Back or a second start: the workers must end before the
    // view goes, so the view's orderly stop runs first; it asks for the close again
    // when it has finished.
    event->ignore();
    QMetaObject::invokeMethod(view_, &PanelView::requestShutdown, Qt::QueuedConnection);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The first update runs the loading sequence, which handles events while it
    // waits: not from inside a resize.
    if (started_ && !initialUpdateDone_) {
        QTimer::singleShot(0, this, [this] { runInitialUpdate(SizeWait::UntilFullScreen); });
    }
}

void MainWindow::runInitialUpdate(SizeWait wait) {
    if (initialUpdateDone_ || view_->runtime().isShutdownFinished()) {
        return;
    }
    const QScreen* shownOn = screen();
    if (wait == SizeWait::UntilFullScreen && shownOn && size() != shownOn->geometry().size()) {
        return;  // the full-screen size is still to come
    }
    initialUpdateDone_ = true;
    view_->initialUpdate();
}

void MainWindow::setDocumentTitle(const QString& title) {
    setWindowTitle(QLatin1String(kAppTitle) + QStringLiteral(" - ") +
                   (title.isEmpty() ? QLatin1String(kDefaultDocumentTitle) : title));
}

}  // namespace vespin
