#include <gtest/gtest.h>

#include "devices/eedomus/EedomusGestures.h"
#include "devices/eedomus/EedomusUrls.h"

namespace vespin {
namespace {

struct BaseCase {
    const char* name;
    int lanMode;
    const char* lan;
    const char* wan;
    int port;
    const char* expected;
};

class BaseUrlCases : public testing::TestWithParam<BaseCase> {};

TEST_P(BaseUrlCases, FollowsModeAndAddresses) {
    const BaseCase& c = GetParam();
    AppSettings s;
    s.eedomusLanMode = c.lanMode;
    s.eedomusLanAddress = QString::fromLatin1(c.lan);
    s.eedomusWanAddress = QString::fromLatin1(c.wan);
    s.eedomusWanPort = c.port;
    s.eedomusCloudUrl = QStringLiteral("https://cloud.example");
    EXPECT_EQ(eedomusBaseUrl(s), QString::fromLatin1(c.expected)) << c.name;
}

void PrintTo(const BaseCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Eedomus, BaseUrlCases,
    testing::Values(BaseCase{"lan", 1, "http://192.168.1.5", "http://w.example", 8080,
                             "http://192.168.1.5/api"},
                    BaseCase{"lan mode without lan address falls back to wan", 1, "",
                             "http://w.example", 8080, "http://w.example:8080/api"},
                    BaseCase{"wan mode never uses the lan", 0, "http://192.168.1.5",
                             "http://w.example", 80, "http://w.example:80/api"},
                    BaseCase{"a space is an address", 1, " ", "", 80, " /api"},
                    BaseCase{"neither: the cloud root without /api", 1, "", "", 80,
                             "https://cloud.example"}));

TEST(EedomusRequests, FormsAreByteForByte) {
    AppSettings s;
    s.eedomusLanMode = 1;
    s.eedomusLanAddress = QStringLiteral("http://h");
    s.apiUser = QStringLiteral("u");
    s.apiSecret = QStringLiteral("s&x");  // inserted as stored, no encoding
    s.eedomusIconServer = QStringLiteral("https://icons.example");
    EXPECT_EQ(eedomusCatalogueUrl(s),
              "http://h/api/get?action=periph.list&api_user=u&api_secret=s&x");
    EXPECT_EQ(eedomusStatesUrl(s, QStringLiteral("1,2")),
              "http://h/api/get?action=periph.caract&periph_id=1,2&api_user=u&api_secret=s&x");
    EXPECT_EQ(eedomusStatesUrl(s, QString()),
              "http://h/api/get?action=periph.caract&periph_id=&api_user=u&api_secret=s&x");
    EXPECT_EQ(eedomusValueListUrl(s, 7),
              "http://h/api/get?action=periph.value_list&api_user=u&api_secret=s&x&periph_id=7");
    EXPECT_EQ(eedomusIconUrl(s, QStringLiteral("a.png")), "https://icons.example/img/mdm/01/a.png");
    s.eedomusLanAddress.clear();
    s.eedomusCloudUrl = QStringLiteral("https://cloud.example");
    EXPECT_EQ(eedomusCatalogueUrl(s),
              "https://cloud.example/get?action=periph.list&api_user=u&api_secret=s&x");
}

struct GestureCase {
    const char* name;
    GestureKind gesture;
    int action;
    const char* text;
    EedomusGestureAction::Kind kind;
    const char* url;
    bool repaint;
};

void PrintTo(const GestureCase& c, std::ostream* os) {
    *os << c.name;
}

class GestureCases : public testing::TestWithParam<GestureCase> {};

TEST_P(GestureCases, BindingGivesTheAction) {
    const GestureCase& c = GetParam();
    AppSettings s;
    s.eedomusLanMode = 1;
    s.eedomusLanAddress = QStringLiteral("http://h");
    s.apiUser = QStringLiteral("u");
    s.apiSecret = QStringLiteral("s");
    PlanObject object;
    object.nature = ObjectNature::Eedomus;
    object.eedomusPeriphId = 42;
    const int slot = gestureSlot(c.gesture);
    object.action[size_t(slot)] = c.action;
    object.scenario[size_t(slot)] = QString::fromLatin1(c.text);
    // Another slot bound differently must not leak in.
    object.action[size_t((slot + 1) % kGestureSlots)] = 2;
    object.scenario[size_t((slot + 1) % kGestureSlots)] = QStringLiteral("other");

    const EedomusGestureAction a = eedomusGestureAction(c.gesture, object, s);
    EXPECT_EQ(a.kind, c.kind);
    EXPECT_EQ(a.url, QString::fromLatin1(c.url));
    EXPECT_EQ(a.repaint, c.repaint);
}

using K = EedomusGestureAction::Kind;
INSTANTIATE_TEST_SUITE_P(
    Eedomus, GestureCases,
    testing::Values(
        GestureCase{"press value 50", GestureKind::Press, 1, "50", K::Send,
                    "http://h/api/set?api_user=u&api_secret=s&action=periph.value&periph_id=42&"
                    "value=50",
                    true},
        GestureCase{"swipe left script follows /script directly", GestureKind::SwipeLeft, 2,
                    "?name=arrosage", K::Send, "http://h/api/script?name=arrosage", true},
        GestureCase{"swipe down toggle", GestureKind::SwipeDown, 3, "", K::Send,
                    "http://h/api/set?api_user=u&api_secret=s&action=periph.value&periph_id=42&"
                    "value=TOGGLE[0|100]",
                    true},
        GestureCase{"none with a url sends it unchanged", GestureKind::SwipeUp, 0,
                    "http://other/x?y=1", K::Send, "http://other/x?y=1", false},
        GestureCase{"none without text", GestureKind::SwipeRight, 0, "", K::Nothing, "", false},
        GestureCase{"default opens the popup", GestureKind::Press, 4, "", K::OpenPopup, "", true},
        GestureCase{"unknown code only repaints", GestureKind::Press, 9, "x", K::Nothing, "",
                    true}));

}  // namespace
}  // namespace vespin
