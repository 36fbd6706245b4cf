#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <future>
#include <thread>

#include "SilentServer.h"
#include "SimProcess.h"
#include "devices/common/CommandQueue.h"
#include "devices/common/HttpSession.h"
#include "devices/eedomus/EedomusGestures.h"
#include "devices/eedomus/EedomusStatePoller.h"
#include "devices/eedomus/EedomusUrls.h"
#include "devices/eedomus/PeripheralCatalogue.h"

namespace vespin {
namespace {

using namespace std::chrono_literals;
using test::SimProcess;

const QString kPeripherals = QStringLiteral(R"([
    {"id": 11, "name": "Volet", "value": 0},
    {"id": 12, "name": "Lampe", "valueType": "list", "value": 100},
    {"id": 13, "name": "Alarme", "value": 20},
    {"id": 14, "name": "lampe", "value": 1}])");

PublishedObject eedomusObject(uint64_t uid, int periph, double value = noValue) {
    PublishedObject o;
    o.ref = {uid, 1};
    o.nature = ObjectNature::Eedomus;
    o.eedomusPeriphId = periph;
    o.value = value;
    return o;
}

struct Poll {
    EedomusStatePoller poller;
    HttpSession session;
    std::vector<ValueUpdate> run(const PublishedSnapshot& snapshot,
                                 EedomusStatePoller::PassResult* result = nullptr) {
        std::vector<ValueUpdate> updates;
        const auto r = poller.pass(snapshot, session, {}, {},
                                   [&](ValueUpdate u) { updates.push_back(std::move(u)); });
        if (result) {
            *result = r;
        }
        return updates;
    }
};

QString statesTarget(const QString& ids) {
    return QStringLiteral("eedomus /api/get?action=periph.caract&periph_id=") + ids +
           QStringLiteral("&api_user=demo&api_secret=demo-secret");
}

TEST(EedomusSim, CatalogueComesSortedByCharacterCodes) {
    SimProcess sim(test::simState(kPeripherals));
    ASSERT_TRUE(sim.started());
    HttpSession session;
    const PeripheralCatalogue catalogue = loadPeripheralCatalogue(sim.settings(), session);
    QStringList names;
    for (const PeripheralRecord& r : catalogue) {
        names << r.name;
    }
    EXPECT_EQ(names, (QStringList{"Alarme", "Lampe", "Volet", "lampe"}));
    ASSERT_NE(findPeripheral(catalogue, 12), nullptr);
    EXPECT_TRUE(findPeripheral(catalogue, 12)->listValued);
    EXPECT_EQ(
        sim.requests(),
        QStringList{"eedomus /api/get?action=periph.list&api_user=demo&api_secret=demo-secret"});

    // Wrong credentials: "success" 0, nothing taken.
    EXPECT_TRUE(
        loadPeripheralCatalogue(sim.settings(QStringLiteral("demo"), QStringLiteral("no")), session)
            .empty());
}

TEST(EedomusSim, StatesArePostedOnChangeOnly) {
    SimProcess sim(test::simState(kPeripherals));
    ASSERT_TRUE(sim.started());
    PublishedSnapshot snapshot;
    snapshot.generation = 1;
    snapshot.settings = sim.settings();
    snapshot.eedomusIdList = QStringLiteral("11,13");
    // Two objects on peripheral 13, one already showing the controller's value 0.
    snapshot.objects = {eedomusObject(1, 13), eedomusObject(2, 11, 0.0), eedomusObject(3, 13)};
    Poll poll;

    // First pass: every object whose value differs from the answer.
    auto updates = poll.run(snapshot);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].object.uid, 1u);
    EXPECT_EQ(updates[1].object.uid, 3u);
    EXPECT_DOUBLE_EQ(updates[0].value, 20.0);
    EXPECT_EQ(sim.requests(), QStringList{statesTarget(QStringLiteral("11,13"))});

    // Nothing changed: nothing posted, although the snapshot still holds noValue.
    EXPECT_TRUE(poll.run(snapshot).empty());

    // Below 0.00001: not a change. Above: posted.
    sim.get(
        QStringLiteral("/api/set?api_user=demo&api_secret=demo-secret&action=periph.value&"
                       "periph_id=13&value=20.000001"));
    EXPECT_TRUE(poll.run(snapshot).empty());
    sim.get(
        QStringLiteral("/api/set?api_user=demo&api_secret=demo-secret&action=periph.value&"
                       "periph_id=13&value=20.00002"));
    updates = poll.run(snapshot);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_DOUBLE_EQ(updates[0].value, 20.00002);

    // A new generation (a reload): the cache starts afresh.
    snapshot.generation = 2;
    EXPECT_EQ(poll.run(snapshot).size(), 2u);
}

TEST(EedomusSim, OnePeripheralAnswerIsRead) {
    SimProcess sim(test::simState(kPeripherals));
    ASSERT_TRUE(sim.started());
    PublishedSnapshot snapshot;
    snapshot.settings = sim.settings();
    snapshot.eedomusIdList = QStringLiteral("14");
    snapshot.objects = {eedomusObject(1, 14)};
    Poll poll;
    const auto updates = poll.run(snapshot);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_DOUBLE_EQ(updates[0].value, 1.0);
}

TEST(EedomusSim, RefusedOrMissingCredentialsPostNothing) {
    SimProcess sim(test::simState(kPeripherals));
    ASSERT_TRUE(sim.started());
    PublishedSnapshot snapshot;
    snapshot.eedomusIdList = QStringLiteral("11,13");
    snapshot.objects = {eedomusObject(1, 13)};
    Poll poll;

    snapshot.settings = sim.settings(QStringLiteral("demo"), QStringLiteral("wrong"));
    EedomusStatePoller::PassResult result{};
    EXPECT_TRUE(poll.run(snapshot, &result).empty());
    EXPECT_EQ(result, EedomusStatePoller::PassResult::Polled);

    sim.clearLog();
    snapshot.settings = sim.settings(QStringLiteral("demo"), QString());
    EXPECT_TRUE(poll.run(snapshot, &result).empty());
    EXPECT_EQ(result, EedomusStatePoller::PassResult::Idle);
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST(EedomusSim, GestureCommandsReachTheControllerAsFormed) {
    SimProcess sim(test::simState(kPeripherals));
    ASSERT_TRUE(sim.started());
    const AppSettings s = sim.settings();
    PlanObject object;
    object.nature = ObjectNature::Eedomus;
    object.eedomusPeriphId = 13;
    object.action = {1, 2, 3, 0, 0};
    object.scenario = {QStringLiteral("50"), QString(), QString(), QString(), QString()};
    object.scenario[1] = QStringLiteral("?name=portail");

    CommandQueue queue(QStringLiteral("eedomus"));
    std::atomic<int> sent{0};
    for (GestureKind g : {GestureKind::Press, GestureKind::SwipeUp, GestureKind::SwipeDown}) {
        const EedomusGestureAction a = eedomusGestureAction(g, object, s);
        ASSERT_EQ(a.kind, EedomusGestureAction::Kind::Send);
        ASSERT_TRUE(queue.push({a.url, 0ms, [&](bool) { ++sent; }}));
    }
    std::jthread worker([&queue](std::stop_token stop) {
        HttpSession session;
        queue.serve(stop, session);
    });
    const QString set = QStringLiteral(
        "eedomus /api/set?api_user=demo&api_secret=demo-secret&action=periph.value&periph_id=13&");
    ASSERT_TRUE(sim.waitForRequest(set + QStringLiteral("value=TOGGLE[0|100]")));
    EXPECT_EQ(sim.requests(), (QStringList{set + QStringLiteral("value=50"),
                                           QStringLiteral("eedomus /api/script?name=portail"),
                                           set + QStringLiteral("value=TOGGLE[0|100]")}));
    // The toggle took effect on the controller: 50 became 0.
    PublishedSnapshot snapshot;
    snapshot.settings = s;
    snapshot.eedomusIdList = QStringLiteral("13");
    snapshot.objects = {eedomusObject(1, 13, 50.0)};
    Poll poll;
    const auto updates = poll.run(snapshot);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_DOUBLE_EQ(updates[0].value, 0.0);
}

// The text of a "Valeur" binding reaches the controller as stored: only what cannot
// stand in a URL is percent-encoded, as its ISO-8859-1 byte.
TEST(EedomusSim, ValueTextsReachTheControllerAsStored) {
    SimProcess sim(test::simState(kPeripherals));
    ASSERT_TRUE(sim.started());
    const std::pair<QString, QString> cases[] = {
        {u"a b"_qs, u"a%20b"_qs},
        {u"a\tb"_qs, u"a%09b"_qs},
        {u"\u00e9t\u00e9"_qs, u"%E9t%E9"_qs},
        {u"TOGGLE[0|100]"_qs, u"TOGGLE[0|100]"_qs},
        {u"%41"_qs, u"%41"_qs},
        {u"a&b=c"_qs, u"a&b=c"_qs},
    };
    PlanObject object;
    object.nature = ObjectNature::Eedomus;
    object.eedomusPeriphId = 13;
    object.action[0] = int(EedomusActionCode::Value);
    HttpSession session;
    for (const auto& [text, sent] : cases) {
        object.scenario[0] = text;
        const EedomusGestureAction a =
            eedomusGestureAction(GestureKind::Press, object, sim.settings());
        sim.clearLog();
        auto response = session.open(a.url);
        ASSERT_TRUE(response) << text.toStdString();
        drainResponse(*response);
        EXPECT_EQ(sim.requests(),
                  QStringList{u"eedomus /api/set?api_user=demo&api_secret=demo-secret&"
                              u"action=periph.value&periph_id=13&value="_qs +
                              sent})
            << text.toStdString();
    }
}

TEST(EedomusSim, CatalogueFromAControllerThatNeverAnswersEndsWithTheTimeOuts) {
    test::SilentServer silent;
    AppSettings s;
    s.eedomusLanMode = 1;
    s.eedomusLanAddress = QStringLiteral("http://127.0.0.1:%1").arg(silent.port());
    s.apiUser = QStringLiteral("u");
    s.apiSecret = QStringLiteral("s");
    // The default time-outs: no byte for 10 s ends the request.
    auto loaded = std::async(std::launch::async, [&] {
        HttpSession session;
        return loadPeripheralCatalogue(s, session);
    });
    ASSERT_EQ(loaded.wait_for(45s), std::future_status::ready);
    EXPECT_TRUE(loaded.get().empty());
}

}  // namespace
}  // namespace vespin
