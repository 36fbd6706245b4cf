/*
 * Tests SimChurn, which changes the values of a loaded SimState, one change per changeOne() or
 * continuously between start() and stop(). Each change sets a list peripheral to one of its
 * declared values, a numeric peripheral to some number, or a board output. stateJson() reports the
 * change count and the final state, and the second test checks it against the SimState itself.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <set>
#include <thread>

#include "SimChurn.h"
#include "SimState.h"

namespace vespin::sim {
namespace {

// A list peripheral, a numeric one, and two boards whose outputs start off.
constexpr char kState[] = R"({"apiUser": "u", "apiSecret": "s", "peripherals": [
    {"id": 1, "name": "Liste", "valueType": "list", "value": 0,
     "values": [{"value": 0, "description": "Arrêt"}, {"value": 50, "description": "Moitié"},
                {"value": 100, "description": "Marche"}]},
    {"id": 2, "name": "Compteur", "value": 12.5, "unit": "W"}],
  "boards": [{"outputs": []}, {"outputs": []}]})";

class SimChurnThreads : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // Parsing must succeed, or every test below would work on an empty state.
        ASSERT_TRUE(state.loadJson(kState, &error)) << error.toStdString();
    }
    QJsonObject reported(const SimChurn& churn) const {
        // A report that is not valid JSON gives an empty object, so every check on it fails.
        return QJsonDocument::fromJson(churn.stateJson()).object();
    }
    SimState state;
};

TEST_F(SimChurnThreads, ChangesStayInsideWhatTheDevicesCanHold) {
    SimChurn churn(state, 50, 7);
    std::set<QString> listValues;
    std::set<QString> numbers;
    std::set<int> switched;
    for (int i = 0; i < 400; ++i) {
        churn.changeOne();
        listValues.insert(*state.peripheralValue(1));
        numbers.insert(*state.peripheralValue(2));
        for (int b = 0; b < 2; ++b) {
            for (int k = 0; k < 32; ++k) {
                if (state.output(b, k) != 0) {
                    // Board and output folded into one number, e.g. board 1 output 3 gives 35.
                    switched.insert(b * 32 + k);
                }
            }
        }
    }
    EXPECT_EQ(churn.changes(), 400u);
    // Only the list's own values, and every one of them in time.
    EXPECT_EQ(listValues, (std::set<QString>{"0", "50", "100"}));
    EXPECT_GT(numbers.size(), 5u);
    for (const QString& n : numbers) {
        bool ok = false;
        n.toDouble(&ok);
        EXPECT_TRUE(ok) << n.toStdString();
    }
    // The first eight outputs of each board, and no other.
    EXPECT_EQ(switched.size(), 16u);
    for (int output : switched) {
        // For 35, 35 % 32 gives output 3, which must be below kOutputsPerBoard.
        EXPECT_LT(output % 32, SimChurn::kOutputsPerBoard) << output;
    }
}

TEST_F(SimChurnThreads, StopEndsTheChangesAndTheReportHoldsTheFinalState) {
    SimChurn churn(state, 1000);
    churn.start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Yields until 30 changes or 20 seconds have passed, and ASSERT_GE below tells the two apart.
    while (churn.changes() < 30 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    churn.stop();
    // Read after stop(), so the count no longer moves and must equal the one in the report.
    const uint64_t changes = churn.changes();
    ASSERT_GE(changes, 30u);
    const QJsonObject report = reported(churn);
    EXPECT_EQ(report.value("changes").toInteger(), qint64(changes));
    const QJsonObject values = report.value("peripherals").toObject();
    EXPECT_EQ(values.value("1").toString(), *state.peripheralValue(1));
    EXPECT_EQ(values.value("2").toString(), *state.peripheralValue(2));
    const QJsonArray boards = report.value("outputs").toArray();
    ASSERT_EQ(boards.size(), 2);
    for (int b = 0; b < 2; ++b) {
        for (int k = 0; k < 32; ++k) {
            // The report holds all 32 outputs of each board, including those the churn never
            // switches.
            EXPECT_EQ(boards[b].toArray()[k].toInt(), state.output(b, k)) << b << "/" << k;
        }
    }
}

}  // namespace
}  // namespace vespin::sim
