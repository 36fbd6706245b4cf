#pragma once

// The main frame's private messages, as events of the same numbers.

#include <QEvent>
#include <QSystemTrayIcon>

namespace vespin {

enum class FrameEventType : int {
    TrayNotification = 1332,  // the notification-area icon was used
    ApplyPanelShown = 1333,   // show or hide the frame after a toggle
    SecondStart = 1334,       // the program was started again
};

constexpr QEvent::Type toQEventType(FrameEventType type) {
    return static_cast<QEvent::Type>(static_cast<int>(type));
}

// 1332: how the icon was used.
class TrayNotificationEvent : public QEvent {
public:
    explicit TrayNotificationEvent(QSystemTrayIcon::ActivationReason reason)
        : QEvent(toQEventType(FrameEventType::TrayNotification)), reason_(reason) {}
    QSystemTrayIcon::ActivationReason reason() const { return reason_; }

private:
    QSystemTrayIcon::ActivationReason reason_;
};

}  // namespace vespin
