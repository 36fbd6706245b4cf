/*
 * Implements the user-interface helpers: a timed event pump built from nested event loops, a
 * yes/no question that a replaceable hook can answer instead of a message box, and a test for
 * widgets that take typed text. The hook is one process-wide variable behind a mutex, read by
 * askYesNo and swapped by setAskYesNoHook.
 */
#include "platform/UiUtils.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <mutex>
#include <thread>

namespace vespin {

namespace {

std::mutex hookMutex;
// Empty until setAskYesNoHook stores a function, and while empty askYesNo shows a real box.
AskYesNoHook askHook;  // guarded by hookMutex

}  // namespace

int pumpMessagesFor(int timeMs) {
    // Started before the early returns so every path reports time measured from entry; a timeMs of
    // 0 or less returns 0 without handling any event.
    QElapsedTimer clock;
    clock.start();
    if (timeMs <= 0) {
        return 0;
    }
    if (QCoreApplication::instance() == nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeMs));
        return static_cast<int>(clock.elapsed());
    }
    if (QCoreApplication::closingDown()) {
        return static_cast<int>(clock.elapsed());
    }
    // Each pass runs one loop for the time still left. A pass whose timer fired goes round again,
    // so a timer firing a little early only starts a shorter pass. A pass that ended any other way
    // stops the pause.
    for (;;) {
        const qint64 remainingMs = timeMs - clock.elapsed();
        if (remainingMs <= 0) {
            break;
        }
        // A nested loop waits for events without spinning; it also ends when the
        // application exits, which stops the pause early.
        QEventLoop loop;
        bool timedOut = false;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            loop.quit();
        });
        timer.start(static_cast<int>(remainingMs));
        loop.exec();
        if (!timedOut) {
            break;
        }
    }
    return static_cast<int>(clock.elapsed());
}

bool askYesNo(const QString& question, QWidget* parent) {
    // Copied under the lock and called after it is released, so a hook runs without holding
    // hookMutex and may itself call setAskYesNoHook.
    AskYesNoHook hook;
    {
        const std::lock_guard lock(hookMutex);
        hook = askHook;
    }
    if (hook) {
        return hook(question);
    }
    // A box needs a widget application and its thread; anywhere else the answer is
    // the default one, No.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr || QThread::currentThread() != app->thread()) {
        return false;
    }
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool takesTypedText(const QWidget* widget) {
    // Read-only editors take no typed text; a combo box counts only when editable, since a plain
    // one only selects.
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return !line->isReadOnly();
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) {
        return !text->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !plain->isReadOnly();
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget)) {
        return !spin->isReadOnly();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
        return combo->isEditable();
    }
    return false;
}

AskYesNoHook setAskYesNoHook(AskYesNoHook hook) {
    const std::lock_guard lock(hookMutex);
    // The previous hook goes back to the caller, who can later restore it with another call.
    AskYesNoHook previous = std::move(askHook);
    askHook = std::move(hook);
    return previous;
}

}  // namespace vespin
