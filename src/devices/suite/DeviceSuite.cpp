#include "devices/suite/DeviceSuite.h"

#include <array>
#include <functional>

#include "devices/common/CommandQueue.h"
#include "devices/eedomus/EedomusGestures.h"
#include "devices/eedomus/EedomusPollerWorker.h"
#include "devices/eedomus/EedomusUrls.h"
#include "devices/eedomus/ValueLists.h"
#include "devices/ipx800/CommandedBoards.h"
#include "devices/ipx800/IpxAddressing.h"
#include "devices/ipx800/IpxPollerWorker.h"
#include "devices/ipx800/RelayGestures.h"
#include "model/PlanObject.h"
#include "panel/contract/DeviceHost.h"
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
    // The boards the IPX800 poller reads first at its next pass.
    CommandedBoards commandedBoards;
    WorkerControl* control = nullptr;
    WorkerId eedomusPoller;
    WorkerId ipxPoller;
};

// What the fetch thread hands back: the lists by object. The objects are named only
// to be found again on the user-interface thread; the fetch thread never reads them.
struct DeviceSuite::FetchedLists {
    std::vector<std::pair<PlanObject*, std::vector<std::unique_ptr<ValueEntry>>>> lists;
};

DeviceSuite::DeviceSuite(const QString& iconFolder, std::unique_ptr<CameraDevices> cameras,
                         HttpTimeouts timeouts, CommandQueue::Now commandClock)
    : iconFolder_(iconFolder),
      timeouts_(timeouts),
      cameras_(std::move(cameras)),
      shared_(std::make_shared<Shared>(commandClock)),
      self_(std::make_shared<DeviceSuite*>(this)) {}

DeviceSuite::~DeviceSuite() {
    // Fetch results still on their way find no suite; the control that runs the
    // fetch (it may be gone already) stops and joins it.
    *self_ = nullptr;
}

void DeviceSuite::cancelFetch() {
    ++loadGeneration_;
    listsArrived_ = true;
    if (fetchControl_ != nullptr && fetch_.valid()) {
        fetchControl_->stopWorker(fetch_, WorkerControl::Duration(0));
    }
    fetch_ = WorkerId{};
}

void DeviceSuite::clearCatalogue() {
    cancelFetch();
    catalogue_.clear();
}

void DeviceSuite::loadValueLists(const std::vector<PlanObject*>& allObjects,
                                 const AppSettings& settings, WorkerControl& control) {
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
    // A one-shot worker of the panel's control: it reads only what it was given and
    // hands its results over through the sink, so it may outlive this suite.
    fetchControl_ = &control;
    fetch_ = control.start(fetchWorkerName(), [self = self_, generation, settings,
                                               wanted = std::move(wanted), iconFolder = iconFolder_,
                                               timeouts = timeouts_](std::stop_token stop,
                                                                     const WorkerContext& context) {
        // The results find the suite on the user-interface thread, if it is
        // still there; this thread never reads it.
        HttpSession session(timeouts);
        auto catalogue =
            std::make_shared<PeripheralCatalogue>(loadPeripheralCatalogue(settings, session, stop));
        if (stop.stop_requested()) {
            return;
        }
        context.sink.deliver([self, generation, catalogue] {
            if (DeviceSuite* suite = *self) {
                suite->applyCatalogue(generation, *catalogue);
            }
        });
        auto fetched = std::make_shared<FetchedLists>();
        DecodedIcons decoded;
        for (const Wanted& w : wanted) {
            if (stop.stop_requested()) {
                return;
            }
            const PeripheralRecord* record = findPeripheral(*catalogue, w.periphId);
            if (record != nullptr && record->listValued) {
                fetched->lists.emplace_back(
                    w.object,
                    fetchValueList(w.periphId, settings, iconFolder, session, stop, &decoded));
            }
        }
        context.sink.deliver([self, generation, fetched] {
            if (DeviceSuite* suite = *self) {
                suite->applyLists(generation, *fetched);
            }
        });
    });
    if (!fetch_.valid()) {
        listsArrived_ = true;  // the stop has begun: nothing will come
    }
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
        if (host_ != nullptr) {
            host_->invalidate(object->rect);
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
    return eedomusBaseUrl(settings);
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
    shared_->ipxPoller = control.start(
        QStringLiteral("ipx800"),
        ipxPollerWorker(timeouts_,
                        std::shared_ptr<CommandedBoards>(shared_, &shared_->commandedBoards)));
    shared_->eedomusPoller =
        control.start(QStringLiteral("eedomus"), eedomusPollerWorker(timeouts_));
    auto serve = [shared = shared_, timeouts = timeouts_](CommandQueue* queue) -> WorkerBody {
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
    if (host_ == nullptr) {
        return;
    }
    const EedomusGestureAction action = eedomusGestureAction(gesture, object, host_->settings());
    switch (action.kind) {
        case EedomusGestureAction::Kind::Send:
            sendEedomusCommand(action.url);
            break;
        case EedomusGestureAction::Kind::OpenPopup:
            host_->openValuePopup(object, layoutValuePopup(object.values, host_->clientRect()));
            break;
        case EedomusGestureAction::Kind::Nothing:
            break;
    }
    if (action.repaint) {
        host_->invalidate(object.rect);
    }
}

void DeviceSuite::relayGesture(GestureKind gesture, PlanObject& object) {
    if (host_ == nullptr) {
        return;
    }
    const QString url = relayGestureUrl(gesture, object, host_->settings());
    if (url.isEmpty()) {
        return;
    }
    // A board that accepted the command is read again at once, before the other.
    std::weak_ptr<Shared> weak = shared_;
    const int board = object.ipxBoard;
    shared_->boardCommands[size_t(board)]->push(
        {url, std::chrono::milliseconds(0), [weak, board](bool opened) {
             auto shared = weak.lock();
             if (opened && shared && shared->control) {
                 shared->commandedBoards.add(board);
                 shared->control->wake(shared->ipxPoller);
             }
         }});
}

void DeviceSuite::cameraGesture(GestureKind gesture, PlanObject& object) {
    if (cameras_) {
        cameras_->cameraGesture(gesture, object);
    }
}

void DeviceSuite::valuePopupPress(PlanObject& object, const ValuePopupLayout& layout, int x,
                                  int y) {
    if (host_ == nullptr) {
        return;
    }
    if (const ValueEntry* entry = pickPopupValue(object.values, layout, x, y)) {
        sendEedomusCommand(eedomusSetValueUrl(host_->settings(), object.eedomusPeriphId,
                                              QString::number(entry->value)));
    }
}

}  // namespace vespin
