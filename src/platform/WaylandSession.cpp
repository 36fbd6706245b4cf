/*
 * Talks to the compositor over Qt's own Wayland connection through an event queue of its own, so
 * the replies to its requests are dispatched only here while anything Qt reads stays in Qt's
 * queue. open() checks the platform, takes Qt's wl_display and has Private bind the idle-inhibit
 * manager, the wlroots output-power manager and every wl_output in one bounded round trip. The
 * idle inhibitor follows the attached window through an event filter and the awake flag, both
 * funnelled into refreshInhibitor. Setting output power sends the mode to each output and returns
 * at once; a timer then collects the answers without blocking, logs them and drops the controls.
 * Without VESPIN_HAVE_WAYLAND, open() gives null and every method does nothing.
 */
#include "platform/WaylandSession.h"

#ifdef VESPIN_HAVE_WAYLAND

#include <poll.h>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <QDeadlineTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "wlr-output-power-management-unstable-v1-client-protocol.h"

namespace vespin {

namespace {

// Bounds in milliseconds; kAnswerPollMs is how often collectAnswers looks for answers, so an
// answer is noticed at most about that long after it arrives.
constexpr int kSetupWaitMs = 2000;   // the globals at start
constexpr int kAnswerWaitMs = 2000;  // the compositor's answer to a power mode
constexpr int kAnswerPollMs = 20;

QPlatformNativeInterface* nativeInterface() {
    return QGuiApplication::platformNativeInterface();
}

}  // namespace

// Owns every Wayland object the session made; it is a QObject so it can filter the window's
// events, own the answer timer and be the context of deferred calls.
struct WaylandSession::Private : public QObject {
    // One output of the compositor and, while a power mode is being set, its control.
    struct Output {
        // The registry name of the global, matched by globalRemoved when the output goes away.
        uint32_t name = 0;
        wl_output* output = nullptr;
        zwlr_output_power_v1* power = nullptr;
        bool answered = false;  // the requested mode was reported, or the control failed
        // Set only by the failed event; collectAnswers counts such an output as refused, not
        // switched.
        bool failed = false;
        // Lets the static power callbacks, which receive only the Output, reach requestedMode.
        Private* owner = nullptr;
    };

    wl_display* display = nullptr;  // Qt's
    wl_event_queue* queue = nullptr;
    wl_display* wrapper = nullptr;  // the display's proxy on our queue
    wl_registry* registry = nullptr;
    zwp_idle_inhibit_manager_v1* inhibitManager = nullptr;
    zwlr_output_power_manager_v1* powerManager = nullptr;
    // Held through unique_ptr so each Output keeps its address while the vector grows or shrinks,
    // since that address is the listener data of its power control.
    std::vector<std::unique_ptr<Output>> outputs;

    QPointer<QWindow> window;
    // The surface the current inhibitor was made for, compared in refreshInhibitor to tell whether
    // it must be remade.
    void* inhibitedSurface = nullptr;
    zwp_idle_inhibitor_v1* inhibitor = nullptr;
    // Starts true, so an attached, shown window is inhibited until setAwake(false).
    bool awake = true;

    // The mode of the latest setOutputsOn; powerMode marks an output answered only when it reports
    // this mode.
    uint32_t requestedMode = ZWLR_OUTPUT_POWER_V1_MODE_ON;
    QTimer answerTimer;
    QDeadlineTimer answerDeadline;
    // Set by the first warning about outputs, so that warning is logged once per session.
    bool refusalSaid = false;

    // Tears down the inhibitor and output controls before their managers, and the registry and
    // wrapper before the queue they use, then flushes so the destroy requests reach the
    // compositor; Qt's display itself stays open.
    ~Private() override {
        answerTimer.stop();
        if (window != nullptr) {
            window->removeEventFilter(this);
        }
        if (inhibitor != nullptr) {
            zwp_idle_inhibitor_v1_destroy(inhibitor);
        }
        for (auto& output : outputs) {
            releaseOutput(*output);
        }
        if (inhibitManager != nullptr) {
            zwp_idle_inhibit_manager_v1_destroy(inhibitManager);
        }
        if (powerManager != nullptr) {
            zwlr_output_power_manager_v1_destroy(powerManager);
        }
        if (registry != nullptr) {
            wl_registry_destroy(registry);
        }
        if (wrapper != nullptr) {
            wl_proxy_wrapper_destroy(wrapper);
        }
        if (display != nullptr) {
            wl_display_flush(display);
        }
        if (queue != nullptr) {
            wl_event_queue_destroy(queue);
        }
    }

    // Nulls each pointer after destroying it, so a second call on the same output does nothing.
    static void releaseOutput(Output& output) {
        if (output.power != nullptr) {
            zwlr_output_power_v1_destroy(output.power);
            output.power = nullptr;
        }
        if (output.output != nullptr) {
            wl_output_destroy(output.output);
            output.output = nullptr;
        }
    }

    // ---- Our queue ----

    // Dispatches what our queue holds and reads the connection until done() or the
    // time is up (0: only what can be read at once). Qt's events are read into
    // Qt's own queue and left there. False when done() was not reached.
    template <typename Done>
    bool pump(int timeoutMs, Done done) {
        // One deadline for the whole call: each poll waits only for what remains, so a timeoutMs
        // of 0 polls once without blocking.
        const QDeadlineTimer deadline(timeoutMs);
        while (true) {
            if (wl_display_dispatch_queue_pending(display, queue) < 0) {
                return false;
            }
            if (done()) {
                return true;
            }
            // Preparing a read fails while our queue still holds events, so those are dispatched
            // first until the prepare succeeds.
            while (wl_display_prepare_read_queue(display, queue) != 0) {
                if (wl_display_dispatch_queue_pending(display, queue) < 0) {
                    return false;
                }
            }
            wl_display_flush(display);
            pollfd fd{wl_display_get_fd(display), POLLIN, 0};
            const int waitMs = static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
            // Reading puts each event in the queue of its proxy, so Qt's events land in Qt's
            // queue. A poll that timed out or failed must cancel the prepared read, or other
            // readers of the connection would be kept waiting.
            if (poll(&fd, 1, waitMs) > 0 && (fd.revents & POLLIN) != 0) {
                if (wl_display_read_events(display) < 0) {
                    return false;
                }
            } else {
                wl_display_cancel_read(display);
            }
            if (wl_display_dispatch_queue_pending(display, queue) < 0) {
                return false;
            }
            if (done()) {
                return true;
            }
            // Checked only after a dispatch, so even an expired deadline gets one last look at
            // what arrived.
            if (deadline.hasExpired()) {
                return false;
            }
        }
    }

    // Waits, within the bound, until the compositor has handled every request sent
    // so far on our queue.
    bool roundTrip(int timeoutMs) {
        bool finished = false;
        // The sync goes through the wrapper so its done event lands on our queue; it comes after
        // the compositor has handled every earlier request.
        wl_callback* callback = wl_display_sync(wrapper);
        static const wl_callback_listener listener = {
            [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
        wl_callback_add_listener(callback, &listener, &finished);
        const bool reached = pump(timeoutMs, [&finished] { return finished; });
        wl_callback_destroy(callback);
        return reached;
    }

    // ---- Globals ----

    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                       uint32_t) {
        auto* self = static_cast<Private*>(data);
        const QByteArray kind(interface);
        // Only the first manager of each kind is bound, at version 1; every output listed is bound
        // and kept, in the order listed.
        if (kind == zwp_idle_inhibit_manager_v1_interface.name && self->inhibitManager == nullptr) {
            self->inhibitManager = static_cast<zwp_idle_inhibit_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
        } else if (kind == zwlr_output_power_manager_v1_interface.name &&
                   self->powerManager == nullptr) {
            self->powerManager = static_cast<zwlr_output_power_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_output_power_manager_v1_interface, 1));
        } else if (kind == wl_output_interface.name) {
            auto output = std::make_unique<Output>();
            output->name = name;
            output->owner = self;
            output->output =
                static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
            self->outputs.push_back(std::move(output));
        }
    }

    static void globalRemoved(void* data, wl_registry*, uint32_t name) {
        auto* self = static_cast<Private*>(data);
        // Drops the output whose global went away, destroying its control and proxy before the
        // unique_ptr frees the struct.
        std::erase_if(self->outputs, [name](const std::unique_ptr<Output>& output) {
            if (output->name != name) {
                return false;
            }
            releaseOutput(*output);
            return true;
        });
    }

    // A missing queue or wrapper, or a round trip not done within kSetupWaitMs, fails setup;
    // open() then gives null and the destructor frees what was made.
    bool setUp(wl_display* qtDisplay) {
        display = qtDisplay;
        queue = wl_display_create_queue(display);
        wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        if (queue == nullptr || wrapper == nullptr) {
            return false;
        }
        // Proxies made from the wrapper, here the registry and through it every global bound,
        // inherit our queue.
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
        registry = wl_display_get_registry(wrapper);
        static const wl_registry_listener listener = {&Private::global, &Private::globalRemoved};
        wl_registry_add_listener(registry, &listener, this);
        return roundTrip(kSetupWaitMs);
    }

    // ---- The idle inhibitor ----

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Expose:
            case QEvent::PlatformSurface:
                // After Qt has handled it: the surface is then made or gone.
                QTimer::singleShot(0, this, [this] { refreshInhibitor(); });
                break;
            default:
                break;
        }
        // The filter only watches and never consumes an event.
        return QObject::eventFilter(watched, event);
    }

    void refreshInhibitor() {
        void* surface = nullptr;
        // A hidden window, or one with no platform window yet, has no surface to inhibit.
        if (window != nullptr && window->isVisible() && window->handle() != nullptr) {
            surface = nativeInterface()->nativeResourceForWindow("surface", window);
        }
        // Example: awake but with no inhibit manager gives a null wanted, so an existing inhibitor
        // is destroyed and none is made.
        void* wanted = awake && inhibitManager != nullptr ? surface : nullptr;
        // Nothing changes when the inhibitor already sits on the wanted surface; with no inhibitor
        // and nothing wanted, the steps below only flush.
        if (inhibitor != nullptr && inhibitedSurface == wanted) {
            return;
        }
        if (inhibitor != nullptr) {
            zwp_idle_inhibitor_v1_destroy(inhibitor);
            inhibitor = nullptr;
            inhibitedSurface = nullptr;
        }
        if (wanted != nullptr) {
            inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(
                inhibitManager, static_cast<wl_surface*>(wanted));
            inhibitedSurface = wanted;
        }
        // Sends the requests now rather than waiting for Qt to flush the connection.
        wl_display_flush(display);
    }

    // ---- Output power ----

    static void powerMode(void* data, zwlr_output_power_v1*, uint32_t mode) {
        auto* output = static_cast<Output*>(data);
        // Any other reported mode leaves the output waiting.
        if (mode == output->owner->requestedMode) {
            output->answered = true;
        }
    }

    static void powerFailed(void* data, zwlr_output_power_v1*) {
        auto* output = static_cast<Output*>(data);
        output->answered = true;
        output->failed = true;
    }

    void setOutputsOn(bool on) {
        // Outputs that came or went since the last request are known first.
        pump(0, [] { return false; });
        requestedMode = on ? ZWLR_OUTPUT_POWER_V1_MODE_ON : ZWLR_OUTPUT_POWER_V1_MODE_OFF;
        static const zwlr_output_power_v1_listener listener = {&Private::powerMode,
                                                               &Private::powerFailed};
        for (auto& output : outputs) {
            // A control per request, let go once answered: while we hold one, the
            // compositor lets no other client (wlopm and the like) set that output.
            if (output->power == nullptr) {
                // Only outputs without a control get one; a control still held from an earlier
                // request not yet collected is reused, and its answered and failed flags are reset
                // for the new mode.
                output->power =
                    zwlr_output_power_manager_v1_get_output_power(powerManager, output->output);
                zwlr_output_power_v1_add_listener(output->power, &listener, output.get());
            }
            output->answered = false;
            output->failed = false;
            zwlr_output_power_v1_set_mode(output->power, requestedMode);
        }
        wl_display_flush(display);
        // Restarting the deadline and timer here makes a request sent before the previous one was
        // collected wait its own full time.
        answerDeadline = QDeadlineTimer(kAnswerWaitMs);
        answerTimer.start(kAnswerPollMs);
    }

    bool allAnswered() const {
        for (const auto& output : outputs) {
            // Outputs without a control count as answered, so an empty list or outputs that
            // appeared after the request do not hold the wait.
            if (output->power != nullptr && !output->answered) {
                return false;
            }
        }
        return true;
    }

    // On the answer timer: reads what has come without waiting, and once every
    // output has answered (or the time is up) lets the controls go and says how it went.
    void collectAnswers() {
        // pump(0) never blocks, so each tick reads only what has already arrived.
        const bool complete = pump(0, [this] { return allAnswered(); });
        if (!complete && !answerDeadline.hasExpired()) {
            return;
        }
        answerTimer.stop();
        // Example: three outputs, where one reports the mode, one fails and one says nothing in
        // 2000 ms, give switched 1, refused 1 and silent 1, so both the info line and the warning
        // are logged.
        int switched = 0;
        int refused = 0;
        int silent = 0;
        for (auto& output : outputs) {
            if (output->power == nullptr) {
                continue;
            }
            if (output->failed) {
                ++refused;
            } else if (output->answered) {
                ++switched;
            } else {
                ++silent;
            }
            zwlr_output_power_v1_destroy(output->power);
            output->power = nullptr;
        }
        wl_display_flush(display);
        const char* mode = requestedMode == ZWLR_OUTPUT_POWER_V1_MODE_ON ? "on" : "off";
        if (switched > 0) {
            qInfo("vespin: the compositor switched %d output(s) %s", switched, mode);
        }
        // A total of 0 means no output had a control, that is, none was listed when the request
        // went out.
        if (switched + refused + silent == 0 && !refusalSaid) {
            refusalSaid = true;
            qWarning("vespin: the compositor lists no output to switch %s (said once)", mode);
        } else if ((refused > 0 || silent > 0) && !refusalSaid) {
            refusalSaid = true;
            qWarning(
                "vespin: the compositor did not switch %d output(s) %s (%d refused, %d did not "
                "answer within %d ms; said once)",
                refused + silent, mode, refused, silent, kAnswerWaitMs);
        }
    }
};

std::unique_ptr<WaylandSession> WaylandSession::open() {
    // Platform names such as wayland or wayland-egl start with wayland; any other platform gets no
    // session.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        return nullptr;
    }
    QPlatformNativeInterface* native = nativeInterface();
    auto* display =
        native != nullptr
            ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
            : nullptr;
    if (display == nullptr) {
        qWarning("vespin: Qt gives no Wayland display: no idle inhibitor, no output power");
        return nullptr;
    }
    auto d = std::make_unique<Private>();
    if (!d->setUp(display)) {
        qWarning(
            "vespin: the compositor did not list its globals within %d ms: no idle "
            "inhibitor, no output power",
            kSetupWaitMs);
        return nullptr;
    }
    // With Private as the context object, the connection ends when Private is destroyed.
    QObject::connect(&d->answerTimer, &QTimer::timeout, d.get(),
                     [p = d.get()] { p->collectAnswers(); });
    // Built with new because the constructor is private and make_unique could not reach it.
    return std::unique_ptr<WaylandSession>(new WaylandSession(std::move(d)));
}

WaylandSession::WaylandSession(std::unique_ptr<Private> d) : d_(std::move(d)) {}

WaylandSession::~WaylandSession() = default;

bool WaylandSession::canInhibitIdle() const {
    return d_->inhibitManager != nullptr;
}

bool WaylandSession::canSwitchOutputs() const {
    return d_->powerManager != nullptr;
}

bool WaylandSession::built() {
    return true;
}

void WaylandSession::attachWindow(QWindow* window) {
    if (d_->window != nullptr) {
        d_->window->removeEventFilter(d_.get());
    }
    d_->window = window;
    if (window != nullptr) {
        window->installEventFilter(d_.get());
    }
    d_->refreshInhibitor();
}

void WaylandSession::setAwake(bool awake) {
    d_->awake = awake;
    d_->refreshInhibitor();
}

void WaylandSession::setOutputsOn(bool on) {
    if (d_->powerManager != nullptr) {
        d_->setOutputsOn(on);
    }
}

}  // namespace vespin

#else  // built without Wayland support

namespace vespin {

// Empty, as open() always gives null in this build and no session exists to use it.
struct WaylandSession::Private {};

std::unique_ptr<WaylandSession> WaylandSession::open() {
    return nullptr;
}

WaylandSession::WaylandSession(std::unique_ptr<Private> d) : d_(std::move(d)) {}
WaylandSession::~WaylandSession() = default;
bool WaylandSession::canInhibitIdle() const {
    return false;
}
bool WaylandSession::canSwitchOutputs() const {
    return false;
}
bool WaylandSession::built() {
    return false;
}
void WaylandSession::attachWindow(QWindow*) {}
void WaylandSession::setAwake(bool) {}
void WaylandSession::setOutputsOn(bool) {}

}  // namespace vespin

#endif
