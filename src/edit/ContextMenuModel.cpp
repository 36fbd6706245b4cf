/*
 * Builds the edit-mode context menu as a tree of MenuEntry values and turns such a tree into a
 * QMenu. contextMenuEntries reads a MenuState and returns the entries. buildMenu walks them
 * recursively through fill and stores each command number in its action's data. After the menu
 * closes, commandOf reads that number back from the chosen action, giving 0 for no choice. The
 * child lists of the go-to and plan-removal sub-menus come from childEntries, whose numbering
 * matches the index arithmetic that runs those commands.
 */
#include "edit/ContextMenuModel.h"

#include <QAction>
#include <QMenu>

#include "model/Plan.h"

namespace vespin {

MenuEntry MenuEntry::item(const QString& text, EditCommand command) {
    return item(text, int(command));
}

MenuEntry MenuEntry::item(const QString& text, int command) {
    MenuEntry entry;
    entry.kind = Kind::Command;
    entry.text = text;
    entry.command = command;
    return entry;
}

MenuEntry MenuEntry::separator() {
    MenuEntry entry;
    entry.kind = Kind::Separator;
    return entry;
}

MenuEntry MenuEntry::subMenu(const QString& text, std::vector<MenuEntry> entries) {
    MenuEntry entry;
    entry.kind = Kind::SubMenu;
    entry.text = text;
    entry.entries = std::move(entries);
    return entry;
}

namespace {

// A command entry with a check mark; the filter's current flag decides whether it starts checked.
MenuEntry check(const QString& text, EditCommand command, bool checked) {
    MenuEntry entry = MenuEntry::item(text, command);
    entry.checkable = true;
    entry.checked = checked;
    return entry;
}

// One entry per child, numbered from first by list position; an empty slot
// advances the position without an entry.
std::vector<MenuEntry> childEntries(const Plan* plan, EditCommand first) {
    std::vector<MenuEntry> entries;
    if (plan == nullptr) {
        return entries;
    }
    // At most kMaxListedChildren (29) children are offered, so the numbers stay below the next
    // fixed command; a 30th child and any later one get no entry.
    const size_t listed = std::min(plan->children.size(), size_t(kMaxListedChildren));
    for (size_t i = 0; i < listed; ++i) {
        if (const Plan* child = plan->children[i].get()) {
            // The number is the list position, not the count of entries before it: with children
            // [A, null, C] and GoToChild, A gets 1340 and C gets 1342. runCommand recovers index 2
            // by subtracting the first number. Labels are the user's plan names, hence literal.
            MenuEntry entry = MenuEntry::item(child->label, int(first) + int(i));
            entry.literal = true;
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

}  // namespace

std::vector<MenuEntry> contextMenuEntries(const MenuState& state) {
    std::vector<MenuEntry> menu;
    menu.push_back(MenuEntry::item(QStringLiteral("Ajouter"), EditCommand::Add));
    if (state.objectSelected) {
        menu.push_back(MenuEntry::item(QStringLiteral("Modifier"), EditCommand::Modify));
        menu.push_back(MenuEntry::item(QStringLiteral("Dupliquer"), EditCommand::Duplicate));
        menu.push_back(MenuEntry::item(QStringLiteral("Supprimer"), EditCommand::Remove));
    }
    menu.push_back(MenuEntry::separator());

    std::vector<MenuEntry> goTo;
    // Only a plan with a parent offers the way back; the sub-menu is still added when this list
    // ends up empty.
    if (state.currentPlan != nullptr && state.currentPlan->parent != nullptr) {
        goTo.push_back(MenuEntry::item(QStringLiteral("Précédent"), EditCommand::GoToParent));
    }
    for (MenuEntry& entry : childEntries(state.currentPlan, EditCommand::GoToChild)) {
        goTo.push_back(std::move(entry));
    }
    menu.push_back(MenuEntry::subMenu(QStringLiteral("&Aller au plan..."), std::move(goTo)));

    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::item(QStringLiteral("Ajouter plan"), EditCommand::AddPlan));
    menu.push_back(
        MenuEntry::item(QStringLiteral("Modifier plan courant"), EditCommand::ModifyPlan));
    // Lists the same children as the go-to sub-menu, with the same positions but numbered from
    // RemovePlan (1372).
    menu.push_back(MenuEntry::subMenu(QStringLiteral("&Supprimer plan..."),
                                      childEntries(state.currentPlan, EditCommand::RemovePlan)));

    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::subMenu(
        QStringLiteral("&Afficher..."),
        {check(QStringLiteral("Accès aux plans"), EditCommand::ShowPlanAccess,
               state.selectPlanAccess),
         check(QStringLiteral("Images"), EditCommand::ShowImages, state.selectImages),
         check(QStringLiteral("Objets"), EditCommand::ShowOthers, state.selectOthers)}));

    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::item(QStringLiteral("Paramètres généraux"), EditCommand::Settings));
    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::item(QStringLiteral("A propos"), EditCommand::About));
    menu.push_back(MenuEntry::separator());
    menu.push_back(MenuEntry::item(QStringLiteral("Quitter le paramétrage"), EditCommand::Quit));
    return menu;
}

namespace {

void fill(QMenu* menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& entry : entries) {
        switch (entry.kind) {
            case MenuEntry::Kind::Separator:
                menu->addSeparator();
                break;
            case MenuEntry::Kind::SubMenu:
                // addMenu creates the sub-menu as a child of menu, so it is freed with it; its own
                // entries fill it by the same walk.
                fill(menu->addMenu(entry.text), entry.entries);
                break;
            case MenuEntry::Kind::Command: {
                QString text = entry.text;
                if (entry.literal) {
                    // Qt reads a single & as a mnemonic marker, so doubling it shows a plan label
                    // such as "Salon & cuisine" as typed.
                    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
                }
                QAction* action = menu->addAction(text);
                // The number travels in the action's data, where commandOf finds it after exec
                // returns the chosen action.
                action->setData(entry.command);
                action->setCheckable(entry.checkable);
                action->setChecked(entry.checked);
                break;
            }
        }
    }
}

}  // namespace

QMenu* buildMenu(const std::vector<MenuEntry>& entries, QWidget* parent) {
    auto* menu = new QMenu(parent);
    fill(menu, entries);
    return menu;
}

int commandOf(const QAction* action) {
    // exec gives a null action when the menu closes without a choice. 0 is never a command number,
    // since they start at 1335, so callers take it as nothing chosen.
    if (action == nullptr) {
        return 0;
    }
    bool ok = false;
    // An action whose data is not an integer also yields 0.
    const int command = action->data().toInt(&ok);
    return ok ? command : 0;
}

}  // namespace vespin
