#pragma once

#include <QString>
#include <array>

namespace vespin {

struct Ipx800Board {
    QString lanAddress;
    QString wanAddress;
    int wanPort = 0;
    friend bool operator==(const Ipx800Board&, const Ipx800Board&) = default;
};

// Where the eedomus cloud serves its API and its icons, unless Run.Cfg says
// otherwise.
inline constexpr const char* kDefaultEedomusCloudUrl = "https://api.eedomus.com";
inline constexpr const char* kDefaultEedomusIconServer = "https://secure.eedomus.com";

// The station and installation settings. Run.Cfg gives the station part, the root
// of Trans.Cfg the installation part.
struct AppSettings {
    int resident = 0;
    int sleepAllowed = 0;
    int sleepDelay1 = 40;  // seconds
    int sleepDelay2 = 80;
    int sleepDelay3 = 120;
    QString sleepImage;
    QString apiUser;
    QString apiSecret;
    // The stored (protected) secret when it could not be opened at load: written
    // back as it is until a new secret is typed. Empty otherwise.
    QString apiSecretUnopened;
    QString eedomusLanAddress;
    QString eedomusWanAddress;
    int eedomusWanPort = 0;
    std::array<Ipx800Board, 3> ipx800Boards;  // slots 1 and 2; slot 0 is never used
    QString recordingFolder;
    int cameraLanMode = 0;  // non-zero: LAN addressing
    int eedomusLanMode = 0;
    int ipx800LanMode = 0;
    int cameraMinThreshold = 20;
    int cameraMargin = 10;
    // HTTPS roots, without a trailing slash.
    QString eedomusCloudUrl = QLatin1String(kDefaultEedomusCloudUrl);
    QString eedomusIconServer = QLatin1String(kDefaultEedomusIconServer);
    // Command lines that switch the monitor off (sleep stage 3) and on (the wake),
    // instead of the window system's way; empty: not set.
    QString monitorOffCommand;
    QString monitorOnCommand;
    // Password hash of the code asked before edit mode; empty: no code.
    QString editCodeHash;
    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

}  // namespace vespin
