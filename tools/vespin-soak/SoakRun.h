#pragma once

// One soak: the device simulator (a process of its own) changes values at a steady
// rate while the panel, built in this process as the program builds it, shows them
// offscreen. Resident memory is sampled every second. At the end the churn stops,
// the simulator hands over its final state, every lamp and peripheral object must
// show that state within the settle bound, and every camera must have shown
// pictures. All on the user-interface thread.

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "SoakInstallation.h"

namespace vespin {
class VespinApplication;
}

namespace vespin::soak {

struct SoakOptions {
    int seconds = 60;
    int churnPerSecond = 50;
    InstallationSize size;
    // Seconds before the memory baseline; negative: a quarter of the run, at most 120.
    int warmupSeconds = -1;
    bool memoryCheck = true;
    double maxGrowthPercent = 5.0;
    QString jsonOut;  // the figures as JSON, when set
    // After the warm-up and the memory baseline, the simulator's camera drops its
    // streams this many times (its endpoint goes down for a second, then comes back);
    // each drop waits for every camera to open a new session and show pictures.
    int cameraDrops = 0;
    QString simBinary;
};

class SoakRun : public QObject {
public:
    // Two poll pauses with their waits, plus a request: how long after the churn
    // stops the last values may take to show.
    static constexpr int kSettleBoundMs = 6000;

    SoakRun(SoakOptions options, VespinApplication& app);
    ~SoakRun() override;

    // The scratch folders, the simulator, the configuration; enters the panel's folder.
    bool prepare(QString* error);
    // Runs the panel for the soak and checks it; the process exit code.
    int exec();

private:
    struct Sample {
        double seconds;
        double rssMb;
        double pssMb;
    };
    enum class DropPhase { Streaming, Down, Reconnecting, Done };
    void sample();
    // One step of the camera drops (every 200 ms).
    void dropStep();
    void setCameraFault(const char* mode);
    // The sum over the cameras of the sessions opened and of the pictures decoded.
    std::pair<uint64_t, uint64_t> cameraCounts() const;
    void endChurn();
    void readSimulator();
    void checkValues();
    void finish(bool valuesOk, const QString& detail);
    bool reportMemory(QJsonObject& figures) const;
    int warmupSeconds() const;
    // How long the memory baseline (after the warm-up) and the end figure are taken over.
    double baselineSeconds() const;

    SoakOptions options_;
    VespinApplication& app_;
    QTemporaryDir folder_;
    QTemporaryDir runtime_;
    QProcess sim_;
    QByteArray simOutput_;
    QJsonObject truth_;
    QTimer sampler_;
    QTimer checker_;
    QTimer dropper_;
    int controlPort_ = 0;
    DropPhase dropPhase_ = DropPhase::Streaming;
    int dropsDone_ = 0;
    uint64_t sessionsAtDrop_ = 0;
    uint64_t picturesAtStreaming_ = 0;
    QElapsedTimer downFor_;
    QElapsedTimer clock_;
    QElapsedTimer settle_;
    std::vector<Sample> samples_;
    double cpuAtWarmup_ = -1;
    double cpuAtEnd_ = 0;
    double secondsAtWarmup_ = 0;
    double secondsAtEnd_ = 0;
    uint64_t picturesShown_ = 0;
    bool churnStopped_ = false;
    bool passed_ = false;
    // The last fault request sent to the simulator, off this thread; it owns copies
    // of what it sends, and the next request or the end waits for it.
    std::jthread faultRequest_;
};

}  // namespace vespin::soak
