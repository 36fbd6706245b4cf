#include "platform/OpenWindowCanceller.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace vespin {

namespace {

// More windows than this open at once is not a real stack: the loop ends anyway.
constexpr int kMostWindows = 64;

// A menu, a dialog or a message box: a window that may run an event loop of its own.
bool cancellable(const QWidget* widget, const QWidget* keep) {
    if (widget == nullptr || !widget->isWindow() || widget == keep || !widget->isVisible()) {
        return false;
    }
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Popup || type == Qt::Dialog || widget->isModal() ||
           qobject_cast<const QDialog*>(widget) != nullptr;
}

void cancel(QWidget* widget) {
    if (auto* dialog = qobject_cast<QDialog*>(widget)) {
        dialog->reject();
    } else {
        widget->close();
    }
    // A window that refuses to close (a message box without a cancel button) is
    // hidden all the same: that ends its loop too.
    if (widget->isVisible()) {
        widget->hide();
    }
}

}  // namespace

OpenWindowCanceller::OpenWindowCanceller(QObject* parent) : QObject(parent) {}

OpenWindowCanceller::~OpenWindowCanceller() = default;

void OpenWindowCanceller::arm(const QWidget* keep) {
    keep_ = keep;
    if (!armed_) {
        armed_ = true;
        QCoreApplication::instance()->installEventFilter(this);
    }
    cancelOpenWindows(keep);
}

int OpenWindowCanceller::cancelOpenWindows(const QWidget* keep) {
    int cancelled = 0;
    // The popup on top first (a menu, a list opened over a dialog), then the modal
    // windows from the top of their stack down.
    while (cancelled < kMostWindows) {
        QWidget* top = QApplication::activePopupWidget();
        if (top == nullptr) {
            top = QApplication::activeModalWidget();
        }
        if (!cancellable(top, keep)) {
            break;
        }
        cancel(top);
        ++cancelled;
    }
    // Dialogs shown without a loop of their own.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (cancelled < kMostWindows && cancellable(widget, keep)) {
            cancel(widget);
            ++cancelled;
        }
    }
    return cancelled;
}

bool OpenWindowCanceller::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget != keep_) {
            // After the show: a dialog's exec starts its loop once show returns, and
            // the cancel must reach that loop.
            QMetaObject::invokeMethod(
                this,
                [window = QPointer<QWidget>(widget), keep = keep_] {
                    if (cancellable(window, keep)) {
                        cancel(window);
                    }
                },
                Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vespin
