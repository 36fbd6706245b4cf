/*
 * Runs one camera body on a std::jthread whose end the owner can await with a time bound. start
 * creates a fresh Finish record shared by the owner and the thread's lambda. After the body
 * returns, the lambda sets finished under the mutex and wakes any waiters. stopAndJoin and
 * waitEnded wait on that flag. They then join a thread that finished, or (stopAndJoin only) detach
 * one that did not, and drop the owner's share of Finish.
 */
#include "devices/camera/CameraThread.h"

#include <condition_variable>
#include <mutex>

namespace vespin {

struct CameraThread::Finish {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;  // guarded by mutex
};

CameraThread::~CameraThread() {
    stopAndJoin();
}

void CameraThread::start(Body body) {
    // A running thread is first stopped and joined within the default bound, so the assignment
    // below never has to wait without a bound on a previous thread.
    stopAndJoin();
    finish_ = std::make_shared<Finish>();
    // The lambda holds its own copy of the Finish pointer, so a detached thread still has a live
    // record after finish_ is reset.
    thread_ = std::jthread([finish = finish_, body = std::move(body)](std::stop_token stop) {
        body(stop);
        {
            std::lock_guard lock(finish->mutex);
            finish->finished = true;
        }
        finish->done.notify_all();
    });
}

void CameraThread::requestStop() {
    if (thread_.joinable()) {
        thread_.request_stop();
    }
}

bool CameraThread::hasEnded() const {
    if (!thread_.joinable()) {
        return true;
    }
    // finish_ is set whenever thread_ is joinable, because start creates both and every path that
    // resets finish_ also joins or detaches.
    std::lock_guard lock(finish_->mutex);
    return finish_->finished;
}

bool CameraThread::stopAndJoin(std::chrono::milliseconds timeout) {
    if (!thread_.joinable()) {
        return true;
    }
    thread_.request_stop();
    const bool ended = waitFinished(timeout);
    if (ended) {
        thread_.join();
    } else {
        thread_.detach();
    }
    finish_.reset();
    return ended;
}

bool CameraThread::waitFinished(std::chrono::milliseconds timeout) {
    std::unique_lock lock(finish_->mutex);
    return finish_->done.wait_for(lock, timeout, [this] { return finish_->finished; });
}

bool CameraThread::waitEnded(std::chrono::milliseconds timeout) {
    if (!thread_.joinable()) {
        return true;
    }
    if (!waitFinished(timeout)) {
        return false;
    }
    thread_.join();
    finish_.reset();
    return true;
}

}  // namespace vespin
