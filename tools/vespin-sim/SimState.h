#pragma once

// What the simulated devices hold: the eedomus peripherals with their value lists
// and icons, and the outputs of the IPX800 boards. Loaded from a JSON state file
// (UTF-8); the answers it forms are the devices' own, ISO-8859-1 bytes. Every
// method may be called from any thread (the server answers on several).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

namespace vespin::sim {

struct SimValueEntry {
    int value = 0;
    QString description;
    QString icon;
};

struct SimPeripheral {
    int id = 0;
    QString name;
    QString valueType;  // "list" for the peripherals with a value list
    QString value;      // last_value, as the controller writes it
    QString unit;
    std::vector<SimValueEntry> values;
    // A value that drifts by step every periodMs between min and max.
    double driftStep = 0.0;
    double driftMin = 0.0;
    double driftMax = 0.0;
    int driftPeriodMs = 0;
    int driftDirection = 1;
    std::chrono::steady_clock::time_point nextDrift;
};

struct SimBoard {
    std::array<int, 32> outputs{};
    QString indent;  // written before each line of the status page
};

class SimState {
public:
    using Clock = std::chrono::steady_clock;

    // False with a reason when the file cannot be read or is not a state.
    bool loadFile(const QString& path, QString* error);
    bool loadJson(const QByteArray& json, QString* error);

    // The eedomus API. Each answer is {"success": ..., "body": ...} in ISO-8859-1.
    bool credentialsMatch(const QString& user, const QString& secret) const;
    QByteArray wrongCredentialsAnswer() const;
    QByteArray peripheralList();
    // ids: one number, several separated by commas, or "all". One peripheral gives
    // "body" as an object, several as an array.
    QByteArray peripheralStates(const QString& ids);
    QByteArray valueList(const QString& id);
    // value: a number, a text or TOGGLE[0|100].
    QByteArray setValue(const QString& id, const QString& value);
    QByteArray scriptAnswer() const;

    // A PNG for a known icon name.
    std::optional<QByteArray> icon(const QString& name);

    // The IPX800 boards, numbered from 0.
    int boardCount() const;
    QByteArray statusPage(int board);
    // Switches output over; false when board or output do not exist.
    bool toggleOutput(int board, int output);
    int output(int board, int output) const;
    std::optional<QString> peripheralValue(int id);
    // A copy of every peripheral, in the order of the state file.
    std::vector<SimPeripheral> peripherals() const;

private:
    SimPeripheral* findLocked(int id);
    void driftLocked(SimPeripheral& p, Clock::time_point now);
    QString valueTextLocked(const SimPeripheral& p) const;
    QByteArray stateObjectLocked(const SimPeripheral& p) const;

    mutable std::mutex mutex_;
    QString apiUser_;                         // guarded by mutex_
    QString apiSecret_;                       // guarded by mutex_
    std::vector<SimPeripheral> peripherals_;  // guarded by mutex_
    QHash<QString, QString> iconColours_;     // guarded by mutex_
    QHash<QString, QByteArray> iconCache_;    // guarded by mutex_
    std::vector<SimBoard> boards_;            // guarded by mutex_
};

}  // namespace vespin::sim
