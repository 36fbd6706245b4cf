#pragma once

// Addresses of the IPX800 boards (1 and 2), as the status poller and the relay
// commands both form them. Pure functions of the settings; any thread.

#include <QString>

#include "config/AppSettings.h"

namespace vespin {

inline constexpr int kIpxBoardCount = 2;

// The board's LAN address in LAN mode, its WAN address + ":" + port otherwise;
// empty when the chosen address is empty or the board number is not 1 or 2.
QString ipxBoardBase(const AppSettings& settings, int board);

// "http://" + base + "/status.xml"; empty for a board without address.
QString ipxStatusUrl(const AppSettings& settings, int board);

// "http://" + base + "/leds.cgi?led=" + (relay - 1); empty for a board without
// address or a relay below 1.
QString ipxRelayCommandUrl(const AppSettings& settings, int board, int relay);

}  // namespace vespin
