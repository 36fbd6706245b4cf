#pragma once

// The threads of the cameras under test, run as the panel runs them: workers of a
// WorkerControl (of the test's own) through CameraWorkers. Declare it before the
// camera windows: they join their threads through it when they go.

#include "FakeDevices.h"
#include "devices/camera/CameraWidget.h"
#include "devices/camera/CameraWorkers.h"
#include "panel/contract/PublishedState.h"
#include "panel/contract/WorkerControl.h"

namespace vespin::test {

struct CameraThreads {
    CameraThreads() { workers.attach(control); }

    CameraWidget::ThreadStarter starter() {
        return [this](const QString& name, CameraWidget::ThreadBody body) {
            return workers.start(name, std::move(body));
        };
    }

    PublishedState published;
    CountingSink sink;
    WorkerControl control{published, sink};
    CameraWorkers workers;
};

}  // namespace vespin::test
