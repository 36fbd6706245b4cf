#pragma once

// A thread of the camera component whose end can be awaited with a bound. The
// body receives a stop token; what it touches must be kept alive by the body
// itself (a shared_ptr it holds), because a thread that misses the bound is left
// to end on its own rather than block the caller. Owned and driven by one thread
// (the user-interface thread).

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

namespace vespin {

class CameraThread {
public:
    using Body = std::function<void(std::stop_token)>;

    CameraThread() = default;
    // Stops and waits up to kDefaultWait.
    ~CameraThread();
    CameraThread(const CameraThread&) = delete;
    CameraThread& operator=(const CameraThread&) = delete;

    static constexpr std::chrono::milliseconds kDefaultWait{3000};

    void start(Body body);
    bool isStarted() const { return thread_.joinable(); }
    // Asks the body to end; does not wait.
    void requestStop();
    // Waits up to the timeout for the body to end (asking it first); joins and
    // returns true when it did, else leaves the thread to end alone.
    bool stopAndJoin(std::chrono::milliseconds timeout = kDefaultWait);
    // Waits up to the timeout for the body to end by itself, without asking it;
    // joins and returns true when it did.
    bool waitEnded(std::chrono::milliseconds timeout);

private:
    struct Finish;
    bool waitFinished(std::chrono::milliseconds timeout);

    std::shared_ptr<Finish> finish_;
    std::jthread thread_;
};

}  // namespace vespin
