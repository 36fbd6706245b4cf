#pragma once

// The command numbers of the edit-mode context menu. The child entries of the
// go-to and removal sub-menus take consecutive numbers from their first one; at
// most kMaxListedChildren children are listed, so the numbers never reach the
// fixed ones after them.

namespace vespin {

enum class EditCommand : int {
    Add = 1335,
    Modify = 1336,
    Duplicate = 1337,
    Remove = 1338,
    GoToParent = 1339,
    GoToChild = 1340,  // 1340 + i, up to 1368
    AddPlan = 1369,
    ModifyPlan = 1370,
    RemovePlan = 1372,  // 1372 + i, up to 1400
    ShowPlanAccess = 1401,
    ShowImages = 1402,
    ShowOthers = 1403,
    Settings = 1404,
    About = 1405,
    Quit = 1406,
};

constexpr int kFirstEditCommand = 1335;
constexpr int kLastEditCommand = 1406;
constexpr int kMaxListedChildren = 29;
constexpr int kLastGoToChild = int(EditCommand::GoToChild) + kMaxListedChildren - 1;
constexpr int kLastRemovePlan = int(EditCommand::RemovePlan) + kMaxListedChildren - 1;

static_assert(kLastGoToChild < int(EditCommand::AddPlan));
static_assert(kLastRemovePlan < int(EditCommand::ShowPlanAccess));

}  // namespace vespin
