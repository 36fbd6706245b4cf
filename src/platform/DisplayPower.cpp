#include "platform/DisplayPower.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <utility>

#include "platform/MonitorCommands.h"
#include "platform/WaylandSession.h"

#ifdef VESPIN_HAVE_X11
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#endif

namespace vespin {

namespace {

#ifdef VESPIN_HAVE_X11
// Its own connection to the display the application runs on, so that the requests
// do not depend on the Qt platform plugin's internals.
class X11DisplayPower final : public DisplayPower {
public:
    explicit X11DisplayPower(Display* display) : display_(display) {
        int eventBase = 0;
        int errorBase = 0;
        dpms_ = DPMSQueryExtension(display_, &eventBase, &errorBase) && DPMSCapable(display_);
    }
    ~X11DisplayPower() override { XCloseDisplay(display_); }

    bool hasDpms() const { return dpms_; }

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
#else
// Stands for the X11 part where the build has none.
class X11DisplayPower final : public DisplayPower {
public:
    bool hasDpms() const { return false; }
    void startScreenSaver() override {}
    void monitorStandby() override {}
    void monitorOff() override {}
    void monitorOn() override {}
};
#endif

// The window system's parts (an X11 connection, a Wayland session, or neither) and
// the user's command pair; picks the way the monitor is switched.
class SystemDisplayPower final : public DisplayPower {
public:
    // noneReason: why the window system cannot switch the monitor, when it cannot.
    SystemDisplayPower(std::unique_ptr<X11DisplayPower> x11,
                       std::unique_ptr<WaylandSession> wayland, QString noneReason)
        : x11_(std::move(x11)), wayland_(std::move(wayland)), noneReason_(std::move(noneReason)) {}

    ~SystemDisplayPower() override {
        // A command still running is stopped with the panel.
        commands_.abandon();
        // A panel that stops with the monitor off leaves it on: the next one (or the
        // desktop) would otherwise show nothing until something switched it on.
        switch (switchedOffBy_) {
            case Way::Commands:
                commands_.switchOnDetached();
                break;
            case Way::WaylandOutputPower:
                wayland_->setOutputsOn(true);  // sent as the session closes
                break;
            case Way::X11Dpms:
            case Way::Nothing:
                break;
        }
    }

    void startScreenSaver() override {
        announce();
        if (x11_ != nullptr) {
            x11_->startScreenSaver();
        }
    }

    void monitorStandby() override {
        announce();
        if (way() == Way::X11Dpms) {
            x11_->monitorStandby();
        }
    }

    void monitorOff() override {
        announce();
        if (wayland_ != nullptr) {
            wayland_->setAwake(false);
        }
        switchedOffBy_ = way();
        switch (switchedOffBy_) {
            case Way::Commands:
                commands_.switchOff();
                break;
            case Way::WaylandOutputPower:
                wayland_->setOutputsOn(false);
                break;
            case Way::X11Dpms:
                x11_->monitorOff();
                break;
            case Way::Nothing:
                break;
        }
    }

    void monitorOn() override {
        announce();
        if (x11_ != nullptr) {
            // Also ends the screen saver of stage 2, whatever switched the monitor.
            x11_->monitorOn();
        }
        // Only what was switched off is switched on again: a wake from the sleep
        // picture runs no command.
        switch (std::exchange(switchedOffBy_, Way::Nothing)) {
            case Way::Commands:
                commands_.switchOn();
                break;
            case Way::WaylandOutputPower:
                wayland_->setOutputsOn(true);
                break;
            case Way::X11Dpms:
            case Way::Nothing:
                break;
        }
        if (wayland_ != nullptr) {
            wayland_->setAwake(true);
        }
    }

    void attachWindow(QWindow* window) override {
        windowAttached_ = window != nullptr;
        if (wayland_ != nullptr) {
            wayland_->attachWindow(window);
        }
    }

    void setMonitorCommands(const QString& offLine, const QString& onLine) override {
        const Way before = way();
        commands_.setLines(offLine, onLine);
        if (announced_ && way() != before) {
            announced_ = false;  // the configuration changed the way: said again
        }
        // A view drawn off screen (vespin-cfg render) has no monitor to speak of.
        if (windowAttached_) {
            announce();
        }
    }

private:
    enum class Way { Commands, WaylandOutputPower, X11Dpms, Nothing };

    Way way() const {
        if (commands_.isSet()) {
            return Way::Commands;
        }
        if (wayland_ != nullptr && wayland_->canSwitchOutputs()) {
            return Way::WaylandOutputPower;
        }
        if (x11_ != nullptr && x11_->hasDpms()) {
            return Way::X11Dpms;
        }
        return Way::Nothing;
    }

    void announce() {
        if (announced_) {
            return;
        }
        announced_ = true;
        QString text;
        switch (way()) {
            case Way::Commands:
                text = QStringLiteral("the command pair of Run.Cfg (off: \"%1\", on: \"%2\")")
                           .arg(commands_.offLine(), commands_.onLine());
                break;
            case Way::WaylandOutputPower:
                text = QStringLiteral("the compositor's output power protocol");
                break;
            case Way::X11Dpms:
                text = QStringLiteral("X11 DPMS");
                break;
            case Way::Nothing:
                text = QStringLiteral("none, %1; a command pair in Run.Cfg can switch it")
                           .arg(noneReason_);
                break;
        }
        if (wayland_ != nullptr) {
            text += wayland_->canInhibitIdle()
                        ? QStringLiteral("; idle inhibitor held while awake")
                        : QStringLiteral("; the compositor offers no idle inhibitor");
        }
        qInfo("vespin: monitor power: %s", qUtf8Printable(text));
    }

    std::unique_ptr<X11DisplayPower> x11_;
    std::unique_ptr<WaylandSession> wayland_;
    QString noneReason_;
    MonitorCommands commands_;
    Way switchedOffBy_ = Way::Nothing;
    bool announced_ = false;
    bool windowAttached_ = false;
};

std::unique_ptr<X11DisplayPower> openX11(const QByteArray& displayName, QString& noneReason) {
#ifdef VESPIN_HAVE_X11
    Display* display = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (display == nullptr) {
        noneReason = QStringLiteral("the X display cannot be opened");
        return nullptr;
    }
    auto x11 = std::make_unique<X11DisplayPower>(display);
    if (!x11->hasDpms()) {
        noneReason = QStringLiteral("the X display has no DPMS");
    }
    return x11;
#else
    Q_UNUSED(displayName);
    noneReason = QStringLiteral("built without X11 support");
    return nullptr;
#endif
}

}  // namespace

std::unique_ptr<DisplayPower> createDisplayPower() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        return createDisplayPowerFor(QByteArray());
    }
    QString noneReason;
    std::unique_ptr<WaylandSession> wayland;
    if (platform.startsWith(QLatin1String("wayland"))) {
        wayland = WaylandSession::open();
        if (!WaylandSession::built()) {
            noneReason = QStringLiteral("built without Wayland support");
        } else if (wayland == nullptr) {
            noneReason = QStringLiteral("the Wayland session could not be reached");
        } else if (!wayland->canSwitchOutputs()) {
            noneReason = QStringLiteral("the compositor has no output power protocol");
        }
    } else {
        noneReason =
            QStringLiteral("the window system is \"%1\", neither X11 nor Wayland").arg(platform);
    }
    return std::make_unique<SystemDisplayPower>(nullptr, std::move(wayland), noneReason);
}

std::unique_ptr<DisplayPower> createDisplayPowerFor(const QByteArray& displayName) {
    QString noneReason;
    std::unique_ptr<X11DisplayPower> x11 = openX11(displayName, noneReason);
    return std::make_unique<SystemDisplayPower>(std::move(x11), nullptr, noneReason);
}

}  // namespace vespin
