/*
 * Checks how board settings and gestures become IPX800 URLs. ipxRelayCommandUrl, ipxStatusUrl and
 * ipxBoardBase take the LAN or WAN address by the LAN mode. relayGestureUrl decides from a slot's
 * action and the object's value whether any command is sent.
 */
#include <gtest/gtest.h>

#include "devices/ipx800/IpxAddressing.h"
#include "devices/ipx800/RelayGestures.h"

namespace vespin {
namespace {

AppSettings boards(int lanMode) {
    AppSettings s;
    s.ipx800LanMode = lanMode;
    // Board 1's LAN address has no port and board 2's has one. The WAN addresses take the separate
    // port field, as the mode-0 cases show.
    s.ipx800Boards[1] = {QStringLiteral("192.168.1.21"), QStringLiteral("a.example"), 8001};
    s.ipx800Boards[2] = {QStringLiteral("192.168.1.22:8080"), QStringLiteral("b.example"), 80};
    return s;
}

TEST(RelayAddressing, EachBoardByItsOwnAddressInBothModes) {
    struct Case {
        int lanMode;
        int board;
        int relay;
        const char* url;
    };
    const Case cases[] = {
        {1, 1, 1, "http://192.168.1.21/leds.cgi?led=0"},
        {1, 2, 8, "http://192.168.1.22:8080/leds.cgi?led=7"},
        {0, 1, 3, "http://a.example:8001/leds.cgi?led=2"},
        {0, 2, 32, "http://b.example:80/leds.cgi?led=31"},
        {1, 3, 1, ""},  // no such board
        {1, 0, 1, ""},
        {1, 1, 0, ""},  // no relay
    };
    for (const Case& c : cases) {
        const AppSettings s = boards(c.lanMode);
        EXPECT_EQ(ipxRelayCommandUrl(s, c.board, c.relay), QString::fromLatin1(c.url))
            << c.lanMode << " " << c.board << " " << c.relay;
        // The status page of the same board is read at the same address.
        if (*c.url != '\0') {
            const QString status = ipxStatusUrl(s, c.board);
            // Compares the text before /status.xml with the text before /leds.cgi, so both URLs
            // share scheme, host and port.
            EXPECT_EQ(status.left(status.indexOf(QLatin1String("/status.xml"))),
                      QString::fromLatin1(c.url).section(QStringLiteral("/leds.cgi"), 0, 0));
        }
    }
}

TEST(RelayAddressing, ABoardWithoutAddressInTheChosenModeIsNotUsed) {
    AppSettings s = boards(1);
    s.ipx800Boards[1].lanAddress.clear();
    EXPECT_TRUE(ipxBoardBase(s, 1).isEmpty());
    EXPECT_TRUE(ipxStatusUrl(s, 1).isEmpty());
    s = boards(0);
    // The port 80 remains while the WAN address is empty.
    s.ipx800Boards[2].wanAddress.clear();
    EXPECT_TRUE(ipxBoardBase(s, 2).isEmpty());  // no lone ":80"
}

TEST(RelayGestures, ActionsAndTheObjectsStateDecideTheCommand) {
    struct Case {
        const char* name;
        int action;
        int relay;
        double value;
        bool sends;
    };
    const Case cases[] = {
        {"none", 0, 3, 0.0, false},
        {"on while on", 1, 3, 100.0, false},
        {"on while off", 1, 3, 0.0, true},
        {"off while off", 2, 3, 0.0, false},
        {"off while on", 2, 3, 100.0, true},
        {"on never reported", 1, 3, noValue, true},
        {"off never reported", 2, 3, noValue, true},
        {"toggle", 3, 3, 100.0, true},
        {"default", 4, 3, 0.0, true},
        {"other code", -3, 3, 0.0, true},
        {"relay 0", 3, 0, 0.0, false},
    };
    const AppSettings s = boards(1);
    for (const Case& c : cases) {
        PlanObject object;
        object.nature = ObjectNature::IpxLamp;
        object.ipxBoard = 2;
        object.value = c.value;
        object.action[size_t(gestureSlot(GestureKind::SwipeDown))] = c.action;
        object.ipxRelay[size_t(gestureSlot(GestureKind::SwipeDown))] = c.relay;
        object.action[0] = 3;
        object.ipxRelay[0] = 9;  // another slot, never used here
        const QString url = relayGestureUrl(GestureKind::SwipeDown, object, s);
        EXPECT_EQ(url,
                  c.sends ? QStringLiteral("http://192.168.1.22:8080/leds.cgi?led=2") : QString())
            << c.name;
    }
}

}  // namespace
}  // namespace vespin
