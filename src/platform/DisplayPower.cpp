#include "platform/DisplayPower.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#ifdef VESPIN_HAVE_X11
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#endif

namespace vespin {

namespace {

// Used where the system offers no way to reach the screen saver or the monitor.
class NoDisplayPower final : public DisplayPower {
public:
    explicit NoDisplayPower(QString reason) : reason_(std::move(reason)) {}

    void startScreenSaver() override { explain(); }
    void monitorStandby() override { explain(); }
    void monitorOff() override { explain(); }
    void monitorOn() override { explain(); }

private:
    void explain() {
        if (explained_) {
            return;
        }
        explained_ = true;
        qInfo("Screen saver and monitor power requests are ignored: %s", qPrintable(reason_));
    }

    QString reason_;
    bool explained_ = false;
};

#ifdef VESPIN_HAVE_X11
// Its own connection to the display the application runs on, so that the requests
// do not depend on the Qt platform plugin's internals.
class X11DisplayPower final : public DisplayPower {
public:
    explicit X11DisplayPower(Display* display) : display_(display) {
        int eventBase = 0;
        int errorBase = 0;
        dpms_ = DPMSQueryExtension(display_, &eventBase, &errorBase) && DPMSCapable(display_);
        if (!dpms_) {
            qInfo("The X display has no DPMS: monitor power requests are ignored");
        }
    }
    ~X11DisplayPower() override { XCloseDisplay(display_); }

    void startScreenSaver() override {
        XActivateScreenSaver(display_);
        XForceScreenSaver(display_, ScreenSaverActive);
        XFlush(display_);
    }
    void monitorStandby() override { forceLevel(DPMSModeStandby); }
    void monitorOff() override { forceLevel(DPMSModeOff); }
    void monitorOn() override {
        XForceScreenSaver(display_, ScreenSaverReset);
        forceLevel(DPMSModeOn);
        if (enabledDpms_) {
            // Back to how the user had it: no power saving by the server's timeouts.
            DPMSDisable(display_);
            enabledDpms_ = false;
        }
        XFlush(display_);
    }

private:
    void forceLevel(CARD16 level) {
        if (dpms_) {
            // The server refuses to force a level while DPMS is disabled.
            CARD16 current = 0;
            BOOL enabled = False;
            if (DPMSInfo(display_, &current, &enabled) && !enabled) {
                DPMSEnable(display_);
                enabledDpms_ = true;
            }
            DPMSForceLevel(display_, level);
        }
        XFlush(display_);
    }

    Display* display_;
    bool dpms_ = false;
    bool enabledDpms_ = false;  // DPMS was off until a request of ours
};
#endif

}  // namespace

std::unique_ptr<DisplayPower> createDisplayPower() {
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb")) {
        return std::make_unique<NoDisplayPower>(
            QStringLiteral("the window system is \"%1\", not X11").arg(platform));
    }
    return createDisplayPowerFor(QByteArray());
}

std::unique_ptr<DisplayPower> createDisplayPowerFor(const QByteArray& displayName) {
#ifdef VESPIN_HAVE_X11
    Display* display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (display == nullptr) {
        return std::make_unique<NoDisplayPower>(QStringLiteral("the X display cannot be opened"));
    }
    return std::make_unique<X11DisplayPower>(display);
#else
    Q_UNUSED(displayName);
    return std::make_unique<NoDisplayPower>(QStringLiteral("built without X11 support"));
#endif
}

}  // namespace vespin
