// Shows the panel view full screen on the display it is given, loaded from a
// configuration folder, and prints "PLAN <label>" on stdout each time the plan on
// screen changes ("READY" once loaded), so that a script can drive it with real
// pointer events and watch where it goes. Ends by itself after a minute.

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "panel/PanelView.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <configuration folder>\n", argv[0]);
        return 2;
    }
    vespin::PanelView view(nullptr, QString::fromLocal8Bit(argv[1]));
    view.runtime().setNotifier(
        [](const QString& text) { std::fprintf(stderr, "notice: %s\n", qPrintable(text)); });
    QObject::connect(&view, &vespin::PanelView::shutdownFinished, &app, &QApplication::quit);
    view.setGeometry(app.primaryScreen()->geometry());
    view.show();

    const vespin::Plan* shown = nullptr;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const vespin::Plan* current = view.currentPlan();
        if (current != shown && !view.notReady()) {
            shown = current;
            std::printf("PLAN %s\n", current != nullptr ? qPrintable(current->label) : "-");
            std::fflush(stdout);
        }
    });
    QTimer::singleShot(0, &view, [&] {
        view.initialUpdate();
        std::printf("READY\n");
        std::fflush(stdout);
        watch.start(20);
    });
    QTimer::singleShot(60000, &app, &QApplication::quit);
    return app.exec();
}
