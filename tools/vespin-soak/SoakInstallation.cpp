/*
 * Builds both inputs of a soak run from one InstallationSize: the JSON state the simulator loads,
 * and the panel configuration pointing at the simulator's ports. Both sides use
 * kFirstPeripheralId, the "Capteur N" labels and the same API credentials, so each plan object
 * matches one simulated peripheral. writePanelConfiguration needs the ports the simulator bound,
 * so it can run only after the simulator has started with the state that simulatorState produced.
 */
#include "SoakInstallation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "config/Configuration.h"
#include "model/Plan.h"
#include "model/PlanObject.h"

namespace vespin::soak {

// One peripheral per index, with ids counting up from kFirstPeripheralId. Even indexes get a list
// value with levels 0, 50 and 100, each naming its own icon; odd indexes get a number in watts.
// Example: index 3 becomes id 2004, "Capteur 4", value 13.5.
QByteArray simulatorState(const InstallationSize& size) {
    QJsonArray peripherals;
    for (int i = 0; i < size.peripherals; ++i) {
        QJsonObject p;
        p.insert(QStringLiteral("id"), kFirstPeripheralId + i);
        p.insert(QStringLiteral("name"), QStringLiteral("Capteur %1").arg(i + 1));
        if (i % 2 == 0) {
            p.insert(QStringLiteral("valueType"), QStringLiteral("list"));
            p.insert(QStringLiteral("value"), 0);
            QJsonArray values;
            for (const int v : {0, 50, 100}) {
                values.append(
                    QJsonObject{{QStringLiteral("value"), v},
                                {QStringLiteral("description"), QStringLiteral("Niveau %1").arg(v)},
                                {QStringLiteral("icon"), QStringLiteral("soak_%1.png").arg(v)}});
            }
            p.insert(QStringLiteral("values"), values);
        } else {
            p.insert(QStringLiteral("value"), 10.5 + i);
            p.insert(QStringLiteral("unit"), QStringLiteral("W"));
        }
        peripherals.append(p);
    }
    QJsonObject root;
    root.insert(QStringLiteral("apiUser"), QLatin1String(kApiUser));
    root.insert(QStringLiteral("apiSecret"), QLatin1String(kApiSecret));
    root.insert(QStringLiteral("peripherals"), peripherals);
    // The keys must match the soak_%1.png names the list values carry above, one entry for each of
    // the three levels.
    root.insert(QStringLiteral("icons"),
                QJsonObject{{QStringLiteral("soak_0.png"), QStringLiteral("#5d6d7e")},
                            {QStringLiteral("soak_50.png"), QStringLiteral("#f5b041")},
                            {QStringLiteral("soak_100.png"), QStringLiteral("#28b463")}});
    // There are two boards, each with an empty outputs list. The soak later reads each board's
    // outputs by position from the simulator's final state.
    root.insert(QStringLiteral("boards"),
                QJsonArray{QJsonObject{{QStringLiteral("outputs"), QJsonArray{}}},
                           QJsonObject{{QStringLiteral("outputs"), QJsonArray{}}}});
    return QJsonDocument(root).toJson();
}

bool writePanelConfiguration(const QString& folder, const InstallationSize& size,
                             const SimPorts& ports) {
    AppSettings settings;
    const QString eedomus = QStringLiteral("http://127.0.0.1:%1").arg(ports.eedomus);
    // The LAN address, cloud URL and icon server all point at the simulator's one eedomus port, so
    // the panel reaches the simulator whichever of them it uses.
    settings.eedomusLanMode = 1;
    settings.eedomusLanAddress = eedomus;
    settings.eedomusCloudUrl = eedomus;
    settings.eedomusIconServer = eedomus;
    settings.apiUser = QLatin1String(kApiUser);
    settings.apiSecret = QLatin1String(kApiSecret);
    settings.ipx800LanMode = 1;
    // Boards are keyed 1 and 2, the same numbers the lamps store in ipxBoard below.
    settings.ipx800Boards[1].lanAddress = QStringLiteral("127.0.0.1:%1").arg(ports.ipx1);
    settings.ipx800Boards[2].lanAddress = QStringLiteral("127.0.0.1:%1").arg(ports.ipx2);
    settings.cameraLanMode = 1;

    Plan root;
    root.label = QStringLiteral("Plan de synthèse");
    const auto add = [&root](ObjectNature nature, const QString& label, Rect rect) {
        auto object = std::make_unique<PlanObject>();
        object->nature = nature;
        object->label = label;
        object->rect = rect;
        return root.addObject(std::move(object));
    };
    add(ObjectNature::Date, QStringLiteral("Date"), Rect{120, 10, 420, 60});
    add(ObjectNature::Time, QStringLiteral("Heure"), Rect{440, 10, 640, 60});
    // The peripherals on the left, six a row; the cameras on the right, two a row.
    for (int i = 0; i < size.peripherals; ++i) {
        // Objects sit in six columns 115 px apart and rows 62 px apart, starting at (10, 80).
        // Index 7 falls in row 1, column 1: x = 125, y = 142.
        const int x = 10 + (i % 6) * 115;
        const int y = 80 + (i / 6) * 62;
        PlanObject* o = add(ObjectNature::Eedomus, QStringLiteral("Capteur %1").arg(i + 1),
                            Rect{x, y, x + 110, y + 58});
        o->eedomusPeriphId = kFirstPeripheralId + i;
        o->showTitle = 1;
        o->showValue = 1;
    }
    for (int board = 1; board <= 2; ++board) {
        for (int relay = 1; relay <= size.lampsPerBoard; ++relay) {
            // n numbers the lamps across both boards; with 8 lamps a board, board 2 relay 1 is n =
            // 8. Lamps fill rows of 16 starting at y = 660, so n = 8 lands at x = 634, y = 660.
            const int n = (board - 1) * size.lampsPerBoard + relay - 1;
            const int x = 10 + (n % 16) * 78;
            const int y = 660 + (n / 16) * 70;
            PlanObject* o =
                add(ObjectNature::IpxLamp, QStringLiteral("Lampe %1.%2").arg(board).arg(relay),
                    Rect{x, y, x + 70, y + 64});
            o->ipxBoard = board;
            o->ipxRelay[0] = relay;
        }
    }
    for (int c = 0; c < size.cameras; ++c) {
        // Cameras sit two to a row from x = 720. Every camera uses the simulator's single camera
        // port for both its LAN and its WAN address.
        const int x = 720 + (c % 2) * 280;
        const int y = 80 + (c / 2) * 210;
        PlanObject* o = add(ObjectNature::IpCamera, QStringLiteral("Caméra %1").arg(c + 1),
                            Rect{x, y, x + 270, y + 200});
        o->cameraLanHost = QStringLiteral("127.0.0.1");
        o->cameraLanPort = ports.camera;
        o->cameraWanHost = QStringLiteral("127.0.0.1");
        o->cameraWanPort = ports.camera;
        o->cameraUser = QStringLiteral("soak");
    }
    // The two callbacks given to the saver answer true and do nothing. Only SaveResult::Saved
    // counts as success.
    return saveConfiguration(
               folder, settings, Rect{0, 0, 1280, 800}, root, [](const QString&) { return true; },
               [](const QString&) {}) == SaveResult::Saved;
}

}  // namespace vespin::soak
