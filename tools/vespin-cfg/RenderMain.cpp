// vespin-cfg-render: the drawing half of vespin-cfg. `vespin-cfg render ...` runs
// it in its own place (exec), so that the other commands start without the
// graphical libraries; its arguments are those after the command name.

#include <QApplication>
#include <QStringList>

#include "Commands.h"

int main(int argc, char** argv) {
    // Drawn without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    return runRender(args);
}
