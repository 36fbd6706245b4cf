#pragma once

// Edit mode: the right button (or the long press on an empty place) enters it and,
// once in it, opens the context menu built on the spot; the commands 1335 to 1406
// add, change, duplicate and remove objects and plans, move between plans, switch
// the selection filters, open the settings and the about box, and leave. Leaving
// saves (with backups) and posts the reload to the event loop. Removed objects and
// plans stay alive, out of every list, until that reload. The pointer in edit mode
// goes to EditInteraction. Everything goes through the panel's EditSeam.
// User-interface thread only.

#include <QPoint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "edit/ContextMenuModel.h"
#include "edit/EditInteraction.h"
#include "edit/dialogs/ObjectDialogContext.h"
#include "panel/EditSeam.h"

class QDialog;

namespace vespin {

class EditController : public EditHandler {
public:
    static constexpr const char* kEditTitle = "Paramétrage en cours";

    // Shows the menu at a global position; the chosen command, 0 for none.
    using MenuRunner = std::function<int(const std::vector<MenuEntry>& entries, QWidget* parent,
                                         const QPoint& globalPos)>;
    // Runs a dialog modally; its result.
    using DialogRunner = std::function<int(QDialog& dialog)>;
    // Asks the edit-mode code; nothing when the user cancels.
    using CodeAsker = std::function<std::optional<QString>(QWidget* parent)>;
    using CatalogueSource = std::function<std::vector<CatalogueEntry>()>;

    explicit EditController(EditSeam& seam);
    ~EditController() override;

    void setMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }
    void setDialogRunner(DialogRunner runner) { dialogRunner_ = std::move(runner); }
    void setCodeAsker(CodeAsker asker) { codeAsker_ = std::move(asker); }
    void setCatalogueSource(CatalogueSource source) { catalogue_ = std::move(source); }
    void setFontRunner(FontDialogRunner runner) { fontRunner_ = std::move(runner); }

    // EditHandler.
    void rightPress(int x, int y) override;
    void press(int x, int y) override;
    void move(int x, int y) override;
    void release(int x, int y) override;
    void doubleClick(int x, int y) override;

    // One command of the context menu (1335 to 1406); other numbers do nothing.
    void runCommand(int command);

    bool editing() const { return seam_.editMode(); }
    EditInteraction& interaction() { return interaction_; }
    // What is kept alive until the reload.
    size_t removedPlanCount() const { return removedPlans_.size(); }

private:
    void enter();
    void leave();
    ObjectDialogContext dialogContext();
    // Runs the object dialog on the object; on OK the object takes the working copy.
    bool editObject(PlanObject& object);
    void addEdited(std::unique_ptr<PlanObject> object);
    void removeSelected();
    void removeObject(PlanObject& object);
    void addPlan();
    void removePlan(size_t index);

    EditSeam& seam_;
    EditInteraction interaction_;
    MenuRunner menuRunner_;
    DialogRunner dialogRunner_;
    CodeAsker codeAsker_;
    CatalogueSource catalogue_;
    FontDialogRunner fontRunner_;
    std::vector<std::unique_ptr<PlanObject>> removedObjects_;
    std::vector<std::unique_ptr<Plan>> removedPlans_;
};

}  // namespace vespin
