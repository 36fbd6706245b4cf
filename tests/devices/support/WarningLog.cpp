/*
 * Replaces Qt's message handler with one that appends each qWarning text to a single process-wide
 * list guarded by a mutex, and drops every other message type. The constructor clears and
 * activates the list before installing the handler. The destructor restores the previous handler
 * before it deactivates and clears the list. waitFor sleeps on a condition variable that is
 * notified after each recorded warning.
 */
#include "WarningLog.h"

#include <condition_variable>
#include <mutex>

namespace vespin::test {

namespace {

struct Collected {
    std::mutex mutex;
    std::condition_variable changed;
    bool active = false;  // guarded by mutex
    QStringList lines;    // guarded by mutex
};

Collected& collected() {
    static Collected c;
    return c;
}

void collect(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtWarningMsg) {
        return;
    }
    Collected& c = collected();
    {
        std::lock_guard lock(c.mutex);
        // Warnings that arrive while no WarningLog is active are dropped, including any that come
        // after the destructor has cleared the flag.
        if (!c.active) {
            return;
        }
        c.lines << text;
    }
    c.changed.notify_all();
}

}  // namespace

WarningLog::WarningLog() {
    Collected& c = collected();
    {
        std::lock_guard lock(c.mutex);
        c.active = true;
        c.lines.clear();
    }
    previous_ = qInstallMessageHandler(collect);
}

WarningLog::~WarningLog() {
    qInstallMessageHandler(previous_);
    Collected& c = collected();
    std::lock_guard lock(c.mutex);
    c.active = false;
    c.lines.clear();
}

QStringList WarningLog::lines(const QString& containing) const {
    Collected& c = collected();
    std::lock_guard lock(c.mutex);
    return c.lines.filter(containing);
}

bool WarningLog::waitFor(const QString& containing, int count,
                         std::chrono::milliseconds timeout) const {
    Collected& c = collected();
    std::unique_lock lock(c.mutex);
    return c.changed.wait_for(lock, timeout,
                              [&] { return c.lines.filter(containing).size() >= count; });
}

}  // namespace vespin::test
