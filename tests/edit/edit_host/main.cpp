// Shows the panel view with edit mode full screen on the display it is given,
// loaded from a configuration folder, and prints on stdout what a script driving it
// with real pointer and key events needs to follow it: "READY" once shown,
// "TITLE <title>" at each title change, "LOADED" at the end of each loading,
// "DIALOG <title>" when a dialog opens, and for each menu "MENU" followed by one
// "ITEM <command> <x> <y>" line per entry, with the entry's centre on the screen.
// Ends by itself after a minute.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "edit/EditController.h"
#include "panel/PanelView.h"

namespace {

void say(const char* what, const QString& text = {}) {
    if (text.isEmpty()) {
        std::printf("%s\n", what);
    } else {
        std::printf("%s %s\n", what, text.toUtf8().constData());
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <configuration folder>\n", argv[0]);
        return 2;
    }
    vespin::PanelView view(nullptr, QString::fromLocal8Bit(argv[1]));
    view.runtime().setNotifier(
        [](const QString& text) { std::fprintf(stderr, "notice: %s\n", qPrintable(text)); });
    vespin::EditController edit(view);
    edit.setDialogRunner([](QDialog& dialog) {
        say("DIALOG", dialog.windowTitle());
        return dialog.exec();
    });
    edit.setMenuRunner([](const std::vector<vespin::MenuEntry>& entries, QWidget* parent,
                          const QPoint& globalPos) {
        std::unique_ptr<QMenu> menu(vespin::buildMenu(entries, parent));
        QTimer::singleShot(100, menu.get(), [&menu] {
            say("MENU");
            for (QAction* action : menu->actions()) {
                const int command = vespin::commandOf(action);
                if (command != 0) {
                    const QPoint centre = menu->mapToGlobal(menu->actionGeometry(action).center());
                    std::printf("ITEM %d %d %d\n", command, centre.x(), centre.y());
                }
            }
            std::fflush(stdout);
        });
        return vespin::commandOf(menu->exec(globalPos));
    });
    view.setEditHandler(&edit);
    QObject::connect(&view, &vespin::PanelView::documentTitleChanged,
                     [](const QString& title) { say("TITLE", title); });
    QObject::connect(&view, &vespin::PanelView::loadingFinished, [] { say("LOADED"); });
    QObject::connect(&view, &vespin::PanelView::shutdownFinished, &app, &QApplication::quit);
    view.setGeometry(app.primaryScreen()->geometry());
    view.show();
    QTimer::singleShot(0, &view, [&] {
        view.initialUpdate();
        say("READY");
    });
    QTimer::singleShot(60000, &app, &QApplication::quit);
    const int code = app.exec();
    view.setEditHandler(nullptr);
    return code;
}
