#pragma once

#include <QByteArray>
#include <memory>

namespace vespin {

// Asks the system for its screen saver and for monitor power states. Calls return at
// once; a system that cannot do something ignores the request. User-interface
// thread only.
class DisplayPower {
public:
    virtual ~DisplayPower() = default;

    virtual void startScreenSaver() = 0;
    virtual void monitorStandby() = 0;
    virtual void monitorOff() = 0;
    virtual void monitorOn() = 0;
};

// The X11 implementation when the application runs on an X display, otherwise one
// that does nothing (and says once why).
std::unique_ptr<DisplayPower> createDisplayPower();

// The X11 implementation on the named display (empty: $DISPLAY), whatever the
// application runs on; the do-nothing one when that display cannot be opened.
std::unique_ptr<DisplayPower> createDisplayPowerFor(const QByteArray& displayName);

}  // namespace vespin
