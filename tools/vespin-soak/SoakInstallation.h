#pragma once

// What a soak runs on: a simulator state of polled peripherals and two IPX800
// boards, and a panel configuration whose root plan shows every peripheral, the
// first relays of both boards as lamps and some cameras on the simulator's camera.

#include <QByteArray>
#include <QString>

namespace vespin::soak {

struct InstallationSize {
    int peripherals = 50;
    int lampsPerBoard = 8;
    int cameras = 2;
};

struct SimPorts {
    int eedomus = 0;
    int ipx1 = 0;
    int ipx2 = 0;
    int camera = 0;
};

inline constexpr int kFirstPeripheralId = 2001;
inline constexpr char kApiUser[] = "soak";
inline constexpr char kApiSecret[] = "soak-secret";

// The simulator's state file (UTF-8 JSON): every second peripheral has a value
// list with icons, the others carry numbers.
QByteArray simulatorState(const InstallationSize& size);

// Writes Run.Cfg and Trans.Cfg into folder (ending with "/") through the real
// saver; false when the save fails.
bool writePanelConfiguration(const QString& folder, const InstallationSize& size,
                             const SimPorts& ports);

}  // namespace vespin::soak
