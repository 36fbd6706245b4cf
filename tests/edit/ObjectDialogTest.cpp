/*
 * Builds ObjectDialog over a PlanObject and an ObjectDialogContext. It checks which nature page is
 * shown, how each field edits the dialog's working copy, and which texts accept refuses with a
 * recorded message, while the object passed in stays unchanged. The fixture fills the context with
 * the nature names, a three-entry peripheral catalogue, plan_ as the current plan, the temporary
 * folder with a trailing slash, and the fake font runner. MessageRecorder captures messages for
 * the fixture's whole life. Controls are found by their ControlId names, either on the dialog or
 * on the page widget named pageN. choose and typeInto emit the user signals the dialog reacts to.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <memory>

#include "EditTestSupport.h"
#include "edit/dialogs/ObjectDialog.h"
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

class ObjectDialogTest : public ::testing::Test {
protected:
    // folder_, plan_ and fonts_ are declared before context_, so they exist when the constructor
    // body points the context at them. The runner captures fonts_, so answers set on it later
    // reach every dialog.
    ObjectDialogTest() {
        context_.natureNames = natureDisplayNames();
        context_.catalogue = {{101, QStringLiteral("Lampe salon")},
                              {202, QStringLiteral("Volet cuisine")},
                              {303, QStringLiteral("Température")}};
        context_.currentPlan = &plan_;
        context_.programFolder = folder_.path() + u'/';
        context_.fontRunner = fonts_.runner();
    }

    // The plan-access page lists these children in the order they were added.
    Plan* addChild(const QString& label, int number) {
        auto child = std::make_unique<Plan>();
        child->label = label;
        child->number = number;
        return plan_.addChild(std::move(child));
    }

    // The name of the shown page ("page104"), or "none".
    static QString shownPage(const ObjectDialog& dialog) {
        NaturePage* page = dialog.shownPage();
        return page != nullptr ? page->objectName() : QStringLiteral("none");
    }

    QTemporaryDir folder_;
    Plan plan_;
    test::FakeFontDialog fonts_;
    ObjectDialogContext context_;
    test::MessageRecorder messages_;
};

TEST_F(ObjectDialogTest, NewObjectShowsThePlanAccessPageLeadingToTheFirstChild) {
    addChild(QStringLiteral("Salon"), 4);
    addChild(QStringLiteral("Cuisine"), 7);
    PlanObject object;  // nature 0, target 0: leads nowhere
    ObjectDialog dialog(context_, object);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Modification d'un objet"));
    // With nature 0 the dialog opens on page107, and its working copy takes the first child's
    // number, 4, before anything is chosen; choosing index 1 then gives Cuisine's 7.
    EXPECT_EQ(shownPage(dialog), QStringLiteral("page107"));
    auto* target = control<QComboBox>(&dialog, PlanAccessPage::Control::Target);
    ASSERT_EQ(target->count(), 2);
    EXPECT_EQ(target->itemText(1), QStringLiteral("Cuisine"));
    EXPECT_EQ(dialog.workingCopy().targetPlanNumber, 4);
    choose(target, 1);
    EXPECT_EQ(dialog.workingCopy().targetPlanNumber, 7);

    // An object that already leads to the second child opens on it.
    object.targetPlanNumber = 7;
    // A second dialog on the same object shows that the list opens on the entry matching the
    // stored number.
    ObjectDialog again(context_, object);
    EXPECT_EQ(control<QComboBox>(&again, PlanAccessPage::Control::Target)->currentIndex(), 1);
    EXPECT_EQ(again.workingCopy().targetPlanNumber, 7);

    // Without children, the target is left as it is.
    Plan empty;
    context_.currentPlan = &empty;
    object.targetPlanNumber = 9;
    ObjectDialog lonely(context_, object);
    EXPECT_EQ(control<QComboBox>(&lonely, PlanAccessPage::Control::Target)->count(), 0);
    EXPECT_EQ(lonely.workingCopy().targetPlanNumber, 9);
}

TEST_F(ObjectDialogTest, NatureListSwapsThePage) {
    PlanObject object;
    ObjectDialog dialog(context_, object);
    auto* nature = control<QComboBox>(&dialog, ObjectControl::Nature);
    // The list holds one entry per nature, indexed by the nature's value, which is why choose is
    // given int(c.nature) and the working copy then holds c.nature.
    ASSERT_EQ(nature->count(), kNatureCount);
    EXPECT_EQ(nature->itemText(7), QStringLiteral("IPX800 lampe"));
    const struct {
        ObjectNature nature;
        const char* page;
    } cases[] = {
        {ObjectNature::Previous, "none"},      {ObjectNature::Eedomus, "page104"},
        {ObjectNature::IpCamera, "page106"},   {ObjectNature::Date, "page108"},
        {ObjectNature::Time, "page108"},       {ObjectNature::Image, "page109"},
        {ObjectNature::IpxLamp, "page105"},    {ObjectNature::IpxGate, "page105"},
        {ObjectNature::IpxShutter, "page105"}, {ObjectNature::IpxMode, "page105"},
        {ObjectNature::PlanAccess, "page107"},
    };
    // All pages sit in one stacked area; choosing a nature must leave exactly one page visible, or
    // none for Previous.
    auto* area = control<QStackedWidget>(&dialog, ObjectControl::Pages);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.nature));
        choose(nature, int(c.nature));
        EXPECT_EQ(shownPage(dialog), QString::fromLatin1(c.page));
        EXPECT_EQ(dialog.workingCopy().nature, c.nature);
        // Only the shown page is visible in the area.
        int visible = 0;
        for (NaturePage* page : area->findChildren<NaturePage*>()) {
            visible += page->isVisibleTo(&dialog) ? 1 : 0;
        }
        // c.page is a C string, so it is compared through std::string.
        EXPECT_EQ(visible, c.page == std::string("none") ? 0 : 1);
    }
}

TEST_F(ObjectDialogTest, WidthAndHeightMoveRightAndBottomXAndYOnlyTheirEdges) {
    PlanObject object;
    object.rect = Rect{0, 0, 100, 100};
    ObjectDialog dialog(context_, object);
    EXPECT_EQ(control<QLineEdit>(&dialog, ObjectControl::Width)->text(), QStringLiteral("100"));
    // Width 150 with left at 0 moves only the right edge, giving {0,0,150,100}. X 20 then moves
    // only the left edge and keeps the right at 150, so the width shrinks to 130.
    typeInto(control<QLineEdit>(&dialog, ObjectControl::Width), QStringLiteral("150"));
    EXPECT_EQ(dialog.workingCopy().rect, (Rect{0, 0, 150, 100}));
    typeInto(control<QLineEdit>(&dialog, ObjectControl::X), QStringLiteral("20"));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.workingCopy().rect, (Rect{20, 0, 150, 100}));

    ObjectDialog tall(context_, object);
    typeInto(control<QLineEdit>(&tall, ObjectControl::Y), QStringLiteral("10"));
    // After Y 10 the top is 10, and a height of 50 is counted from it, putting the bottom at 60.
    typeInto(control<QLineEdit>(&tall, ObjectControl::Height), QStringLiteral("50"));
    EXPECT_EQ(tall.workingCopy().rect, (Rect{0, 10, 100, 60}));
    // A height being typed that is no number yet changes nothing.
    typeInto(control<QLineEdit>(&tall, ObjectControl::Height), QStringLiteral("-"));
    EXPECT_EQ(tall.workingCopy().rect, (Rect{0, 10, 100, 60}));
}

TEST_F(ObjectDialogTest, RefusedFieldsKeepTheDialogOpenAndTellWhy) {
    // Each case writes a refused text into one field: letters, a decimal, blanks or inner spaces
    // in numbers, and double quotes in text fields.
    const struct {
        ObjectNature nature;
        int page;  // 0: the dialog's own field
        ControlId id;
        const char* text;
    } cases[] = {
        {ObjectNature::Date, 0, ObjectControl::X, "abc"},
        {ObjectNature::Date, 0, ObjectControl::Y, "1.5"},
        {ObjectNature::Date, 0, ObjectControl::Width, ""},
        {ObjectNature::Date, 0, ObjectControl::Height, "12 3"},
        {ObjectNature::Date, 0, ObjectControl::Label, "Le \"salon\""},
        {ObjectNature::IpxLamp, 105, DevicePage::Control::Board, "x"},
        {ObjectNature::IpxGate, 105, DevicePage::Control::DownTarget, "2b"},
        {ObjectNature::IpCamera, 106, CameraPage::Control::LanPort, "80a"},
        {ObjectNature::IpCamera, 106, CameraPage::Control::WanPort, ""},
        {ObjectNature::IpCamera, 106, CameraPage::Control::LanHost, "a\"b"},
        {ObjectNature::Eedomus, 104, DevicePage::Control::UpTarget, "\"x\""},
        {ObjectNature::Image, 109, PicturePage::Control::Picture, "a\".png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.value());
        messages_.messages.clear();
        PlanObject object;
        object.nature = c.nature;
        object.label = QStringLiteral("avant");
        object.rect = Rect{1, 2, 3, 4};
        ObjectDialog dialog(context_, object);
        QObject* holder = &dialog;
        if (c.page != 0) {
            holder = dialog.findChild<QWidget*>(QStringLiteral("page%1").arg(c.page));
            ASSERT_NE(holder, nullptr);
        }
        // setText emits no textEdited, so the refusal comes from the check accept makes, which
        // leaves the dialog open and records one message.
        control<QLineEdit>(holder, c.id)->setText(QString::fromUtf8(c.text));
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(messages_.messages.size(), 1);
        // Put right, the same dialog closes with OK.
        control<QLineEdit>(holder, c.id)
            ->setText(c.id == ObjectControl::Label ? QStringLiteral("ok") : QStringLiteral("5"));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(object.label, QStringLiteral("avant")) << "the object itself is never touched";
    }
}

TEST_F(ObjectDialogTest, EedomusPageListsTheCatalogueAndKeepsAnUnknownId) {
    PlanObject object;
    object.nature = ObjectNature::Eedomus;
    object.eedomusPeriphId = 999;  // not in the catalogue
    ObjectDialog dialog(context_, object);
    // Items read "id : name" in catalogue order.
    auto* periph = control<QComboBox>(&dialog, DevicePage::Control::Peripheral);
    ASSERT_EQ(periph->count(), 3);
    EXPECT_EQ(periph->itemText(0), QStringLiteral("101 : Lampe salon"));
    EXPECT_EQ(periph->itemText(2), QStringLiteral("303 : Température"));
    // 999 is not listed, so the list shows its first entry; yet accepting keeps 999, because the
    // shown entry is written back only when chosen.
    EXPECT_EQ(periph->currentIndex(), 0);
    dialog.accept();
    EXPECT_EQ(dialog.workingCopy().eedomusPeriphId, 999);

    object.eedomusPeriphId = 202;
    ObjectDialog known(context_, object);
    EXPECT_EQ(control<QComboBox>(&known, DevicePage::Control::Peripheral)->currentIndex(), 1);
    choose(control<QComboBox>(&known, DevicePage::Control::Peripheral), 2);
    // Choosing index 2 writes that entry's id, 303.
    EXPECT_EQ(known.workingCopy().eedomusPeriphId, 303);

    // An empty catalogue: an empty list, the id kept.
    context_.catalogue.clear();
    ObjectDialog none(context_, object);
    EXPECT_EQ(control<QComboBox>(&none, DevicePage::Control::Peripheral)->count(), 0);
    none.accept();
    EXPECT_EQ(none.workingCopy().eedomusPeriphId, 202);
}

TEST_F(ObjectDialogTest, FontButtonRunsTheChooserAndShowsTheSummary) {
    // Each of these natures shows a page with a font row.
    for (ObjectNature nature : {ObjectNature::Eedomus, ObjectNature::IpxMode, ObjectNature::Time}) {
        SCOPED_TRACE(int(nature));
        PlanObject object;
        object.nature = nature;
        object.scenario[0] = QStringLiteral("avant");
        ObjectDialog dialog(context_, object);
        NaturePage* page = dialog.shownPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(control<QLabel>(page, FontRow::Control::Summary)->text(),
                  QStringLiteral("Par défaut"));
        // Cancelled: nothing changes.
        fonts_.answer.reset();
        control<QPushButton>(page, FontRow::Control::Button)->click();
        // The runner answered with nothing, so the working copy keeps a default descriptor.
        EXPECT_EQ(dialog.workingCopy().font, FontDescriptor{});
        // Chosen: the font, its colour and the summary follow; what the page shows
        // is kept.
        if (nature == ObjectNature::Eedomus) {
            // Text typed before the font is chosen must still be there after the button, showing
            // the choice does not reset the page's other fields.
            control<QLineEdit>(page, DevicePage::Control::PressTarget)
                ->setText(QStringLiteral("typed"));
        }
        QFont chosen(QStringLiteral("DejaVu Sans"));
        chosen.setPointSize(16);
        chosen.setBold(true);
        fonts_.answer = FontChoice{chosen, QColor(0, 0, 255)};
        control<QPushButton>(page, FontRow::Control::Button)->click();
        EXPECT_EQ(dialog.workingCopy().font.faceName, QStringLiteral("DejaVu Sans"));
        // QColor(0,0,255) is stored with blue in the high byte, 0xff0000.
        EXPECT_EQ(dialog.workingCopy().textColor, 0xff0000u);
        EXPECT_EQ(control<QLabel>(page, FontRow::Control::Summary)->text(),
                  QStringLiteral("DejaVu Sans, 16, Gras"));
        if (nature == ObjectNature::Eedomus) {
            EXPECT_EQ(control<QLineEdit>(page, DevicePage::Control::PressTarget)->text(),
                      QStringLiteral("typed"));
        }
    }
}

TEST_F(ObjectDialogTest, ImagePathIsKeptRelativeToTheProgramFolder) {
    // Paths under the program folder become "./"-relative and paths elsewhere "../"-relative,
    // while relative and empty entries are stored as typed.
    const QString inside = folder_.path() + QStringLiteral("/images/soleil.png");
    const struct {
        QString entered;
        QString stored;
    } cases[] = {
        {inside, QStringLiteral("./images/soleil.png")},
        {QStringLiteral("/elsewhere/lune.png"), QStringLiteral("../elsewhere/lune.png")},
        {QStringLiteral("relatif/lune.png"), QStringLiteral("relatif/lune.png")},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entered.toStdString());
        PlanObject object;
        object.nature = ObjectNature::Image;
        ObjectDialog dialog(context_, object);
        control<QLineEdit>(dialog.shownPage(), PicturePage::Control::Picture)->setText(c.entered);
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        if (c.stored.startsWith(QStringLiteral("../"))) {
            // How many levels up depends on where the temporary folder lies.
            EXPECT_TRUE(
                dialog.workingCopy().imagePath.endsWith(QStringLiteral("elsewhere/lune.png")));
            EXPECT_TRUE(dialog.workingCopy().imagePath.startsWith(QStringLiteral("../")));
        } else {
            EXPECT_EQ(dialog.workingCopy().imagePath, c.stored);
        }
    }
}

TEST_F(ObjectDialogTest, CheckBoxesShowAndTakeTheirFlags) {
    PlanObject object;
    object.nature = ObjectNature::Previous;
    // Flags are ints holding 0 or 1; each box shows its flag on opening and writes it back on
    // accept.
    object.resizable = 0;
    object.keepAspect = 1;
    object.detection = 0;
    ObjectDialog dialog(context_, object);
    EXPECT_FALSE(control<QCheckBox>(&dialog, ObjectControl::Resizable)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(&dialog, ObjectControl::KeepAspect)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(&dialog, ObjectControl::Detection)->isChecked());
    control<QCheckBox>(&dialog, ObjectControl::Resizable)->setChecked(true);
    control<QCheckBox>(&dialog, ObjectControl::KeepAspect)->setChecked(false);
    control<QCheckBox>(&dialog, ObjectControl::Detection)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.workingCopy().resizable, 1);
    EXPECT_EQ(dialog.workingCopy().keepAspect, 0);
    EXPECT_EQ(dialog.workingCopy().detection, 1);
}

TEST_F(ObjectDialogTest, PasswordThatCouldNotBeOpenedStaysUnlessOneIsTyped) {
    PlanObject object;
    object.nature = ObjectNature::IpCamera;
    object.cameraPasswordUnopened = QStringLiteral("vespin-secret:abc");
    // The stored unopened password is never shown, so the field opens empty in password mode. Left
    // empty, the stored value survives and cameraPassword stays empty; a typed password fills
    // cameraPassword and clears the unopened value.
    for (const QString& typed : {QString(), QStringLiteral("neuf")}) {
        ObjectDialog dialog(context_, object);
        auto* password = control<QLineEdit>(dialog.shownPage(), CameraPage::Control::Password);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(password->text().isEmpty());
        password->setText(typed);
        dialog.accept();
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.workingCopy().cameraPassword, typed);
        EXPECT_EQ(dialog.workingCopy().cameraPasswordUnopened,
                  typed.isEmpty() ? object.cameraPasswordUnopened : QString());
    }
}

}  // namespace
}  // namespace vespin
