/*
 * Finds the media-centre window on an X11 display by its class hint and minimises or restores it;
 * without X11, or when no display opens, it does nothing. create opens the default display and
 * hands it to the X11 object, which owns it and closes it on destruction. find walks the window
 * tree and stores the match, and the other three calls act on that stored window and return at
 * once while none is stored. Each X11 call runs under an XErrorTrap and ends with XSync, so its
 * errors arrive while they are ignored.
 */
#include "platform/MediaCentreWindow.h"

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef VESPIN_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace vespin {

namespace {

// Used when X11 is not built in or no display opens: nothing is found, so nothing is ever
// minimised or restored.
class NoMediaCentreWindow final : public MediaCentreWindow {
public:
    bool find() override { return false; }
    bool isMinimised() override { return false; }
    void minimise() override {}
    void restore() override {}
};

#ifdef VESPIN_HAVE_X11

// Windows can vanish between the tree query and the property reads; Xlib's default
// handler would end the program for that. Errors are ignored while a lookup runs.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

// Installs ignoreXError for its lifetime and puts the previous handler back when destroyed, so it
// must outlive the XSync of the calls it covers.
class XErrorTrap {
public:
    XErrorTrap() : previous_(XSetErrorHandler(ignoreXError)) {}
    ~XErrorTrap() { XSetErrorHandler(previous_); }

private:
    int (*previous_)(Display*, XErrorEvent*);
};

constexpr int kSearchDepth = 3;  // root, window-manager frame, client and one more

class X11MediaCentreWindow final : public MediaCentreWindow {
public:
    explicit X11MediaCentreWindow(Display* display) : display_(display) {}
    ~X11MediaCentreWindow() override { XCloseDisplay(display_); }

    bool find() override {
        XErrorTrap trap;
        window_ = search(DefaultRootWindow(display_), kSearchDepth);
        // XSync runs while the trap still stands, so errors about windows that vanished during the
        // search are swallowed here.
        XSync(display_, False);
        return window_ != None;
    }

    bool isMinimised() override {
        if (window_ == None) {
            return false;
        }
        XErrorTrap trap;
        // Either the ICCCM iconic state or a window manager's hidden state counts as minimised.
        const bool minimised = hasIconicState() || hasHiddenState();
        XSync(display_, False);
        return minimised;
    }

    void minimise() override {
        if (window_ == None) {
            return;
        }
        XErrorTrap trap;
        XIconifyWindow(display_, window_, DefaultScreen(display_));
        XSync(display_, False);
    }

    void restore() override {
        if (window_ == None) {
            return;
        }
        XErrorTrap trap;
        XMapRaised(display_, window_);
        XSync(display_, False);
    }

private:
    bool matches(Window window) {
        XClassHint hint{};
        // A window with no class hint, or one that has gone, does not match; only the class part
        // is compared, and both strings Xlib allocated are freed.
        if (!XGetClassHint(display_, window, &hint)) {
            return false;
        }
        const bool found =
            hint.res_class && std::strcmp(hint.res_class, kMediaCentreClassName) == 0;
        if (hint.res_name) {
            XFree(hint.res_name);
        }
        if (hint.res_class) {
            XFree(hint.res_class);
        }
        return found;
    }

    // Top-level windows in stacking order; with a reparenting window manager the
    // application's window is a child of a frame, so a few levels are searched.
    Window search(Window parent, int depth) {
        Window root = None;
        Window parentOfParent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, parent, &root, &parentOfParent, &children, &count)) {
            return None;
        }
        Window found = None;
        // Every child at this level is checked before any is searched deeper. With kSearchDepth 3,
        // search(root, 3) checks the root's children, search(child, 2) their children, and
        // search(grandchild, 1) the next level without going further.
        for (unsigned int i = 0; i < count && found == None; ++i) {
            if (matches(children[i])) {
                found = children[i];
            }
        }
        for (unsigned int i = 0; i < count && found == None && depth > 1; ++i) {
            found = search(children[i], depth - 1);
        }
        if (children) {
            XFree(children);
        }
        return found;
    }

    // The 32-bit items of a window property (longs, as Xlib hands them out); empty
    // when the property is missing or of another type.
    std::vector<long> readProperty(Atom property, Atom type, long maxItems) {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<long> items;
        // Reads up to maxItems items from the start without deleting the property; data in any
        // format other than 32 is freed and ignored.
        if (XGetWindowProperty(display_, window_, property, 0, maxItems, False, type, &actualType,
                               &format, &count, &after, &data) == Success &&
            data) {
            if (format == 32) {
                const long* values = reinterpret_cast<const long*>(data);
                items.assign(values, values + count);
            }
            XFree(data);
        }
        return items;
    }

    bool hasIconicState() {
        const Atom wmState = XInternAtom(display_, "WM_STATE", False);
        const std::vector<long> state = readProperty(wmState, wmState, 2);
        return !state.empty() && state.front() == IconicState;
    }

    bool hasHiddenState() {
        const Atom netWmState = XInternAtom(display_, "_NET_WM_STATE", False);
        const Atom hidden = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
        // The atoms are compared as longs, the form readProperty returns; at most 64 are read.
        const std::vector<long> atoms = readProperty(netWmState, XA_ATOM, 64);
        return std::find(atoms.begin(), atoms.end(), static_cast<long>(hidden)) != atoms.end();
    }

    Display* display_;
    Window window_ = None;
};

#endif  // VESPIN_HAVE_X11

}  // namespace

std::unique_ptr<MediaCentreWindow> MediaCentreWindow::create() {
#ifdef VESPIN_HAVE_X11
    if (Display* display = XOpenDisplay(nullptr)) {
        return std::make_unique<X11MediaCentreWindow>(display);
    }
#endif
    return std::make_unique<NoMediaCentreWindow>();
}

}  // namespace vespin
