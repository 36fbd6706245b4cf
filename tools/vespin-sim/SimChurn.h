#pragma once

// Churn for the simulator: changes device values at a steady rate, spread over the
// eedomus peripherals (a value of the peripheral's list, or a new number) and the
// first outputs of every IPX800 board (switched over), picked at random. Runs on a
// thread of its own between start() and stop(); the owner calls both from one
// thread. stop() returns once the thread has ended: no change happens after it.

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vespin::sim {

class SimState;

class SimChurn {
public:
    static constexpr int kOutputsPerBoard = 8;  // the board's relays

    SimChurn(SimState& state, int changesPerSecond, uint32_t seed = 1);
    ~SimChurn();
    SimChurn(const SimChurn&) = delete;
    SimChurn& operator=(const SimChurn&) = delete;

    void start();
    void stop();
    // One change now (what the thread does at each step).
    void changeOne();
    uint64_t changes() const { return changes_.load(); }

    // Every peripheral's value and every board's outputs, as one line of JSON:
    // {"changes": N, "peripherals": {"ID": "VALUE", ...}, "outputs": [[0, 1, ...], ...]}
    QByteArray stateJson() const;

private:
    void run();

    SimState& state_;
    const int changesPerSecond_;
    uint32_t random_;  // used by the churn thread only, or before start()
    std::atomic<uint64_t> changes_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;  // guarded by mutex_
    std::thread thread_;
};

}  // namespace vespin::sim
