#include <gtest/gtest.h>

#include "devices/camera/CameraAddress.h"
#include "devices/camera/CameraFileNames.h"

using namespace vespin;

namespace {

struct UrlCase {
    const char* what;
    CameraAddress address;
    QString stream;
    QString panTiltStop;  // command 1; empty: no pan-tilt
};

class StreamUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(StreamUrlTest, BuildsStreamAndPanTiltUrls) {
    const UrlCase& c = GetParam();
    EXPECT_EQ(streamUrl(c.address), c.stream) << c.what;
    EXPECT_EQ(panTiltUrl(c.address, 1), c.panTiltStop) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, StreamUrlTest,
    testing::Values(
        UrlCase{"bare host of the CGI kind",
                {u"192.168.1.20"_qs, 81, u"admin"_qs, u"secret"_qs},
                u"http://192.168.1.20:81/videostream.cgi?user=admin&pwd=secret"_qs,
                u"http://192.168.1.20:81/decoder_control.cgi?command=1&user=admin&pwd=secret"_qs},
        UrlCase{
            "credentials that would change the query are encoded",
            {u"cam.local"_qs, 80, u"a&b"_qs, u"p=w#d ?"_qs},
            u"http://cam.local:80/videostream.cgi?user=a%26b&pwd=p%3Dw%23d%20%3F"_qs,
            u"http://cam.local:80/decoder_control.cgi?command=1&user=a%26b&pwd=p%3Dw%23d%20%3F"_qs},
        UrlCase{"rtsp URL takes the credentials in front of the host, no pan-tilt",
                {u"rtsp://10.0.0.5:554/stream1"_qs, 0, u"bob"_qs, u"p@ss:"_qs},
                u"rtsp://bob:p%40ss%3A@10.0.0.5:554/stream1"_qs,
                QString()},
        UrlCase{"a URL with its own credentials is kept",
                {u"rtsp://me:pw@10.0.0.5/s"_qs, 0, u"bob"_qs, u"x"_qs},
                u"rtsp://me:pw@10.0.0.5/s"_qs,
                QString()},
        UrlCase{"http URL without a user",
                {u"http://127.0.0.1:8080/video.mjpg"_qs, 0, QString(), QString()},
                u"http://127.0.0.1:8080/video.mjpg"_qs,
                u"http://127.0.0.1:8080/decoder_control.cgi?command=1&user=&pwd="_qs}));

TEST(CameraAddressTest, PasswordNeverShownOrLogged) {
    const CameraAddress cgi{u"10.1.1.1"_qs, 81, u"admin"_qs, u"Hunter2"_qs};
    const CameraAddress rtsp{u"rtsp://10.1.1.1/live"_qs, 0, u"admin"_qs, u"Hunter2"_qs};
    for (const CameraAddress& a : {cgi, rtsp}) {
        EXPECT_FALSE(displayAddress(a).contains(u"Hunter2"_qs)) << displayAddress(a).toStdString();
        EXPECT_FALSE(displayAddress(a).contains(u"admin"_qs));
        const QString line = u"[http @ 0x1] Failed to open "_qs + streamUrl(a) + u": 401"_qs;
        const QString scrubbed = scrubLogText(line);
        EXPECT_FALSE(scrubbed.contains(u"Hunter2"_qs)) << scrubbed.toStdString();
        EXPECT_TRUE(scrubbed.contains(u"401"_qs) && scrubbed.contains(u"Failed to open"_qs));
    }
    EXPECT_FALSE(
        scrubLogText(u"request user=admin&pwd=Hunter2 refused"_qs).contains(u"Hunter2"_qs));
}

TEST(CameraFileNamesTest, NamesFollowTheStartTime) {
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(videoFileName(t, u"Entrée"_qs), u"20260304_050607_Entrée.Avi"_qs);
    EXPECT_EQ(snapshotFileName(t, u"Garage"_qs), u"20260304_050607_Garage.Jpg"_qs);
    EXPECT_EQ(housekeepingLogName(t), u"Supprime_20260304_050607.Txt"_qs);
}

TEST(CameraFileNamesTest, LabelCharactersRefusedInFileNamesBecomeUnderscores) {
    const struct {
        QString label;
        QString expected;
    } cases[] = {
        {u"Jardin"_qs, u"Jardin"_qs},
        {u"../../etc/passwd"_qs, u".._.._etc_passwd"_qs},
        {u"a\\b:c*d?e\"f<g>h|i"_qs, u"a_b_c_d_e_f_g_h_i"_qs},
        {QStringLiteral("tab\there\nnl"), u"tab_here_nl"_qs},
        {u"Caméra été"_qs, u"Caméra été"_qs},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileNameLabel(c.label), c.expected) << c.label.toStdString();
    }
}

TEST(CameraFileNamesTest, PathInFolderPutsOneSeparator) {
    EXPECT_EQ(pathInFolder(u"/rec/"_qs, u"a.Avi"_qs), u"/rec/a.Avi"_qs);
    EXPECT_EQ(pathInFolder(u"/rec"_qs, u"a.Avi"_qs), u"/rec/a.Avi"_qs);
}

}  // namespace
