#pragma once

// What the panel asks of a Wayland compositor, over Qt's own connection to it: an
// idle inhibitor on the panel's surface while the panel is awake (so that the
// compositor's idle tools do not blank the screen under it), and, on wlroots
// compositors, the power mode of every output. The requests go through an event
// queue of ours: a read of the connection here only queues Qt's events for Qt,
// they are never dispatched here. The one wait (the compositor's globals, at
// start) is bounded; the switch of the outputs waits for nothing. User-interface
// thread only.

#include <memory>

class QWindow;

namespace vespin {

class WaylandSession {
public:
    // Null when the application does not run on Wayland, or runs on it without the
    // means to reach Qt's connection (built without Wayland support).
    static std::unique_ptr<WaylandSession> open();
    // Whether this build can speak to a compositor at all.
    static bool built();
    ~WaylandSession();

    bool canInhibitIdle() const;
    bool canSwitchOutputs() const;

    // The panel's top-level window; followed as it is shown and hidden.
    void attachWindow(QWindow* window);
    // Holds the idle inhibitor while awake (and while the window is shown).
    void setAwake(bool awake);
    // Every output off or on; the compositor's answers are logged.
    void setOutputsOn(bool on);

private:
    struct Private;
    explicit WaylandSession(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d_;
};

}  // namespace vespin
