/*
 * Checks a PlanObject's defaults, its uid allocation, what copyFrom carries over, and the nature
 * display names. The copyFrom tests use a fixture whose destination already owns a ValueEntry and
 * holds run-time values. Configuration must come from the source, while the destination's uid,
 * device value, last relay and owned entries must stay. A second copyFrom test saves a copied
 * object and a directly filled object through saveConfiguration and compares the written Trans.Cfg
 * text byte for byte. Sealed secrets are masked first, because every save seals them again with a
 * fresh nonce.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "config/AppSettings.h"
#include "config/Configuration.h"
#include "config/SecretBox.h"
#include "model/ObjectNature.h"
#include "model/Plan.h"
#include "model/PlanObject.h"

namespace vespin {
namespace {

// The default value is the noValue sentinel. Both checks pass only while noValue equals -500.0. By
// default the icon is shown and the title and value are hidden.
TEST(PlanObjectTest, StartsWithTheDefaultsAndNoDeviceValue) {
    const PlanObject object;
    EXPECT_EQ(object.value, -500.0);
    EXPECT_EQ(object.value, noValue);
    EXPECT_TRUE(object.valueText.isEmpty());
    EXPECT_EQ(object.nature, ObjectNature::PlanAccess);
    EXPECT_EQ(object.rect, Rect{});
    EXPECT_EQ(object.detection, 1);
    EXPECT_EQ(object.showIcon, 1);
    EXPECT_EQ(object.showTitle, 0);
    EXPECT_EQ(object.showValue, 0);
    EXPECT_EQ(object.resizable, 1);
    EXPECT_EQ(object.keepAspect, 1);
    // Value-initialised arrays hold kGestureSlots zeros, so no gesture has an action or a relay by
    // default.
    EXPECT_EQ(object.action, (std::array<int, kGestureSlots>{}));
    EXPECT_EQ(object.ipxRelay, (std::array<int, kGestureSlots>{}));
    EXPECT_EQ(object.font, FontDescriptor{});
    EXPECT_EQ(object.plan, nullptr);
}

// Four threads each build 500 objects. The 2000 uids collected are all distinct only if the shared
// allocation never hands the same number to two threads.
TEST(PlanObjectTest, UidsAreUniqueAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::vector<uint64_t>> uids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&uids, t] {
            for (int i = 0; i < kPerThread; ++i) {
                PlanObject object;  // destroyed at once: a uid is never given back
                uids[static_cast<size_t>(t)].push_back(object.uid);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<uint64_t> distinct;
    for (const auto& list : uids) {
        distinct.insert(list.begin(), list.end());
    }
    // The set drops duplicates, so its size reaches 2000 only when every uid differs.
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kPerThread));
    // The smallest uid handed out is at least 1, so 0 is never a valid uid.
    EXPECT_GE(*distinct.begin(), 1u);

    // Made after every thread has joined, this object must get a uid above all 2000 earlier ones,
    // so the counter only grows.
    const PlanObject later;
    EXPECT_GT(later.uid, *distinct.rbegin());
}

// A destination whose run-time resources must survive a copy.
class CopyFromTest : public ::testing::Test {
protected:
    // The source is attached to a child of plans_, and each configured field gets a non-default
    // value. The destination owns one entry, and its address is kept so the test can check that
    // copyFrom leaves that very object in place.
    void SetUp() override {
        Plan* sourcePlan = plans_.addChild(std::make_unique<Plan>());
        source_.plan = sourcePlan;
        source_.label = QStringLiteral("Salon");
        source_.rect = Rect{1, 2, 3, 4};
        source_.padRect = Rect{5, 6, 7, 8};
        source_.padVisible = 1;
        source_.font.height = -12;
        source_.font.weight = 700;
        source_.font.faceName = QStringLiteral("Comic Sans MS");
        source_.textColor = 0x00ff8040;
        source_.nature = ObjectNature::IpCamera;
        source_.detection = 0;
        source_.scenario = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                            QStringLiteral("d"), QStringLiteral("e")};
        source_.action = {1, 2, 3, 4, 5};
        source_.ipxRelay = {6, 7, 8, 9, 10};
        source_.ipxBoard = 2;
        source_.lastRelay = 7;
        source_.eedomusPeriphId = 123456;
        source_.value = 21.5;
        source_.valueText = QStringLiteral("21,5 °C");
        source_.cameraLanHost = QStringLiteral("192.168.1.20");
        source_.cameraWanHost = QStringLiteral("example.net");
        source_.cameraLanPort = 80;
        source_.cameraWanPort = 8080;
        source_.cameraUser = QStringLiteral("user");
        source_.cameraPassword = QStringLiteral("secret");
        source_.showIcon = 0;
        source_.showTitle = 1;
        source_.showValue = 1;
        source_.resizable = 0;
        source_.keepAspect = 0;
        source_.targetPlanNumber = 4;
        source_.continuousRecording = 1;
        source_.imagePath = QStringLiteral("Images/salon.png");
        // The source also owns an entry. If copyFrom took the source's entries, the pointer check
        // on the destination would fail even though the count stays 1.
        source_.values.push_back(std::make_unique<ValueEntry>());

        auto entry = std::make_unique<ValueEntry>();
        entry->value = 100;
        entry->text = QStringLiteral("On");
        keptEntry_ = entry.get();
        destination_.values.push_back(std::move(entry));
    }

    // Members are destroyed in reverse order of declaration, so the plans outlive the objects
    // whose plan pointer refers to them.
    Plan plans_;
    PlanObject source_;
    PlanObject destination_;
    ValueEntry* keptEntry_ = nullptr;
};

// The destination is given run-time state before the copy. Afterwards the label and plan come from
// the source, while the uid, value, valueText, lastRelay and the owned entry must be unchanged.
TEST_F(CopyFromTest, KeepsTheDestinationsIdentityRunTimeStateAndResources) {
    const uint64_t destinationUid = destination_.uid;
    // A value that arrived while the copy was being edited.
    destination_.value = 3.0;
    destination_.valueText = QStringLiteral("3");
    destination_.lastRelay = 2;
    destination_.copyFrom(source_);

    EXPECT_EQ(destination_.label, source_.label);
    EXPECT_EQ(destination_.plan, source_.plan);
    EXPECT_EQ(destination_.uid, destinationUid);
    EXPECT_EQ(destination_.value, 3.0);
    EXPECT_EQ(destination_.valueText, QStringLiteral("3"));
    EXPECT_EQ(destination_.lastRelay, 2);
    ASSERT_EQ(destination_.values.size(), 1u);
    // This is the same address as before the copy, not an equal entry made in its place.
    EXPECT_EQ(destination_.values.front().get(), keptEntry_);
    EXPECT_EQ(keptEntry_->text, QStringLiteral("On"));
}

// Gives every configured field of the object a value of its own.
void fillConfigured(PlanObject& object, ObjectNature nature) {
    // Every configured field gets a non-default value, down to each font field. The label embeds
    // the nature's number, so each nature saves a different file.
    object.nature = nature;
    object.label = QStringLiteral("Objet %1").arg(static_cast<int>(nature));
    object.rect = Rect{11, 12, 113, 114};
    object.padRect = Rect{15, 16, 117, 118};
    object.padVisible = 1;
    object.font.height = -13;
    object.font.width = 5;
    object.font.escapement = 1;
    object.font.orientation = 2;
    object.font.weight = 700;
    object.font.italic = 1;
    object.font.underline = 1;
    object.font.strikeOut = 1;
    object.font.charSet = 2;
    object.font.outPrecision = 3;
    object.font.clipPrecision = 4;
    object.font.quality = 5;
    object.font.pitchAndFamily = 6;
    object.font.faceName = QStringLiteral("DejaVu Sans");
    object.textColor = 0x00ff8040;
    object.detection = 0;
    object.scenario = {u"s1"_qs, u"s2"_qs, u"s3"_qs, u"s4"_qs, u"s5"_qs};
    object.action = {1, 2, 3, 4, 5};
    object.ipxRelay = {6, 7, 8, 9, 10};
    object.ipxBoard = 2;
    object.eedomusPeriphId = 123456;
    object.cameraLanHost = QStringLiteral("192.168.1.20");
    object.cameraWanHost = QStringLiteral("example.net");
    object.cameraLanPort = 80;
    object.cameraWanPort = 8080;
    object.cameraUser = QStringLiteral("user");
    object.cameraPassword = QStringLiteral("secret");
    object.showIcon = 0;
    object.showTitle = 1;
    object.showValue = 1;
    object.resizable = 0;
    object.keepAspect = 0;
    object.targetPlanNumber = 4;
    object.continuousRecording = 1;
    object.imagePath = QStringLiteral("Images/salon.png");
}

// The plan file written by the saver for a root holding one object set up by
// prepare; protected secrets (sealed with a fresh nonce each time) are masked.
QByteArray savedWith(const std::function<void(PlanObject&)>& prepare) {
    // The temporary folder and everything in it are removed when the function returns. The root
    // plan holds the single object that prepare fills.
    QTemporaryDir folder;
    Plan root;
    prepare(*root.addObject(std::make_unique<PlanObject>()));
    // Both callbacks are stubs: the first answers true for every path, and the second ignores its
    // argument.
    const SaveResult result = saveConfiguration(
        folder.path() + QLatin1Char('/'), AppSettings{}, Rect{0, 0, 800, 600}, root,
        [](const QString&) { return true; }, [](const QString&) {});
    EXPECT_EQ(result, SaveResult::Saved);
    QFile file(folder.filePath(QStringLiteral("Trans.Cfg")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromLatin1(file.readAll());
    // Each kProtectedPrefix and the characters after it, up to the closing quote, become
    // "<sealed>". Two saves of the same secret then compare equal although their nonces differ.
    text.replace(QRegularExpression(QStringLiteral("%1[^\"]*").arg(SecretBox::kProtectedPrefix)),
                 QStringLiteral("<sealed>"));
    return text.toLatin1();
}

// For every nature, a directly filled object and one built by copyFrom must save to identical
// files.
TEST(CopyFromSaveTest, ACopySavesLikeItsSourceForEveryNature) {
    for (int n = 0; n < kNatureCount; ++n) {
        const auto nature = static_cast<ObjectNature>(n);
        SCOPED_TRACE(n);
        PlanObject source;
        fillConfigured(source, nature);
        // Run-time values are put on the source only, so the copy shows whether copyFrom leaks
        // them.
        source.value = 21.5;
        source.valueText = QStringLiteral("21,5");
        source.lastRelay = 7;

        const QByteArray expected =
            savedWith([nature](PlanObject& object) { fillConfigured(object, nature); });
        QString copiedPassword;
        // The password is captured here because the saved text masks it. It is compared with the
        // source's password after the save.
        const QByteArray copy = savedWith([&](PlanObject& object) {
            object.copyFrom(source);
            copiedPassword = object.cameraPassword;
            // Run-time fields are not configuration: none of them comes along.
            EXPECT_EQ(object.value, noValue);
            EXPECT_TRUE(object.valueText.isEmpty());
            EXPECT_EQ(object.lastRelay, 0);
        });
        EXPECT_EQ(copy, expected);
        // A default object saves differently, so matching the expected file is not just two empty
        // objects agreeing.
        EXPECT_NE(copy, savedWith([](PlanObject&) {}));
        EXPECT_EQ(copiedPassword, source.cameraPassword);
    }
}

// Copying an object onto itself must not clear its fields or its owned entries before reading
// them.
TEST_F(CopyFromTest, CopyOntoItselfChangesNothing) {
    source_.copyFrom(source_);
    EXPECT_EQ(source_.label, QStringLiteral("Salon"));
    EXPECT_EQ(source_.scenario[4], QStringLiteral("e"));
    EXPECT_EQ(source_.values.size(), 1u);
}

// Display names must follow the enumeration order, one for each of the 11 natures. Values outside
// 0..kNatureCount-1 on either side give an empty name.
TEST(ObjectNatureTest, DisplayNamesFollowTheEnumeration) {
    const QString expected[] = {
        QStringLiteral("Accès à un plan"),
        QStringLiteral("Précédent"),
        QStringLiteral("EEDOMUS"),
        QStringLiteral("Caméra IP"),
        QStringLiteral("Date"),
        QStringLiteral("Heure"),
        QStringLiteral("Image"),
        QStringLiteral("IPX800 lampe"),
        QStringLiteral("IPX800 portail"),
        QStringLiteral("IPX800 volet"),
        QStringLiteral("IPX800 mode"),
    };
    const QStringList names = natureDisplayNames();
    ASSERT_EQ(names.size(), kNatureCount);
    // This keeps the expected list in step with kNatureCount, so a nature added later cannot go
    // unchecked.
    ASSERT_EQ(std::size(expected), size_t(kNatureCount));
    for (int i = 0; i < kNatureCount; ++i) {
        EXPECT_EQ(names[i], expected[i]) << i;
        EXPECT_EQ(natureDisplayName(static_cast<ObjectNature>(i)), expected[i]) << i;
    }
    EXPECT_TRUE(natureDisplayName(static_cast<ObjectNature>(kNatureCount)).isEmpty());
    EXPECT_TRUE(natureDisplayName(static_cast<ObjectNature>(-1)).isEmpty());
}

}  // namespace
}  // namespace vespin
