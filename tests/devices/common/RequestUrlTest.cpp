#include <gtest/gtest.h>

#include "devices/common/RequestUrl.h"

namespace vespin {
namespace {

// What a stored text becomes on the wire: only what cannot stand in a URL is
// percent-encoded, as its ISO-8859-1 byte; a character ISO-8859-1 cannot write is
// refused with its code.
TEST(RequestUrl, BytesOfATextAsStored) {
    struct Case {
        QString text;
        QByteArray bytes;  // empty: refused
        const char* reason = "";
    };
    const Case cases[] = {
        {u"a b"_qs, "a%20b"},
        {u"a\tb\r\n"_qs, "a%09b%0D%0A"},
        {u"\u00e9t\u00e9"_qs, "%E9t%E9"},
        {u"\u007f\u0080\u00a0\u00ff"_qs, "%7F%80%A0%FF"},
        {u"TOGGLE[0|100]"_qs, "TOGGLE[0|100]"},
        {u"%41"_qs, "%41"},
        {u"a&b=c"_qs, "a&b=c"},
        {u"http://h:8080/api/set?x=\"{~}\"^`\\<>#f"_qs, "http://h:8080/api/set?x=\"{~}\"^`\\<>#f"},
        {u"value=5\u20ac"_qs, "", "U+20AC"},
        {u"\U0001F600"_qs, "", "U+1F600"},
    };
    for (const Case& c : cases) {
        QString reason;
        EXPECT_EQ(requestUrlBytes(c.text, &reason), c.bytes) << c.text.toStdString();
        if (c.bytes.isEmpty()) {
            EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << reason.toStdString();
        }
    }
}

TEST(RequestUrl, TheLoggedFormHoldsNoQueryAndNoCredentials) {
    const std::pair<QString, QString> cases[] = {
        {u"http://127.0.0.1:8081/api/set?api_user=u&api_secret=S3CRET"_qs,
         u"http://127.0.0.1:8081/api/set"_qs},
        {u"http://admin:pass@cam:81/decoder_control.cgi?pwd=x"_qs,
         u"http://***@cam:81/decoder_control.cgi"_qs},
        {u"http://u:p@ss@h"_qs, u"http://***@h"_qs},
        {u"http://h/a@b#api_secret=S3CRET"_qs, u"http://h/a@b"_qs},
        {u"u:p@h/x?y"_qs, u"***@h/x"_qs},
        {u"?api_secret=S3CRET"_qs, QString()},
        {u"http://h/a\nb\u007f c"_qs, u"http://h/a%0Ab%7F c"_qs},
    };
    for (const auto& [url, logged] : cases) {
        EXPECT_EQ(loggableUrl(url), logged) << url.toStdString();
    }
}

}  // namespace
}  // namespace vespin
