// The workers' sink on the view side: each call becomes the view's message, and the
// waited snapshot request neither hangs a stopping worker nor claims a handling
// that did not happen.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <optional>
#include <thread>

#include "panel/ViewEventSink.h"
#include "panel/contract/PanelEvents.h"

namespace vespin {
namespace {

// Records the view messages it receives; answers snapshot requests when told to.
class MessageTarget : public QObject {
public:
    bool event(QEvent* event) override {
        receivedByView(event);
        switch (static_cast<int>(event->type())) {
            case static_cast<int>(PanelEventType::Value):
                values.push_back(static_cast<ValueEvent*>(event)->update().value);
                return true;
            case static_cast<int>(PanelEventType::RelayState):
                relays.push_back(static_cast<RelayStateEvent*>(event)->update().relay);
                return true;
            case static_cast<int>(PanelEventType::SnapshotRequest):
                ++snapshotRequests;
                if (answer) {
                    static_cast<SnapshotRequestEvent*>(event)->markHandled();
                }
                return true;
            default:
                return QObject::event(event);
        }
    }
    bool answer = true;
    std::vector<double> values;
    std::vector<int> relays;
    int snapshotRequests = 0;
};

TEST(ViewEventSinkTest, EachCallBecomesItsMessage) {
    MessageTarget view;
    ViewEventSink sink(view);
    std::thread worker([&sink] {
        sink.post(ValueUpdate{{1, 1}, 21.5, u"21,5"_qs});
        sink.post(RelayStateUpdate{{2, 1}, 3, 1.0});
        sink.requestSnapshots();
    });
    worker.join();
    QCoreApplication::sendPostedEvents(&view);
    EXPECT_EQ(view.values, std::vector<double>{21.5});
    EXPECT_EQ(view.relays, std::vector<int>{3});
    EXPECT_EQ(view.snapshotRequests, 1);
}

TEST(ViewEventSinkTest, AWaitedRequestSaysWhetherTheViewHandledIt) {
    for (const bool answer : {true, false}) {
        SCOPED_TRACE(answer);
        MessageTarget view;
        view.answer = answer;
        ViewEventSink sink(view);
        std::atomic<int> result{-1};
        std::stop_source stop;
        std::thread worker([&] { result = sink.sendToViewAndWait(stop.get_token()) ? 1 : 0; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.load() != -1; }, 10000));
        worker.join();
        EXPECT_EQ(view.snapshotRequests, 1);
        EXPECT_EQ(result.load(), answer ? 1 : 0);
    }
}

TEST(ViewEventSinkTest, AWaitedRequestGivesUpOnceTheStopIsRequested) {
    MessageTarget view;  // its events are not handled meanwhile
    ViewEventSink sink(view);
    std::stop_source stop;
    std::atomic<bool> returned{false};
    std::optional<bool> result;
    std::thread worker([&] {
        result = sink.sendToViewAndWait(stop.get_token());
        returned = true;
    });
    stop.request_stop();
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(result, false);
    // Handled late, or dropped with the view: nobody waits for it any more.
    QCoreApplication::sendPostedEvents(&view);
    EXPECT_LE(view.snapshotRequests, 1);
    EXPECT_FALSE(sink.sendToViewAndWait(stop.get_token()));
}

}  // namespace
}  // namespace vespin
