/*
 * Tests HttpSession, which opens one response at a time and keeps its connection between requests.
 * The caller pulls each response body with read until read returns 0. The cases cover pulling a
 * large body in small blocks and reusing the connection. They also cover giving no response for
 * unusable URLs, schemes other than http and https included. A URL that cannot be sent is logged
 * once per reason and place without its query. A request ends on a stop token or when the server
 * stalls.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "ChunkStream.h"
#include "SilentServer.h"
#include "SimProcess.h"
#include "WarningLog.h"
#include "devices/common/HttpSession.h"

namespace vespin {
namespace {

using test::SilentServer;
using test::SimProcess;

// A catalogue far larger than the blocks libcurl hands over, so that the body
// crosses many pauses of the transfer.
QByteArray bigState(int peripherals) {
    QString list = QStringLiteral("[");
    // Builds a JSON list of peripherals, each with an id, a name and a value cycling from 0 to 6.
    for (int i = 1; i <= peripherals; ++i) {
        if (i > 1) {
            list += u',';
        }
        list += QStringLiteral(R"({"id": %1, "name": "Capteur numéro %1 du salon", "value": %2})")
                    .arg(i)
                    .arg(i % 7);
    }
    list += u']';
    return test::simState(list);
}

TEST(HttpSession, BodyPulledInSmallReadsEqualsTheWholeAnswer) {
    // 3000 peripherals make an answer over 200 KiB, as checked below.
    SimProcess sim(bigState(3000));
    ASSERT_TRUE(sim.started());
    const QString target =
        QStringLiteral("/api/get?action=periph.list&api_user=demo&api_secret=demo-secret");
    // The expected body is fetched through the simulator's own get, apart from the session under
    // test.
    const QByteArray expected = sim.get(target);
    ASSERT_GT(expected.size(), 200 * 1024);

    HttpSession session;
    auto response = session.open(sim.eedomusLan() + target);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode(), 200);
    QByteArray received;
    char block[1000];
    for (;;) {
        // Each read returns at most the block's size, 0 at the end of the body, and never a
        // negative value here.
        const qint64 n = response->read(block, sizeof block);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, qint64(sizeof block));
        if (n == 0) {
            break;
        }
        received.append(block, n);
    }
    EXPECT_EQ(received, expected);
    // The end stays the end.
    EXPECT_EQ(response->read(block, sizeof block), 0);
}

TEST(HttpSession, RequestsOfOneSessionKeepTheirConnection) {
    SimProcess sim(test::simState(QStringLiteral(R"([{"id": 1, "name": "A", "value": 1}])")));
    ASSERT_TRUE(sim.started());
    HttpSession session;
    // drainResponse reads each body to its end before the next open, which lets the session reuse
    // the same connection for all three.
    for (int i = 0; i < 3; ++i) {
        auto response = session.open(QStringLiteral("http://%1/status.xml").arg(sim.ipxLan(1)));
        ASSERT_TRUE(response);
        EXPECT_TRUE(drainResponse(*response));
    }
    EXPECT_EQ(session.connectionsOpened(), 1);
    // A second response cannot open while one is open.
    auto first = session.open(QStringLiteral("http://%1/status.xml").arg(sim.ipxLan(1)));
    ASSERT_TRUE(first);
    EXPECT_FALSE(session.open(QStringLiteral("http://%1/status.xml").arg(sim.ipxLan(1))));
}

TEST(HttpSession, UrlsThatCannotBeOpenedGiveNoResponse) {
    int closedPort = 0;
    {
        SilentServer gone;
        closedPort = gone.port();
    }
    ASSERT_GT(closedPort, 0);
    // An empty URL, a port that no longer accepts connections, a local file and an ftp URL must
    // all give no response.
    const QString cases[] = {
        QString(),
        QStringLiteral("http://127.0.0.1:%1/status.xml").arg(closedPort),
        // Only http and https: a text from the configuration never reads a file.
        QStringLiteral("file:///etc/hostname"),
        QStringLiteral("ftp://127.0.0.1:%1/").arg(closedPort),
    };
    HttpSession session;
    for (const QString& url : cases) {
        EXPECT_FALSE(session.open(url)) << url.toStdString();
    }
}

// A URL that cannot be sent at all is said so once per reason and place, without
// its query; a device that cannot be reached stays silent.
TEST(HttpSession, AUrlThatCannotBeSentIsLoggedOnceWithoutItsQuery) {
    SimProcess sim(test::simState(QStringLiteral("[]")));
    ASSERT_TRUE(sim.started());
    int closedPort = 0;
    {
        SilentServer gone;
        closedPort = gone.port();
    }
    const QString port = QString::number(sim.eedomusPort());
    struct Case {
        QString url;
        QString again;   // the same place with another query
        QString logged;  // what the line must hold
    };
    // The second URL of each case keeps the place and changes only the query. It must add no line,
    // since a reason and a place are logged once.
    const Case cases[] = {
        {u"http://127.0.0.1:"_qs + port + u"/api/set?api_secret=S3CRET&value=5€"_qs,
         u"http://127.0.0.1:"_qs + port + u"/api/set?api_secret=S3CRET&value=6€"_qs,
         u"(the character U+20AC has no ISO-8859-1 byte): http://127.0.0.1:"_qs + port +
             u"/api/set"_qs},
        {u"http://exa mple:"_qs + port + u"/x?api_secret=S3CRET"_qs,
         u"http://exa mple:"_qs + port + u"/x?other"_qs, u"http://exa mple:"_qs + port + u"/x"_qs},
        {u"ftp://127.0.0.1:"_qs + port + u"/?api_secret=S3CRET"_qs,
         u"ftp://127.0.0.1:"_qs + port + u"/?other"_qs, u"ftp://127.0.0.1:"_qs + port + u"/"_qs},
    };
    test::WarningLog warnings;
    HttpSession session;
    for (const Case& c : cases) {
        EXPECT_FALSE(session.open(c.url)) << c.url.toStdString();
        EXPECT_FALSE(session.open(c.again)) << c.again.toStdString();
    }
    // An unreachable device adds no warning, so the line count equals the number of cases.
    EXPECT_FALSE(session.open(u"http://127.0.0.1:%1/unreachable"_qs.arg(closedPort)));

    const QStringList lines = warnings.lines();
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases))) << lines.join(u'\n').toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(lines[qsizetype(i)].startsWith(u"vespin: request not sent ("))
            << lines[qsizetype(i)].toStdString();
        EXPECT_TRUE(lines[qsizetype(i)].endsWith(cases[i].logged))
            << lines[qsizetype(i)].toStdString();
        EXPECT_FALSE(lines[qsizetype(i)].contains(u"S3CRET"));
    }
    // Although the first URL names the simulator's port, nothing reached it, so refused URLs are
    // never partly sent.
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST(HttpSession, StopEndsARequestToAServerThatNeverAnswers) {
    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    std::stop_source stop;
    // The session runs in another thread, because open blocks while the server stays silent.
    auto opened = std::async(std::launch::async, [&] {
        HttpSession session;
        return session.open(QStringLiteral("http://127.0.0.1:%1/status.xml").arg(silent.port()),
                            stop.get_token()) != nullptr;
    });
    // Waiting for the connection ensures the stop arrives while the request is in flight, not
    // before it starts.
    ASSERT_TRUE(silent.waitForConnection(5000));
    stop.request_stop();
    // Generous bound: far below every time-out of the request.
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(3)), std::future_status::ready);
    EXPECT_FALSE(opened.get());
}

TEST(HttpSession, AServerThatStopsSendingEndsTheRequest) {
    SilentServer silent;
    HttpTimeouts timeouts;
    // A one-second stall limit. The silent server accepts the connection and sends nothing, so the
    // stall limit ends the request.
    timeouts.stall = std::chrono::seconds(1);
    auto opened = std::async(std::launch::async, [&] {
        HttpSession session(timeouts);
        return session.open(QStringLiteral("http://127.0.0.1:%1/").arg(silent.port())) != nullptr;
    });
    // A loose bound, so that only a request that never ends fails the test.
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(opened.get());
}

TEST(HttpSession, UserAgentNamesTheProgramAndItsVersion) {
    // The user agent must hold more than the bare prefix.
    EXPECT_TRUE(QByteArray(HttpSession::userAgent()).startsWith("Vespin/"));
    EXPECT_GT(qstrlen(HttpSession::userAgent()), qstrlen("Vespin/"));
}

}  // namespace
}  // namespace vespin
