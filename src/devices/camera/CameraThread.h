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

// One thread of a camera, wherever it runs (its own, or a worker of the panel).
// Owned and driven by the user-interface thread.
class CameraThreadHandle {
public:
    virtual ~CameraThreadHandle() = default;
    // Asks the body to end; does not wait.
    virtual void requestStop() = 0;
    virtual bool hasEnded() const = 0;
    // Waits up to the timeout for the body to end (asking it first); joins and
    // returns true when it did, else leaves the thread to end alone.
    virtual bool stopAndJoin(std::chrono::milliseconds timeout) = 0;
};

class CameraThread : public CameraThreadHandle {
public:
    using Body = std::function<void(std::stop_token)>;

    CameraThread() = default;
    // Stops and waits up to kDefaultWait.
    ~CameraThread() override;
    CameraThread(const CameraThread&) = delete;
    CameraThread& operator=(const CameraThread&) = delete;

    static constexpr std::chrono::milliseconds kDefaultWait{3000};

    void start(Body body);
    bool isStarted() const { return thread_.joinable(); }
    void requestStop() override;
    bool hasEnded() const override;
    bool stopAndJoin(std::chrono::milliseconds timeout) override;
    bool stopAndJoin() { return stopAndJoin(kDefaultWait); }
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
