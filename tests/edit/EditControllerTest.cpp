/*
 * Drives EditController through a FakeEditSeam and checks the effects the seam records. The
 * fixture replaces each interactive step with a recorder. Yes/no questions are logged and answered
 * with answer, and menus are logged and answered with menuChoice. Dialogs are logged by window
 * title and settled by onDialog, or rejected when it is unset. Tests enter edit mode with a first
 * right press, then call runCommand, rightPress or doubleClick and inspect the plan tree,
 * selection, repaint lists, publications and saved files.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>

#include "EditTestSupport.h"
#include "FakeEditSeam.h"
#include "config/Configuration.h"
#include "edit/EditCode.h"
#include "edit/EditController.h"
#include "edit/dialogs/ObjectDialog.h"
#include "edit/dialogs/PlanDialog.h"
#include "platform/UiUtils.h"

namespace vespin {
namespace {

using test::addObject;
using test::addPlan;
using test::control;

class EditControllerTest : public ::testing::Test {
protected:
    EditControllerTest() {
        // The yes/no hook is global, so the hook it replaces is kept and put back in the
        // destructor. Otherwise later code would call a lambda holding this destroyed fixture.
        previousAsk_ = setAskYesNoHook([this](const QString& question) {
            questions << question;
            return answer;
        });
        // Whatever command number is returned here is what the controller runs next, as
        // MenuChoiceRunsItsCommand shows.
        controller.setMenuRunner(
            [this](const std::vector<MenuEntry>& entries, QWidget*, const QPoint&) {
                menus.push_back(entries);
                return menuChoice;
            });
        controller.setDialogRunner([this](QDialog& dialog) {
            dialogs << dialog.windowTitle();
            if (onDialog) {
                return onDialog(dialog);
            }
            // Without onDialog every dialog is cancelled, so commands a test runs are cancelled by
            // default.
            dialog.reject();
            return dialog.result();
        });
    }
    ~EditControllerTest() override { setAskYesNoHook(previousAsk_); }

    // As the first test checks, the first right press enters edit mode without opening a menu.
    void enter() {
        controller.rightPress(10, 10);
        ASSERT_TRUE(controller.editing());
    }

    // Accepts an object dialog after letting the test change its working copy.
    void acceptObjects(std::function<void(ObjectDialog&)> change = {}) {
        // The change callback is called only for object dialogs; any other dialog is accepted
        // unchanged.
        onDialog = [change](QDialog& dialog) {
            if (auto* objects = dynamic_cast<ObjectDialog*>(&dialog); objects && change) {
                change(*objects);
            }
            dialog.accept();
            return dialog.result();
        };
    }

    static QStringList labels(const Plan& plan) {
        QStringList out;
        for (const auto& object : plan.objects) {
            out << object->label;
        }
        return out;
    }

    // Declared before controller, which is built from it, because members are initialised in
    // declaration order.
    test::FakeEditSeam seam;
    EditController controller{seam};
    test::MessageRecorder messages;
    std::vector<std::vector<MenuEntry>> menus;
    int menuChoice = 0;
    QStringList dialogs;
    std::function<int(QDialog&)> onDialog;
    QStringList questions;
    bool answer = false;

private:
    AskYesNoHook previousAsk_;
};

TEST_F(EditControllerTest, FirstRightPressEntersWithoutAMenuLaterOnesOpenIt) {
    // Two filters are turned off first so the checks below show that entering switches all of them
    // back on.
    seam.filter.images = false;
    seam.filter.others = false;
    controller.rightPress(10, 10);
    EXPECT_TRUE(menus.empty());
    EXPECT_TRUE(seam.editing);
    EXPECT_TRUE(seam.filter.planAccess);
    EXPECT_TRUE(seam.filter.images) << "every filter is on when edit mode starts";
    EXPECT_TRUE(seam.filter.others);
    ASSERT_EQ(seam.cameraCalls.size(), 1u);
    EXPECT_EQ(seam.cameraCalls[0], (std::pair<Plan*, bool>{&seam.root, false}));
    EXPECT_EQ(seam.titles, QStringList{QStringLiteral("Paramétrage en cours")});

    controller.rightPress(10, 10);
    ASSERT_EQ(menus.size(), 1u);
    // The root: no "Précédent" in "&Aller au plan...".
    const auto& goTo = menus[0][2];
    EXPECT_EQ(goTo.text, QStringLiteral("&Aller au plan..."));
    EXPECT_TRUE(goTo.entries.empty());
    // Index 0 is "Ajouter" and index 2 the go-to submenu. Index 1 is a separator because, with no
    // selection, the object commands are absent.
    EXPECT_EQ(menus[0][1].kind, MenuEntry::Kind::Separator) << "no object selected";
}

TEST_F(EditControllerTest, AddLabelsByCountPlacesAtTheCornerAndKeepsOnlyOnOk) {
    addObject(seam.root, ObjectNature::Previous, Rect{0, 700, 60, 768}, QStringLiteral("Retour"));
    enter();
    controller.runCommand(int(EditCommand::Add));  // cancelled
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("Modification d'un objet")});
    EXPECT_EQ(seam.root.objects.size(), 1u);
    EXPECT_TRUE(seam.refreshed.empty());

    QString shownLabel;
    Rect shownRect;
    acceptObjects([&](ObjectDialog& dialog) {
        shownLabel = dialog.workingCopy().label;
        shownRect = dialog.workingCopy().rect;
    });
    controller.runCommand(int(EditCommand::Add));
    // With one object ("Retour") already on the plan, the first label is "Objet 1" and the next
    // "Objet 2". The new object spans from (0, 0) to (100, 100).
    EXPECT_EQ(shownLabel, QStringLiteral("Objet 1"));
    EXPECT_EQ(shownRect, (Rect{0, 0, 100, 100}));
    controller.runCommand(int(EditCommand::Add));
    EXPECT_EQ(shownLabel, QStringLiteral("Objet 2"));
    EXPECT_EQ(labels(seam.root), (QStringList{"Retour", "Objet 1", "Objet 2"}));
    EXPECT_EQ(seam.root.objects.back()->plan, &seam.root);
    // Each accepted add refreshes the root once and invalidates the plan once; the cancelled add
    // did neither.
    EXPECT_EQ(seam.refreshed, (std::vector<Plan*>{&seam.root, &seam.root}));
    EXPECT_EQ(seam.planInvalidations, 2);
}

TEST_F(EditControllerTest, DuplicateCopiesWithCountSuffixAndOffset) {
    addObject(seam.root, ObjectNature::Date, Rect{0, 0, 10, 10}, QStringLiteral("a"));
    PlanObject* lamp = addObject(seam.root, ObjectNature::IpxLamp, Rect{100, 100, 200, 150},
                                 QStringLiteral("Lampe"));
    lamp->ipxBoard = 2;
    lamp->ipxRelay = {3, 0, 0, 0, 0};
    addObject(seam.root, ObjectNature::Time, Rect{0, 0, 10, 10}, QStringLiteral("b"));
    enter();
    controller.runCommand(int(EditCommand::Duplicate));  // nothing selected: nothing
    EXPECT_TRUE(dialogs.isEmpty());
    seam.picked.select(lamp);
    acceptObjects();
    // The copy is offset by 20 on both axes, so {100,100,200,150} becomes {120,120,220,170}. It
    // keeps the IPX board and relay values and leaves the original where it was.
    controller.runCommand(int(EditCommand::Duplicate));
    ASSERT_EQ(seam.root.objects.size(), 4u);
    const PlanObject& copy = *seam.root.objects.back();
    EXPECT_EQ(copy.label, QStringLiteral("Lampe#13"));
    EXPECT_EQ(copy.rect, (Rect{120, 120, 220, 170}));
    EXPECT_EQ(copy.ipxBoard, 2);
    EXPECT_EQ(copy.ipxRelay[0], 3);
    EXPECT_EQ(lamp->rect, (Rect{100, 100, 200, 150}));
}

TEST_F(EditControllerTest, RemoveAsksThenRetiresOrKeeps) {
    PlanObject* loadedObject =
        addObject(seam.root, ObjectNature::Eedomus, Rect{0, 0, 50, 50}, QStringLiteral("Salon"));
    // After this call the existing objects count as the load's, which the removal below expects to
    // find in retired.
    seam.trackLoaded();
    enter();
    seam.picked.select(loadedObject);
    answer = false;
    // A "no" leaves the object and its selection untouched.
    controller.runCommand(int(EditCommand::Remove));
    EXPECT_EQ(questions,
              QStringList{QStringLiteral("Confirmez-vous la suppression de l'objet Salon")});
    EXPECT_EQ(seam.root.objects.size(), 1u);
    EXPECT_EQ(seam.picked.selected(), loadedObject);

    answer = true;
    controller.runCommand(int(EditCommand::Remove));
    // A "yes" removes the object from the plan, clears the selection, hands the object to retired
    // and repaints its rectangle last.
    EXPECT_TRUE(seam.root.objects.empty());
    EXPECT_EQ(seam.picked.selected(), nullptr);
    ASSERT_EQ(seam.retired.size(), 1u);
    EXPECT_EQ(seam.retired[0].get(), loadedObject) << "kept alive by the registry";
    EXPECT_EQ(seam.invalidated.back(), (Rect{0, 0, 50, 50}));

    // An object added in this session is not the load's: it leaves the plan too.
    acceptObjects();
    controller.runCommand(int(EditCommand::Add));
    ASSERT_EQ(seam.root.objects.size(), 1u);
    seam.picked.select(seam.root.objects[0].get());
    controller.runCommand(int(EditCommand::Remove));
    EXPECT_TRUE(seam.root.objects.empty());
    EXPECT_EQ(seam.picked.selected(), nullptr);
}

TEST_F(EditControllerTest, RemovePlanTakesItsSubtreeAfterYes) {
    Plan* salon = addPlan(seam.root, QStringLiteral("Salon"), 1);
    Plan* cuisine = addPlan(seam.root, QStringLiteral("Cuisine"), 2);
    Plan* cellier = addPlan(*cuisine, QStringLiteral("Cellier"), 1);
    PlanObject* inCuisine = addObject(*cuisine, ObjectNature::Date, Rect{});
    PlanObject* inCellier = addObject(*cellier, ObjectNature::Time, Rect{});
    PlanObject* toCuisine = addObject(seam.root, ObjectNature::PlanAccess, Rect{});
    toCuisine->targetPlanNumber = 2;
    PlanObject* toSalon = addObject(seam.root, ObjectNature::PlanAccess, Rect{});
    toSalon->targetPlanNumber = 1;
    seam.trackLoaded();
    enter();

    answer = false;
    // The number added to RemovePlan is a zero-based child index, so + 1 names Cuisine, the second
    // child.
    controller.runCommand(int(EditCommand::RemovePlan) + 1);
    EXPECT_EQ(questions,
              QStringList{QStringLiteral("Confirmez-vous la suppression du plan Cuisine")});
    EXPECT_EQ(seam.root.children.size(), 2u);

    answer = true;
    controller.runCommand(int(EditCommand::RemovePlan) + 1);
    ASSERT_EQ(seam.root.children.size(), 1u);
    EXPECT_EQ(seam.root.children[0].get(), salon);
    EXPECT_EQ(controller.removedPlanCount(), 1u) << "alive until the reload";
    ASSERT_EQ(seam.retired.size(), 2u);
    // Objects of the removed subtree are retired parent plan first, so Cuisine's comes before
    // Cellier's. A plan access to the removed number 2 is reset to 0, while one to Salon keeps 1.
    EXPECT_EQ(seam.retired[0].get(), inCuisine);
    EXPECT_EQ(seam.retired[1].get(), inCellier);
    EXPECT_EQ(toCuisine->targetPlanNumber, 0) << "leads nowhere";
    EXPECT_EQ(toSalon->targetPlanNumber, 1);

    // A number past the children does nothing.
    controller.runCommand(int(EditCommand::RemovePlan) + 5);
    EXPECT_EQ(seam.root.children.size(), 1u);
}

TEST_F(EditControllerTest, GoToPlansAndFilters) {
    Plan* salon = addPlan(seam.root, QStringLiteral("Salon"), 1);
    Plan* cuisine = addPlan(seam.root, QStringLiteral("Cuisine"), 2);
    enter();
    // GoToChild uses the same zero-based offset, so + 1 shows Cuisine.
    controller.runCommand(int(EditCommand::GoToChild) + 1);
    EXPECT_EQ(seam.current, cuisine);
    controller.runCommand(int(EditCommand::GoToParent));
    EXPECT_EQ(seam.current, &seam.root);
    controller.runCommand(int(EditCommand::GoToParent));  // the root has none
    controller.runCommand(int(EditCommand::GoToChild) + 7);
    // The parent step at the root and the out-of-range child + 7 show nothing, so only two plans
    // are recorded.
    EXPECT_EQ(seam.shown, (std::vector<Plan*>{cuisine, &seam.root}));
    (void)salon;

    const struct {
        EditCommand command;
        bool EditFilter::*filter;
    } filters[] = {{EditCommand::ShowPlanAccess, &EditFilter::planAccess},
                   {EditCommand::ShowImages, &EditFilter::images},
                   {EditCommand::ShowOthers, &EditFilter::others}};
    // Each command flips its filter, two runs restore it, and each flip repaints the whole view
    // once.
    for (const auto& f : filters) {
        const int before = seam.wholeInvalidations;
        controller.runCommand(int(f.command));
        EXPECT_FALSE(seam.filter.*f.filter);
        controller.runCommand(int(f.command));
        EXPECT_TRUE(seam.filter.*f.filter);
        EXPECT_EQ(seam.wholeInvalidations, before + 2);
    }
}

TEST_F(EditControllerTest, AddPlanNumbersItAndPreparesItOnOk) {
    addPlan(seam.root, QStringLiteral("Salon"), 4);
    enter();
    controller.runCommand(int(EditCommand::AddPlan));  // cancelled
    EXPECT_EQ(seam.root.children.size(), 1u);
    QString shown;
    onDialog = [&shown](QDialog& dialog) {
        shown = control<QLineEdit>(&dialog, PlanDialog::Control::Label)->text();
        dialog.accept();
        return dialog.result();
    };
    controller.runCommand(int(EditCommand::AddPlan));
    // The dialog proposes "Plan 1". With the only other plan numbered 4, the new one gets 5, and
    // it is refreshed and prepared once.
    EXPECT_EQ(shown, QStringLiteral("Plan 1"));
    ASSERT_EQ(seam.root.children.size(), 2u);
    Plan* added = seam.root.children[1].get();
    EXPECT_EQ(added->parent, &seam.root);
    EXPECT_EQ(added->number, 5);
    EXPECT_EQ(seam.refreshed, std::vector<Plan*>{added});
    EXPECT_EQ(seam.prepared, std::vector<Plan*>{added});
}

// What the workers read (the settings, the objects) is published again as soon as
// a dialog that changes it closes with OK, and only then.
TEST_F(EditControllerTest, DialogsClosedWithOkPublishTheirChangesToTheWorkers) {
    PlanObject* lamp =
        addObject(seam.root, ObjectNature::IpxLamp, Rect{0, 0, 100, 100}, QStringLiteral("Lampe"));
    enter();
    seam.picked.select(lamp);
    // The lamp is selected so that Modify and Duplicate open a dialog too. Each command runs once
    // cancelled and once accepted.
    for (const EditCommand command :
         {EditCommand::Settings, EditCommand::Modify, EditCommand::Add, EditCommand::Duplicate}) {
        for (const bool ok : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(command) << (ok ? " OK" : " cancelled"));
            onDialog = [ok](QDialog& dialog) {
                ok ? dialog.accept() : dialog.reject();
                return dialog.result();
            };
            const int before = seam.publications;
            controller.runCommand(int(command));
            EXPECT_EQ(seam.publications - before, ok ? 1 : 0);
        }
    }
}

TEST_F(EditControllerTest, DoubleClickEditsTheObjectUnderThePointer) {
    PlanObject* object =
        addObject(seam.root, ObjectNature::Eedomus, Rect{0, 0, 100, 100}, QStringLiteral("Salon"));
    enter();
    controller.doubleClick(500, 500);  // nothing there
    EXPECT_TRUE(dialogs.isEmpty());
    controller.doubleClick(50, 50);  // cancelled
    EXPECT_EQ(dialogs.size(), 1);
    // A cancelled dialog leaves the label as it was.
    EXPECT_EQ(object->label, QStringLiteral("Salon"));
    acceptObjects([](ObjectDialog& dialog) {
        control<QLineEdit>(&dialog, ObjectDialog::Control::Label)
            ->setText(QStringLiteral("Cuisine"));
    });
    controller.doubleClick(50, 50);
    EXPECT_EQ(object->label, QStringLiteral("Cuisine"));
    // Only the accepted edit refreshes the plan.
    EXPECT_EQ(seam.refreshed, std::vector<Plan*>{&seam.root});
}

TEST_F(EditControllerTest, QuitSavesWithBackupsThenPostsTheReload) {
    addObject(seam.root, ObjectNature::Date, Rect{1, 2, 3, 4}, QStringLiteral("Date"));
    const QString folder = seam.configurationFolder();
    // Two rounds check that after Quit and the posted reload, the controller can enter edit mode
    // again and save once more.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        enter();
        acceptObjects();
        controller.runCommand(int(EditCommand::Add));
        controller.runCommand(int(EditCommand::Quit));
        EXPECT_FALSE(seam.editing);
        EXPECT_EQ(seam.reloads, round) << "posted, not run inside the menu";
        ASSERT_TRUE(seam.pendingReload);
        // The seam only stores the reload, so the test runs it and clears it before the next
        // round.
        seam.pendingReload();
        seam.pendingReload = nullptr;
    }
    // After two saves the first backup exists and no second one does.
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Trans.Cfg")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Run.Cfg")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Trans.ba1")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("Trans.ba2")));
    // What was saved is what edit mode built.
    AppSettings settings;
    Rect design;
    Plan back;
    loadConfiguration(folder, settings, design, back);
    EXPECT_EQ(labels(back), (QStringList{"Date", "Objet 1", "Objet 2"}));
    // Loading the saved files back yields the original object and both added ones, with the design
    // area taken from the seam's client area.
    EXPECT_EQ(design, seam.clientArea);
}

TEST_F(EditControllerTest, FailedSaveKeepsEditModeAndReloadsNothing) {
    enter();
    QDir(seam.configurationFolder()).removeRecursively();  // nowhere to write
    controller.runCommand(int(EditCommand::Quit));
    // The failed save leaves edit mode on, posts no reload and shows one message.
    EXPECT_TRUE(seam.editing);
    EXPECT_EQ(seam.reloads, 0);
    EXPECT_EQ(messages.messages.size(), 1);
}

TEST_F(EditControllerTest, EditCodeGuardsTheWayIn) {
    const std::optional<QString> hash = hashEditCode(QStringLiteral("2468"));
    ASSERT_TRUE(hash);
    seam.appSettings.editCodeHash = *hash;
    std::optional<QString> typed;
    int asked = 0;
    // The asker returns the current case's code and counts its calls; nullopt means the prompt
    // gave no code.
    controller.setCodeAsker([&](QWidget*) {
        ++asked;
        return typed;
    });
    const struct {
        std::optional<QString> code;
        bool enters;
    } cases[] = {
        {std::nullopt, false}, {QStringLiteral("1357"), false}, {QStringLiteral("2468"), true}};
    for (const auto& c : cases) {
        typed = c.code;
        messages.messages.clear();
        controller.rightPress(5, 5);
        EXPECT_EQ(controller.editing(), c.enters);
        EXPECT_EQ(seam.titles.size(), c.enters ? 1 : 0) << "a wrong code leaves all as it was";
        EXPECT_EQ(seam.cameraCalls.size(), c.enters ? 1u : 0u);
        // A code that was given but is wrong raises one message; no code raises none.
        EXPECT_EQ(messages.messages.size(), c.code && !c.enters ? 1 : 0);
    }
    // Each of the three presses asked, since an edit code is set and edit mode had not yet been
    // entered.
    EXPECT_EQ(asked, 3);
    // Once in, a right press opens the menu without asking again.
    controller.rightPress(5, 5);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(menus.size(), 1u);
}

TEST_F(EditControllerTest, MenuChoiceRunsItsCommand) {
    addPlan(seam.root, QStringLiteral("Salon"), 1);
    enter();
    // GoToChild with offset 0 names the first child.
    menuChoice = int(EditCommand::GoToChild);
    controller.rightPress(10, 10);
    EXPECT_EQ(seam.current, seam.root.children[0].get());
    menuChoice = int(EditCommand::Settings);
    controller.rightPress(10, 10);
    menuChoice = int(EditCommand::About);
    controller.rightPress(10, 10);
    // Settings and About each open a dialog, which is recorded by title and rejected by the
    // default runner.
    EXPECT_EQ(dialogs,
              (QStringList{QStringLiteral("Paramètres"), QStringLiteral("À propos de Vespin")}));
}

}  // namespace
}  // namespace vespin
