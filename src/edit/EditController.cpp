/*
 * Runs edit mode on top of the panel through EditSeam. Outside edit mode, a right press asks for
 * the code when one is set and then enters. Inside it, a right press shows the context menu and
 * passes the chosen number to runCommand, which dispatches to object and plan editing, while left
 * presses, moves and releases go to EditInteraction. Leaving saves the configuration and posts a
 * reload only if the save succeeded; objects and plans removed meanwhile stay alive in
 * removedObjects_ and removedPlans_ until that reload. The menu, dialog, code and font runners
 * start as the Qt versions set here and can be replaced through the setters.
 */
#include "edit/EditController.h"

#include <QMenu>
#include <QWidget>
#include <algorithm>

#include "config/Configuration.h"
#include "edit/EditCode.h"
#include "edit/dialogs/AboutDialog.h"
#include "edit/dialogs/DialogSupport.h"
#include "edit/dialogs/EditCodeKeypad.h"
#include "edit/dialogs/ObjectDialog.h"
#include "edit/dialogs/PlanDialog.h"
#include "edit/dialogs/SettingsDialog.h"
#include "model/Plan.h"
#include "model/PlanObject.h"
#include "panel/Selection.h"
#include "platform/UiUtils.h"

namespace vespin {

namespace {

int showMenu(const std::vector<MenuEntry>& entries, QWidget* parent, const QPoint& globalPos) {
    // Built for this press and gone once it closed.
    std::unique_ptr<QMenu> menu(buildMenu(entries, parent));
    return commandOf(menu->exec(globalPos));
}

std::optional<QString> askCode(QWidget* parent) {
    // A dismissed keypad yields nothing, which enter takes as a silent abort.
    EditCodeKeypad keypad(parent);
    if (keypad.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return keypad.code();
}

// Depth first: the plan's own objects, then each child's subtree, so removePlan can retire every
// object below the doomed plan.
void collectObjects(Plan& plan, std::vector<PlanObject*>& out) {
    for (const auto& object : plan.objects) {
        out.push_back(object.get());
    }
    for (const auto& child : plan.children) {
        collectObjects(*child, out);
    }
}

}  // namespace

EditController::EditController(EditSeam& seam)
    : seam_(seam),
      interaction_(seam),
      menuRunner_(showMenu),
      dialogRunner_([](QDialog& dialog) { return dialog.exec(); }),
      codeAsker_(askCode),
      fontRunner_(runFontDialog) {}

EditController::~EditController() = default;

void EditController::rightPress(int x, int y) {
    if (!editing()) {
        enter();
        return;
    }
    const EditFilter& filter = seam_.editFilter();
    MenuState menu;
    menu.currentPlan = seam_.currentPlan();
    menu.objectSelected = seam_.selection().selected() != nullptr;
    menu.selectPlanAccess = filter.planAccess;
    menu.selectImages = filter.images;
    menu.selectOthers = filter.others;
    QWidget* parent = seam_.dialogParent();
    // QMenu::exec takes a screen position, so the press in widget coordinates is mapped through
    // the dialog parent; without a parent the coordinates are used as they are.
    const QPoint global = parent != nullptr ? parent->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    const int command = menuRunner_(contextMenuEntries(menu), parent, global);
    // 0 means the menu closed with no choice.
    if (command != 0) {
        runCommand(command);
    }
}

void EditController::enter() {
    const QString& hash = seam_.settings().editCodeHash;
    // An empty hash means no code is set and edit mode opens at once; a cancelled keypad or a
    // wrong code leaves the panel in normal mode.
    if (!hash.isEmpty()) {
        const std::optional<QString> code = codeAsker_(seam_.dialogParent());
        if (!code) {
            return;
        }
        if (!checkEditCode(hash, *code)) {
            tellUser(seam_.dialogParent(), QStringLiteral("Code incorrect."));
            return;
        }
    }
    // Whatever was removed in an earlier session went with the reload that ended it.
    removedObjects_.clear();
    removedPlans_.clear();
    seam_.setEditMode(true);
    // Each session starts with a default-constructed filter, whatever the previous session
    // toggled, and a full repaint; the current plan's cameras are hidden while editing.
    seam_.setEditFilter(EditFilter{});
    seam_.invalidateAll();
    seam_.setPlanCamerasVisible(seam_.currentPlan(), false);
    seam_.showDocumentTitle(QString::fromUtf8(kEditTitle));
}

void EditController::leave() {
    // The panel leaves edit mode and drops its selection before the save; a failed save below
    // switches edit mode back on.
    seam_.recordActivity();
    seam_.setEditMode(false);
    seam_.selection().select(nullptr);
    seam_.invalidateAll();
    QWidget* parent = seam_.dialogParent();
    // Once the stop has been asked for, the save asks nothing more (a question open
    // then is closed as if answered No) and installs nothing more; what it has to
    // say goes to stderr.
    const SaveResult saved = saveConfiguration(
        seam_.configurationFolder(), seam_.settings(), seam_.clientRect(), *seam_.rootPlan(),
        [this, parent](const QString& question) {
            return !seam_.stopRequested() && askYesNo(question, parent);
        },
        [this, parent](const QString& text) {
            if (seam_.stopRequested()) {
                qWarning("vespin: %s", qUtf8Printable(text));
            } else {
                tellUser(parent, text);
            }
        },
        [this] { return seam_.stopRequested(); });
    if (saved != SaveResult::Saved) {
        // A reload would bring back the files as they were and drop every change:
        // edit mode goes on, the user was told why.
        seam_.setEditMode(true);
        seam_.invalidateAll();
        return;
    }
    // The lambda runs with the reload posted to the event loop. Only then does the controller
    // release the objects and plans it kept alive, and activity is recorded again.
    seam_.postReload([this] {
        removedObjects_.clear();
        removedPlans_.clear();
        seam_.recordActivity();
    });
}

void EditController::press(int x, int y) {
    interaction_.press(x, y);
}

void EditController::move(int x, int y) {
    interaction_.move(x, y);
}

void EditController::release(int x, int y) {
    interaction_.release(x, y);
}

void EditController::doubleClick(int x, int y) {
    // Selects what lies under the pointer and, when that is an object, opens its dialog through
    // the Modify command.
    if (interaction_.select(x, y) != nullptr) {
        runCommand(int(EditCommand::Modify));
    }
}

ObjectDialogContext EditController::dialogContext() {
    ObjectDialogContext context;
    context.natureNames = seam_.objectNatureNames();
    // Without a catalogue source, the context keeps its default catalogue.
    if (catalogue_) {
        context.catalogue = catalogue_();
    }
    context.currentPlan = seam_.currentPlan();
    context.programFolder = seam_.configurationFolder();
    context.fontRunner = fontRunner_;
    return context;
}

bool EditController::editObject(PlanObject& object) {
    const ObjectDialogContext context = dialogContext();
    ObjectDialog dialog(context, object, seam_.dialogParent());
    // The dialog edits a working copy, so on cancel the object is left exactly as it was.
    if (dialogRunner_(dialog) != QDialog::Accepted) {
        return false;
    }
    object.copyFrom(dialog.workingCopy());
    return true;
}

void EditController::addEdited(std::unique_ptr<PlanObject> object) {
    Plan* plan = seam_.currentPlan();
    // On cancel the unique_ptr goes out of scope here and the new object is destroyed; it was
    // never on the plan.
    if (!editObject(*object)) {
        return;  // the new object goes
    }
    plan->addObject(std::move(object));
    seam_.refreshPlanTree(plan);
    seam_.publishEdits();
    seam_.invalidatePlan();
}

void EditController::runCommand(int command) {
    Plan* plan = seam_.currentPlan();
    if (!editing() || plan == nullptr) {
        return;
    }
    const auto count = [](size_t n) { return QString::number(qulonglong(n)); };
    switch (command) {
        case int(EditCommand::Add): {
            auto object = std::make_unique<PlanObject>();
            object->plan = plan;
            // Named from the count before adding: with two objects on the plan the new one is
            // "Objet 2", a 100 by 100 square at the top-left corner.
            object->label = QStringLiteral("Objet ") + count(plan->objects.size());
            object->rect = Rect{0, 0, 100, 100};
            addEdited(std::move(object));
            return;
        }
        case int(EditCommand::Modify):
            if (PlanObject* selected = seam_.selection().selected()) {
                if (editObject(*selected)) {
                    seam_.refreshPlanTree(plan);
                    seam_.publishEdits();
                    seam_.invalidatePlan();
                }
            }
            return;
        case int(EditCommand::Duplicate):
            if (const PlanObject* selected = seam_.selection().selected()) {
                auto object = std::make_unique<PlanObject>();
                object->copyFrom(*selected);
                object->plan = plan;
                // The suffix is "#1" followed by the object count, so duplicating "Lampe" on a
                // plan of 3 objects gives "Lampe#13". Shifting all four edges by 20 moves the copy
                // down and right at the same size.
                object->label += QStringLiteral("#1") + count(plan->objects.size());
                object->rect.left += 20;
                object->rect.right += 20;
                object->rect.top += 20;
                object->rect.bottom += 20;
                addEdited(std::move(object));
            }
            return;
        case int(EditCommand::Remove):
            removeSelected();
            return;
        case int(EditCommand::GoToParent):
            if (plan->parent != nullptr) {
                seam_.showPlan(plan->parent);
            }
            return;
        case int(EditCommand::AddPlan):
            addPlan();
            return;
        case int(EditCommand::ModifyPlan): {
            PlanDialog dialog(plan, seam_.configurationFolder(), seam_.dialogParent());
            if (dialogRunner_(dialog) == QDialog::Accepted) {
                seam_.invalidateAll();
            }
            return;
        }
        case int(EditCommand::ShowPlanAccess):
        case int(EditCommand::ShowImages):
        case int(EditCommand::ShowOthers): {
            EditFilter filter = seam_.editFilter();
            // A reference into the copied filter picks the one flag this command toggles; the
            // whole filter is then set back and everything repainted.
            bool& shown = command == int(EditCommand::ShowPlanAccess) ? filter.planAccess
                          : command == int(EditCommand::ShowImages)   ? filter.images
                                                                      : filter.others;
            shown = !shown;
            seam_.setEditFilter(filter);
            seam_.invalidateAll();
            return;
        }
        case int(EditCommand::Settings): {
            SettingsDialog dialog(seam_.editableSettings(), seam_.configurationFolder(),
                                  seam_.dialogParent());
            if (dialogRunner_(dialog) == QDialog::Accepted) {
                // The pollers take the new addresses and credentials now.
                seam_.publishEdits();
            }
            return;
        }
        case int(EditCommand::About): {
            AboutDialog about(seam_.dialogParent());
            dialogRunner_(about);
            return;
        }
        case int(EditCommand::Quit):
            leave();
            return;
        default:
            break;
    }
    // Child commands are ranges: 1342 is child index 2 of the go-to list, and 1374 is child index
    // 2 of the removal list. Both the index and the child are checked again against the current
    // plan.
    if (command >= int(EditCommand::GoToChild) && command <= kLastGoToChild) {
        const size_t index = size_t(command - int(EditCommand::GoToChild));
        if (index < plan->children.size() && plan->children[index]) {
            seam_.showPlan(plan->children[index].get());
        }
    } else if (command >= int(EditCommand::RemovePlan) && command <= kLastRemovePlan) {
        removePlan(size_t(command - int(EditCommand::RemovePlan)));
    }
}

void EditController::removeSelected() {
    PlanObject* selected = seam_.selection().selected();
    if (selected == nullptr) {
        return;
    }
    if (!askYesNo(QStringLiteral("Confirmez-vous la suppression de l'objet ") + selected->label,
                  seam_.dialogParent())) {
        return;
    }
    const auto& objects = seam_.currentPlan()->objects;
    // Only an object owned by the current plan is removed; a selection not found among its objects
    // makes this do nothing.
    const bool onPlan = std::any_of(objects.begin(), objects.end(), [selected](const auto& owned) {
        return owned.get() == selected;
    });
    if (!onPlan) {
        return;
    }
    // The place the object occupied is invalidated before it leaves, so it is redrawn without it.
    seam_.invalidate(selected->rect);
    removeObject(*selected);
    seam_.selection().select(nullptr);
}

void EditController::removeObject(PlanObject& object) {
    Plan* plan = object.plan;
    // plan is read before retire, and ownership is taken below only if the object still names that
    // same plan afterwards.
    seam_.retire(object);
    // An object made in this session is not the load's: it is kept here instead.
    if (plan != nullptr && object.plan == plan) {
        if (std::unique_ptr<PlanObject> owned = plan->takeObject(&object)) {
            // Kept in removedObjects_ rather than destroyed, so the object lives until the reload
            // clears the list.
            removedObjects_.push_back(std::move(owned));
        }
    }
}

void EditController::addPlan() {
    Plan* parent = seam_.currentPlan();
    auto plan = std::make_unique<Plan>();
    plan->parent = parent;
    // Named from the sibling count, e.g. "Plan 3" under a plan with three children. A cancelled
    // dialog destroys the new plan without touching the tree.
    plan->label = QStringLiteral("Plan ") + QString::number(qulonglong(parent->children.size()));
    PlanDialog dialog(plan.get(), seam_.configurationFolder(), seam_.dialogParent());
    if (dialogRunner_(dialog) != QDialog::Accepted) {
        return;
    }
    Plan* added = parent->addChild(std::move(plan));
    // A number of its own among its siblings, so that plan-access objects can lead
    // to it before the next load.
    numberChildren(*parent);
    seam_.refreshPlanTree(added);
    // The new plan is prepared against the client rectangle so it can be shown before the next
    // load.
    seam_.preparePlan(*added, seam_.clientRect());
    seam_.invalidateAll();
}

void EditController::removePlan(size_t index) {
    Plan* parent = seam_.currentPlan();
    // The index comes from a menu number and is checked against the current children; a null slot
    // is skipped.
    if (index >= parent->children.size() || !parent->children[index]) {
        return;
    }
    Plan* doomed = parent->children[index].get();
    if (!askYesNo(QStringLiteral("Confirmez-vous la suppression du plan ") + doomed->label,
                  seam_.dialogParent())) {
        return;
    }
    // Every object of the subtree leaves the lists first; the plans stay alive
    // until the reload, away from the tree.
    std::vector<PlanObject*> objects;
    collectObjects(*doomed, objects);
    for (PlanObject* object : objects) {
        seam_.retire(*object);
    }
    // The number is read before the plan is moved out, to clear the plan-access links to it below.
    const int number = doomed->number;
    // Moving leaves a null slot, which erase then removes, so every later child shifts down by one
    // index.
    removedPlans_.push_back(std::move(parent->children[index]));
    parent->children.erase(parent->children.begin() + std::ptrdiff_t(index));
    // Plan-access objects that led there lead nowhere now (a new sibling may take
    // the same number).
    for (const auto& object : parent->objects) {
        // Only objects on the parent plan are checked; plan-access objects on other plans keep
        // their number.
        if (object->nature == ObjectNature::PlanAccess && object->targetPlanNumber == number) {
            object->targetPlanNumber = 0;
        }
    }
    seam_.invalidateAll();
}

}  // namespace vespin
