#include "devices/suite/DeviceSuite.h"

#include <QEvent>
#include <QObject>
#include <array>
#include <functional>

#include "devices/common/CommandQueue.h"
#include "devices/eedomus/EedomusGestures.h"
#include "devices/eedomus/EedomusStatePoller.h"
#include "devices/eedomus/EedomusUrls.h"
#include "devices/eedomus/ValueLists.h"
#include "devices/ipx800/IpxStatusPoller.h"
#include "devices/ipx800/RelayGestures.h"
#include "model/PlanObject.h"
#include "panel/contract/PanelEvents.h"
#include "panel/contract/WorkerControl.h"
#include "panel/contract/WorkerSink.h"

namespace vespin {

// What the workers and the suite share. The ids are written on the user-interface
// thread before the workers that read them start.
struct DeviceSuite::Shared {
    explicit Shared(const CommandQueue::Now& now)
        : eedomusCommands(QStringLiteral("eedomus"), CommandQueue::kDefaultCapacity, now) {
        for (int board = 1; board <= kIpxBoardCount; ++board) {
            boardCommands[size_t(board)] = std::make_unique<CommandQueue>(
                QStringLiteral("IPX800 %1").arg(board), CommandQueue::kDefaultCapacity, now);
        }
    }

    CommandQueue eedomusCommands;
    std::array<std::unique_ptr<CommandQueue>, kIpxBoardCount + 1> boardCommands;  // [1], [2]
    WorkerControl* control = nullptr;
    WorkerId eedomusPoller;
    WorkerId ipxPoller;
};

// What the fetch thread hands back: the lists by object. The objects are named only
// to be found again on the user-interface thread; the fetch thread never reads them.
struct DeviceSuite::FetchedLists {
    std::vector<std::pair<PlanObject*, std::vector<std::unique_ptr<ValueEntry>>>> lists;
};

namespace {

// A fetch result on its way to the user-interface thread.
class FetchResultEvent : public QEvent {
public:
    explicit FetchResultEvent(std::function<void()> apply)
        : QEvent(type()), apply_(std::move(apply)) {}
    static QEvent::Type type() {
        static const auto registered = QEvent::Type(QEvent::registerEventType());
        return registered;
    }
    void apply() const { apply_(); }

private:
    std::function<void()> apply_;
};

// Runs the fetch results on the thread it lives on (the user-interface thread).
class FetchResultReceiver : public QObject {
protected:
    bool event(QEvent* event) override {
        receivedByView(event);
        if (event->type() != FetchResultEvent::type()) {
            return QObject::event(event);
        }
        static_cast<FetchResultEvent*>(event)->apply();
        return true;
    }
};

void runEedomusPoller(std::stop_token stop, const WorkerContext& c, HttpTimeouts timeouts) {
    HttpSession session(timeouts);
    EedomusStatePoller poller;
    const auto cancelled = [&] { return stop.stop_requested() || c.published.notReady(); };
    for (;;) {
        const auto snapshot = c.published.snapshot();
        const AppSettings& s = snapshot->settings;
        auto result = s.apiUser.isEmpty() || s.apiSecret.isEmpty()
                          ? EedomusStatePoller::PassResult::Idle
                          : EedomusStatePoller::PassResult::Polled;
        if (!cancelled()) {
            result = poller.pass(*snapshot, session, stop, cancelled,
                                 [&](ValueUpdate update) { c.sink.post(std::move(update)); });
        }
        const auto pause = result == EedomusStatePoller::PassResult::Idle
                               ? EedomusStatePoller::kIdlePause
                               : EedomusStatePoller::kPause;
        if (c.control.pause(c.id, pause) == WorkerControl::PauseResult::Stop) {
            return;
        }
    }
}

void runIpxPoller(std::stop_token stop, const WorkerContext& c, HttpTimeouts timeouts) {
    HttpSession session(timeouts);
    IpxStatusPoller poller;
    const auto cancelled = [&] { return stop.stop_requested() || c.published.notReady(); };
    for (;;) {
        const auto snapshot = c.published.snapshot();
        const auto result = poller.pass(
            *snapshot, session, stop, cancelled, c.published.editMode() || c.published.notReady(),
            [&](RelayStateUpdate update) { c.sink.post(update); },
            [&] { return c.control.waitForStop(c.id, IpxStatusPoller::kBetweenBoards); });
        const auto pause = result == IpxStatusPoller::PassResult::Idle ? IpxStatusPoller::kIdlePause
                                                                       : IpxStatusPoller::kPause;
        if (c.control.pause(c.id, pause) == WorkerControl::PauseResult::Stop) {
            return;
        }
    }
}

}  // namespace

DeviceSuite::DeviceSuite(const QString& iconFolder, std::unique_ptr<CameraDevices> cameras,
                         HttpTimeouts timeouts, CommandQueue::Now commandClock)
    : iconFolder_(iconFolder),
      timeouts_(timeouts),
      cameras_(std::move(cameras)),
      shared_(std::make_shared<Shared>(commandClock)),
      receiver_(std::make_unique<FetchResultReceiver>()) {}

DeviceSuite::~DeviceSuite() {
    // Request every stop before the joins, so that they end together.
    fetch_.thread.request_stop();
    for (Fetch& f : stoppedFetches_) {
        f.thread.request_stop();
    }
}

void DeviceSuite::cancelFetch() {
    ++loadGeneration_;
    listsArrived_ = true;
    std::erase_if(stoppedFetches_, [](const Fetch& f) { return f.done->load(); });
    if (fetch_.thread.joinable()) {
        fetch_.thread.request_stop();
        stoppedFetches_.push_back(std::move(fetch_));
        fetch_ = Fetch{};
    }
}

void DeviceSuite::loadCatalogue(const AppSettings&) {
    // The catalogue comes with the value lists, off this thread.
    cancelFetch();
    catalogue_.clear();
}

void DeviceSuite::clearCatalogue() {
    cancelFetch();
    catalogue_.clear();
}

void DeviceSuite::loadValueLists(const std::vector<PlanObject*>& allObjects,
                                 const AppSettings& settings) {
    cancelFetch();
    struct Wanted {
        PlanObject* object;
        int periphId;
    };
    std::vector<Wanted> wanted;
    for (PlanObject* object : allObjects) {
        if (object != nullptr && object->nature == ObjectNature::Eedomus) {
            wanted.push_back({object, object->eedomusPeriphId});
        }
    }
    listsArrived_ = false;
    const uint64_t generation = loadGeneration_;
    auto done = std::make_shared<std::atomic<bool>>(false);
    fetch_.done = done;
    fetch_.thread = std::jthread([this, generation, done, settings, wanted = std::move(wanted),
                                  iconFolder = iconFolder_,
                                  timeouts = timeouts_](std::stop_token stop) {
        // The receiver outlives this thread (the destructor joins it first).
        const auto post = [this](std::function<void()> apply) {
            postToView(receiver_.get(), new FetchResultEvent(std::move(apply)));
        };
        HttpSession session(timeouts);
        auto catalogue =
            std::make_shared<PeripheralCatalogue>(LoadPeripheralCatalogue(settings, session, stop));
        if (stop.stop_requested()) {
            done->store(true);
            return;
        }
        post([this, generation, catalogue] { applyCatalogue(generation, *catalogue); });
        auto fetched = std::make_shared<FetchedLists>();
        for (const Wanted& w : wanted) {
            if (stop.stop_requested()) {
                done->store(true);
                return;
            }
            const PeripheralRecord* record = findPeripheral(*catalogue, w.periphId);
            if (record != nullptr && record->listValued) {
                fetched->lists.emplace_back(
                    w.object, FetchValueList(w.periphId, settings, iconFolder, session, stop));
            }
        }
        post([this, generation, fetched] { applyLists(generation, *fetched); });
        done->store(true);
    });
}

void DeviceSuite::applyCatalogue(uint64_t generation, const PeripheralCatalogue& catalogue) {
    if (generation == loadGeneration_) {
        catalogue_ = catalogue;
    }
}

void DeviceSuite::applyLists(uint64_t generation, FetchedLists& fetched) {
    // The objects of a load live until the next clearCatalogue at least, which
    // moves the generation on.
    if (generation != loadGeneration_) {
        return;
    }
    for (auto& [object, values] : fetched.lists) {
        object->values = std::move(values);
        if (view_ != nullptr) {
            view_->invalidate(object->rect);
        }
    }
    listsArrived_ = true;
}

std::unique_ptr<CameraWindow> DeviceSuite::createCameraWindow(QWidget& view, PlanObject& object,
                                                              int controlId, const QString& name,
                                                              const AppSettings& settings) {
    return cameras_ ? cameras_->createCameraWindow(view, object, controlId, name, settings)
                    : nullptr;
}

QString DeviceSuite::documentTitle(const AppSettings& settings) {
    return EedomusBaseUrl(settings);
}

void DeviceSuite::restartRecording(const std::vector<CameraBinding>& cameras) {
    if (cameras_) {
        cameras_->restartRecording(cameras);
    }
}

void DeviceSuite::republished() {
    if (shared_->control != nullptr) {
        shared_->control->wake(shared_->eedomusPoller);
        shared_->control->wake(shared_->ipxPoller);
    }
}

void DeviceSuite::startWorkers(WorkerControl& control) {
    if (shared_->control != nullptr) {
        return;  // once
    }
    shared_->control = &control;
    if (cameras_) {
        cameras_->startWorkers(control);
    }
    const HttpTimeouts timeouts = timeouts_;
    shared_->ipxPoller = control.start(QStringLiteral("ipx800"),
                                       [timeouts](std::stop_token stop, const WorkerContext& c) {
                                           runIpxPoller(stop, c, timeouts);
                                       });
    shared_->eedomusPoller = control.start(
        QStringLiteral("eedomus"), [timeouts](std::stop_token stop, const WorkerContext& c) {
            runEedomusPoller(stop, c, timeouts);
        });
    auto serve = [shared = shared_, timeouts](CommandQueue* queue) -> WorkerBody {
        return [shared, queue, timeouts](std::stop_token stop, const WorkerContext&) {
            HttpSession session(timeouts);
            queue->serve(stop, session);
        };
    };
    control.start(QStringLiteral("eedomus commands"), serve(&shared_->eedomusCommands));
    for (int board = 1; board <= kIpxBoardCount; ++board) {
        control.start(QStringLiteral("ipx800 %1 commands").arg(board),
                      serve(shared_->boardCommands[size_t(board)].get()));
    }
}

void DeviceSuite::sendEedomusCommand(const QString& url) {
    // After the settling pause the state poller asks for the new states at once,
    // whether or not the controller could be reached.
    std::weak_ptr<Shared> weak = shared_;
    shared_->eedomusCommands.push({url, kEedomusSettle, [weak](bool) {
                                       if (auto shared = weak.lock(); shared && shared->control) {
                                           shared->control->wake(shared->eedomusPoller);
                                       }
                                   }});
}

void DeviceSuite::eedomusGesture(GestureKind gesture, PlanObject& object) {
    if (view_ == nullptr) {
        return;
    }
    const EedomusGestureAction action = eedomusGestureAction(gesture, object, view_->settings());
    switch (action.kind) {
        case EedomusGestureAction::Kind::Send:
            sendEedomusCommand(action.url);
            break;
        case EedomusGestureAction::Kind::OpenPopup:
            view_->openValuePopup(object, LayoutValuePopup(object.values, view_->clientRect()));
            break;
        case EedomusGestureAction::Kind::Nothing:
            break;
    }
    if (action.repaint) {
        view_->invalidate(object.rect);
    }
}

void DeviceSuite::relayGesture(GestureKind gesture, PlanObject& object) {
    if (view_ == nullptr) {
        return;
    }
    const QString url = relayGestureUrl(gesture, object, view_->settings());
    if (url.isEmpty()) {
        return;
    }
    // A board that accepted the command is read again at once.
    std::weak_ptr<Shared> weak = shared_;
    shared_->boardCommands[size_t(object.ipxBoard)]->push(
        {url, std::chrono::milliseconds(0), [weak](bool opened) {
             auto shared = weak.lock();
             if (opened && shared && shared->control) {
                 shared->control->wake(shared->ipxPoller);
             }
         }});
}

void DeviceSuite::cameraGesture(GestureKind gesture, PlanObject& object) {
    if (cameras_) {
        cameras_->cameraGesture(gesture, object);
    }
}

void DeviceSuite::valuePopupPress(PlanObject& object, int x, int y) {
    if (view_ == nullptr) {
        return;
    }
    if (const ValueEntry* entry = PickPopupValue(object.values, x, y)) {
        sendEedomusCommand(eedomusSetValueUrl(view_->settings(), object.eedomusPeriphId,
                                              QString::number(entry->value)));
    }
}

}  // namespace vespin
