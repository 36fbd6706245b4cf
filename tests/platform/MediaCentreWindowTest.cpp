/*
 * Tests MediaCentreWindow, which finds a window by its X class and reads or changes whether it is
 * minimised. With DISPLAY unset, every query must come back false and every change must do
 * nothing. With X11 support, each test starts a private Xvfb server and points DISPLAY at it. It
 * then builds windows over its own connection: one of another class, one reparented under a frame,
 * one marked iconic or hidden, and one destroyed after it was found.
 */
#include "platform/MediaCentreWindow.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QStandardPaths>

#ifdef VESPIN_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace vespin {
namespace {

// DISPLAY is cleared for the test and put back afterwards. The EXPECTs do not return early, so the
// restore is always reached. An empty saved value is left unset.
TEST(MediaCentreWindow, NothingIsFoundWithoutADisplay) {
    const QByteArray saved = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    auto window = MediaCentreWindow::create();
    EXPECT_FALSE(window->find());
    EXPECT_FALSE(window->isMinimised());
    window->minimise();  // harmless without a window
    window->restore();
    if (!saved.isEmpty()) {
        qputenv("DISPLAY", saved);
    }
}

#ifdef VESPIN_HAVE_X11

// A private X server for the test; skipped where Xvfb is not installed.
class MediaCentreWindowOnX : public testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        // Saved before being overwritten, so that TearDown can restore it or unset it again.
        savedDisplay_ = qgetenv("DISPLAY");
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(server_.waitForStarted(5000));
        QByteArray number;
        while (!number.contains('\n') && server_.waitForReadyRead(10000)) {
            number += server_.readAllStandardOutput();
        }
        ASSERT_TRUE(number.contains('\n')) << "Xvfb gave no display number";
        display_ = ":" + number.trimmed();
        // Set before any test creates its MediaCentreWindow.
        qputenv("DISPLAY", display_);
        x_ = XOpenDisplay(display_.constData());
        ASSERT_NE(x_, nullptr);
    }

    // Runs even after a SetUp that skipped or failed part way, so each step checks whether its
    // resource exists.
    void TearDown() override {
        if (x_) {
            XCloseDisplay(x_);
        }
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            server_.waitForFinished(5000);
        }
        if (savedDisplay_.isEmpty()) {
            qunsetenv("DISPLAY");
        } else {
            qputenv("DISPLAY", savedDisplay_);
        }
    }

    Window createTopLevel(const char* className) {
        // The window is created unmapped. MinimisedStateIsReadAndRestoreMapsTheWindow relies on
        // this when it asserts that the window is not mapped before restore.
        const Window window = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 64, 48, 0, 0, 0);
        XClassHint hint;
        hint.res_name = const_cast<char*>("media");
        hint.res_class = const_cast<char*>(className);
        XSetClassHint(x_, window, &hint);
        // XSync ensures the window and its class hint exist on the server before another
        // connection looks for them.
        XSync(x_, False);
        return window;
    }

    // Writes WM_STATE the way a window manager would: two 32-bit items, the state followed by an
    // icon window of None.
    void setWmState(Window window, long state) {
        const Atom wmState = XInternAtom(x_, "WM_STATE", False);
        long data[2] = {state, None};
        XChangeProperty(x_, window, wmState, wmState, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(data), 2);
        XSync(x_, False);
    }

    // Anything other than IsUnmapped counts as mapped, including mapped windows that are not
    // viewable.
    bool isMapped(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(x_, window, &attributes);
        return attributes.map_state != IsUnmapped;
    }

    QProcess server_;
    QByteArray display_;
    QByteArray savedDisplay_;
    Display* x_ = nullptr;
};

// find must match on the class alone, even when the window is a child of a frame and not of the
// root. It must stop finding the window once it is destroyed.
TEST_F(MediaCentreWindowOnX, FindsTheWindowByItsClassOnly) {
    auto mediaCentre = MediaCentreWindow::create();
    createTopLevel("Some Other Window");
    EXPECT_FALSE(mediaCentre->find());

    // Below a window-manager frame, as a reparenting window manager puts it.
    const Window frame = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 80, 60, 0, 0, 0);
    const Window media = createTopLevel(kMediaCentreClassName);
    XReparentWindow(x_, media, frame, 0, 0);
    XSync(x_, False);
    EXPECT_TRUE(mediaCentre->find());

    XDestroyWindow(x_, media);
    XSync(x_, False);
    EXPECT_FALSE(mediaCentre->find());
}

TEST_F(MediaCentreWindowOnX, MinimisedStateIsReadAndRestoreMapsTheWindow) {
    auto mediaCentre = MediaCentreWindow::create();
    const Window media = createTopLevel(kMediaCentreClassName);
    ASSERT_TRUE(mediaCentre->find());
    EXPECT_FALSE(mediaCentre->isMinimised());

    // Either WM_STATE IconicState or a _NET_WM_STATE holding _NET_WM_STATE_HIDDEN is enough for
    // isMinimised to read true.
    setWmState(media, IconicState);
    EXPECT_TRUE(mediaCentre->isMinimised());
    setWmState(media, NormalState);
    EXPECT_FALSE(mediaCentre->isMinimised());

    const Atom netWmState = XInternAtom(x_, "_NET_WM_STATE", False);
    Atom hidden = XInternAtom(x_, "_NET_WM_STATE_HIDDEN", False);
    XChangeProperty(x_, media, netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hidden), 1);
    XSync(x_, False);
    EXPECT_TRUE(mediaCentre->isMinimised());

    ASSERT_FALSE(isMapped(media));
    mediaCentre->restore();
    EXPECT_TRUE(isMapped(media));
    // Without a window manager nobody honours the request, but it must not fail.
    mediaCentre->minimise();
}

// After the window that was found is destroyed, isMinimised reads false and minimise and restore
// must return without error.
TEST_F(MediaCentreWindowOnX, AVanishedWindowIsHarmless) {
    auto mediaCentre = MediaCentreWindow::create();
    const Window media = createTopLevel(kMediaCentreClassName);
    ASSERT_TRUE(mediaCentre->find());
    XDestroyWindow(x_, media);
    XSync(x_, False);
    EXPECT_FALSE(mediaCentre->isMinimised());
    mediaCentre->minimise();
    mediaCentre->restore();
}

#endif  // VESPIN_HAVE_X11

}  // namespace
}  // namespace vespin
