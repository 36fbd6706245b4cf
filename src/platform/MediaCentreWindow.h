#pragma once

// The window of a media-centre application that may run beside the panel: the
// panel minimises it while it is shown and restores it when it hides. The window
// is found among the top-level windows by its class name. On a desktop without X11
// there is never such a window. Called on the user-interface thread.

#include <memory>

namespace vespin {

inline constexpr char kMediaCentreClassName[] = "eHome Render Window";

class MediaCentreWindow {
public:
    virtual ~MediaCentreWindow() = default;

    // Looks the window up again; false when there is none. The other calls act on
    // the window found by the latest successful lookup.
    virtual bool find() = 0;
    virtual bool isMinimised() = 0;
    virtual void minimise() = 0;
    virtual void restore() = 0;

    // The X11 lookup when the program was built with X11 and a display can be
    // opened, else one that never finds a window.
    static std::unique_ptr<MediaCentreWindow> create();
};

}  // namespace vespin
