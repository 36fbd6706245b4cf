// The waits and questions of the user-interface thread.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <thread>

#include "platform/UiUtils.h"

namespace vespin {
namespace {

TEST(PumpMessagesTest, HandlesEventsForTheWholeTime) {
    // One event at once and one due well inside the wait: both are handled before
    // it returns.
    bool handledAtOnce = false;
    bool handledLater = false;
    QTimer::singleShot(0, qApp, [&] { handledAtOnce = true; });
    QTimer::singleShot(150, qApp, [&] { handledLater = true; });
    // Never shorter than asked: the timer due halfway is handled before the end.
    EXPECT_GE(pumpMessagesFor(300), 300);
    EXPECT_TRUE(handledAtOnce);
    EXPECT_TRUE(handledLater);

    // No wait at all handles nothing.
    bool handled = false;
    QTimer::singleShot(0, qApp, [&] { handled = true; });
    EXPECT_EQ(pumpMessagesFor(0), 0);
    EXPECT_EQ(pumpMessagesFor(-5), 0);
    EXPECT_FALSE(handled);
    QCoreApplication::processEvents();
}

TEST(PumpMessagesTest, StopsWhenTheApplicationQuits) {
    const int requestedMs = 60000;
    int elapsedMs = requestedMs;
    QTimer::singleShot(0, qApp, [&] {
        QTimer::singleShot(10, qApp, &QCoreApplication::quit);
        elapsedMs = pumpMessagesFor(requestedMs);
    });
    QCoreApplication::exec();
    EXPECT_LT(elapsedMs, requestedMs);
}

TEST(AskYesNoTest, HookAnswersInsteadOfTheBox) {
    QStringList asked;
    const AskYesNoHook previous = setAskYesNoHook([&](const QString& question) {
        asked.append(question);
        return question.endsWith(u'?');
    });
    EXPECT_TRUE(askYesNo(u"Réessayer ?"_qs));
    EXPECT_FALSE(askYesNo(u"Non"_qs));
    EXPECT_EQ(asked, (QStringList{u"Réessayer ?"_qs, u"Non"_qs}));
    setAskYesNoHook(previous);
}

TEST(AskYesNoTest, AnswersNoOutsideTheUserInterfaceThread) {
    const AskYesNoHook previous = setAskYesNoHook({});
    bool answer = true;
    std::thread worker([&] { answer = askYesNo(u"Continuer ?"_qs); });
    worker.join();
    EXPECT_FALSE(answer);
    setAskYesNoHook(previous);
}

}  // namespace
}  // namespace vespin
