/*
 * Drives random changes into the shared simulator state. A thread started by start() calls
 * changeOne() at changesPerSecond, and each call picks one target among every peripheral and the
 * first eight outputs of each board. stop() wakes and joins that thread. stateJson() reads the
 * same state back, along with the count of changes made so far.
 */
#include "SimChurn.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

#include "SimState.h"

namespace vespin::sim {

// A zero seed becomes 1, because xorshift started from zero only ever yields zero.
SimChurn::SimChurn(SimState& state, int changesPerSecond, uint32_t seed)
    : state_(state), changesPerSecond_(changesPerSecond), random_(seed == 0 ? 1 : seed) {}

SimChurn::~SimChurn() {
    stop();
}

void SimChurn::start() {
    // Does nothing when a thread already runs or the rate is zero or negative, which also keeps
    // run() from dividing by zero.
    if (thread_.joinable() || changesPerSecond_ <= 0) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // Clears a flag left by an earlier stop(), so the churn can be started again.
        stopping_ = false;
    }
    thread_ = std::thread([this] { run(); });
}

void SimChurn::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // When no thread was started, the join is skipped and stop() returns at once.
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SimChurn::run() {
    using Clock = std::chrono::steady_clock;
    // One second split by the rate: 4 changes per second gives 250 ms steps.
    const auto step =
        std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / changesPerSecond_;
    auto next = Clock::now();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The lock is dropped during the change, so stop() can set its flag and notify without
        // waiting for the change to finish.
        lock.unlock();
        changeOne();
        lock.lock();
        // Deadlines advance by whole steps from the start rather than from the end of each change,
        // so the time a change takes does not pile up as drift.
        next += step;
        // Behind by more than a second (a stopped process): start again from now.
        if (Clock::now() - next > std::chrono::seconds(1)) {
            next = Clock::now();
        }
        // Returns at the deadline, or at once when stop() sets the flag.
        wake_.wait_until(lock, next, [this] { return stopping_; });
    }
}

void SimChurn::changeOne() {
    // xorshift32: cheap, and the same sequence for the same seed.
    const auto draw = [this](uint32_t bound) {
        random_ ^= random_ << 13;
        random_ ^= random_ >> 17;
        random_ ^= random_ << 5;
        return bound == 0 ? 0u : random_ % bound;
    };
    const std::vector<SimPeripheral> peripherals = state_.peripherals();
    const int boards = state_.boardCount();
    // One number range covers both kinds of target: with 3 peripherals and 2 boards it is 3 + 16 =
    // 19, where draws 0 to 2 pick peripherals and 3 to 18 pick outputs.
    const uint32_t targets = uint32_t(peripherals.size()) + uint32_t(boards * kOutputsPerBoard);
    if (targets == 0) {
        return;
    }
    const uint32_t target = draw(targets);
    if (target < peripherals.size()) {
        const SimPeripheral& p = peripherals[target];
        QString value;
        if (!p.values.empty()) {
            // Another value of the list when there is one.
            value = p.value;
            // Makes up to 16 draws to find a value other than the current one; a list holding only
            // that value leaves it unchanged.
            for (int tries = 0; tries < 16 && value == p.value; ++tries) {
                value = QString::number(p.values[draw(uint32_t(p.values.size()))].value);
            }
        } else {
            // A number with one decimal that differs from the current one.
            const double current = p.value.toDouble();
            double next = current;
            while (next == current) {
                // Draws tenths from 0.0 to 999.9, repeating until one differs from the current
                // number.
                next = double(draw(10000)) / 10.0;
            }
            value = QString::number(next, 'f', 1);
        }
        state_.setValue(QString::number(p.id), value);
    } else {
        const uint32_t output = target - uint32_t(peripherals.size());
        // Output draws map to a board and relay: draw 12 with 3 peripherals is output 9, which is
        // relay 1 of board 1.
        state_.toggleOutput(int(output) / kOutputsPerBoard, int(output) % kOutputsPerBoard);
    }
    changes_.fetch_add(1);
}

QByteArray SimChurn::stateJson() const {
    QJsonObject values;
    for (const SimPeripheral& p : state_.peripherals()) {
        // The value the state reports now takes priority; the listed value is used when it reports
        // none.
        values.insert(QString::number(p.id), state_.peripheralValue(p.id).value_or(p.value));
    }
    QJsonArray outputs;
    for (int b = 0; b < state_.boardCount(); ++b) {
        QJsonArray board;
        // All 32 outputs of each board are listed, though the churn only switches the first eight.
        for (int k = 0; k < 32; ++k) {
            board.append(state_.output(b, k));
        }
        outputs.append(board);
    }
    QJsonObject root;
    // JSON numbers are doubles, so the count is converted.
    root.insert(QStringLiteral("changes"), double(changes_.load()));
    root.insert(QStringLiteral("peripherals"), values);
    root.insert(QStringLiteral("outputs"), outputs);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

}  // namespace vespin::sim
