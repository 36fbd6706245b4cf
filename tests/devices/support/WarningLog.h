#pragma once

// Collects the warnings the program writes while it lives (qWarning from any
// thread), in place of the usual message handler. One at a time, owned by one test.

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>

namespace vespin::test {

class WarningLog {
public:
    WarningLog();
    ~WarningLog();
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    // The warnings so far that contain the text, oldest first.
    QStringList lines(const QString& containing = QString()) const;
    // Waits (bounded) until at least count warnings contain the text.
    bool waitFor(const QString& containing, int count, std::chrono::milliseconds timeout) const;

private:
    QtMessageHandler previous_;
};

}  // namespace vespin::test
