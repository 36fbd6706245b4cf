#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFileInfo>
#include <QSet>
#include <cstring>

#include "ConfigTestSupport.h"
#include "config/SecretBox.h"

namespace vespin {
namespace {

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(SecretBox, ProtectsAndOpensWithAPrivateKey) {
    test::ScopedKeyHome home;
    SecretBox box;
    const std::optional<QString> sealed = box.protect(QStringLiteral("mot de passe é€"));
    ASSERT_TRUE(sealed) << box.errorText().toStdString();
    EXPECT_TRUE(sealed->startsWith(QLatin1String(SecretBox::kProtectedPrefix)));
    EXPECT_FALSE(sealed->contains(QLatin1String("passe")));
    // Safe to write unquoted: nothing the reader ends or trims a value at.
    EXPECT_FALSE(sealed->contains(u',') || sealed->contains(u'}') || sealed->contains(u']') ||
                 sealed->contains(u'"') || sealed->contains(u' '));
    EXPECT_NE(*box.protect(QStringLiteral("mot de passe é€")), *sealed);  // fresh nonce
    EXPECT_EQ(SecretBox().open(*sealed), QStringLiteral("mot de passe é€"));

    const QString keyFile = home.keyFolder() + "/" + SecretBox::kKeyFileName;
    EXPECT_EQ(QFileInfo(keyFile).size(), 32);
    EXPECT_EQ(modeOf(keyFile), 0600u);
    EXPECT_EQ(modeOf(home.keyFolder()), 0700u);
}

// The text after the prefix is the plain base64url form (no padding) of the sealed
// bytes, whatever their length leaves over three, and long secrets too.
TEST(SecretBox, ProtectedTextIsTheBase64UrlOfTheSealedBytes) {
    test::ScopedKeyHome home;
    SecretBox box;
    const auto options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    for (const QString& secret :
         {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("é"),
          QStringLiteral("€uro"), QString(300, u'z'), QString(217, u'y')}) {
        const std::optional<QString> sealed = box.protect(secret);
        ASSERT_TRUE(sealed) << box.errorText().toStdString();
        const QString text = sealed->mid(qsizetype(std::strlen(SecretBox::kProtectedPrefix)));
        const QByteArray::FromBase64Result bytes = QByteArray::fromBase64Encoding(
            text.toLatin1(), options | QByteArray::AbortOnBase64DecodingErrors);
        ASSERT_TRUE(bytes) << text.toStdString();
        EXPECT_EQ(bytes.decoded.size(), SecretBox::kNonceBytes + 16 + secret.toUtf8().size());
        EXPECT_EQ(QString::fromLatin1(bytes.decoded.toBase64(options)), text);
        EXPECT_EQ(box.open(*sealed), secret);
    }
}

// Nonces come from a pool drawn ahead: across several pools none repeats, and each
// value opens with the nonce it carries.
TEST(SecretBox, EveryProtectionHasANonceOfItsOwn) {
    test::ScopedKeyHome home;
    SecretBox box;
    SecretBox opener;
    QSet<QByteArray> nonces;
    const int count = int(3 * SecretBox::kPoolNonces + 5);
    for (int i = 0; i < count; ++i) {
        const std::optional<QString> sealed = box.protect(QStringLiteral("secret"));
        ASSERT_TRUE(sealed);
        const QByteArray bytes = QByteArray::fromBase64(
            sealed->mid(int(qstrlen(SecretBox::kProtectedPrefix))).toLatin1(),
            QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        nonces.insert(bytes.left(qsizetype(SecretBox::kNonceBytes)));
        EXPECT_EQ(opener.open(*sealed), QStringLiteral("secret")) << i;
    }
    EXPECT_EQ(nonces.size(), count);
}

TEST(SecretBox, PlainAndEmptyValuesPassThrough) {
    test::ScopedKeyHome home;
    SecretBox box;
    EXPECT_EQ(box.open(QStringLiteral("en clair")), QStringLiteral("en clair"));
    EXPECT_EQ(box.protect(QString()), QString());
    EXPECT_EQ(box.open(QString()), QString());
    // Neither opening nor protecting nothing makes a key.
    EXPECT_FALSE(QFileInfo::exists(home.keyFolder()));
}

TEST(SecretBox, ValuesThatCannotBeOpenedGiveNothing) {
    QString sealed;
    {
        test::ScopedKeyHome home;
        sealed = *SecretBox().protect(QStringLiteral("abc"));
        QString damaged = sealed;
        damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == u'A' ? u'B' : u'A';
        EXPECT_FALSE(SecretBox().open(damaged));
        EXPECT_FALSE(SecretBox().open(QLatin1String(SecretBox::kProtectedPrefix) + "%%%"));
        EXPECT_FALSE(SecretBox().open(QLatin1String(SecretBox::kProtectedPrefix)));
    }
    test::ScopedKeyHome otherUser;  // no key at all
    SecretBox box;
    EXPECT_FALSE(box.open(sealed));
    EXPECT_FALSE(box.errorText().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(otherUser.keyFolder()));  // opening never makes a key
    ASSERT_TRUE(box.protect(QStringLiteral("x")));           // a new key for this user
    EXPECT_FALSE(SecretBox().open(sealed));  // ... which does not open the old value
}

TEST(SecretBox, AKeyFileOfTheWrongSizeIsRefused) {
    test::ScopedKeyHome home;
    ASSERT_TRUE(QDir().mkpath(home.keyFolder()));
    test::writeBytes(home.keyFolder() + "/" + SecretBox::kKeyFileName, "short");
    SecretBox box;
    EXPECT_FALSE(box.protect(QStringLiteral("x")));
    EXPECT_FALSE(box.errorText().isEmpty());
}

}  // namespace
}  // namespace vespin
