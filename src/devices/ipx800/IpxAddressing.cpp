/*
 * Forms the host part of an IPX800 board's address from the settings, and builds the status and
 * relay command URLs on it; an empty base leaves both URLs empty.
 */
#include "devices/ipx800/IpxAddressing.h"

namespace vespin {

QString ipxBoardBase(const AppSettings& settings, int board) {
    if (board < 1 || board > kIpxBoardCount) {
        return {};
    }
    const Ipx800Board& b = settings.ipx800Boards[size_t(board)];
    if (settings.ipx800LanMode != 0) {
        return b.lanAddress;
    }
    if (b.wanAddress.isEmpty()) {
        return {};
    }
    return b.wanAddress + u':' + QString::number(b.wanPort);
}

QString ipxStatusUrl(const AppSettings& settings, int board) {
    const QString base = ipxBoardBase(settings, board);
    return base.isEmpty() ? QString() : QStringLiteral("http://") + base + "/status.xml";
}

QString ipxRelayCommandUrl(const AppSettings& settings, int board, int relay) {
    const QString base = ipxBoardBase(settings, board);
    if (base.isEmpty() || relay < 1) {
        return {};
    }
    // Relays count from 1 but the command's led index counts from 0, so relay 3 sends led=2.
    return QStringLiteral("http://") + base + QStringLiteral("/leds.cgi?led=") +
           QString::number(relay - 1);
}

}  // namespace vespin
