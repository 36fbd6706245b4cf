// The floor of a Qt command-line tool's start: QtCore loaded, a QCoreApplication
// made, nothing else. bench_config runs it beside `vespin-cfg check`.

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return 0;
}
