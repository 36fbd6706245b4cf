#pragma once

// The edit-mode context menu as plain data: which entries, in which order, with
// which texts, sub-menus, separators, check marks and command numbers, for a given
// state of the panel. Built anew for each right press; buildMenu turns it into a
// QMenu whose actions carry the command numbers. User-interface thread.

#include <QString>
#include <vector>

#include "edit/EditCommand.h"

class QAction;
class QMenu;
class QWidget;

namespace vespin {

class Plan;

struct MenuEntry {
    enum class Kind { Command, Separator, SubMenu };

    Kind kind = Kind::Command;
    QString text;
    int command = 0;  // Command entries only
    bool checkable = false;
    bool checked = false;
    bool literal = false;            // text from the user: an "&" in it is shown, not a mnemonic
    std::vector<MenuEntry> entries;  // SubMenu entries only

    static MenuEntry item(const QString& text, EditCommand command);
    static MenuEntry item(const QString& text, int command);
    static MenuEntry separator();
    static MenuEntry subMenu(const QString& text, std::vector<MenuEntry> entries);

    friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
};

struct MenuState {
    const Plan* currentPlan = nullptr;
    bool objectSelected = false;
    bool selectPlanAccess = true;
    bool selectImages = true;
    bool selectOthers = true;
};

// The whole menu, top level first.
std::vector<MenuEntry> contextMenuEntries(const MenuState& state);

// A menu (owned by parent) holding the entries; each action's data() is its
// command number.
QMenu* buildMenu(const std::vector<MenuEntry>& entries, QWidget* parent);

// The command number of an action of a menu made by buildMenu; 0 for none.
int commandOf(const QAction* action);

}  // namespace vespin
