/*
 * Checks that a whole configuration written through the editing dialogs reads back unchanged after
 * a save and a load. Two child plans come from the plan dialog, one object of each nature from the
 * object dialog filled by fill(), and the settings from the settings dialog. dump() reduces each
 * object to the lines a save keeps, so an object is compared before saving and after loading. The
 * loader may reorder objects, so each expected dump is searched among the loaded ones rather than
 * matched by position.
 */
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <memory>

#include "EditTestSupport.h"
#include "config/Configuration.h"
#include "config/FontText.h"
#include "edit/dialogs/ObjectDialog.h"
#include "edit/dialogs/PlanDialog.h"
#include "edit/dialogs/SettingsDialog.h"
#include "edit/dialogs/pages/CameraPage.h"
#include "edit/dialogs/pages/DevicePage.h"
#include "edit/dialogs/pages/PicturePage.h"
#include "edit/dialogs/pages/PlanAccessPage.h"
#include "model/ObjectNature.h"
#include "model/Plan.h"

namespace vespin {
namespace {

using test::choose;
using test::control;
using test::typeInto;
using ObjectControl = ObjectDialog::Control;
using SettingsControl = SettingsDialog::Control;

// What a save keeps of an object, one line per field: the fields of every object,
// then those of its nature.
QStringList dump(const PlanObject& o) {
    // Common fields come first, so every nature, even one with no page, compares its label,
    // rectangle, options and font.
    QStringList d;
    d << o.label
      << QStringLiteral("rect %1 %2 %3 %4")
             .arg(o.rect.left)
             .arg(o.rect.top)
             .arg(o.rect.right)
             .arg(o.rect.bottom)
      << QStringLiteral("nature %1 detection %2 resizable %3 keep %4")
             .arg(int(o.nature))
             .arg(o.detection)
             .arg(o.resizable)
             .arg(o.keepAspect)
      << fontToText(o.font, o.textColor);
    // One line per gesture slot, pairing the slot's scenario with its action.
    for (int slot = 0; slot < kGestureSlots; ++slot) {
        d << QStringLiteral("slot %1: %2 / %3")
                 .arg(slot)
                 .arg(o.scenario[size_t(slot)])
                 .arg(o.action[size_t(slot)]);
    }
    // Display flags, added only for the natures whose page carries them.
    const QString flags =
        QStringLiteral("flags %1%2%3").arg(o.showIcon).arg(o.showTitle).arg(o.showValue);
    // Adds only the fields of the object's own nature. A field set for another nature is left out,
    // so a save that drops it is not reported.
    switch (o.nature) {
        case ObjectNature::PlanAccess:
            d << QStringLiteral("target %1").arg(o.targetPlanNumber);
            break;
        case ObjectNature::Eedomus:
            d << QStringLiteral("periph %1").arg(o.eedomusPeriphId) << flags;
            break;
        case ObjectNature::IpCamera:
            d << QStringLiteral("camera %1:%2 %3:%4 %5 %6 rec %7")
                     .arg(o.cameraLanHost)
                     .arg(o.cameraLanPort)
                     .arg(o.cameraWanHost)
                     .arg(o.cameraWanPort)
                     .arg(o.cameraUser, o.cameraPassword)
                     .arg(o.continuousRecording);
            break;
        case ObjectNature::Image:
            d << QStringLiteral("image %1").arg(o.imagePath);
            break;
        // The four board natures share one line: the board number and relays 0 to 4.
        case ObjectNature::IpxLamp:
        case ObjectNature::IpxGate:
        case ObjectNature::IpxShutter:
        case ObjectNature::IpxMode:
            d << QStringLiteral("board %1 relays %2 %3 %4 %5 %6")
                     .arg(o.ipxBoard)
                     .arg(o.ipxRelay[0])
                     .arg(o.ipxRelay[1])
                     .arg(o.ipxRelay[2])
                     .arg(o.ipxRelay[3])
                     .arg(o.ipxRelay[4])
              << flags;
            break;
        // Any other nature is covered by the common lines alone; for date and time that includes
        // their font.
        default:
            break;
    }
    return d;
}

// Fills the dialog as a user would, each nature with values of its own.
void fill(ObjectDialog& dialog, ObjectNature nature, test::FakeFontDialog& fonts,
          const QString& folder) {
    // Derives every value from the nature number so that no two objects look alike. For n = 3:
    // label "Objet n°3 été", X 13, Y -8, width 123, height 63, not resizable, keeps its aspect,
    // detection on. The accented label checks that non-ASCII text survives the save.
    const int n = int(nature);
    typeInto(control<QLineEdit>(&dialog, ObjectControl::Label),
             QStringLiteral("Objet n°%1 été").arg(n));
    typeInto(control<QLineEdit>(&dialog, ObjectControl::X), QString::number(10 + n));
    typeInto(control<QLineEdit>(&dialog, ObjectControl::Y), QString::number(-5 - n));
    typeInto(control<QLineEdit>(&dialog, ObjectControl::Width), QString::number(120 + n));
    typeInto(control<QLineEdit>(&dialog, ObjectControl::Height), QString::number(60 + n));
    control<QCheckBox>(&dialog, ObjectControl::Resizable)->setChecked(n % 2 == 0);
    control<QCheckBox>(&dialog, ObjectControl::KeepAspect)->setChecked(n % 3 == 0);
    control<QCheckBox>(&dialog, ObjectControl::Detection)->setChecked(n % 2 == 1);
    // Picks the nature by its index in the combo box. This relies on the combo's order matching
    // the ObjectNature values, since shownPage() must then return that nature's page.
    choose(control<QComboBox>(&dialog, ObjectControl::Nature), n);
    NaturePage* page = dialog.shownPage();
    // Sets the fake font dialog's answer before clicking the page's font button, so the font and
    // colour the page receives come from that answer: point size 10 + n, italic, underline when n
    // is even, red 10 * n.
    const auto useFont = [&] {
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSize(10 + n);
        font.setItalic(true);
        font.setUnderline(n % 2 == 0);
        fonts.answer = FontChoice{font, QColor(10 * n, 20, 200)};
        control<QPushButton>(page, FontRow::Control::Button)->click();
    };
    // Fills every gesture slot. Board natures get numbers (slot + n), and the other device page
    // gets scene names. The action radio chosen is (slot + n) % 5, so for n = 2 slot 0 takes radio
    // 2 and slot 4 takes radio 1.
    const auto setRows = [&](bool numbers) {
        for (int slot = 0; slot < kGestureSlots; ++slot) {
            typeInto(control<QLineEdit>(page, DevicePage::kTargets[size_t(slot)]),
                     numbers ? QString::number(slot + n) : QStringLiteral("scène %1").arg(slot));
            const ControlId first = DevicePage::kActions[size_t(slot)];
            page->findChild<QRadioButton*>(radioName(first, (slot + n) % 5))->click();
        }
        control<QCheckBox>(page, DevicePage::Control::ShowIcon)->setChecked(n % 2 == 0);
        control<QCheckBox>(page, DevicePage::Control::ShowTitle)->setChecked(true);
        control<QCheckBox>(page, DevicePage::Control::ShowValue)->setChecked(n % 2 == 1);
    };
    switch (nature) {
        case ObjectNature::PlanAccess:
            choose(control<QComboBox>(page, PlanAccessPage::Control::Target), 1);
            break;
        case ObjectNature::Previous:
            // The previous-plan nature shows no page. ASSERT_EQ in this void function only returns
            // from fill() on failure.
            ASSERT_EQ(page, nullptr);
            break;
        case ObjectNature::Eedomus:
            choose(control<QComboBox>(page, DevicePage::Control::Peripheral), 1);
            setRows(false);
            useFont();
            break;
        case ObjectNature::IpCamera:
            typeInto(control<QLineEdit>(page, CameraPage::Control::LanHost),
                     QStringLiteral("192.168.1.126"));
            typeInto(control<QLineEdit>(page, CameraPage::Control::LanPort), QStringLiteral("554"));
            typeInto(control<QLineEdit>(page, CameraPage::Control::WanHost),
                     QStringLiteral("203.0.113.7"));
            typeInto(control<QLineEdit>(page, CameraPage::Control::WanPort),
                     QStringLiteral("8554"));
            typeInto(control<QLineEdit>(page, CameraPage::Control::User), QStringLiteral("garde"));
            typeInto(control<QLineEdit>(page, CameraPage::Control::Password),
                     QStringLiteral("p@ss, mot;de:passe"));
            control<QCheckBox>(page, CameraPage::Control::Recording)->setChecked(true);
            break;
        case ObjectNature::Date:
        case ObjectNature::Time:
            useFont();
            break;
        case ObjectNature::Image:
            // A picture under the program folder, so the stored path is expected to come back in
            // the same relative form.
            typeInto(control<QLineEdit>(page, PicturePage::Control::Picture),
                     folder + QStringLiteral("images/ciel.png"));
            break;
        // Every nature not listed above gets a board number alternating between 1 and 2, numbered
        // rows and a font.
        default:
            typeInto(control<QLineEdit>(page, DevicePage::Control::Board),
                     QString::number(1 + n % 2));
            setRows(true);
            useFont();
            break;
    }
}

TEST(EditRoundTrip, EveryFieldOfEveryNatureComesBackAfterSaveAndLoad) {
    QTemporaryDir keys;
    // Points the user configuration home at a temporary folder for the whole test, and unsets it
    // again at the end.
    qputenv("XDG_CONFIG_HOME", keys.path().toLocal8Bit());
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    test::MessageRecorder messages;
    test::FakeFontDialog fonts;

    Plan root;
    root.label = QStringLiteral("Plan de synthèse");
    // Each plan gets its label through typing and a picture under the folder, so the stored path
    // becomes relative.
    for (const char* label : {"Salon", "Cuisine"}) {
        auto plan = std::make_unique<Plan>();
        PlanDialog planDialog(plan.get(), folder);
        typeInto(control<QLineEdit>(&planDialog, PlanDialog::Control::Label),
                 QString::fromUtf8(label));
        control<QLineEdit>(&planDialog, PlanDialog::Control::Picture)
            ->setText(folder + QStringLiteral("fonds/a.png"));
        planDialog.accept();
        ASSERT_EQ(planDialog.result(), QDialog::Accepted);
        root.addChild(std::move(plan));
    }
    // Numbers the children once both are added; a plan access target then has plans to pick from.
    numberChildren(root);

    // What every object dialog sees: the nature names, a two-entry peripheral catalogue, the root
    // plan as the current plan, the program folder, and the fake font dialog.
    ObjectDialogContext context;
    context.natureNames = natureDisplayNames();
    context.catalogue = {{11, QStringLiteral("Lampe")}, {22, QStringLiteral("Volet")}};
    context.currentPlan = &root;
    context.programFolder = folder;
    context.fontRunner = fonts.runner();

    std::vector<QStringList> expected;
    // One object per nature, each starting from a 100 by 100 rectangle at the origin. A refused
    // accept prints the recorded messages to show which field failed.
    for (int n = 0; n < kNatureCount; ++n) {
        SCOPED_TRACE(n);
        PlanObject fresh;
        fresh.rect = Rect{0, 0, 100, 100};
        ObjectDialog dialog(context, fresh);
        fill(dialog, ObjectNature(n), fonts, folder);
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted)
            << messages.messages.join(u'\n').toStdString();
        auto object = std::make_unique<PlanObject>();
        // The expected dump comes from a copy of the dialog's working object taken before the
        // save, which is the same object that is added to the plan.
        object->copyFrom(dialog.workingCopy());
        expected.push_back(dump(*object));
        root.addObject(std::move(object));
    }

    AppSettings settings;
    SettingsDialog settingsDialog(settings, folder);
    // Every text field of the settings gets a value. The secret holds a comma, the recording
    // folder lacks its final slash, and the sleep picture lies under the program folder.
    const std::vector<std::pair<SettingsControl, QString>> texts = {
        {SettingsControl::SleepDelay1, "45"},
        {SettingsControl::SleepDelay2, "90"},
        {SettingsControl::SleepDelay3, "150"},
        {SettingsControl::RecordingFolder, "/srv/enr"},
        {SettingsControl::MinThreshold, "30"},
        {SettingsControl::Margin, "5"},
        {SettingsControl::EedomusLanAddress, "http://192.168.1.2"},
        {SettingsControl::EedomusWanAddress, "http://203.0.113.9"},
        {SettingsControl::EedomusWanPort, "8080"},
        {SettingsControl::ApiUser, "utilisateur"},
        {SettingsControl::ApiSecret, "secret, long"},
        {SettingsControl::Board1LanAddress, "192.168.1.200"},
        {SettingsControl::Board1WanAddress, "203.0.113.20"},
        {SettingsControl::Board1WanPort, "8081"},
        {SettingsControl::Board2LanAddress, "192.168.1.201"},
        {SettingsControl::Board2WanAddress, "203.0.113.21"},
        {SettingsControl::Board2WanPort, "8082"},
        {SettingsControl::SleepImage, folder + "veille.png"}};
    for (const auto& [id, text] : texts) {
        typeInto(control<QLineEdit>(&settingsDialog, id), text);
    }
    control<QCheckBox>(&settingsDialog, SettingsControl::Resident)->setChecked(true);
    control<QCheckBox>(&settingsDialog, SettingsControl::SleepAllowed)->setChecked(true);
    // The camera LAN radio is expected to load back as mode 1 and the other controller's WAN radio
    // as 0.
    control<QRadioButton>(&settingsDialog, SettingsControl::CameraLan)->click();
    control<QRadioButton>(&settingsDialog, SettingsControl::EedomusWan)->click();
    control<QRadioButton>(&settingsDialog, SettingsControl::Ipx800Lan)->click();
    settingsDialog.accept();
    ASSERT_EQ(settingsDialog.result(), QDialog::Accepted);

    // The save uses a 1024 by 768 design rectangle, a callback that returns false for any text,
    // and an empty last argument; it must report Saved.
    ASSERT_EQ(saveConfiguration(folder, settings, Rect{0, 0, 1024, 768}, root,
                                [](const QString&) { return false; }, {}),
              SaveResult::Saved);
    AppSettings loaded;
    Rect design;
    Plan back;
    QStringList notices;
    // Every notice the loader gives is collected, and a clean round trip must give none.
    loadConfiguration(folder, loaded, design, back,
                      [&notices](const QString& text) { notices << text; });
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(loaded, settings);
    // The trailing slash added by the dialog and the relative form of the sleep picture both come
    // back through the file.
    EXPECT_EQ(loaded.recordingFolder, QStringLiteral("/srv/enr/"));
    EXPECT_EQ(loaded.sleepImage, QStringLiteral("./veille.png"));
    EXPECT_EQ(loaded.cameraLanMode, 1);
    EXPECT_EQ(loaded.eedomusLanMode, 0);

    // Both plans come back in order, with the second one's picture kept relative.
    ASSERT_EQ(back.children.size(), 2u);
    EXPECT_EQ(back.children[1]->label, QStringLiteral("Cuisine"));
    EXPECT_EQ(back.children[1]->imagePath, QStringLiteral("./fonds/a.png"));
    std::vector<QStringList> found;
    for (const auto& object : back.objects) {
        found.push_back(dump(*object));
    }
    // The loader orders by nature; each object is found whole.
    ASSERT_EQ(found.size(), expected.size());
    // Each object must be found whole. A nature that lost or changed any field produces a dump
    // matching none, and the failure prints the missing dump.
    for (const QStringList& object : expected) {
        EXPECT_NE(std::find(found.begin(), found.end(), object), found.end())
            << object.join(u'\n').toStdString();
    }
    qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vespin
