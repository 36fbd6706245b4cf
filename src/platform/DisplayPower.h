#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QWindow;

namespace vespin {

// Asks the system for its screen saver and for monitor power states. Calls return at
// once; a system that cannot do something ignores the request. The monitor is
// switched, in this order of preference, by the user's command pair (Run.Cfg), by a
// wlroots compositor's output power protocol, or by X11 DPMS; on Wayland an idle
// inhibitor is held on the panel's window while the monitor is on. The way in use
// is said once: at the first setMonitorCommands once a window is attached, else at
// the first request. User-interface thread only.
class DisplayPower {
public:
    virtual ~DisplayPower() = default;

    virtual void startScreenSaver() = 0;
    virtual void monitorStandby() = 0;
    virtual void monitorOff() = 0;
    virtual void monitorOn() = 0;

    // The panel's top-level window, once shown: where the window system has an idle
    // inhibitor, it is held on this window from now on, except while the monitor is
    // off.
    virtual void attachWindow(QWindow* window) { static_cast<void>(window); }
    // The command lines that switch the monitor off and on, given at each loading
    // of the configuration; when either is set they are used instead of the window
    // system's way.
    virtual void setMonitorCommands(const QString& offLine, const QString& onLine) {
        static_cast<void>(offLine);
        static_cast<void>(onLine);
    }
};

// The implementation for the window system the application runs on: X11, Wayland,
// or neither (only the command pair can then switch the monitor).
std::unique_ptr<DisplayPower> createDisplayPower();

// The X11 implementation on the named display (empty: $DISPLAY), whatever the
// application runs on; without X11 when that display cannot be opened.
std::unique_ptr<DisplayPower> createDisplayPowerFor(const QByteArray& displayName);

}  // namespace vespin
