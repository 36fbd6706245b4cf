/*
 * Checks the edit-mode context menu in two layers. The entry tree from contextMenuEntries is
 * flattened by describe into indented text lines and compared with whole expected lists. The QMenu
 * from buildMenu has its actions walked back into the same format. The cases cover the root with
 * nothing selected, a child plan with children, a selection and filters off, the cap on listed
 * children, and how a user label with an ampersand reaches the menu.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>

#include "edit/ContextMenuModel.h"
#include "model/Plan.h"

namespace vespin {
namespace {

// One line per entry: "1335 Ajouter", "---", "[&Aller au plan...]" with its entries
// indented below, "[x]" before a checked entry and "[ ]" before an unchecked one.
void describe(const std::vector<MenuEntry>& entries, const QString& indent, QStringList& out) {
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
            case MenuEntry::Kind::Separator:
                out << indent + QStringLiteral("---");
                break;
            case MenuEntry::Kind::SubMenu:
                out << indent + u'[' + e.text + u']';
                // Recursion adds two spaces per level, so a submenu's entries sit directly below
                // its bracketed name, e.g. "  1339 Précédent" under "[&Aller au plan...]".
                describe(e.entries, indent + QStringLiteral("  "), out);
                break;
            case MenuEntry::Kind::Command:
                // Only checkable entries get a mark, so an unchecked filter ("[ ] ") stays
                // distinguishable from a plain command that carries no mark.
                out << indent +
                           (e.checkable
                                ? (e.checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] "))
                                : QString()) +
                           QString::number(e.command) + u' ' + e.text;
                break;
        }
    }
}

QStringList describe(const std::vector<MenuEntry>& entries) {
    QStringList out;
    describe(entries, QString(), out);
    return out;
}

// Ownership moves into the parent, and the returned pointer lets a test nest further plans under
// the new one.
Plan* addChild(Plan& parent, const QString& label) {
    auto plan = std::make_unique<Plan>();
    plan->label = label;
    return parent.addChild(std::move(plan));
}

// The lines after "Modifier plan courant" up to the end, which never change but
// for the check marks.
QStringList tail(bool planAccess, bool images, bool others) {
    const auto mark = [](bool on) { return on ? QStringLiteral("[x] ") : QStringLiteral("[ ] "); };
    return {QStringLiteral("---"),
            QStringLiteral("[&Afficher...]"),
            QStringLiteral("  ") + mark(planAccess) + QStringLiteral("1401 Accès aux plans"),
            QStringLiteral("  ") + mark(images) + QStringLiteral("1402 Images"),
            QStringLiteral("  ") + mark(others) + QStringLiteral("1403 Objets"),
            QStringLiteral("---"),
            QStringLiteral("1404 Paramètres généraux"),
            QStringLiteral("---"),
            QStringLiteral("1405 A propos"),
            QStringLiteral("---"),
            QStringLiteral("1406 Quitter le paramétrage")};
}

// At the root with no selection, only "Ajouter" precedes the first separator and both submenus are
// empty. The expected tail requires a default MenuState to check all three filters.
TEST(ContextMenuModel, RootWithoutChildrenOrSelection) {
    Plan root;
    MenuState state;
    state.currentPlan = &root;
    const QStringList expected = QStringList{"1335 Ajouter",        "---",
                                             "[&Aller au plan...]", "---",
                                             "1369 Ajouter plan",   "1370 Modifier plan courant",
                                             "[&Supprimer plan...]"} +
                                 tail(true, true, true);
    EXPECT_EQ(describe(contextMenuEntries(state)), expected);
}

// Selecting an object adds commands 1336 to 1338, and having a parent adds "Précédent" as 1339.
// The children are numbered in their order, from 1340 in the go-to submenu and from 1372 in the
// removal submenu. The two filters turned off lose their marks.
TEST(ContextMenuModel, ChildPlanWithChildrenSelectionAndFilters) {
    Plan root;
    Plan* salon = addChild(root, QStringLiteral("Salon"));
    addChild(*salon, QStringLiteral("Coin lecture"));
    addChild(*salon, QStringLiteral("Bar & cave"));
    MenuState state;
    state.currentPlan = salon;
    state.objectSelected = true;
    state.selectPlanAccess = false;
    state.selectOthers = false;
    const QStringList expected = QStringList{"1335 Ajouter",
                                             "1336 Modifier",
                                             "1337 Dupliquer",
                                             "1338 Supprimer",
                                             "---",
                                             "[&Aller au plan...]",
                                             "  1339 Précédent",
                                             "  1340 Coin lecture",
                                             "  1341 Bar & cave",
                                             "---",
                                             "1369 Ajouter plan",
                                             "1370 Modifier plan courant",
                                             "[&Supprimer plan...]",
                                             "  1372 Coin lecture",
                                             "  1373 Bar & cave"} +
                                 tail(false, true, false);
    EXPECT_EQ(describe(contextMenuEntries(state)), expected);

    // A plan without children but with a parent: only "Précédent" to go to.
    state.currentPlan = salon->children[0].get();
    const QStringList lines = describe(contextMenuEntries(state));
    const qsizetype goTo = lines.indexOf(QStringLiteral("[&Aller au plan...]"));
    ASSERT_GE(goTo, 0);
    // The separator right after "Précédent" shows the go-to submenu holds nothing else, and the
    // one after the removal header shows that submenu is empty.
    EXPECT_EQ(lines[goTo + 1], QStringLiteral("  1339 Précédent"));
    EXPECT_EQ(lines[goTo + 2], QStringLiteral("---"));
    const qsizetype removal = lines.indexOf(QStringLiteral("[&Supprimer plan...]"));
    EXPECT_EQ(lines[removal + 1], QStringLiteral("---"));
}

TEST(ContextMenuModel, AtMostTwentyNineChildrenSoNumbersNeverMeetTheFixedOnes) {
    Plan root;
    for (int i = 0; i < 31; ++i) {
        addChild(root, QStringLiteral("P%1").arg(i));
    }
    MenuState state;
    state.currentPlan = &root;
    const std::vector<MenuEntry> menu = contextMenuEntries(state);
    std::vector<int> goTo;
    std::vector<int> removal;
    for (const MenuEntry& e : menu) {
        if (e.text == QStringLiteral("&Aller au plan...")) {
            for (const MenuEntry& c : e.entries) {
                goTo.push_back(c.command);
            }
        } else if (e.text == QStringLiteral("&Supprimer plan...")) {
            for (const MenuEntry& c : e.entries) {
                removal.push_back(c.command);
            }
        }
    }
    // Two of the 31 children are left out of each submenu. With 29 entries the go-to numbers run
    // from 1340 to 1340 + 28 = 1368, just below 1369 ("Ajouter plan"). The removal numbers run
    // from 1372 to 1400, just below 1401, the first filter.
    ASSERT_EQ(goTo.size(), 29u);
    ASSERT_EQ(removal.size(), 29u);
    EXPECT_EQ(goTo.front(), 1340);
    EXPECT_EQ(goTo.back(), 1368);
    EXPECT_EQ(removal.front(), 1372);
    EXPECT_EQ(removal.back(), 1400);
}

TEST(ContextMenuModel, BuiltMenuCarriesTextsChecksAndNumbers) {
    Plan root;
    Plan* child = addChild(root, QStringLiteral("Bar & cave"));
    addChild(*child, QStringLiteral("Fond"));
    MenuState state;
    state.currentPlan = child;
    state.selectImages = false;
    QWidget parent;
    // The built menu is parented to the given widget, which also parents the second menu built
    // further down.
    QMenu* menu = buildMenu(contextMenuEntries(state), &parent);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parent(), &parent);

    QStringList top;
    QMenu* goTo = nullptr;
    QMenu* show = nullptr;
    // Each top-level action is turned back into the describe format, with commandOf giving the
    // number that a plain action carries.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            top << QStringLiteral("---");
        } else if (action->menu() != nullptr) {
            top << u'[' + action->text() + u']';
            if (action->text() == QStringLiteral("&Aller au plan...")) {
                goTo = action->menu();
            } else if (action->text() == QStringLiteral("&Afficher...")) {
                show = action->menu();
            }
        } else {
            top << QString::number(commandOf(action)) + u' ' + action->text();
        }
    }
    EXPECT_EQ(top,
              (QStringList{"1335 Ajouter", "---", "[&Aller au plan...]", "---", "1369 Ajouter plan",
                           "1370 Modifier plan courant", "[&Supprimer plan...]", "---",
                           "[&Afficher...]", "---", "1404 Paramètres généraux", "---",
                           "1405 A propos", "---", "1406 Quitter le paramétrage"}));
    ASSERT_NE(goTo, nullptr);
    ASSERT_EQ(goTo->actions().size(), 2);
    // The current plan has a parent and one child, so the go-to submenu holds exactly "Précédent"
    // (1339) and "Fond" (1340).
    EXPECT_EQ(commandOf(goTo->actions()[0]), 1339);
    EXPECT_EQ(commandOf(goTo->actions()[1]), 1340);
    EXPECT_EQ(goTo->actions()[1]->text(), QStringLiteral("Fond"));
    ASSERT_NE(show, nullptr);
    ASSERT_EQ(show->actions().size(), 3);
    // The first filter keeps its default check, while images, turned off in the state, is
    // unchecked but still checkable.
    EXPECT_TRUE(show->actions()[0]->isChecked());
    EXPECT_FALSE(show->actions()[1]->isChecked());
    EXPECT_TRUE(show->actions()[1]->isCheckable());
    // An absent action yields 0 instead of a command number.
    EXPECT_EQ(commandOf(nullptr), 0);

    // A label from the user shows its "&" rather than making a mnemonic of it.
    Plan other;
    // The entries carry "Bar & cave" unchanged, as the second test shows. Only the built action
    // doubles the ampersand, which Qt then displays as a single literal one.
    addChild(other, QStringLiteral("Bar & cave"));
    state.currentPlan = &other;
    QMenu* second = buildMenu(contextMenuEntries(state), &parent);
    for (QAction* action : second->actions()) {
        if (action->menu() != nullptr && action->text() == QStringLiteral("&Supprimer plan...")) {
            ASSERT_EQ(action->menu()->actions().size(), 1);
            EXPECT_EQ(action->menu()->actions()[0]->text(), QStringLiteral("Bar && cave"));
        }
    }
}

}  // namespace
}  // namespace vespin
