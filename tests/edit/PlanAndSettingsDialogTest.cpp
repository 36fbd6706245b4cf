/*
 * Tests the plan and settings dialogs, the edit code helpers, the code keypad and the about box by
 * driving their widgets directly and checking the model or settings values they write. Each dialog
 * test builds a dialog over a plan or an AppSettings value and finds its widgets by control id or
 * object name. It fills them, then calls accept() or reject() and compares the model with what is
 * expected. A refused accept leaves result() unequal to QDialog::Accepted, records exactly one
 * message and leaves the model as it was. Cancelling never writes anything, and accepting the same
 * dialog afterwards still writes what the widgets hold.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include "EditTestSupport.h"
#include "edit/EditCode.h"
#include "edit/dialogs/AboutDialog.h"
#include "edit/dialogs/EditCodeKeypad.h"
#include "edit/dialogs/PlanDialog.h"
#include "edit/dialogs/SettingsDialog.h"
#include "model/Plan.h"

namespace vespin {
namespace {

using test::control;
using test::named;
using PlanControl = PlanDialog::Control;
using SettingsControl = SettingsDialog::Control;

// Fixture shared by the dialog tests: a temporary program folder and a recorder whose message list
// tests count after a refused accept.
class DialogFolder : public ::testing::Test {
protected:
    // Ends with a slash so that appending a relative name gives a path inside the folder, which
    // the plan dialog then stores relative to it.
    QString folder() const { return dir_.path() + u'/'; }
    QTemporaryDir dir_;
    test::MessageRecorder messages_;
};

using PlanDialogTest = DialogFolder;

// Covers the untouched plan, a cancel, an edited accept and a label the dialog refuses.
TEST_F(PlanDialogTest, OkWritesLabelAndRelativePictureCancelLeavesThePlan) {
    Plan plan;
    plan.label = QStringLiteral("Plan 3");
    PlanDialog dialog(&plan, folder());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Modification d'un plan"));
    EXPECT_EQ(control<QLineEdit>(&dialog, PlanControl::Label)->text(), QStringLiteral("Plan 3"));
    EXPECT_TRUE(control<QLineEdit>(&dialog, PlanControl::Picture)->text().isEmpty());
    // Accepting with nothing changed writes the same label back and keeps the empty picture as an
    // empty path, with no "./" prefix.
    dialog.accept();
    EXPECT_EQ(plan.label, QStringLiteral("Plan 3"));
    EXPECT_TRUE(plan.imagePath.isEmpty()) << "an empty picture path stays empty";

    PlanDialog edit(&plan, folder());
    control<QLineEdit>(&edit, PlanControl::Label)->setText(QStringLiteral("Salon"));
    control<QLineEdit>(&edit, PlanControl::Picture)
        ->setText(folder() + QStringLiteral("fonds/salon.png"));
    // reject() leaves the plan alone, yet the widgets keep their text, so the accept() on the same
    // dialog below still writes "Salon".
    edit.reject();
    EXPECT_EQ(plan.label, QStringLiteral("Plan 3"));
    edit.accept();
    EXPECT_EQ(plan.label, QStringLiteral("Salon"));
    // A picture under the program folder is stored relative to it: folder + "fonds/salon.png"
    // becomes "./fonds/salon.png".
    EXPECT_EQ(plan.imagePath, QStringLiteral("./fonds/salon.png"));

    // A double quote cannot be stored: the dialog stays open, the plan unchanged.
    PlanDialog quoted(&plan, folder());
    control<QLineEdit>(&quoted, PlanControl::Label)->setText(QStringLiteral("Le \"grand\" salon"));
    quoted.accept();
    // The refusal keeps the dialog unaccepted, reports exactly one message and leaves the label
    // from the previous accept.
    EXPECT_NE(quoted.result(), QDialog::Accepted);
    EXPECT_EQ(messages_.messages.size(), 1);
    EXPECT_EQ(plan.label, QStringLiteral("Salon"));
}

using SettingsDialogTest = DialogFolder;

// A mode of 1 checks the LAN radio of its pair and 0 checks the WAN radio; accept() writes each
// clicked pair back as 1 for LAN and 0 for WAN.
TEST_F(SettingsDialogTest, RadioPairsFollowAndSetTheModes) {
    AppSettings settings;
    settings.cameraLanMode = 1;
    settings.eedomusLanMode = 0;
    settings.ipx800LanMode = 1;
    SettingsDialog dialog(settings, folder());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Paramètres"));
    EXPECT_TRUE(control<QRadioButton>(&dialog, SettingsControl::CameraLan)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(&dialog, SettingsControl::EedomusWan)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(&dialog, SettingsControl::Ipx800Lan)->isChecked());
    // The dialog's cameraMode() and eedomusMode() answer the opposite of the stored values here: 0
    // for a camera mode of 1, and 1 for a mode of 0.
    EXPECT_EQ(dialog.cameraMode(), 0);
    EXPECT_EQ(dialog.eedomusMode(), 1);
    control<QRadioButton>(&dialog, SettingsControl::CameraWan)->click();
    control<QRadioButton>(&dialog, SettingsControl::EedomusLan)->click();
    control<QRadioButton>(&dialog, SettingsControl::Ipx800Wan)->click();
    EXPECT_FALSE(control<QRadioButton>(&dialog, SettingsControl::Ipx800Lan)->isChecked())
        << "a pair is exclusive";
    // Cancel first, then accept the same dialog: only the accept may write the clicked choices.
    dialog.reject();
    EXPECT_EQ(settings.ipx800LanMode, 1) << "cancel changes no setting";
    dialog.accept();
    EXPECT_EQ(settings.cameraLanMode, 0);
    EXPECT_EQ(settings.eedomusLanMode, 1);
    EXPECT_EQ(settings.ipx800LanMode, 0) << "WAN for the IPX800 clears its LAN mode";
}

// The recording folder gains a trailing slash when it lacks one, keeps a single slash when it has
// one, and stays empty when left empty.
TEST_F(SettingsDialogTest, RecordingFolderGetsItsFinalSeparator) {
    const struct {
        const char* entered;
        const char* stored;
    } cases[] = {{"/srv/cameras", "/srv/cameras/"}, {"/srv/cameras/", "/srv/cameras/"}, {"", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered);
        AppSettings settings;
        SettingsDialog dialog(settings, folder());
        control<QLineEdit>(&dialog, SettingsControl::RecordingFolder)
            ->setText(QString::fromUtf8(c.entered));
        dialog.accept();
        EXPECT_EQ(settings.recordingFolder, QString::fromUtf8(c.stored));
    }
}

// Each case puts one bad value in a single field: a port with letters, an empty port, a delay with
// a space, an exponent, or a text with a double quote. The accept must be refused with one message
// and leave the settings equal to their copy taken before.
TEST_F(SettingsDialogTest, BadNumberOrQuoteKeepsTheDialogOpenAndChangesNothing) {
    const struct {
        SettingsControl id;
        const char* text;
    } cases[] = {
        {SettingsControl::EedomusWanPort, "80a"}, {SettingsControl::Board1WanPort, "http"},
        {SettingsControl::Board2WanPort, ""},     {SettingsControl::SleepDelay1, "4 0"},
        {SettingsControl::MinThreshold, "x"},     {SettingsControl::Margin, "1e3"},
        {SettingsControl::ApiUser, "a\"b"},       {SettingsControl::Board1WanAddress, "\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.id));
        // Cleared per case so the count of one refers to this case alone.
        messages_.messages.clear();
        AppSettings settings;
        settings.apiUser = QStringLiteral("moi");
        const AppSettings before = settings;
        SettingsDialog dialog(settings, folder());
        // Gives the address field a well-formed value so that the case's own field is the one bad
        // entry.
        control<QLineEdit>(&dialog, SettingsControl::EedomusLanAddress)
            ->setText(QStringLiteral("192.168.1.9"));
        control<QLineEdit>(&dialog, c.id)->setText(QString::fromUtf8(c.text));
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(messages_.messages.size(), 1);
        EXPECT_EQ(settings, before);
    }
}

// A stored secret that could not be opened shows as an empty password field. Accepting with the
// field empty keeps the unopened value and leaves apiSecret empty. Typing a new secret stores it
// and clears the unopened value.
TEST_F(SettingsDialogTest, SecretThatCouldNotBeOpenedStaysUnlessOneIsTyped) {
    AppSettings settings;
    settings.apiSecretUnopened = QStringLiteral("vespin-secret:abc");
    {
        SettingsDialog dialog(settings, folder());
        auto* secret = control<QLineEdit>(&dialog, SettingsControl::ApiSecret);
        EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(secret->text().isEmpty());
        dialog.accept();
        EXPECT_EQ(settings.apiSecretUnopened, QStringLiteral("vespin-secret:abc"));
        EXPECT_TRUE(settings.apiSecret.isEmpty());
    }
    SettingsDialog dialog(settings, folder());
    control<QLineEdit>(&dialog, SettingsControl::ApiSecret)->setText(QStringLiteral("nouveau"));
    dialog.accept();
    EXPECT_EQ(settings.apiSecret, QStringLiteral("nouveau"));
    EXPECT_TRUE(settings.apiSecretUnopened.isEmpty());
}

// With no code stored, the remove box is disabled. A code with a letter is refused, and a digit
// code is stored only as a hash that checkEditCode matches against the right code alone.
TEST_F(SettingsDialogTest, EditCodeIsSetCheckedAndRemoved) {
    AppSettings settings;
    {
        SettingsDialog dialog(settings, folder());
        EXPECT_FALSE(named<QCheckBox>(&dialog, QStringLiteral("editCodeRemove"))->isEnabled());
        named<QLineEdit>(&dialog, QStringLiteral("editCode"))->setText(QStringLiteral("12a4"));
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << "digits only";
        EXPECT_TRUE(settings.editCodeHash.isEmpty());
        named<QLineEdit>(&dialog, QStringLiteral("editCode"))->setText(QStringLiteral("2468"));
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_FALSE(settings.editCodeHash.isEmpty());
    // The stored hash must not hold the code's digits in plain text.
    EXPECT_FALSE(settings.editCodeHash.contains(QStringLiteral("2468")));
    EXPECT_TRUE(checkEditCode(settings.editCodeHash, QStringLiteral("2468")));
    EXPECT_FALSE(checkEditCode(settings.editCodeHash, QStringLiteral("2469")));

    // Kept to show that a second dialog left empty changes nothing.
    const QString hash = settings.editCodeHash;
    {
        // Left empty, the code stays.
        SettingsDialog dialog(settings, folder());
        dialog.accept();
        EXPECT_EQ(settings.editCodeHash, hash);
    }
    SettingsDialog dialog(settings, folder());
    // Ticking remove clears the stored hash, even though the code field is left empty.
    named<QCheckBox>(&dialog, QStringLiteral("editCodeRemove"))->setChecked(true);
    dialog.accept();
    EXPECT_TRUE(settings.editCodeHash.isEmpty());
}

// Per these cases, a valid code has 4 to 12 ASCII digits: "123" and 13 digits fail, as do a space,
// full-width digits and an empty string. hashEditCode refuses a code that is too short. An empty
// hash or a damaged hash matches no code.
TEST(EditCodeTest, OnlyDigitsOfTheRightLengthAndDamagedHashesMatchNothing) {
    const struct {
        const char* code;
        bool valid;
    } cases[] = {{"1234", true},   {"123456789012", true}, {"123", false}, {"1234567890123", false},
                 {"12 34", false}, {"１２３４", false},    {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(isValidEditCode(QString::fromUtf8(c.code)), c.valid) << c.code;
    }
    EXPECT_FALSE(hashEditCode(QStringLiteral("12")).has_value());
    EXPECT_FALSE(checkEditCode(QString(), QStringLiteral("1234")));
    EXPECT_FALSE(checkEditCode(QStringLiteral("$argon2id$garbage"), QStringLiteral("1234")));
    const std::optional<QString> a = hashEditCode(QStringLiteral("1234"));
    const std::optional<QString> b = hashEditCode(QStringLiteral("1234"));
    ASSERT_TRUE(a && b);
    // Two hashes of the same code differ, so each one carries its own salt, yet each still checks
    // against that code.
    EXPECT_NE(*a, *b) << "salted";
    EXPECT_TRUE(checkEditCode(*b, QStringLiteral("1234")));
}

// The keypad's display hides its digits. Buttons named "key0" to "key9" append their digit, and
// "keyClear" empties the code.
TEST(EditCodeKeypadTest, KeysTypeClearAndStopAtTheLongestCode) {
    EditCodeKeypad keypad;
    auto* display = named<QLineEdit>(&keypad, QStringLiteral("code"));
    EXPECT_EQ(display->echoMode(), QLineEdit::Password);
    for (const char* key : {"key2", "key4", "key6", "key8"}) {
        named<QAbstractButton>(&keypad, QString::fromLatin1(key))->click();
    }
    EXPECT_EQ(keypad.code(), QStringLiteral("2468"));
    named<QAbstractButton>(&keypad, QStringLiteral("keyClear"))->click();
    EXPECT_TRUE(keypad.code().isEmpty());
    // Presses kEditCodeMaxDigits + 3 keys cycling 0 to 9. Digits past the maximum are dropped, so
    // the code keeps its first kEditCodeMaxDigits digits, starting with "0123456789".
    for (int i = 0; i < kEditCodeMaxDigits + 3; ++i) {
        named<QAbstractButton>(&keypad, QStringLiteral("key%1").arg(i % 10))->click();
    }
    EXPECT_EQ(keypad.code().size(), kEditCodeMaxDigits);
    EXPECT_TRUE(keypad.code().startsWith(QStringLiteral("0123456789")));
}

TEST(AboutBoxTest, ShowsNameAndVersion) {
    // The application version is global state, so it is saved here and restored at the end for the
    // tests that follow.
    const QString previous = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    AboutDialog about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("À propos de Vespin"));
    EXPECT_EQ(named<QLabel>(&about, QStringLiteral("name"))->text(), QStringLiteral("Vespin"));
    EXPECT_TRUE(named<QLabel>(&about, QStringLiteral("version"))->text().contains(u"1.2.3"));
    QCoreApplication::setApplicationVersion(previous);
}

}  // namespace
}  // namespace vespin
